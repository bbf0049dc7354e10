/*
 * Animates transforms, graphic colors and plain values over time. Each starter fills an Entry and
 * passes it to Add, which stops a rival tween of the same property and appends the new one to the
 * shared list entries_. AnimateTweens then walks that list: it counts down the delay, lets Begin
 * record the start values, lets Apply write the eased value, and runs the completion calls at the
 * end. Stopping only sets a flag; entries are erased after the walk. Callbacks may add tweens and
 * so move the entries, which is why no reference into the list may be used after one.
 */
#include "engine/ui/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/ui_graphics.h"

namespace engine {

// ---------------------------------------------------------------- easing

namespace {

constexpr float kPi = Mathf::PI;

// Four parabolas that touch 1 where they meet. This works because n1 is d1 squared: the second arc
// is centered at 1.5 / d1 and reaches 0.5 / d1 to each side, so its edges give 0.25 + 0.75 = 1.
// Changing one constant alone makes the curve jump.
float OutBounce(float t) {
    constexpr float n1 = 7.5625f, d1 = 2.75f;
    if (t < 1.0f / d1) return n1 * t * t;
    if (t < 2.0f / d1) {
        t -= 1.5f / d1;
        return n1 * t * t + 0.75f;
    }
    if (t < 2.5f / d1) {
        t -= 2.25f / d1;
        return n1 * t * t + 0.9375f;
    }
    t -= 2.625f / d1;
    return n1 * t * t + 0.984375f;
}

// A shake that starts and ends at 0 and dies down on the way.
float Punch(float t) {
    // Without this check the shake would not end at rest: at 1 the sine is partway through its
    // fourth swing, leaving about 0.00085.
    if (t <= 0.0f || t >= 1.0f) return 0.0f;
    return std::pow(2.0f, -10.0f * t) * std::sin(t * 2.0f * kPi / 0.3f);
}

struct EaseNameEntry {
    Ease ease;
    std::string_view name;
};
// Serves both directions, name to Ease and back. An Ease without a row here cannot be parsed, and
// EaseName would report it as "easeOutExpo".
constexpr EaseNameEntry kEaseNames[] = {
    {Ease::Linear, "linear"},
    {Ease::Spring, "spring"},
    {Ease::EaseInQuad, "easeInQuad"},
    {Ease::EaseOutQuad, "easeOutQuad"},
    {Ease::EaseInOutQuad, "easeInOutQuad"},
    {Ease::EaseInCubic, "easeInCubic"},
    {Ease::EaseOutCubic, "easeOutCubic"},
    {Ease::EaseInOutCubic, "easeInOutCubic"},
    {Ease::EaseInQuart, "easeInQuart"},
    {Ease::EaseOutQuart, "easeOutQuart"},
    {Ease::EaseInOutQuart, "easeInOutQuart"},
    {Ease::EaseInQuint, "easeInQuint"},
    {Ease::EaseOutQuint, "easeOutQuint"},
    {Ease::EaseInOutQuint, "easeInOutQuint"},
    {Ease::EaseInSine, "easeInSine"},
    {Ease::EaseOutSine, "easeOutSine"},
    {Ease::EaseInOutSine, "easeInOutSine"},
    {Ease::EaseInExpo, "easeInExpo"},
    {Ease::EaseOutExpo, "easeOutExpo"},
    {Ease::EaseInOutExpo, "easeInOutExpo"},
    {Ease::EaseInCirc, "easeInCirc"},
    {Ease::EaseOutCirc, "easeOutCirc"},
    {Ease::EaseInOutCirc, "easeInOutCirc"},
    {Ease::EaseInBounce, "easeInBounce"},
    {Ease::EaseOutBounce, "easeOutBounce"},
    {Ease::EaseInOutBounce, "easeInOutBounce"},
    {Ease::EaseInBack, "easeInBack"},
    {Ease::EaseOutBack, "easeOutBack"},
    {Ease::EaseInOutBack, "easeInOutBack"},
    {Ease::EaseInElastic, "easeInElastic"},
    {Ease::EaseOutElastic, "easeOutElastic"},
    {Ease::EaseInOutElastic, "easeInOutElastic"},
};

// Folds ASCII letters only; other bytes must match exactly. The size check comes first because the
// loop indexes both views by the length of a.
bool SameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

// Both ends are returned exactly, since some formulas miss them: EaseInExpo at 0 would give 2^-10.
// In between, the spring, back and elastic curves leave the range 0 to 1, so callers must not
// assume a fraction.
float EaseValue(Ease ease, float t) {
    t = Mathf::Clamp01(t);
    if (t == 0.0f) return 0.0f;
    if (t == 1.0f) return 1.0f;
    // The share still to go. The "out" curves are the "in" curves turned around with it: at t =
    // 0.25 EaseInQuad gives 0.0625 and EaseOutQuad gives 1 - 0.75 * 0.75 = 0.4375.
    const float u = 1.0f - t;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::Spring:
            // Overshoots on the way: at t = 0.5 the result is already about 1.05.
            return (std::sin(t * kPi * (0.2f + 2.5f * t * t * t)) * std::pow(u, 2.2f) + t) *
                   (1.0f + 1.2f * u);
        case Ease::EaseInQuad:
            return t * t;
        case Ease::EaseOutQuad:
            return 1.0f - u * u;
        case Ease::EaseInOutQuad:
            // Both halves must give 0.5 in the middle: 2 * 0.25 here. Each higher power doubles
            // the factor for the same reason, so the cubic uses 4, the quartic 8 and the quintic
            // 16.
            return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * u * u;
        case Ease::EaseInCubic:
            return t * t * t;
        case Ease::EaseOutCubic:
            return 1.0f - u * u * u;
        case Ease::EaseInOutCubic:
            return t < 0.5f ? 4.0f * t * t * t : 1.0f - 4.0f * u * u * u;
        case Ease::EaseInQuart:
            return t * t * t * t;
        case Ease::EaseOutQuart:
            return 1.0f - u * u * u * u;
        case Ease::EaseInOutQuart:
            return t < 0.5f ? 8.0f * t * t * t * t : 1.0f - 8.0f * u * u * u * u;
        case Ease::EaseInQuint:
            return t * t * t * t * t;
        case Ease::EaseOutQuint:
            return 1.0f - u * u * u * u * u;
        case Ease::EaseInOutQuint:
            return t < 0.5f ? 16.0f * t * t * t * t * t : 1.0f - 16.0f * u * u * u * u * u;
        case Ease::EaseInSine:
            return 1.0f - std::cos(t * kPi * 0.5f);
        case Ease::EaseOutSine:
            return std::sin(t * kPi * 0.5f);
        case Ease::EaseInOutSine:
            return -(std::cos(kPi * t) - 1.0f) * 0.5f;
        case Ease::EaseInExpo:
            return std::pow(2.0f, 10.0f * t - 10.0f);
        case Ease::EaseOutExpo:
            return 1.0f - std::pow(2.0f, -10.0f * t);
        case Ease::EaseInOutExpo:
            return t < 0.5f ? std::pow(2.0f, 20.0f * t - 10.0f) * 0.5f
                            : (2.0f - std::pow(2.0f, -20.0f * t + 10.0f)) * 0.5f;
        case Ease::EaseInCirc:
            return 1.0f - std::sqrt(1.0f - t * t);
        case Ease::EaseOutCirc:
            return std::sqrt(1.0f - u * u);
        case Ease::EaseInOutCirc:
            return t < 0.5f ? (1.0f - std::sqrt(1.0f - 4.0f * t * t)) * 0.5f
                            : (std::sqrt(1.0f - 4.0f * u * u) + 1.0f) * 0.5f;
        case Ease::EaseInBounce:
            return 1.0f - OutBounce(u);
        case Ease::EaseOutBounce:
            return OutBounce(t);
        case Ease::EaseInOutBounce:
            // Each half stretches its part of t to the full 0 to 1 and halves the result. At t =
            // 0.25 and t = 0.75 both call OutBounce(0.5) = 0.765625, giving about 0.117 and 0.883.
            return t < 0.5f ? (1.0f - OutBounce(1.0f - 2.0f * t)) * 0.5f
                            : (1.0f + OutBounce(2.0f * t - 1.0f)) * 0.5f;
        case Ease::EaseInBack: {
            constexpr float c1 = 1.70158f, c3 = c1 + 1.0f;
            // Negative until t = c1 / c3, about 0.63, with its lowest point near -0.1: the value
            // first backs away from the target.
            return c3 * t * t * t - c1 * t * t;
        }
        case Ease::EaseOutBack: {
            constexpr float c1 = 1.70158f, c3 = c1 + 1.0f;
            return 1.0f - c3 * u * u * u + c1 * u * u;
        }
        case Ease::EaseInOutBack: {
            // The larger constant makes up for halving the curve below, so the dip stays near 0.1
            // as in EaseInBack. The halves meet at x = 1, where both give 0.5.
            constexpr float c2 = 1.70158f * 1.525f;
            const float x = 2.0f * t;
            return t < 0.5f ? x * x * ((c2 + 1.0f) * x - c2) * 0.5f
                            : ((x - 2.0f) * (x - 2.0f) * ((c2 + 1.0f) * (x - 2.0f) + c2) + 2.0f) * 0.5f;
        }
        case Ease::EaseInElastic: {
            constexpr float c4 = 2.0f * kPi / 3.0f;
            // A sine with a period of 0.3 under a growing envelope. The shift of 10.75 puts the
            // sine at -1 when t = 1, so the curve arrives at 1.
            return -std::pow(2.0f, 10.0f * t - 10.0f) * std::sin((t * 10.0f - 10.75f) * c4);
        }
        case Ease::EaseOutElastic: {
            constexpr float c4 = 2.0f * kPi / 3.0f;
            return std::pow(2.0f, -10.0f * t) * std::sin((t * 10.0f - 0.75f) * c4) + 1.0f;
        }
        case Ease::EaseInOutElastic: {
            constexpr float c5 = 2.0f * kPi / 4.5f;
            // Shared by both halves: at t = 0.5 it is -1, which makes each of them 0.5 there.
            const float s = std::sin((20.0f * t - 11.125f) * c5);
            return t < 0.5f ? -std::pow(2.0f, 20.0f * t - 10.0f) * s * 0.5f
                            : std::pow(2.0f, -20.0f * t + 10.0f) * s * 0.5f + 1.0f;
        }
    }
    // Reached only by a value outside the enum, which then runs linearly.
    return t;
}

// Leaves *out untouched when no name matches; EaseFromName relies on this to keep its preset
// easeOutExpo.
bool ParseEase(std::string_view name, Ease* out) {
    for (const auto& e : kEaseNames)
        if (SameNoCase(e.name, name)) {
            *out = e.ease;
            return true;
        }
    return false;
}

Ease EaseFromName(std::string_view name) {
    Ease e = Ease::EaseOutExpo;
    if (!ParseEase(name, &e))
        Log::Warning("Tween: unknown easing '" + std::string(name) + "', using easeOutExpo");
    return e;
}

std::string_view EaseName(Ease ease) {
    for (const auto& e : kEaseNames)
        if (e.ease == ease) return e.name;
    return "easeOutExpo";
}

// ---------------------------------------------------------------- tweens

Tween& Tween::Get() {
    return Engine::Get().System<Tween>();
}

// Tweens on one channel write the same property, so Add lets only one of them run. World and local
// moves share a channel, as do scale and punch; value tweens have none and may run side by side.
Tween::Channel Tween::ChannelOf(Kind k) {
    switch (k) {
        case Kind::Move:
        case Kind::MoveLocal:
            return Channel::Position;
        case Kind::Scale:
        case Kind::Punch:
            return Channel::Scale;
        case Kind::Rotate:
            return Channel::Rotation;
        case Kind::Color:
            return Channel::Color;
        case Kind::Value:
            return Channel::None;
    }
    return Channel::None;
}

TweenHandle Tween::Add(Entry e) {
    GameObject* go = e.go.get();
    if (!go || go->IsDestroying()) {
        Log::Error("Tween: no object to tween");
        return {};
    }
    const Channel ch = ChannelOf(e.kind);
    // The newest tween wins: the older one stops where it is, without its completion calls. Color
    // tweens compete only on the same graphic, so two graphics of one object can fade
    // independently, while a ColorTo replaces a FadeTo on the same one.
    if (ch != Channel::None)
        for (Entry& other : entries_)
            if (!other.stopped && ChannelOf(other.kind) == ch && other.go.get() == go &&
                (ch != Channel::Color || other.graphic.get() == e.graphic.get()))
                other.stopped = true;
    // Handles carry this id rather than an index, because entries shift when others are erased.
    e.id = ++nextId_;
    e.delayLeft = std::max(0.0f, e.args.delay);
    entries_.push_back(std::move(e));
    return TweenHandle{entries_.back().id};
}

TweenHandle Tween::AddTransform(Kind kind, GameObject* go, Vector3 to, TweenArgs args) {
    Entry e;
    e.kind = kind;
    e.go = go;
    // An end value for moves and scales, but an amount added to the start for Rotate and Punch.
    e.to = to;
    e.args = std::move(args);
    return Add(std::move(e));
}

TweenHandle Tween::MoveTo(GameObject* go, Vector3 position, TweenArgs args) {
    return Get().AddTransform(Kind::Move, go, position, std::move(args));
}

TweenHandle Tween::MoveLocalTo(GameObject* go, Vector3 localPosition, TweenArgs args) {
    return Get().AddTransform(Kind::MoveLocal, go, localPosition, std::move(args));
}

TweenHandle Tween::MoveFrom(GameObject* go, Vector3 position, TweenArgs args) {
    // Passed on so that Add logs the missing object; the lines below need a real one.
    if (!go) return MoveTo(go, position, std::move(args));
    const Vector3 home = go->transform()->position();
    // The object jumps to the starting point at once, even when args asks for a delay.
    go->transform()->SetPosition(position);
    return MoveTo(go, home, std::move(args));
}

TweenHandle Tween::ScaleTo(GameObject* go, Vector3 scale, TweenArgs args) {
    return Get().AddTransform(Kind::Scale, go, scale, std::move(args));
}

TweenHandle Tween::RotateBy(GameObject* go, Vector3 degrees, TweenArgs args) {
    return Get().AddTransform(Kind::Rotate, go, degrees, std::move(args));
}

TweenHandle Tween::PunchScale(GameObject* go, Vector3 amount, TweenArgs args) {
    return Get().AddTransform(Kind::Punch, go, amount, std::move(args));
}

TweenHandle Tween::ColorTo(Graphic* graphic, Color color, TweenArgs args) {
    Entry e;
    e.kind = Kind::Color;
    // A null graphic ends up as a null object, which Add logs and refuses.
    e.go = graphic ? graphic->gameObject() : nullptr;
    e.graphic = graphic;
    e.colorTo = color;
    e.args = std::move(args);
    return Get().Add(std::move(e));
}

TweenHandle Tween::FadeTo(Graphic* graphic, float alpha, TweenArgs args) {
    Entry e;
    e.kind = Kind::Color;
    e.go = graphic ? graphic->gameObject() : nullptr;
    e.graphic = graphic;
    e.alphaOnly = true;  // the other channels stay as they are when it starts
    e.colorTo.a = alpha;
    e.args = std::move(args);
    return Get().Add(std::move(e));
}

TweenHandle Tween::ValueTo(GameObject* owner, float from, float to, std::function<void(float)> update,
                           TweenArgs args) {
    Entry e;
    e.kind = Kind::Value;
    e.go = owner;
    // Single numbers travel in the x component, which Apply reads back.
    e.from = {from, 0, 0};
    e.to = {to, 0, 0};
    e.update = std::move(update);
    e.args = std::move(args);
    return Get().Add(std::move(e));
}

// Only flags the entry, so a callback may call it in the middle of a pass. The completion calls
// are skipped and the property stays at its last value.
void Tween::Stop(TweenHandle handle) {
    if (!handle) return;
    for (Entry& e : Get().entries_)
        if (e.id == handle.id) e.stopped = true;
}

void Tween::Stop(GameObject* go) {
    for (Entry& e : Get().entries_)
        if (e.go.get() == go) e.stopped = true;
}

// Also true while the tween waits out its delay or its object is inactive. Within the tween's own
// onComplete it is already false.
bool Tween::IsRunning(TweenHandle handle) {
    if (!handle) return false;
    for (const Entry& e : Get().entries_)
        if (e.id == handle.id) return !e.stopped && e.go.get() && !e.go->IsDestroying();
    return false;
}

int Tween::Count(GameObject* go) {
    int n = 0;
    for (const Entry& e : Get().entries_)
        if (!e.stopped && go && e.go.get() == go) ++n;
    return n;
}

// Runs once, after the delay, so the tween starts from the values the object has then and not from
// those at the time of the call.
void Tween::Begin(Entry& e) {
    e.started = true;
    Transform* t = e.go->transform();
    switch (e.kind) {
        case Kind::Move:
            e.from = t->position();
            break;
        case Kind::MoveLocal:
            e.from = t->localPosition();
            break;
        case Kind::Scale:
        case Kind::Punch:
            e.from = t->localScale();
            break;
        case Kind::Rotate:
            e.from = t->localEulerAngles();
            break;
        case Kind::Color:
            if (Graphic* g = e.graphic.get()) {
                e.colorFrom = g->color;
                // Fills in the channels FadeTo left open with the graphic's present ones, so
                // mixing them changes nothing.
                if (e.alphaOnly) e.colorTo = Color(g->color.r, g->color.g, g->color.b, e.colorTo.a);
            }
            break;
        case Kind::Value:
            break;
    }
}

// From 1 on, the exact end value is written instead of an interpolated one, so no rounding error
// stays behind. Before that the unclamped lerp is needed to let overshooting curves pass the
// target.
void Tween::Apply(Entry& e, float t) {
    const bool end = t >= 1.0f;
    const float v = end ? 1.0f : EaseValue(e.args.ease, t);
    Transform* tr = e.go->transform();
    switch (e.kind) {
        case Kind::Move:
            tr->SetPosition(end ? e.to : Vector3::LerpUnclamped(e.from, e.to, v));
            break;
        case Kind::MoveLocal:
            tr->SetLocalPosition(end ? e.to : Vector3::LerpUnclamped(e.from, e.to, v));
            break;
        case Kind::Scale:
            tr->SetLocalScale(end ? e.to : Vector3::LerpUnclamped(e.from, e.to, v));
            break;
        case Kind::Rotate:
            // Adds angles instead of blending two rotations, so full turns survive: from 30
            // degrees by 360, halfway on a linear ease is 210.
            tr->SetLocalRotation(Quaternion::Euler(e.from + e.to * v));
            break;
        case Kind::Punch:
            // The offset dies away around the starting scale, and the last step restores that
            // scale exactly.
            tr->SetLocalScale(end ? e.from : e.from + e.to * Punch(v));
            break;
        case Kind::Color:
            if (Graphic* g = e.graphic.get()) {
                if (end) {
                    g->color = e.colorTo;
                } else {
                    // Clamped because an overshooting ease would push a channel outside 0 to 1.
                    auto mix = [v](float a, float b) { return Mathf::Clamp01(a + (b - a) * v); };
                    g->color = Color(mix(e.colorFrom.r, e.colorTo.r), mix(e.colorFrom.g, e.colorTo.g),
                                     mix(e.colorFrom.b, e.colorTo.b), mix(e.colorFrom.a, e.colorTo.a));
                }
            }
            break;
        case Kind::Value:
            if (e.update) {
                auto update = e.update;  // the call may add tweens and move `e`
                update(end ? e.to.x : e.from.x + (e.to.x - e.from.x) * v);
            }
            break;
    }
}

void Tween::AnimateTweens() {
    const size_t n = entries_.size();  // tweens started during the pass run from the next one
    for (size_t i = 0; i < n; ++i) {
        // Fetched anew by index on each round, since a callback in the previous round may have
        // moved the entries.
        Entry& e = entries_[i];
        if (e.stopped) continue;
        GameObject* go = e.go.get();
        if (!go || go->IsDestroying() ||
            (e.kind == Kind::Color && (!e.graphic || e.graphic->IsDestroying()))) {
            e.stopped = true;  // its object is gone: no completion
            continue;
        }
        // An inactive object pauses its tween: neither delay nor elapsed time advances until it is
        // active again.
        if (!go->activeInHierarchy()) continue;
        double dt = e.args.ignoreTimeScale ? engine_.time().unscaledDelta : engine_.time().scaledDelta;
        if (e.delayLeft > 0.0) {
            e.delayLeft -= dt;
            if (e.delayLeft > 1e-6) continue;
            // Time left over from the delay counts towards the animation: with 0.1 to wait and a
            // step of 0.25, the tween starts 0.15 in. If the tolerance above ended the wait a hair
            // early, this gives 0.
            dt = std::max(0.0, -e.delayLeft);
            e.delayLeft = 0.0;
        }
        if (!e.started) Begin(e);
        e.elapsed += dt;
        const double time = std::max(0.0f, e.args.time);
        // A time of zero or less is done on its first pass and never reaches the division below.
        const bool done = e.elapsed >= time - 1e-6;
        if (!done) {
            Apply(e, static_cast<float>(e.elapsed / time));
            continue;
        }
        // Set before the callbacks, so they see this tween as finished.
        e.stopped = true;
        // Copied before Apply, because a value tween's update may add tweens and leave `e`
        // dangling.
        std::function<void()> onComplete = e.args.onComplete;
        std::string message = e.args.onCompleteMessage;
        Ref<GameObject> target = e.args.onCompleteTarget ? e.args.onCompleteTarget : e.go;
        Apply(e, 1.0f);  // `e` may be moved from here on
        if (onComplete) onComplete();
        if (!message.empty())
            if (GameObject* to = target.get(); to && !to->IsDestroying()) to->SendMessage(message);
    }
    // Drops finished, stopped and orphaned tweens together once the walk is over; erasing earlier
    // would shift the entries under the index. The rest keep their order.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.stopped; }),
                   entries_.end());
}

}  // namespace engine
