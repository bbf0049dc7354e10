#pragma once
// The stage table (data/stages.json), the player's progress through it, and the state of the battle in
// progress that every battle mode shares: mode, state, castles and towers with their summed health, unit
// counts and caps, in-battle levels, rewards picked up, the block battle's enemy list and the pause test.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/codec/json_record.h"
#include "foundation/game_types.h"
#include "foundation/singletons.h"
#include "kits/realtime.h"

class HeroControll;

struct StageDBData {
    std::string key;  // the stage's background and picture
    int stage = 0;    // from 1
    int wave = 0;     // from 1 within the stage
    int min = 0;
    int max = 0;
    int count = 0;
    std::vector<std::string> units;  // enemy hero keys of the wave
    std::string boss;
    std::string castle;
    std::string targetboss;  // empty: none
    int targettier = 0;
    int targettime = 0;  // minutes
    int index = 0;       // running number over the whole table
    static constexpr auto Fields() {
        using R = StageDBData;
        return std::tuple{engine::Field("key", &R::key),
                          engine::Field("stage", &R::stage),
                          engine::Field("wave", &R::wave),
                          engine::Field("min", &R::min),
                          engine::Field("max", &R::max),
                          engine::Field("count", &R::count),
                          engine::Field("units", &R::units),
                          engine::Field("boss", &R::boss),
                          engine::Field("castle", &R::castle),
                          engine::Field("targetboss", &R::targetboss),
                          engine::Field("targettier", &R::targettier),
                          engine::Field("targettime", &R::targettime),
                          engine::Field("index", &R::index)};
    }
};

struct StageDB {
    std::string SheetName;
    std::string WorksheetName;
    std::vector<StageDBData> dataArray;
    static constexpr auto Fields() {
        using R = StageDB;
        return std::tuple{engine::Field("SheetName", &R::SheetName),
                          engine::Field("WorksheetName", &R::WorksheetName),
                          engine::Field("dataArray", &R::dataArray)};
    }
};

enum class STAGESTATE { LOCK = 0, OPEN = 1, PLAYING = 2 };

// A wave's progress: best stars, the latest replay's stars and its state.
struct StageState {
    int stage = 0;
    int wave = 0;
    std::array<int, 3> stars{};
    int star1 = 0;
    int star2 = 0;
    int star3 = 0;
    STAGESTATE state = STAGESTATE::LOCK;
    static constexpr auto Fields() {
        using R = StageState;
        return std::tuple{engine::Field("stage", &R::stage), engine::Field("wave", &R::wave),
                          engine::Field("stars", &R::stars), engine::Field("star1", &R::star1),
                          engine::Field("star2", &R::star2), engine::Field("star3", &R::star3),
                          engine::Field("state", &R::state)};
    }
};

// A battle background the stage controllers can show: a copy of the template `prefab`, named `name` (a stage
// key of the stage table).
struct StageTemplate {
    std::string name;
    std::string prefab;
    static constexpr auto Fields() {
        return std::tuple{engine::Field("name", &StageTemplate::name),
                          engine::Field("prefab", &StageTemplate::prefab)};
    }
};

// One idle quest: pass `stage` (the run's stage number goes above it) for `rewardvalue` of `rewardkey`.
struct IdleQuestDBData {
    int key = 0;
    int stage = 0;
    int startstage = 0;  // where the list's progress bar starts counting
    std::string rewardkey;
    int rewardvalue = 0;
    std::string name;
    static constexpr auto Fields() {
        using R = IdleQuestDBData;
        return std::tuple{engine::Field("key", &R::key),
                          engine::Field("stage", &R::stage),
                          engine::Field("startstage", &R::startstage),
                          engine::Field("rewardkey", &R::rewardkey),
                          engine::Field("rewardvalue", &R::rewardvalue),
                          engine::Field("name", &R::name)};
    }
};

struct IdleQuestDB {
    std::string SheetName;
    std::string WorksheetName;
    std::vector<IdleQuestDBData> dataArray;
    static constexpr auto Fields() {
        using R = IdleQuestDB;
        return std::tuple{engine::Field("SheetName", &R::SheetName),
                          engine::Field("WorksheetName", &R::WorksheetName),
                          engine::Field("dataArray", &R::dataArray)};
    }
};

// A box picked up in battle, waiting to enter the board.
struct RewardItem {
    std::string key;
    int id = 0;     // the box id
    int value = 0;  // the box level
};

class StageData : public SingletonScriptableObject<StageData> {
  public:
    static constexpr int kEnemyListSize = 12;
    static constexpr int kIdleUnits = 24;

    // Settings of the data object (data/stage_data.json): the places for castles and towers.
    struct Settings {
        int castles = 3;
        int playerTowers = 2;
        int enemyTowers = 2;
        std::vector<StageTemplate> stages;
        static constexpr auto Fields() {
            return std::tuple{engine::Field("castles", &Settings::castles),
                              engine::Field("playerTowers", &Settings::playerTowers),
                              engine::Field("enemyTowers", &Settings::enemyTowers),
                              engine::Field("stages", &Settings::stages)};
        }
    };
    StageData() : StageData(StageDB{}, Settings{}) {}
    StageData(StageDB table, const Settings& settings);

    // ---- progress
    int _stageIndex = 0;  // 0: not read yet
    int _waveIndex = 0;
    int _maxStageIndex = 0;
    StageDB stageDb;
    std::vector<StageState> stageStates;  // at most one per stage and wave, in order of creation
    std::vector<int> completedQuests;     // keys of completed idle quests
    IdleQuestDB idleQuestDB;

