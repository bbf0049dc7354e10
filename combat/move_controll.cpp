/*
 * Moves an object in a straight line, in world or local space, one step per MoveFrame call. The
 * move methods only store a destination and a speed; MoveFrame does the moving, and a speed of 0
 * marks the rest state. A new move replaces the one in progress.
 */
#include "combat/move_controll.h"

#include "foundation/object_pooler.h"
#include "foundation/stage_data.h"

void MoveControll::Awake() {
    if (!skeletonAnimation) skeletonAnimation = GetComponentInChildren<engine::SkeletonAnimation>(true);
}

void MoveControll::SetFlip(float horizontal) {
    if (horizontal == 0.0f) return;
    if (engine::SkeletonAnimation* skel = skeletonAnimation.get()) skel->flipX = horizontal < 0.0f;
}

void MoveControll::MoveTo(engine::Vector2 position, float speed) {
    if (speed == 0.0f) {
        moveSpeed = 0;
        return;
    }
    moveTargetPos = position;
    moveTargetLocalPos = {};
    isLocalMove = false;
    moveSpeed = speed;
    isRemove = false;
    SetFlip(transform()->position().x - position.x);
}

void MoveControll::MoveToRemove(engine::Vector2 localPosition, float speed) {
    moveTargetPos = localPosition;
    moveTargetLocalPos = localPosition;
    isLocalMove = true;
    moveSpeed = speed;
    isRemove = true;
    SetFlip(transform()->localPosition().x - localPosition.x);
}

void MoveControll::MoveToSpeed(engine::Vector2 position, float unitPerSec) {
    // Written as a negated test so that NaN stops the mover as well.
    if (!(unitPerSec > 0.0f)) {
        Stop();
        return;
    }
    const float distance = engine::Vector2::Distance(transform()->position().xy(), position);
    // The speed follows from the time: 6 units in 2 seconds gives 3. At the destination already,
    // the distance is 0 and MoveTo merely stops.
    MoveTo(position, distance / unitPerSec);
}

void MoveControll::MoveFrame() {
    if (moveSpeed <= 0.0f) return;
    if (const StageData* stage = StageData::Instance(); stage && stage->IsPause()) return;
    const float step = moveSpeed * engine::Time::deltaTime();
    engine::Transform* t = transform();
    bool arrived = false;
    if (isLocalMove) {
        engine::Vector2 now = engine::Vector2::MoveTowards(t->localPosition().xy(), moveTargetLocalPos, step);
        t->SetLocalPosition({now.x, now.y, 0.0f});
        // Exact equality is enough, because MoveTowards returns the destination itself once the
        // step covers the rest of the way.
        arrived = now == moveTargetLocalPos;
    } else {
        const engine::Vector3 at = t->position();
        engine::Vector2 now = engine::Vector2::MoveTowards(at.xy(), moveTargetPos, step);
        t->SetPosition({now.x, now.y, at.z});
        arrived = now == moveTargetPos;
    }
    if (!arrived) return;
    // The move is wiped before the object goes back to the pool, so its next user gets a resting
    // mover.
    moveSpeed = 0;
    moveTargetPos = {};
    moveTargetLocalPos = {};
    isLocalMove = false;
    if (isRemove) {
        isRemove = false;
        if (ObjectPooler* pool = ObjectPooler::Instance()) pool->Despawn(gameObject());
    }
}
