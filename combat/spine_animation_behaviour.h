#pragma once
// The bridge that lets an animator state play a skeleton clip: on entering its state it plays
// `animationClip` on the track of the animator layer; a clip that does not loop fires the animator trigger
// "Transition" once, when it has played through.
#include <memory>
#include <string>

#include "engine/animation/animator.h"
#include "engine/animation/skeleton.h"

class SpineAnimationBehaviour : public engine::StateMachineBehaviour {
  public:
    SpineAnimationBehaviour() = default;
    SpineAnimationBehaviour(std::string clip, bool loop_, float timeScale_ = 1.0f)
        : animationClip(std::move(clip)), timeScale(timeScale_), loop(loop_) {}

    std::string animationClip;
    float timeScale = 1.0f;
    bool loop = true;
    float exitTime = 0.85f;  // replaced by the clip's duration on entry
    engine::Ref<engine::SkeletonAnimation> skeletonAnimation;
    std::shared_ptr<engine::TrackEntry> trackEntry;

    void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layer) override;
    void OnStateUpdate(engine::Animator& animator, const engine::AnimatorStateInfo& state,
                       int layer) override;

  private:
    bool searched_ = false;
};
