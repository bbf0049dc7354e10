/*
 * Steps the registered animators, skeletons and particle effects by one shared scaled delta, and
 * caches parsed data by name. Components register through Add and Remove, as Animator does when
 * enabled and disabled, and Animate walks the three lists. Skeleton and Controller share one path:
 * look in the map, check the name, read the JSON, then store the outcome even when it is null.
 */
#include "engine/animation/animation_system.h"

#include "engine/animation/animator.h"
#include "engine/animation/particles.h"
#include "engine/animation/skeleton.h"
#include "engine/storage/content_json.h"

namespace engine {

namespace {

// Tested right before each Advance, not once up front, because the step of an earlier component
// may disable or start destroying a later one.
bool Steps(const Component* c) {
    return c->enabled() && !c->IsDestroying() && !c->gameObject()->IsDestroying() &&
           c->gameObject()->activeInHierarchy();
}

}  // namespace

void AnimationSystem::Add(Animator* a) {
    animators_.Add(a);
}
void AnimationSystem::Remove(Animator* a) {
    animators_.Remove(a);
}
void AnimationSystem::Add(SkeletonAnimation* s) {
    skeletons_.Add(s);
}
void AnimationSystem::Remove(SkeletonAnimation* s) {
    skeletons_.Remove(s);
}
void AnimationSystem::Add(ParticleEffect* p) {
    particles_.Add(p);
}
void AnimationSystem::Remove(ParticleEffect* p) {
    particles_.Remove(p);
}

void AnimationSystem::Animate() {
    const double dt = engine_.time().scaledDelta;
    animators_.ForEach([&](Animator* a) {
        if (Steps(a)) a->Advance(dt);
    });
    skeletons_.ForEach([&](SkeletonAnimation* s) {
        if (Steps(s)) s->Advance(dt);
    });
    particles_.ForEach([&](ParticleEffect* p) {
        if (Steps(p)) p->Advance(dt);
    });
}

std::shared_ptr<const SkeletonData> AnimationSystem::Skeleton(std::string_view name) {
    auto it = skeletonData_.find(name);
    if (it != skeletonData_.end()) return it->second;
    std::shared_ptr<const SkeletonData> data;
    // The name becomes part of a file path, so it is checked before the path is built. A refused
    // name is cached as null like any other failure.
    if (!IsSafeContentName(name)) {
        Log::Error("skeleton name '" + std::string(name) + "' is not a plain file name");
    } else {
        std::string error;
        auto file = engine_.config().contentDir / "skeletons" / (std::string(name) + ".json");
        if (auto j = ReadJsonFile(file, &error)) data = SkeletonData::FromJson(*j, std::string(name), &error);
        if (!data) Log::Error("skeleton '" + std::string(name) + "': " + error);
    }
    skeletonData_.emplace(std::string(name), data);  // a failure is remembered, and reported once
    return data;
}

// Assigns where Skeleton emplaces, so this also overwrites a null remembered from a failed load.
// Holders of the replaced data keep it alive through their own pointers.
void AnimationSystem::AddSkeleton(std::shared_ptr<const SkeletonData> data) {
    if (!data) return;
    std::string name = data->name;
    skeletonData_[name] = std::move(data);
}

std::shared_ptr<const AnimatorController> AnimationSystem::Controller(std::string_view name) {
    auto it = controllers_.find(name);
    if (it != controllers_.end()) return it->second;
    std::shared_ptr<const AnimatorController> graph;
    if (!IsSafeContentName(name)) {
        Log::Error("animator graph name '" + std::string(name) + "' is not a plain file name");
    } else {
        std::string error;
        auto file = engine_.config().contentDir / "animators" / (std::string(name) + ".json");
        if (auto j = ReadJsonFile(file, &error))
            graph = AnimatorController::FromJson(*j, std::string(name), &error);
        if (!graph)
            Log::Error("animator graph '" + std::string(name) + "': " + error + "; using the default graph");
    }
    // Null is stored too, so later animators naming a bad graph get null without another read.
    controllers_.emplace(std::string(name), graph);
    return graph;
}

}  // namespace engine
