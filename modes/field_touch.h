#pragma once
// The one-finger gesture of the field modes: a drag over the battlefield collects the drops it passes,
// and a release within 20 pixels of where the finger went down is a tap, which goes to the mode's spawn
// gate with the hero tile under it (none when it hit no figure). A gesture whose end was never seen (it
// ended over the interface, or was cancelled) is released at its start point in the first frame without
// a finger. The controllers inherit it beside their field-controller base and give it their two cameras
// and their gate.
#include "engine/core/engine.h"
#include "engine/render/camera.h"

class HeroControll;

class FieldTouch {
  public:
    static constexpr float kTapPixels = 20.0f;
    static constexpr float kCollectStepPixels = 5.0f;

    virtual ~FieldTouch() = default;

    // Screen pixels. `touchStartPosition` is (0, 0) while no gesture is open.
    engine::Vector2 gesture;
    engine::Vector2 touchStartPosition;
    engine::Vector2 touchMovePosition;  // where the drops were last collected
    engine::Vector2 touchPosition;      // the start point, for a release without an end event

    // Once a frame: touch 0 only, nothing while it is over the interface.
    void UpdateTouch();
    virtual void TouchBegan(engine::Vector3 position);
    virtual void TouchMove(engine::Vector2 position);
    virtual void TouchRelease(engine::Vector3 position);
    // Every drop under the screen point pays.
    void TouchDropItems(engine::Vector2 position);
    // The board object under the screen point, or null.
    engine::GameObject* CastRayBlock(engine::Vector2 inputPos) const;

  protected:
    // The camera of the battlefield (its screen-to-world conversion finds the drops).
    virtual engine::Camera* FieldCamera() const = 0;
    // The camera of the merge board.
    virtual engine::Camera* BoardCamera() const = 0;
    // The mode's spawn gate for a tapped hero tile; null for a tap on no figure.
    virtual void TouchSpawnHero(HeroControll* hero) = 0;
};
