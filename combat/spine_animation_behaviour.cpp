/*
 * Each entry into the state restarts the clip and arms `exitTime` with its duration; the update
 * compares the track's time with it and zeroes it on firing, so one entry fires at most once.
 */
#include "combat/spine_animation_behaviour.h"

void SpineAnimationBehaviour::OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo&,
                                           int layer) {
    // The search is not repeated when it finds nothing; later entries then return without playing.
    if (!searched_) {
        searched_ = true;
        skeletonAnimation = animator.GetComponentInChildren<engine::SkeletonAnimation>(true);
    }
    trackEntry = nullptr;
    engine::SkeletonAnimation* skel = skeletonAnimation.get();
    if (!skel) return;
    trackEntry = skel->SetAnimation(layer, animationClip, loop);
    if (!trackEntry) return;
    trackEntry->timeScale = timeScale;
    exitTime = trackEntry->duration();
}

void SpineAnimationBehaviour::OnStateUpdate(engine::Animator& animator, const engine::AnimatorStateInfo&,
                                            int) {
    if (!trackEntry || exitTime <= 0 || loop) return;
    if (trackEntry->trackTime() + 1e-6f >= exitTime) {
        exitTime = 0;
        animator.SetTrigger("Transition");
    }
}
