#pragma once
// Scaffolding: only the idle controller's class-level stage and wave numbers, which the battle's drops read;
// the idle controller itself comes with the idle mode, which sets them.
#include "foundation/engine_local.h"

class IdleBattleManager {
  public:
    static int& stageIndex() { return PerEngine<Numbers>().stage; }
    static int& waveIndex() { return PerEngine<Numbers>().wave; }

  private:
    struct Numbers {
        int stage = 1;
        int wave = 1;
    };
};
