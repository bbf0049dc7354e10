// Walking, stopping and attacking, and the orders that decide them.
#include "combat/hero_controll.h"
#include "combat/move_controll.h"
#include "foundation/engine_local.h"
#include "foundation/stage_data.h"

// ---------------------------------------------------------------- orders

namespace {
struct OrdersState {
    std::unique_ptr<UnitOrders> installed;
    UnitOrders offline;
};
}  // namespace

void UnitOrders::MoveTo(HeroControll& unit, engine::Vector3 aim, float speed) {
    unit.MoveTo(aim, speed);
}

void UnitOrders::MoveStop(HeroControll& unit, engine::Vector3 aim) {
    unit.MoveStop(aim);
}

void UnitOrders::DoAttack(HeroControll& unit) {
    unit.DoAttack();
}

void UnitOrders::DoDead(HeroControll&) {}

UnitOrders& UnitOrders::Current() {
    OrdersState& s = PerEngine<OrdersState>();
    return s.installed ? *s.installed : s.offline;
}

void UnitOrders::Install(std::unique_ptr<UnitOrders> orders) {
    PerEngine<OrdersState>().installed = std::move(orders);
}

// ---------------------------------------------------------------- the unit's operations

void HeroControll::MoveTo(engine::Vector3 toPos, float speed) {
    if (health <= 0) return;
    if (MoveControll* mover = moveControll.get()) mover->MoveTo(toPos.xy(), speed);
}

void HeroControll::MoveStop(engine::Vector3) {
    if (health <= 0) return;
    if (MoveControll* mover = moveControll.get()) mover->Stop();
}

void HeroControll::DoAttack() {
    if (health <= 0) return;
    if (isBoss) noHitFrame = 30;
    if (engine::GameObject* t = target.get())
        if (MoveControll* mover = moveControll.get())
            mover->SetFlip(transform()->position().x - t->transform()->position().x);
    if (engine::Animator* a = anim.get(); a && data && !data->Attackanim.empty())
        a->SetTrigger(data->Attackanim);
}

engine::Routine HeroControll::Attack() {
    // Scaffolding: the attack interval only; the reach test, walking into reach and the idle mode's own
    // rules come with the targeting issue, which completes this routine.
    float attackFrame = stat.attackSpeed;
    while (true) {
        co_await engine::WaitForSeconds(0.1);
        co_await engine::WaitWhile([this] { return Paused(); });
        attackFrame += 0.1f;
        if (target && targetHero) {
            if (attackFrame >= stat.attackSpeed) {
                UnitOrders::Current().DoAttack(*this);
                attackFrame = 0;
            }
        } else if (attackFrame >= stat.attackSpeed) {
            SetState(CharacterState::Idle);
        }
        if (isNewState) co_return;
    }
}

void HeroControll::OnSkeletonEvent(engine::TrackEntry&, const engine::SkeletonEventData&) {
    // Scaffolding: the unit's animation events (melee hits, shots, drops, counters, effects, sounds) come
    // with the animation events and projectiles issue.
}
