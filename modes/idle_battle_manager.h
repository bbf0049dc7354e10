#pragma once
// The controller of the idle "Adventure" run, as far as the other parts reach it: the controller of the
// current idle scene, the run's class-level stage and wave numbers (the battle's drops and the board's box
// merges take the stage number as the level of idle box rewards), and the squad unit a placed hero tile
// sends to the field.
#include <string_view>

#include "combat/play_battle_manager.h"
#include "foundation/engine_local.h"
#include "foundation/game_types.h"

class HeroControll;

class IdleBattleManager : public PlayBattleManager {
  public:
    // The controller of the current idle scene; none outside it.
    static IdleBattleManager* instance();
    // From 1.
    static int& stageIndex() { return PerEngine<Numbers>().stage; }
    // 1 to 10.
    static int& waveIndex() { return PerEngine<Numbers>().wave; }

    void Awake() override;

    // Scaffolding: the idle run issue builds the controller; until then it is only reached by the others,
    // and this, which spawns, raises or heals the squad unit of `key`, spawns nothing.
    HeroControll* SpawnUnit(Whos whos, std::string_view key, int level, bool isBoss);

  private:
    struct Numbers {
        int stage = 1;
        int wave = 1;
    };
};
