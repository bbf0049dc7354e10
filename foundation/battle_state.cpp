// The state of the battle in progress, shared by every battle mode.
// The operations that read the units kept as castles and towers stand with the units
// (combat/battle_units.cpp).
#include "foundation/game_hooks.h"
#include "foundation/int_math.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"

namespace {

// The enum's own value is the index into `stars`.
size_t Side(Whos whos) {
    return static_cast<size_t>(whos);
}

}  // namespace

void StageData::SetStageMode(StageMode stageMode) {
    // What is saved is the member's name, not its number; a value outside the enum's member list
    // is saved as an empty text.
    mode = stageMode;
    PlayerData::SaveString("StageMode", EnumName(stageMode));
}

// Clearing `isPause` does not resume the battle while a dialogue or a box reveal still plays.
bool StageData::IsPause() const {
    GameHooks& hooks = GameHooks::Get();
    return isPause || hooks.talkPlaying() || hooks.boxRevealPlaying();
}

bool StageData::playerLevelUp() {
    if (playerLevel >= playerMaxLevel) return false;
    ++playerLevel;
    return true;
}

void StageData::StartScene(std::string_view sceneName) {
    state = BattleState::Wait;
    battleScene = std::string(sceneName);
    isNetworkBattle = true;
    for (auto* places : {&castles, &playerTowers, &enemyTowers})
        for (auto& place : *places)
            place = nullptr;
    playerMaxHealth = enemyMaxHealth = enemySouls = enemyMaxSouls = 0;
    // Both entries must exist before they are zeroed below.
    if (stars.size() < 2) stars.resize(2);
    stars[0] = stars[1] = 0;
}

// The list grows to reach the side's index: index 2 on two entries makes it three, the new one
// starting at zero.
int StageData::AddStar(Whos whos, int star) {
    if (Side(whos) >= stars.size()) stars.resize(Side(whos) + 1);
    stars[Side(whos)] = SaturatingAdd(stars[Side(whos)], star);
    return stars[Side(whos)];
}

float StageData::GetMaxHealth(Whos whos) const {
    return whos == Whos::Enemy ? enemyMaxHealth : playerMaxHealth;
}

void StageData::ResetEnemyList() {
    // Entries are emptied, not removed, because AddEnemyList fills empty slots and does not grow
    // the list.
    for (std::string& entry : enemyList)
        entry.clear();
    enemyStageLevel = 1;
    enemyListSize = 0;
}

// The name takes the first empty slot: after a reset the third name lands at index 2 and the size
// becomes 3. With no empty slot the name is dropped.
void StageData::AddEnemyList(std::string_view enemyName) {
    for (size_t i = 0; i < enemyList.size(); ++i) {
        if (!enemyList[i].empty()) continue;
        enemyList[i] = std::string(enemyName);
        enemyListSize = static_cast<int>(i) + 1;
        return;
    }
}

void StageData::AddRewardItem(int itemId, int value) {
    RewardItem item;
    item.id = itemId;
    item.value = value;
    rewardItems.push_back(item);
}

const RewardItem* StageData::GetRewardItem(int index) const {
    // The sign is tested first, since a negative index cast to size_t would become huge.
    if (index < 0 || static_cast<size_t>(index) >= rewardItems.size()) return nullptr;
    return &rewardItems[static_cast<size_t>(index)];
}

// Later items move down one place, so indexes and pointers taken earlier no longer fit.
void StageData::RemoveRewardItem(int index) {
    if (index < 0 || static_cast<size_t>(index) >= rewardItems.size()) return;
    rewardItems.erase(rewardItems.begin() + index);
}
