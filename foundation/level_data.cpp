/*
 * Answers lookups in the level table and keeps the arena rank, whose level, points, season end and
 * highest level live in memory and in the encrypted store. Points drive the level:
 * SetArenaRankPoint compares them with the table and calls SetArenaRank, which on a drop calls
 * back to set new points. LoadRank comes first, to fill the state from the store. CheckArenaRanks
 * tests the table at load time, so that a drop cannot land below the rank it leads to.
 */
#include "foundation/level_data.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/storage/preferences.h"
#include "foundation/content.h"
#include "foundation/device.h"
#include "foundation/extension_methods.h"
#include "foundation/game_manager.h"
#include "foundation/player_data.h"

const LevelDBData* LevelData::Find(int level) const {
    // Takes levels to be numbered within the row count; a row whose level exceeds the number of
    // rows is not found.
    if (static_cast<long long>(db.dataArray.size()) < level) return nullptr;
    for (const LevelDBData& row : db.dataArray)
        if (row.level == level) return &row;
    return nullptr;
}

const LevelDBData* LevelData::FindByIndex(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= db.dataArray.size()) return nullptr;
    return &db.dataArray[static_cast<size_t>(index)];
}

const LevelDBData* LevelData::FindByTrophy(std::string_view trophy) const {
    for (const LevelDBData& row : db.dataArray)
        if (row.trophy == trophy) return &row;
    return nullptr;
}

// ---------------------------------------------------------------- arena ranks

void LevelData::LoadRank() {
    engine::PreferenceStore& store = engine::Prefs::Encrypted();
    _arenaRankLevel = store.GetInt("ArenaRankLevel", 0);
    _arenaRankPoint = store.GetInt("ArenaRankPoint", 0);
    nextArenaRankTime = store.GetInt("ArenaRankTime", 0);
    highArenaRank = store.GetInt("ArenaHighRank", 0);
    // A stored 0 means that no season end was saved. The new end stays in memory until SaveRank
    // writes it.
    if (nextArenaRankTime == 0) nextArenaRankTime = GetRankStartTime();
}

int LevelData::ArenaRankLevel() {
    // The stored default of 0 becomes level 1 on first use.
    if (_arenaRankLevel <= 0) _arenaRankLevel = 1;
    return _arenaRankLevel;
}

void LevelData::SetArenaRankLevelTo(int value) {
    // The inner max keeps the upper bound at 1 or more, since std::clamp needs its bounds in
    // order.
    _arenaRankLevel = std::clamp(value, 1, std::max(1, maxArenaRankLevel));
    PlayerData::SaveInt("ArenaRankLevel", _arenaRankLevel);
}

// Moves at most one level per call. A level is left upward when the points reach its own row's
// rank, and downward when they fall under the rank of the row below. With ranks 100 and 200, level
// 1 rises at 100 points and level 2 drops at 99.
void LevelData::SetArenaRankPoint(int value) {
    const int old = _arenaRankPoint;
    _arenaRankPoint = std::max(0, value);
    PlayerData::SaveInt("ArenaRankPoint", _arenaRankPoint);
    const int level = ArenaRankLevel();
    engine::PreferenceStore& store = engine::Prefs::Encrypted();
    if (value > old) {
        const LevelDBData* row = Find(level);
        if (level < maxArenaRankLevel && row && _arenaRankPoint >= row->rank) {
            store.SetInt("ArenaLevelUp", level + 1);
            // Has to be worked out before SetArenaRank, which raises highArenaRank; afterwards a
            // newly reached level would no longer look new.
            store.SetBool("ArenaLevelUpReward", highArenaRank < level + 1);
            SetArenaRank(level + 1);
        }
    } else if (value < old) {
        const LevelDBData* below = level >= 2 ? Find(level - 1) : nullptr;
        if (below && _arenaRankPoint < below->rank) {
            store.SetInt("ArenaLevelDown", level - 1);
            SetArenaRank(level - 1);
        }
    }
}

