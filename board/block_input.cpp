// The board's input: one finger; a drag of more than 40 pixels is a swipe, a release within 20 pixels of
// its start a tap on a cell or a figure of this board.
#include <cmath>

#include "board/block_manager.h"
#include "board/touch_dispatch.h"
#include "engine/physics/physics2d.h"

namespace {

// The two limits leave a gap on purpose of neither kind: a finger lifted 30 pixels from its start
// has made no swipe and no tap.
constexpr float kSwipePixels = 40.0f;
constexpr float kTapPixels = 20.0f;

}  // namespace

void BlockManager::UpdateTouch() {
    if (isPause) {
        // A zero start means that no drag is under way, so a finger held down across a pause
        // cannot finish its swipe afterwards.
        touchStartPosition = engine::Vector2::zero();
        touchPosition = engine::Vector2::zero();
        return;
    }
    DispatchFirstTouch(*this);
}

void BlockManager::TouchBegan(engine::Vector3 position) {
    gesture = engine::Vector2::zero();
    touchStartPosition = position.xy();
    touchPosition = position.xy();
    touchHero = nullptr;
}

// Degrees counted from straight up through left: up is 0, left 90, down 180 and right 270.
float BlockManager::CalculateAngle(engine::Vector3 from, engine::Vector3 to) {
    const engine::Vector3 d = to - from;
    double a =
        std::atan2(-static_cast<double>(d.x), static_cast<double>(d.y)) * 180.0 / 3.14159265358979323846;
    // atan2 gives -180 to 180, so negatives are turned up by a full circle. A tiny negative can
    // round to exactly 360 in that sum, which the next test brings back to 0.
    if (a < 0) a += 360.0;
    if (a >= 360.0) a -= 360.0;
    return static_cast<float>(a);
}

void BlockManager::TouchMove(engine::Vector2 position) {
    if (touchStartPosition == engine::Vector2::zero()) return;
    if (!(engine::Vector2::Distance(touchStartPosition, position) > kSwipePixels)) return;
    const float a = CalculateAngle(engine::Vector3(touchStartPosition), engine::Vector3(position));
    // The sectors lie between the screen axes, not around them. A drag from (100, 100) to (60,
    // 140) has the angle 45 and gives left; down-left gives down, down-right gives right and
    // up-right gives up.
    if (a >= 0 && a <= 90)
        gesture = engine::Vector2::left();
    else if (a <= 180)
        gesture = engine::Vector2::down();
    else if (a <= 270)
        gesture = engine::Vector2::right();
    else
        gesture = engine::Vector2::up();
    // Clearing the start makes further moves of the same finger return early, so one touch gives
    // one swipe.
    touchStartPosition = engine::Vector2::zero();
    touchPosition = engine::Vector2::zero();
    if (isRemove || isCapture || isLink || isAttack || isSpellAttack || isShield) {
        // Nothing is refunded: prices are paid only when a skill takes effect.
        DisarmAll();
        RefreshSkillButtons();
    }
    if (isUseSpell) CancelSpell();
}

void BlockManager::TouchRelease(engine::Vector3 position) {
    if (engine::Vector2::Distance(touchStartPosition, position.xy()) < kTapPixels) {
        if (engine::GameObject* obj = CastRay(position.xy())) {
            // Only this board's cells and figures take a tap; anything else under the finger is nothing.
            HeroControll* hero = nullptr;
            // Stays null when the finger hits a figure rather than the ground, so ShieldBlock can
            // receive a hero without a cell, or a cell without a hero.
            BlockControll* cell = nullptr;
            bool own = false;
            if (obj->CompareTag("GroundBlock")) {
                cell = obj->GetComponent<BlockControll>();
                own = IsOwnCell(cell);
                if (own) hero = cell->hero.get();
            } else if (obj->CompareTag("PlayerBlock")) {
                hero = obj->GetComponent<HeroControll>();
                own = GetBlock(hero) != nullptr;
            }
            if (own) {
                // The order sets priority: an armed shield takes the tap first, then TapBlockHero,
                // and a spell is cast only if that declines and the figure's spell icon is
                // showing.
                if (isShield) {
                    ShieldBlock(hero, cell);
                } else if (TapBlockHero(hero)) {
                    touchHero = hero;
                } else if (isUseSpell && hero && hero->spellIcon &&
                           hero->spellIcon->gameObject()->activeSelf()) {
                    Spell(hero);
                }
            }
        }
    }
    touchStartPosition = engine::Vector2::zero();
    touchPosition = engine::Vector2::zero();
}

engine::GameObject* BlockManager::CastRay(engine::Vector2 inputPos) {
    engine::Camera* camera = mainCamera.get();
    if (!camera) camera = engine::Camera::main();
    if (!camera) return nullptr;
    // Returns null without a camera or when no collider lies under the point, and the release then
    // does nothing but reset the positions.
    const engine::Vector3 world = camera->ScreenToWorldPoint({inputPos.x, inputPos.y, 0.0f});
    const engine::RaycastHit2D hit = engine::Physics2D::Raycast(world.xy(), engine::Vector2::zero());
    return hit.collider ? hit.collider->gameObject() : nullptr;
}
