#pragma once
// The battle unit. Scaffolding: only what the shared battle state reads of a unit (its stats and current
// health); the unit with its state machine comes with the battle units issue.
#include "engine/core/engine.h"
#include "foundation/heros_data.h"

class HeroControll : public engine::Component {
  public:
    HeroStat stat;
    float health = 0;
};
