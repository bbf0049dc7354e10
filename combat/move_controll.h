#pragma once
// The straight-line mover of every unit and board figure: a world move toward a point, or a local move
// that returns the object to the unit pool on arrival (the board glides figures into place so). The owner
// steps it every frame; nothing moves while the battle is paused.
#include "engine/animation/skeleton.h"
#include "engine/core/engine.h"

class MoveControll : public engine::Component {
  public:
    engine::Vector2 moveTargetPos;
    engine::Vector2 moveTargetLocalPos;
    // A local move is flagged, so that a local destination of (0, 0) is one too.
    bool isLocalMove = false;
    float moveSpeed = 0;  // world units per second; 0 or less: resting
    bool isRemove = false;
    // Found among the children when unset.
    engine::Ref<engine::SkeletonAnimation> skeletonAnimation;

    void Awake() override;

    // Speed 0 only stops; the destination fields stay as they were.
    void MoveTo(engine::Vector2 position, float speed);
    void MoveToRemove(engine::Vector2 localPosition, float speed);
    void Stop() { moveSpeed = 0; }
    float GetSpeed() const { return moveSpeed; }
    // A move that lasts `unitPerSec` seconds; a time of 0 or less only stops.
    void MoveToSpeed(engine::Vector2 position, float unitPerSec);
    // Faces the skeleton: h > 0 its own facing (toward -x), h < 0 mirrored, 0 keeps it.
    void SetFlip(float horizontal);
    void MoveFrame();
};
