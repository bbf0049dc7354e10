// The idle run's operations of the stage progress object: its stage counter, the cycle through the stage
// table, the idle quests and the return bonus; and the load of the idle quest table.
#include <algorithm>
#include <climits>

#include "engine/storage/preferences.h"
#include "foundation/content.h"
#include "foundation/game_hooks.h"
#include "foundation/heros_data.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"

namespace {
struct IdleStage {
    int stage = 1;
};
}  // namespace

int& StageData::idleStage() {
    return PerEngine<IdleStage>().stage;
}

void StageData::SetIdleStageIndex(int index) {
    PlayerData::SaveInt("IdleStageIndex", index);
}

int StageData::GetIdleStageIndex() const {
    return engine::Prefs::Encrypted().GetInt("IdleStageIndex", 1);
}

const StageDBData* StageData::FindIdleWave(int stageIndex) const {
    const int n = static_cast<int>(stageDb.dataArray.size());
    if (n == 0 || stageIndex <= 0) return nullptr;
    const int index = (stageIndex - 1) % n + 1;
    for (const StageDBData& row : stageDb.dataArray)
        if (row.index == index) return &row;
    return nullptr;
}

const IdleQuestDBData* StageData::FindIdleQuest(int dbIndex) const {
    const auto& rows = idleQuestDB.dataArray;
    if (rows.empty()) return nullptr;
    return &rows[static_cast<size_t>(std::max(dbIndex, 0)) % rows.size()];
}

void StageData::SetIdleQuestComplete(int key) {
    completedQuests.push_back(key);
    Save();
}

bool StageData::IsIdleQuestComplete(int key) const {
    return std::find(completedQuests.begin(), completedQuests.end(), key) != completedQuests.end();
}

const IdleQuestDBData* StageData::FindNextIdleQuest(int stageIndex) const {
    for (const IdleQuestDBData& row : idleQuestDB.dataArray)
        if (row.stage >= stageIndex && !IsIdleQuestComplete(row.key)) return &row;
    return nullptr;
}

int StageData::FindNextIdleQuestIndex(int stageIndex) const {
    return FindIdleQuestIndex(FindNextIdleQuest(stageIndex));
}

int StageData::FindIdleQuestIndex(const IdleQuestDBData* data) const {
    const auto& rows = idleQuestDB.dataArray;
    for (size_t i = 0; i < rows.size(); ++i)
        if (&rows[i] == data) return static_cast<int>(i);
    return -1;
}

int StageData::GetReturnStageBonus() const {
    return idleStage() * 10;
}

int StageData::GetReturnTierBonus() const {
    const int high = GameHooks::Get().idleBoardHighValue();
    // Doubled one step at a time; held at the largest int rather than overflowing on a damaged board.
    int64_t bonus = 1;
    for (int i = 0; i < high && bonus < INT_MAX; ++i)
        bonus *= 2;
    return static_cast<int>(std::min<int64_t>(bonus, INT_MAX));
}

void LoadIdleRunData(engine::Engine& e) {
    StageData* stages = e.data().FindFirst<StageData>();
    const HerosData* heroes = e.data().FindFirst<HerosData>();
    if (!stages || !heroes) return;
    const engine::OrderedJson json = ReadContentJson("idle_quests.json");
    CheckColumns<IdleQuestDBData>("idle_quests.json", json, "dataArray", "name");
    IdleQuestDB quests = ReadContentRecord<IdleQuestDB>("idle_quests.json");
    // A clear pays one quest, so a second quest of one stage would never be paid; and the bars divide by
    // the stages between start and goal.
    if (quests.dataArray.empty()) ThrowContentError("idle_quests.json", "has no rows in \"dataArray\"");
    for (size_t i = 0; i < quests.dataArray.size(); ++i) {
        const IdleQuestDBData& q = quests.dataArray[i];
        const std::string at = "row " + std::to_string(i) + " (key " + std::to_string(q.key) + ")";
        if (q.stage <= q.startstage)
            ThrowContentError("idle_quests.json", at + " has its stage at or below its start stage");
        if (i > 0 && q.stage <= quests.dataArray[i - 1].stage)
            ThrowContentError("idle_quests.json", at + " does not lie above the stage of the row before");
    }
    stages->idleQuestDB = std::move(quests);
    for (const StageDBData& row : stages->stageDb.dataArray) {
        if (row.units.size() > 16)
            ThrowContentError("stages.json",
                              "row " + std::to_string(row.index) + " has more than 16 enemies");
        if (row.boss.empty() || !heroes->FindByKey(row.boss))
            ThrowContentError("stages.json",
                              "row " + std::to_string(row.index) + " names no boss of heroes.json");
    }
}
