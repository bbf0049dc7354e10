#pragma once
// Stand-in for the realtime kit, which does not exist yet: `NetworkedComponent` is the networked component
// base with no network view and the service always in offline mode (so every unit is its owner's and
// nothing is ever sent), and `UnitOrders` is the one place a unit's walk, stop, attack and death decisions
// go. Offline, the orders act on the unit at once; the realtime kit's issue installs the online orders
// (remote calls to every player, "DoDead" to the others) and gives the base a real view.
#include <memory>

#include "engine/core/engine.h"

class HeroControll;

class NetworkedComponent : public engine::Component {
  public:
    bool HasNetworkView() const { return false; }
    // Whether this player owns the object's network view.
    bool IsViewMine() const { return true; }
    static bool OfflineMode() { return true; }
};

class UnitOrders {
  public:
    virtual ~UnitOrders() = default;
    virtual void MoveTo(HeroControll& unit, engine::Vector3 aim, float speed);
    virtual void MoveStop(HeroControll& unit, engine::Vector3 aim);
    virtual void DoAttack(HeroControll& unit);
    // A death seen by the owner's per-frame update; offline there is nobody to tell.
    virtual void DoDead(HeroControll& unit);

    // The current engine's orders: the offline ones unless others were installed.
    static UnitOrders& Current();
    // Null puts the offline orders back.
    static void Install(std::unique_ptr<UnitOrders> orders);
};
