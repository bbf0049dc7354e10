/*
 * Turns one finger's events into drops collected on the field and hero taps on the board.
 * DispatchFirstTouch works on this object's touch methods, and the screen point is converted
 * through the field's camera for drops and through the board's for tiles. The position fields
 * carry the gesture from event to event.
 */
#include "modes/field_touch.h"

#include <vector>

#include "board/block_controll.h"
#include "board/touch_dispatch.h"
#include "combat/drop_item_controll.h"
#include "combat/hero_controll.h"
#include "engine/physics/physics2d.h"

void FieldTouch::UpdateTouch() {
    DispatchFirstTouch(*this);
}

void FieldTouch::TouchBegan(engine::Vector3 position) {
    gesture = engine::Vector2::zero();
    touchStartPosition = position.xy();
    touchPosition = position.xy();
    touchMovePosition = position.xy();
    TouchDropItems(position.xy());
}

void FieldTouch::TouchMove(engine::Vector2 position) {
    if (touchStartPosition == engine::Vector2::zero()) return;
    // The finger has to be more than 5 pixels from the last collecting point, which spares a
    // physics query for each tiny move.
    if (!(engine::Vector2::Distance(touchMovePosition, position) > kCollectStepPixels)) return;
    touchMovePosition = position;
    TouchDropItems(position);
}

void FieldTouch::TouchRelease(engine::Vector3 position) {
    if (engine::Vector2::Distance(touchStartPosition, position.xy()) < kTapPixels) {
        TouchDropItems(position.xy());
        if (engine::GameObject* obj = CastRayBlock(position.xy())) {
            HeroControll* hero = nullptr;
            if (obj->CompareTag("GroundBlock")) {
                if (auto* cell = obj->GetComponent<BlockControll>()) hero = cell->hero.get();
            } else if (obj->CompareTag("PlayerBlock")) {
                hero = obj->GetComponent<HeroControll>();
            }
            // An empty cell or an object with another tag still reaches the gate, as null; a tap
            // that hits no collider does not.
            TouchSpawnHero(hero);
        }
    }
    touchStartPosition = engine::Vector2::zero();
    touchPosition = engine::Vector2::zero();
}

void FieldTouch::TouchDropItems(engine::Vector2 position) {
    engine::Camera* camera = FieldCamera();
    if (!camera) return;
    const engine::Vector3 world = camera->ScreenToWorldPoint({position.x, position.y, 0.0f});
    for (engine::Collider2D* collider : engine::Physics2D::OverlapPointAll(world.xy())) {
        engine::GameObject* obj = collider->gameObject();
        if (!obj->CompareTag("DropItem")) continue;
        if (auto* drop = obj->GetComponent<DropItemControll>()) drop->Touch();
    }
}

engine::GameObject* FieldTouch::CastRayBlock(engine::Vector2 inputPos) const {
    engine::Camera* camera = BoardCamera();
    if (!camera) return nullptr;
    const engine::Vector3 world = camera->ScreenToWorldPoint({inputPos.x, inputPos.y, 0.0f});
    // A ray without direction is a point test at the tapped spot.
    const engine::RaycastHit2D hit = engine::Physics2D::Raycast(world.xy(), engine::Vector2::zero());
    return hit.collider ? hit.collider->gameObject() : nullptr;
}
