#pragma once
// The first finger handed to a one-finger gesture (the board's and the battlefield's): a touch over an
// interface element is not theirs; a gesture whose end was never seen (it ended over an interface element)
// ends where it was last seen.
#include "engine/core/input.h"
#include "engine/ui/ui_system.h"

template <class Gesture>
void DispatchFirstTouch(Gesture& g) {
    if (engine::Input::touchCount() > 0) {
        const engine::Touch touch = engine::Input::GetTouch(0);
        if (engine::UISystem::Get().Raycast(touch.position)) return;
        switch (touch.phase) {
            case engine::TouchPhase::Began:
                g.TouchBegan(engine::Vector3(touch.position));
                break;
            case engine::TouchPhase::Ended:
                g.TouchRelease(engine::Vector3(touch.position));
                break;
            case engine::TouchPhase::Moved:
                g.TouchMove(touch.position);
                break;
            default:
                break;
        }
        return;
    }
    if (g.gesture == engine::Vector2::zero() && g.touchStartPosition != engine::Vector2::zero())
        g.TouchRelease(engine::Vector3(g.touchPosition));
}
