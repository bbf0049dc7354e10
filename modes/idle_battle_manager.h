#pragma once
// The controller of the idle "Adventure" run, as far as the board reaches it: the controller of the current
// idle scene, the run's stage number, and the squad unit a placed hero tile sends to the field.
#include <string_view>

#include "engine/core/engine.h"
#include "foundation/game_types.h"

class HeroControll;

class IdleBattleManager : public engine::Component {
  public:
    // The controller of the current idle scene; none outside it.
    static IdleBattleManager* instance();
    // The current idle stage number, from 1; also the level of the idle mode's box rewards.
    static int& stageIndex();

    void Awake() override;

    // Scaffolding: the idle run issue builds the controller on the field-controller base, and this spawns,
    // raises or heals the squad unit of `key`; until then it spawns nothing.
    HeroControll* SpawnUnit(Whos whos, std::string_view key, int level, bool isBoss);
};
