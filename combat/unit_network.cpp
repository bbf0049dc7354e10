/*
 * Walk, stop and attack orders take one of three paths: off the network a direct call on the unit,
 * for an online owner a remote call, and for an online copy that is not the owner nothing. A death
 * is only sent, not applied here.
 */
#include "combat/unit_network.h"

#include "combat/hero_controll.h"
#include "kits/network_view.h"
#include "kits/services.h"

bool UnitOrders::Online(const HeroControll& unit) {
    const kits::NetworkView* view = unit.networkView();
    const kits::Realtime& realtime = kits::Services::Get().realtime();
    return view && view->ViewID() != 0 && !realtime.OfflineMode() && realtime.InRoom();
}

void UnitOrders::MoveTo(HeroControll& unit, engine::Vector3 aim, float speed) {
    // `Online` is true only when the view exists, so the branch after it may use the view without
    // a null test.
    if (!Online(unit))
        unit.MoveTo(aim, speed);
    else if (unit.networkView()->IsMine())
        unit.networkView()->RPC("MoveTo", kits::RpcTarget::All, aim, speed);
}

void UnitOrders::MoveStop(HeroControll& unit, engine::Vector3 aim) {
    if (!Online(unit))
        unit.MoveStop(aim);
    else if (unit.networkView()->IsMine())
        unit.networkView()->RPC("MoveStop", kits::RpcTarget::All, aim);
}

void UnitOrders::DoAttack(HeroControll& unit) {
    if (!Online(unit))
        unit.DoAttack();
    else if (unit.networkView()->IsMine())
        unit.networkView()->RPC("DoAttack", kits::RpcTarget::All);
}

void UnitOrders::DoDead(HeroControll& unit) {
    if (Online(unit) && unit.networkView()->IsMine())
        unit.networkView()->RPC("DoDead", kits::RpcTarget::Others);
}

bool FromLocalPlayer(const kits::MessageInfo& info) {
    // A call without a sender counts as not local.
    return info.sender && info.sender->userId == kits::Services::Get().realtime().UserId();
}