void LevelData::SetArenaRank(int rankLevel) {
    const LevelDBData* row = Find(rankLevel);
    if (!row) return;  // no row, no move
    rankTrophy = row->trophy;
    // Copied: the drop below sets the points, whose own rank check runs while the level is the old one.
    const int rank = row->rank;
    const int rankexp = row->rankexp;
    // A drop lands half of rankexp under the lower row's rank: rank 100 and rankexp 100 give 50
    // points. The nested call may come back here with the same target, but then the points are
    // equal to the old ones, neither branch runs, and the recursion ends.
    if (rankLevel < ArenaRankLevel()) SetArenaRankPoint(rank - rankexp / 2);
    SetArenaRankLevelTo(rankLevel);
    if (highArenaRank < _arenaRankLevel) highArenaRank = _arenaRankLevel;
    SaveRank();
}

void LevelData::SaveRank() {
    PlayerData::SaveInt("ArenaRankLevel", ArenaRankLevel());
    PlayerData::SaveInt("ArenaRankPoint", _arenaRankPoint);
    PlayerData::SaveInt("ArenaRankTime", nextArenaRankTime);
    PlayerData::SaveInt("ArenaHighRank", highArenaRank);
}

// Gives the end of a season starting now, added in 64 bits and held at the largest int.
int LevelData::GetRankStartTime() {
    const int64_t end = int64_t{GameManager::GetCurrentTime()} + kSeasonSeconds;
    return static_cast<int>(std::min<int64_t>(end, std::numeric_limits<int>::max()));
}

int LevelData::GetNextRankPoint() {
    const LevelDBData* row = Find(ArenaRankLevel());
    return row ? row->rank : 0;
}

// Also stores the result in rankTrophy, so asking about another level changes that field; without
// a row it becomes empty.
std::string LevelData::GetTrophy(int rankLevel) {
    const LevelDBData* row = Find(std::max(1, rankLevel));
    rankTrophy = row ? row->trophy : std::string();
    return rankTrophy;
}

int LevelData::GetArenaRankLevel(int points) const {
    const int top = std::max(1, maxArenaRankLevel);
    int last = 0;
    bool found = false;
    const size_t rows = std::min(db.dataArray.size(), static_cast<size_t>(top));
    for (size_t i = 0; i < rows; ++i)
        if (db.dataArray[i].rank - 1 <= points) {
            last = db.dataArray[i].level;
            found = true;
        }
    return found ? std::clamp(1 + last, 1, top) : 1;
}

std::string CheckArenaRanks(const LevelDB& table, int maxRankLevel) {
    const auto& rows = table.dataArray;
    const size_t rankRows = std::min(rows.size(), static_cast<size_t>(std::max(0, maxRankLevel)));
    // Starts at the second row, as the first has no rank below it to fall under.
    for (size_t n = 1; n < rankRows; ++n) {
        const long long band = static_cast<long long>(rows[n].rank) - rows[n - 1].rank;
        // With ranks 100 and 200 the band is 100: a rankexp of 200 lands a drop on 100, just
        // inside, while 300 would land it on 50.
        if (rows[n].rankexp > 2 * band)
            return "row of level " + std::to_string(rows[n].level) + " has a \"rankexp\" of " +
                   std::to_string(rows[n].rankexp) + ", above twice its rank band (" + std::to_string(band) +
                   "): a drop into it would leave the rank below";
    }
    return {};
}

// Without a saved choice the device's language is used, passed through its name so that both cases
// share one conversion.
engine::SystemLanguage SettingData::GetLanguage() const {
    std::string saved =
        engine::Prefs::Encrypted().GetString("Language", engine::SystemLanguageName(Device::Language()));
    return ExtensionMethods::ToEnum<engine::SystemLanguage>(saved);
}

void LoadLevelData(engine::Engine& e) {
    auto table = ReadContentRecord<LevelDB>("levels.json");
    if (table.dataArray.empty()) ThrowContentError("levels.json", "has no rows in \"dataArray\"");
    // Checked before the table is moved into the engine's data, where the rank methods work from
    // it.
    if (std::string wrong = CheckArenaRanks(table); !wrong.empty()) ThrowContentError("levels.json", wrong);
    e.data().Emplace<LevelData>(std::move(table));
    e.data().Emplace<SettingData>();
}