    // ---- battle in progress
    StageMode mode = StageMode::Research;
    BattleState state = BattleState::Wait;
    std::string battleScene;      // the network duel's scene
    kits::PlayerRef otherPlayer;  // the other realtime player of the duel, or none
    std::string roomName;
    bool isNetworkBattle = false;
    bool isPause = false;
    std::vector<engine::Ref<HeroControll>> castles;       // by Whos
    std::vector<engine::Ref<HeroControll>> playerTowers;  // an empty entry is a free place
    std::vector<engine::Ref<HeroControll>> enemyTowers;
    float playerMaxHealth = 0;
    float enemyMaxHealth = 0;
    float enemySouls = 0;
    float enemyMaxSouls = 0;
    std::vector<int> stars = std::vector<int>(2, 0);  // per side in a network battle, by Whos
    int playersCount = 0;
    int enemysCount = 0;
    int playersMaxCount = 20;  // no unit of a side spawns once its count has reached its cap
    int enemysMaxCount = 20;
    int playerLevel = 0;
    int playerMaxLevel = 9;
    int towerLevel = 0;
    int enemyLevel = 1;
    int rewardGold = 0;
    int rewardCube = 0;
    int rewardStar = 0;
    std::vector<RewardItem> rewardItems;
    std::array<std::string, kEnemyListSize> enemyList;  // tile value 200 + i shows entry i
    int enemyListSize = 0;
    int enemyStageLevel = 0;
    std::string stageName;
    int stageLevel = 0;
    std::vector<StageTemplate> stages;                      // the battle backgrounds, looked up by name
    std::array<float, kIdleUnits> idlePlayerUnitsHealth{};  // never saved
    std::array<float, kIdleUnits> idleEnemyUnitsHealth{};

    // ---- stage table
    int StageIndex();
    // Kept within the table's stages (1 for an empty table); saved.
    void SetStageIndex(int value);
    int WaveIndex();
    void SetWaveIndex(int value);
    int MaxStageIndex();
    void SetMaxStageIndex(int value) { _maxStageIndex = value; }
    int GetStageMaxCount() const;
    int GetWaveCount(int stage) const;
    const StageDBData* FindWave(int stage, int wave) const;

    // ---- progress records
    // A copy of the stored record, or a new locked one that is not stored.
    StageState GetStageState(int stage, int wave) const;
    void SetStageState(int stage, int wave, STAGESTATE newState, bool isSave);
    void OpenStage(int stage, int wave);
    int GetActiveStageCount() const;
    // The new stars (1 = earned, first three entries); a first clear also gives them as experience and saves.
    int SetReward(int stage, int wave, std::span<const uint8_t> rewardStars);
    void Save();
    void Load();

    // ---- battle state
    void SetStageMode(StageMode stageMode);
    // Also while a dialogue event or the box reveal plays.
    bool IsPause() const;
    void SetIsPause(bool value) { isPause = value; }
    bool playerLevelUp();
    // Prepares a network battle.
    void StartScene(std::string_view sceneName);
    // AddCastle, AddTower and GetTotalHealth read the units, and stand with them (combat/battle_units.cpp).
    void AddCastle(Whos whos, HeroControll* castle);
    // Into the side's first free place; nothing when there is none.
    void AddTower(Whos whos, HeroControll* tower);
    int AddStar(Whos whos, int star);
    float GetMaxHealth(Whos whos) const;
    // The castle's health, plus that of the side's towers active in the scene.
    float GetTotalHealth(Whos whos) const;
    void ResetEnemyList();
    void AddEnemyList(std::string_view enemyName);
    void AddRewardItem(int itemId, int value);
    int GetRewardItemCount() const { return static_cast<int>(rewardItems.size()); }
    // Null outside the list.
    const RewardItem* GetRewardItem(int index) const;
    void RemoveRewardItem(int index);
    void RemoveRewardItemAll() { rewardItems.clear(); }

    // ---- the idle run
    // The running idle stage number (the idle run's `stageIndex`, which it writes): the board, the drops and
    // the return pay read it here. Kept per engine.
    static int& idleStage();
    void SetIdleStageIndex(int index);
    int GetIdleStageIndex() const;
    // The idle run cycles through the table by running number: stage n takes row ((n - 1) mod rows) + 1;
    // null for a stage of 0 or less.
    const StageDBData* FindIdleWave(int stageIndex) const;
    // Null for an empty table.
    const IdleQuestDBData* FindIdleQuest(int dbIndex) const;
    int GetIdleaQuestCount() const { return static_cast<int>(idleQuestDB.dataArray.size()); }
    int GetIdleQuestCompleteCount() const { return static_cast<int>(completedQuests.size()); }
    void SetIdleQuestComplete(int key);
    bool IsIdleQuestComplete(int key) const;
    void ResetIdleQuestCompleteAll() { completedQuests.clear(); }
    // The first row, in table order, whose stage is at least `stageIndex` and that is not completed.
    const IdleQuestDBData* FindNextIdleQuest(int stageIndex) const;
    int FindNextIdleQuestIndex(int stageIndex) const;
    int FindIdleQuestIndex(const IdleQuestDBData* data) const;
    // What a return would pay now: 10 a stage, and 2 to the power of the idle board's highest tile.
    int GetReturnStageBonus() const;
    int GetReturnTierBonus() const;
    // Held at the largest int, as the tier bonus is.
    int GetReturnTotal() const {
        return static_cast<int>(std::min<int64_t>(int64_t{GetReturnStageBonus()} + GetReturnTierBonus(),
                                                  std::numeric_limits<int>::max()));
    }
};

// Loads data/stages.json and data/stage_data.json into the registry.
void LoadStageData(engine::Engine& e);
// Loads data/idle_quests.json into the stage progress object and checks the tables the idle run reads.
void LoadIdleRunData(engine::Engine& e);
