#pragma once
// The one place a unit's walk, stop, attack and death decisions go. A copy that decides locally (the
// realtime service offline, no room, or a unit off the network) acts on the unit at once.
#include "engine/core/math.h"

class HeroControll;

class UnitOrders {
  public:
    // True when this copy acts on its own decisions instead of waiting for the owner's messages.
    static bool DecidesLocally(const HeroControll& unit);

    static void MoveTo(HeroControll& unit, engine::Vector3 aim, float speed);
    static void MoveStop(HeroControll& unit, engine::Vector3 aim);
    static void DoAttack(HeroControll& unit);
    // A death seen by the owner's per-frame update; a copy that decides locally has nobody to tell.
    static void DoDead(HeroControll& unit);
};
