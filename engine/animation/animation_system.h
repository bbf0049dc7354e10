#pragma once
// Frame step 7: animators first (their behaviours may start skeleton clips), then skeletons (whose
// events fire here), then particle effects, each in creation order, on scaled time. Also keeps the
// skeleton and animator graph data read from data/, once per engine.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/engine.h"
#include "engine/core/pass_list.h"

namespace engine {

class Animator;
class SkeletonAnimation;
class ParticleEffect;
struct SkeletonData;
struct AnimatorController;

class AnimationSystem final : public EngineSystem {
  public:
    explicit AnimationSystem(Engine& e) : engine_(e) {}
    void Animate() override;

    void Add(Animator* a);
    void Remove(Animator* a);
    void Add(SkeletonAnimation* s);
    void Remove(SkeletonAnimation* s);
    void Add(ParticleEffect* p);
    void Remove(ParticleEffect* p);

    // data/skeletons/<name>.json, read on first use; null (logged once) when missing or invalid.
    std::shared_ptr<const SkeletonData> Skeleton(std::string_view name);
    // Data made in code (tests, generated content) under its own name; replaces a loaded one.
    void AddSkeleton(std::shared_ptr<const SkeletonData> data);
    // data/animators/<name>.json, the same way.
    std::shared_ptr<const AnimatorController> Controller(std::string_view name);

  private:
    Engine& engine_;
    PassList<Animator> animators_;
    PassList<SkeletonAnimation> skeletons_;
    PassList<ParticleEffect> particles_;
    std::map<std::string, std::shared_ptr<const SkeletonData>, std::less<>> skeletonData_;
    std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> controllers_;
};

}  // namespace engine
