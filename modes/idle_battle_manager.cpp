#include "modes/idle_battle_manager.h"

namespace {

struct IdleState {
    engine::Ref<IdleBattleManager> instance;
};

}  // namespace

IdleBattleManager* IdleBattleManager::instance() {
    return PerEngine<IdleState>().instance.get();
}

void IdleBattleManager::Awake() {
    PerEngine<IdleState>().instance = this;
}

HeroControll* IdleBattleManager::SpawnUnit(Whos, std::string_view, int, bool) {
    return nullptr;
}
