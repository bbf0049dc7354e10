#include "combat/unit_network.h"

#include "combat/hero_controll.h"
#include "kits/network_view.h"
#include "kits/services.h"

bool UnitOrders::DecidesLocally(const HeroControll& unit) {
    // Scaffolding: in a duel the owner's orders are to go to both copies as the remote calls "MoveTo",
    // "MoveStop" and "DoAttack" (to all, acted on when they arrive) and its deaths as "DoDead" (to the
    // other); until the duel's unit messages are built the owner acts at once and the other copy waits.
    const kits::NetworkView* view = unit.networkView();
    return !view || view->IsMine() || kits::Services::Get().realtime().OfflineMode();
}

void UnitOrders::MoveTo(HeroControll& unit, engine::Vector3 aim, float speed) {
    if (DecidesLocally(unit)) unit.MoveTo(aim, speed);
}

void UnitOrders::MoveStop(HeroControll& unit, engine::Vector3 aim) {
    if (DecidesLocally(unit)) unit.MoveStop(aim);
}

void UnitOrders::DoAttack(HeroControll& unit) {
    if (DecidesLocally(unit)) unit.DoAttack();
}

void UnitOrders::DoDead(HeroControll&) {}
