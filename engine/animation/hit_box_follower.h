#pragma once
// Keeps a trigger box on one of a skeleton's named hit boxes while the box's window is open.
//
// Each late update (after the skeletons advanced at step 7) the follower reads the skeleton's active hit
// boxes, places the box collider of its own object on the one named `boxName` (the first active one when
// `boxName` is empty) and enables it; while no such box is active the collider is disabled, which ends
// its contacts with exit calls. The next frame's contact step sees the box where the clip put it.
// `currentAttachmentName` names the box now followed, empty when none.
#include <string>

#include "engine/animation/skeleton.h"
#include "engine/physics/physics2d.h"

namespace engine {

class HitBoxFollower : public Component {
  public:
    // Found among the parents (then below the root) when unset.
    Ref<SkeletonAnimation> skeleton;
    std::string boxName;
    // On this object; one is added, as a trigger, when the object has none.
    Ref<BoxCollider2D> collider;

    const std::string& currentAttachmentName() const { return current_; }
    // Places or hides the box now; LateUpdate calls it.
    void Refresh();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

  private:
    void Hide();
    std::string current_;
};

}  // namespace engine
