/*
 * Runs a drop from placing to removal. Enabling resets it, plays the drop animation and starts the
 * timer; Set then gives it kind and value, and MoveTo starts its flight. Touch settles the payment
 * and starts the collect animation, whose event sends the object to DespawnEffect.
 */
#include "combat/drop_item_controll.h"

#include "combat/effects.h"
#include "foundation/int_math.h"
#include "foundation/player_data.h"
#include "foundation/sound_manager.h"
#include "foundation/stage_data.h"

namespace {

// The limit applies to the squared distance, so points closer than 0.00001 count as equal.
bool Approximately(engine::Vector3 a, engine::Vector3 b) {
    return (a - b).sqrMagnitude() < 1e-10f;
}

void PlaySound(int index) {
    if (SoundManager* sound = SoundManager::instance()) sound->PlaySfx(index);
}

}  // namespace

void DropItemControll::Awake() {
    if (!playerData) playerData = PlayerData::Instance();
    if (!skeletonAnimation) skeletonAnimation = GetComponentInChildren<engine::SkeletonAnimation>(true);
    if (!meshRender) meshRender = skeletonAnimation;
    // Heard from the first placing on: a drop can be scattered before its first frame.
    if (engine::SkeletonAnimation* skel = skeletonAnimation.get())
        skel->AddEventListener(
            [this](engine::TrackEntry&, const engine::SkeletonEventData& e) { OnEvent(e); });
}

void DropItemControll::OnEnable() {
    isTouch = false;
    moveSpeed = 0;
    if (engine::SkeletonAnimation* skel = skeletonAnimation.get(); skel && skel->Initialize()) {
        skel->SetToSetupPose();
        skel->ClearTracks();
        skel->SetAnimation(0, dropAnimName, false);
    }
    StartCoroutine(Timer());
}

void DropItemControll::Set(ResType type, int value) {
    // Cleared first because a reused object may still carry the last drop's tag; an SP drop stays
    // untagged.
    gameObject()->SetTag("Untagged");
    itemType = type;
    itemValue = value;
    if (type == ResType::Gold) {
        gameObject()->SetTag("DropItem");
        PlaySound(0);
    } else if (type == ResType::Box) {
        gameObject()->SetTag("DropItem");
        PlaySound(10);
    }
}

void DropItemControll::MoveTo(engine::Vector3 position, float speed) {
    moveTargetPos = position;
    moveSpeed = speed;
    // Ends the earlier flight, so that two routines never move the drop in the same frame.
    StopCoroutine(flight_);
    flight_ = StartCoroutine(Flight());
}

engine::Routine DropItemControll::Flight() {
    while (moveSpeed > 0) {
        co_await engine::NextFrame();
        // The "Stop" event or a new enable may have zeroed the speed during the wait.
        if (!(moveSpeed > 0)) break;
        engine::Transform* t = transform();
        const engine::Vector3 now =
            engine::Vector3::MoveTowards(t->position(), moveTargetPos, moveSpeed * engine::Time::deltaTime());
        t->SetPosition(now);
        if (Approximately(now, moveTargetPos)) {
            moveSpeed = 0;
            moveTargetPos = {};
        }
    }
}

void DropItemControll::SetSortingOrder(int sortingOrder) {
    if (engine::SkeletonAnimation* renderer = meshRender.get()) renderer->sortingOrder = sortingOrder;
}

engine::Routine DropItemControll::Timer() {
    co_await engine::WaitForSeconds(5.0);
    Touch();
}

void DropItemControll::Touch() {
    // Limits a drop to one payment per enable: after a touch at 3 s, the timer's call at 5 s
    // returns here.
    if (isTouch) return;
    isTouch = true;
    StageData* stage = StageData::Instance();
    // The flag is already set, so a drop touched outside Play is used up without paying.
    if (stage && stage->state == BattleState::Play) {
        if (itemType == ResType::Gold) {
            if (playerData) playerData->AddRes(ResType::Gold, itemValue, {});
            stage->rewardGold = SaturatingAdd(stage->rewardGold, itemValue);
        } else if (itemType == ResType::Box) {
            // A box takes the idle stage as its level in an idle battle and level 1 in other
            // modes.
            const int boxLevel = stage->mode == StageMode::IdleBattle ? StageData::idleStage() : 1;
            stage->AddRewardItem(itemValue, boxLevel);
        } else if (itemType == ResType::SP) {
            // The value is in tenths: 25 adds 2.5 points.
            if (playerData) playerData->AddSP(static_cast<float>(itemValue) / 10.0f);
        }
    }
    // Played even when nothing was paid, because the removal depends on this animation's event.
    if (engine::SkeletonAnimation* skel = skeletonAnimation.get())
        skel->SetAnimation(0, touchAnimName, false);
}

void DropItemControll::OnEvent(const engine::SkeletonEventData& e) {
    if (e.name == "Remove") {
        DespawnEffect(gameObject());
    } else if (e.name == "Stop") {
        moveSpeed = 0;
        moveTargetPos = {};
    }
}
