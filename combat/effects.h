#pragma once
// Effects that return themselves to the effect pool once they have played: a skeleton animation
// (EffectControll), a particle effect (FXControll) and an animator state (FXAnimControll).
#include <memory>
#include <string>

#include "engine/animation/animator.h"
#include "engine/animation/particles.h"
#include "engine/animation/skeleton.h"
#include "engine/audio/audio.h"

class EffectControll : public engine::Component {
  public:
    engine::Ref<engine::SkeletonAnimation> skeletonAnimation;  // found among the children when unset
    std::string animName;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    void Retire(const engine::TrackEntry& entry);
    std::shared_ptr<engine::TrackEntry> playing_;
    int listeners_[3] = {0, 0, 0};
};

class FXControll : public engine::Component {
  public:
    bool OnlyDeactivate = true;              // false: destroyed instead of pooled
    engine::Ref<engine::ParticleEffect> ps;  // found among the children when unset
    const engine::AudioClip* sfxClip = nullptr;
    bool isInit = false;

    void Awake() override;
    // The first enable is the pool making the copy: it only marks the effect as made.
    void OnEnable() override;

  private:
    engine::Routine CheckAlive();
};

class FXAnimControll : public engine::Component {
  public:
    engine::Ref<engine::Animator> anim;
    float animTimeSec = 1.0f;
    bool isInit = false;

    void Awake() override;
    void OnEnable() override;

  private:
    engine::Routine RetireAfter();
};

// Back to the effect pool (deactivated when there is no pool).
void DespawnEffect(engine::GameObject* obj);
// Back to the unit pool (deactivated when there is no pool).
void DespawnUnit(engine::GameObject* obj);
