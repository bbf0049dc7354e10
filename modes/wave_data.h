#pragma once
// The wave table (data/waves.json): per stage and wave the enemy castle and three levels of enemy units on a
// time schedule; and the wave progress record with its own saves ("stageIndex", "waveIndex" and the file
// "resource.008").
#include <filesystem>
#include <string>
#include <vector>

#include "engine/codec/json_record.h"
#include "engine/core/engine.h"
#include "foundation/game_types.h"
#include "foundation/singletons.h"
#include "foundation/stage_data.h"

struct WaveDBData {
    std::string key;
    int stage = 0;
    int wave = 0;
    // Entry 0: seconds before the first unit; entry n: seconds after the first unit at which level n begins;
    // an entry 3 sends the schedule back to level 0.
    std::vector<int> startsecs;
    float unitsec0 = 0;  // seconds between two units of a level
    std::vector<std::string> units0;
    float unitsec1 = 0;
    std::vector<std::string> units1;
    float unitsec2 = 0;
    std::vector<std::string> units2;
    std::string boss;
    std::string castle;  // the enemy castle's hero key
    static constexpr auto Fields() {
        using R = WaveDBData;
        return std::tuple{engine::Field("key", &R::key),           engine::Field("stage", &R::stage),
                          engine::Field("wave", &R::wave),         engine::Field("startsecs", &R::startsecs),
                          engine::Field("unitsec0", &R::unitsec0), engine::Field("units0", &R::units0),
                          engine::Field("unitsec1", &R::unitsec1), engine::Field("units1", &R::units1),
                          engine::Field("unitsec2", &R::unitsec2), engine::Field("units2", &R::units2),
                          engine::Field("boss", &R::boss),         engine::Field("castle", &R::castle)};
    }
};

class WaveDB : public engine::DataObject {
  public:
    std::string SheetName;
    std::string WorksheetName;
    std::vector<WaveDBData> dataArray;
};

class WaveData : public SingletonScriptableObject<WaveData> {
  public:
    static constexpr const char* kStatesFileName = "resource.008";

    WaveData() = default;
    explicit WaveData(WaveDB* table) : waveDb(table) {}

    StageMode mode = StageMode::Research;
    int maxStageIndex = 0;
    int stageIndex = 0;
    int waveIndex = 0;
    engine::Ref<WaveDB> waveDb;
    int rewardGold = 0;
    int rewardCube = 0;
    int rewardStar = 0;
    std::vector<StageState> stageStates;

    // Of the rows of that stage, the first of that wave; null when there is none.
    const WaveDBData* FindWave(int stage, int wave) const;
    int GetWaveCount(int stage) const;
    // The highest stage of any row, 0 for an empty table.
    int GetStageCount() const;

    int MaxStageIndex();
    void SetMaxStageIndex(int value) { maxStageIndex = value; }
    int StageIndex();
    // Kept within the table's stages.
    void SetStageIndex(int value);
    int WaveIndex();
    // Kept within the current stage's waves.
    void SetWaveIndex(int value);

    void Save();
    void Load();
    // A copy of the stored record, or a new locked one that is not stored.
    StageState GetState(int stage, int wave) const;
    // Adds and saves a record when there is none; an existing record is left as it is.
    void SetState(int stage, int wave, STAGESTATE state);
    void Open(int stage, int wave);

    static std::filesystem::path StatesFilePath();
};

// Loads data/waves.json into the registry, checked against the hero table.
void LoadWaveData(engine::Engine& e);
