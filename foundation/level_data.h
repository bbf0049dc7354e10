#pragma once
// The level table (experience and reward per player level, thresholds per arena rank) and the small
// language data object.
#include <string>
#include <string_view>
#include <vector>

#include "engine/codec/json_record.h"
#include "engine/net/device_info.h"
#include "foundation/singletons.h"

struct LevelDBData {
    int level = 0;          // the player level, or the arena rank level, of this row
    int exp = 0;            // total experience needed to pass this level
    std::string expreward;  // the reward of reaching it; also its picture's name
    int rank = 0;
    int rankexp = 0;
    std::string trophy;
    std::string reward;
    int rewardcount = 0;
    static constexpr auto Fields() {
        using R = LevelDBData;
        return std::tuple{
            engine::Field("level", &R::level),         engine::Field("exp", &R::exp),
            engine::Field("expreward", &R::expreward), engine::Field("rank", &R::rank),
            engine::Field("rankexp", &R::rankexp),     engine::Field("trophy", &R::trophy),
            engine::Field("reward", &R::reward),       engine::Field("rewardcount", &R::rewardcount)};
    }
};

struct LevelDB {
    std::string SheetName;
    std::string WorksheetName;
    std::vector<LevelDBData> dataArray;  // in level order
    static constexpr auto Fields() {
        using R = LevelDB;
        return std::tuple{engine::Field("SheetName", &R::SheetName),
                          engine::Field("WorksheetName", &R::WorksheetName),
                          engine::Field("dataArray", &R::dataArray)};
    }
};

class LevelData : public SingletonScriptableObject<LevelData> {
  public:
    explicit LevelData(LevelDB table = {}) : db(std::move(table)) {}

    LevelDB db;
    // Arena rank state; the arena's operations use it.
    std::string rankTrophy;
    int _arenaRankLevel = 1;
    int maxArenaRankLevel = 20;
    int nextArenaRankTime = 0;
    int highArenaRank = 0;
    bool isArenaRankUp = false;
    int _arenaRankPoint = 0;

    // Null when the table has fewer rows than `level`, or when no row has that level.
    const LevelDBData* Find(int level) const;
    // Null past the end (and for a negative index).
    const LevelDBData* FindByIndex(int index) const;
    const LevelDBData* FindByTrophy(std::string_view trophy) const;

    // ---- the arena rank ladder. Rank L holds the points from row L - 1's `rank` up to just below row L's;
    // every change is saved at once (the season end and the best rank with the next rank move).
    static constexpr int kSeasonSeconds = 2419200;  // 28 days

    // The stored rank state in place of the defaults; without a stored season end, one 28 days ahead
    // (kept in memory until the next rank move saves it).
    void LoadRank();
    // A stored level of 0 or less reads as 1.
    int ArenaRankLevel();
    // The level's setter (the name SetArenaRankLevel takes points): clamped to 1 ... maxArenaRankLevel;
    // saved.
    void SetArenaRankLevelTo(int value);
    int ArenaRankPoint() const { return _arenaRankPoint; }
    // Never below 0; saved. A gain past the current rank's threshold moves one rank up, a loss below the
    // rank beneath moves one rank down, leaving the points at that rank's threshold minus half its width.
    // A level without a row does not move.
    void SetArenaRankPoint(int value);
    void SetArenaRank(int rankLevel);
    void SaveRank();
    static int GetRankStartTime();
    int GetRank() { return ArenaRankLevel(); }
    // 0 when the current level has no row.
    int GetNextRankPoint();
    // Levels below 1 count as 1; also kept in `rankTrophy`. Empty when there is no row.
    std::string GetTrophy(int rankLevel);
    int GetArenaRankLevel(int points) const;
    void SetArenaRankLevel(int points) { SetArenaRank(GetArenaRankLevel(points)); }
};

// Empty when every rank row n >= 2 (of the first `maxRankLevel`) keeps a drop into rank n inside it
// (rankexp <= 2 x (rank(n) - rank(n-1))); otherwise what is wrong, naming the row.
std::string CheckArenaRanks(const LevelDB& table, int maxRankLevel = 20);

class SettingData : public SingletonScriptableObject<SettingData> {
  public:
    // The saved "Language", else the device's language; a name that is no language gives Unknown.
    engine::SystemLanguage GetLanguage() const;
};

// Loads data/levels.json and the setting data object into the registry.
void LoadLevelData(engine::Engine& e);
