// The stage data's operations on the units it keeps as castles and towers: they read the units' health.
#include "combat/hero_controll.h"
#include "foundation/stage_data.h"

namespace {

size_t Side(Whos whos) {
    return static_cast<size_t>(whos);
}

float Health(const engine::Ref<HeroControll>& unit) {
    const HeroControll* u = unit.get();
    return u ? u->health : 0.0f;
}

}  // namespace

void StageData::AddCastle(Whos whos, HeroControll* castle) {
    // The same castle again (a mode that records what its placement already did) adds no health.
    if (Side(whos) >= castles.size() || (castle && castles[Side(whos)].get() == castle)) return;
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

float StageData::GetTotalHealth(Whos whos) const {
    float total = Side(whos) < castles.size() ? Health(castles[Side(whos)]) : 0.0f;
    if (whos == Whos::NPC) return total;
    for (const auto& tower : whos == Whos::Enemy ? enemyTowers : playerTowers) {
        const HeroControll* t = tower.get();
        if (t && t->gameObject()->activeInHierarchy()) total += t->health;
    }
    return total;
}
