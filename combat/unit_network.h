#pragma once
// The one place a unit's walk, stop, attack and death decisions go. Off the network (the realtime service
// offline, outside a room, or a unit whose view has no id) the deciding copy acts on the unit at once. In a
// duel only the owner's copy decides: it sends "MoveTo", "MoveStop" and "DoAttack" to both copies (its own
// acts when the call comes back) and a death as "DoDead" to the other; the other copy decides nothing.
#include "engine/core/math.h"
#include "kits/realtime.h"

class HeroControll;

class UnitOrders {
  public:
    // True when the unit's decisions travel as remote calls.
    static bool Online(const HeroControll& unit);

    static void MoveTo(HeroControll& unit, engine::Vector3 aim, float speed);
    static void MoveStop(HeroControll& unit, engine::Vector3 aim);
    static void DoAttack(HeroControll& unit);
    // A death seen by the per-frame update; only an online owner has somebody to tell.
    static void DoDead(HeroControll& unit);
};

// A call the local player sent itself (a call to both coming back), told by the sender's user id.
bool FromLocalPlayer(const kits::MessageInfo& info);
