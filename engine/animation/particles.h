#pragma once
// A particle effect reduced to what the game reads of one: it plays for `duration` scaled seconds (or
// forever when looping), can be stopped, and is alive while it plays. While alive it is drawn as one
// quad named `sprite` (the object's name when empty).
#include <string>

#include "engine/render/world_renderer.h"

namespace engine {

class ParticleEffect : public Component, public WorldDrawable {
  public:
    float duration = 1.0f;
    bool loop = false;
    bool playOnAwake = true;  // plays each time it is enabled
    std::string sprite;
    Color color = Color::white();
    Vector2 size{1, 1};
    int sortingOrder = 0;

    void Play();
    void Stop();
    bool isPlaying() const { return playing_; }
    float time() const { return static_cast<float>(time_); }
    // With children: also true while any effect on an object below is alive.
    bool IsAlive(bool withChildren = true) const;

    // One step of `dt` scaled seconds; the animation step calls it.
    void Advance(double dt);

    int drawSortingOrder() const override { return sortingOrder; }
    void CollectWorldDraw(const WorldView& view, DrawList& out) const override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    bool playing_ = false;
    double time_ = 0.0;
};

}  // namespace engine
