/*
 * Runs a playing flag and a clock for an effect, and draws a quad while the flag is set. Enabling
 * registers it with the animation and render systems, which then reach it through Advance and
 * CollectWorldDraw until it is disabled.
 */
#include "engine/animation/particles.h"

#include "engine/animation/animation_system.h"

namespace engine {

// Also rewinds an effect that is already playing; Stop, by contrast, leaves the time where it was.
void ParticleEffect::Play() {
    playing_ = true;
    time_ = 0.0;
}

void ParticleEffect::Stop() {
    playing_ = false;
}

bool ParticleEffect::IsAlive(bool withChildren) const {
    if (playing_) return true;
    if (!withChildren) return false;
    for (Transform* child : transform()->children())
        for (ParticleEffect* p : child->gameObject()->GetComponentsInChildren<ParticleEffect>(true))
            if (p->playing_) return true;
    return false;
}

void ParticleEffect::Advance(double dt) {
    if (!playing_) return;
    time_ += dt > 0.0 ? dt : 0.0;
    // The tolerance absorbs rounding: sixty steps of 1/60 s may add up to slightly less than a
    // duration of 1.
    if (!loop && time_ + 1e-6 >= static_cast<double>(duration)) {
        time_ = duration;
        playing_ = false;
    }
}

void ParticleEffect::CollectWorldDraw(const WorldView& view, DrawList& out) const {
    if (!playing_ || color.a <= 0.0f) return;
    DrawCommand cmd;
    cmd.sprite = sprite.empty() ? gameObject()->name() : sprite;
    cmd.color = color;
    view.AddQuad(out, *transform(), {0, 0}, size, std::move(cmd));
}

void ParticleEffect::OnEnable() {
    Engine& e = Engine::Get();
    e.System<AnimationSystem>().Add(this);
    e.System<WorldRenderer>().Add(this, this);
    if (playOnAwake) Play();
}

// A disabled effect stops, as a pooled one must not come back half played.
void ParticleEffect::OnDisable() {
    Engine& e = Engine::Get();
    if (auto* s = e.FindSystem<AnimationSystem>()) s->Remove(this);
    if (auto* r = e.FindSystem<WorldRenderer>()) r->Remove(this);
    playing_ = false;
}

}  // namespace engine
