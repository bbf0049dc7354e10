// The state of the battle in progress, shared by every battle mode.
#include "combat/hero_controll.h"
#include "foundation/int_math.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "screens/open_box.h"
#include "screens/talk_manager.h"

namespace {

size_t Side(Whos whos) {
    return static_cast<size_t>(whos);
}

float Health(const engine::Ref<HeroControll>& unit) {
    const HeroControll* u = unit.get();
    return u ? u->health : 0.0f;
}

}  // namespace

void StageData::SetStageMode(StageMode stageMode) {
    mode = stageMode;
    PlayerData::SaveString("StageMode", EnumName(stageMode));
}

bool StageData::IsPause() const {
    return isPause || TalkManager::isPlay() || OpenBoxManager::isPlay();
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
    if (stars.size() < 2) stars.resize(2);
    stars[0] = stars[1] = 0;
}

void StageData::AddCastle(Whos whos, HeroControll* castle) {
    if (Side(whos) >= castles.size()) return;
    castles[Side(whos)] = castle;
    const float full = castle ? castle->stat.maxHealth : 0.0f;
    if (whos == Whos::Enemy) enemyMaxHealth += full;
    if (whos == Whos::Player) playerMaxHealth += full;
}

void StageData::AddTower(Whos whos, HeroControll* tower) {
    if (whos == Whos::NPC || !tower) return;
    auto& places = whos == Whos::Enemy ? enemyTowers : playerTowers;
    for (auto& place : places) {
        if (place) continue;  // a place whose unit was destroyed reads as empty
        place = tower;
        (whos == Whos::Enemy ? enemyMaxHealth : playerMaxHealth) += tower->stat.maxHealth;
        return;
    }
}

int StageData::AddStar(Whos whos, int star) {
    if (Side(whos) >= stars.size()) stars.resize(Side(whos) + 1);
    stars[Side(whos)] = SaturatingAdd(stars[Side(whos)], star);
    return stars[Side(whos)];
}

float StageData::GetMaxHealth(Whos whos) const {
    return whos == Whos::Enemy ? enemyMaxHealth : playerMaxHealth;
}

float StageData::GetTotalHealth(Whos whos) const {
    float total = Side(whos) < castles.size() ? Health(castles[Side(whos)]) : 0.0f;
    if (whos == Whos::NPC) return total;
    for (const auto& tower : whos == Whos::Enemy ? enemyTowers : playerTowers) {
        const HeroControll* t = tower.get();
        if (t && t->gameObject()->activeInHierarchy()) total += t->health;
    }
    return total;
}

void StageData::ResetEnemyList() {
    for (std::string& entry : enemyList)
        entry.clear();
    enemyStageLevel = 1;
    enemyListSize = 0;
}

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
    if (index < 0 || static_cast<size_t>(index) >= rewardItems.size()) return nullptr;
    return &rewardItems[static_cast<size_t>(index)];
}

void StageData::RemoveRewardItem(int index) {
    if (index < 0 || static_cast<size_t>(index) >= rewardItems.size()) return;
    rewardItems.erase(rewardItems.begin() + index);
}
