#include "modes/idle_battle_manager.h"

#include "foundation/engine_local.h"

namespace {

struct IdleState {
    engine::Ref<IdleBattleManager> instance;
    int stageIndex = 1;
};

IdleState& State() {
    return PerEngine<IdleState>();
}

}  // namespace

IdleBattleManager* IdleBattleManager::instance() {
    return State().instance.get();
}

int& IdleBattleManager::stageIndex() {
    return State().stageIndex;
}

void IdleBattleManager::Awake() {
    State().instance = this;
}

HeroControll* IdleBattleManager::SpawnUnit(Whos, std::string_view, int, bool) {
    return nullptr;
}
