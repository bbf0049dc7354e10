// Finding a target, seeing one, reach, and the Attack routine that walks into reach and starts attacks.
#include <cmath>

#include "combat/hero_controll.h"
#include "combat/hero_sight.h"
#include "combat/move_controll.h"
#include "foundation/stage_data.h"

namespace {

// The pace of both loops below, the target search and the Attack routine.
constexpr double kStepSeconds = 0.1;

}  // namespace

// ---------------------------------------------------------------- search

HeroControll* HeroControll::FindTarget() const {
    // Any side other than Player hunts for objects tagged "Player".
    const char* side = whos == Whos::Player ? "Enemy" : "Player";
    const bool anyType =
        (stageData && stageData->mode == StageMode::IdleBattle) || (data && data->Targettype == "All");
    const engine::Vector2 here = transform()->position().xy();
    HeroControll* best = nullptr;
    float bestDistance = 0;
    for (engine::GameObject* candidate : engine::GameObject::FindGameObjectsWithTag(side)) {
        HeroControll* unit = candidate->GetComponent<HeroControll>();
        if (!unit) continue;
        // When types matter, a missing hero row on either side counts as no match, so such a unit
        // is passed over.
        if (!anyType && (!unit->data || !data || unit->data->Type != data->Targettype)) continue;
        const float d = engine::Vector2::Distance(candidate->transform()->position().xy(), here);
        // At an equal distance the later one in the scan wins.
        if (!best || d <= bestDistance) {
            best = unit;
            bestDistance = d;
        }
    }
    return best;
}

// Runs until it is stopped and waits before its first look, so a new unit gets a target one step
// later at the earliest. Each pass writes both fields together, null when nobody is found, and so
// replaces a target that HeroSight set in between.
engine::Routine HeroControll::SearchTarget() {
    while (true) {
        co_await engine::WaitForSeconds(kStepSeconds);
        if (!isBattle) continue;
        HeroControll* found = FindTarget();
        target = found ? found->gameObject() : nullptr;
        targetHero = found;
    }
}

void HeroControll::RestartSearch() {
    // The former loop is stopped first; otherwise each new entry into battle would add another one
    // writing the same fields.
    StopCoroutine(searchRoutine_);
    searchRoutine_ = StartCoroutine(SearchTarget());
}

void HeroControll::ShowSight(bool show) {
    // Inactive children are searched too, since a sight that was hidden could not be found and
    // shown again otherwise.
    if (HeroSight* sight = GetComponentInChildren<HeroSight>(true)) sight->gameObject()->SetActive(show);
}

// ---------------------------------------------------------------- sight

void HeroSight::Awake() {
    if (!heroControll) heroControll = GetComponentInParent<HeroControll>(true);
}

void HeroSight::Start() {
    if (HeroControll* unit = heroControll.get()) gameObject()->SetTag(unit->tag());
}

void HeroSight::OnTriggerEnter2D(engine::Collider2D* other) {
    HeroControll* unit = heroControll.get();
    if (!unit || !other || other->CompareTag(unit->tag())) return;
    unit->target = other->gameObject();
}

// ---------------------------------------------------------------- reach

engine::Vector3 HeroControll::AimPoint() const {
    const engine::Vector3 here = transform()->position();
    engine::GameObject* t = target.get();
    return t ? engine::Vector3(t->transform()->position().x, here.y, here.z) : here;
}

// Reach is measured along x up to the target's near edge: with a damgeDistance of 1.5 and a body 2
// wide the limit is 2.5, so a target 2.4 away is in reach and one 2.6 away is not. A target
// without a collider counts as having no width.
bool HeroControll::IsTargetInReach() const {
    const HeroControll* hero = targetHero.get();
    if (!target || !hero) return false;
    float width = 0;
    if (const engine::Collider2D* body = hero->collider2d.get()) width = body->bounds().size().x;
    return std::abs(AimPoint().x - transform()->position().x) <= stat.damgeDistance + 0.5f * width;
}

// A positive damage level shortens the wait by half its value: attackSpeed 2 at level 0.5 gives 2
// * (1 - 0.25) = 1.5 seconds.
float HeroControll::IdleAttackInterval() const {
    const float level = stat.damageLevel();
    return level > 0 ? stat.attackSpeed * (1 - 0.5f * level) : stat.attackSpeed;
}

// ---------------------------------------------------------------- the Attack routine

engine::Routine HeroControll::Attack() {
    float attackFrame = stat.attackSpeed;  // the first attack can start at once
    while (true) {
        co_await engine::WaitForSeconds(kStepSeconds);
        co_await engine::WaitWhile([this] { return Paused(); });
        const float idleInterval = IdleAttackInterval();
        // A fixed step is added for each pass, so time spent in the pause wait above does not
        // bring the next attack closer.
        attackFrame += static_cast<float>(kStepSeconds);
        if (stageData && stageData->mode == StageMode::IdleBattle) {
            // Idle units fight from their home point, whatever the distance.
            if (transform()->position() != startPos) {
                MoveTo(startPos, stat.speed * 2 + 1);
            } else if (target && targetHero) {
                if (attackFrame >= idleInterval) {
                    UnitOrders::DoAttack(*this);
                    attackFrame = 0;
                }
            } else if (attackFrame >= stat.attackSpeed) {
                SetState(CharacterState::Idle);
            }
        } else if (target && targetHero && IsTargetInReach()) {
            MoveControll* mover = moveControll.get();
            if (mover && mover->GetSpeed() > 0) UnitOrders::MoveStop(*this, AimPoint());
            if (attackFrame >= stat.attackSpeed) {
                UnitOrders::DoAttack(*this);
                attackFrame = 0;
            }
        } else if (target) {
            // Walks on when the target is out of reach or has no targetHero; a unit with speed 0
            // stays where it is.
            if (stat.speed > 0) UnitOrders::MoveTo(*this, AimPoint(), stat.speed);
        } else if (attackFrame >= stat.attackSpeed) {
            SetState(CharacterState::Idle);
        }
        // Tested at the end of the pass, so a routine that starts with the flag already set still
        // does one full pass.
        if (isNewState) co_return;
    }
}
