#pragma once
// Tweens: a transform (or a graphic's colour, or any value) eased from where it is to a target over a
// time, ticked at the animation step of the frame (step 7) on scaled time, or real time when asked.
//
//   Tween::MoveTo(panel, {360, y, 0}, {.time = 0.6f});
//   Tween::ScaleTo(panel, Vector3::zero(), {.time = 0.1f, .ease = Ease::EaseOutBounce,
//                                           .onCompleteMessage = "hidePanels"});
//
// At exactly its time the end value is set and the completion runs, once. A new tween of the same kind
// on the same object (position, scale, rotation, colour) replaces the running one. A tween waits while
// its object is inactive and ends quietly, without completion, once the object is destroyed.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"

namespace engine {

class Graphic;

enum class Ease {
    Linear,
    Spring,
    EaseInQuad,
    EaseOutQuad,
    EaseInOutQuad,
    EaseInCubic,
    EaseOutCubic,
    EaseInOutCubic,
    EaseInQuart,
    EaseOutQuart,
    EaseInOutQuart,
    EaseInQuint,
    EaseOutQuint,
    EaseInOutQuint,
    EaseInSine,
    EaseOutSine,
    EaseInOutSine,
    EaseInExpo,
    EaseOutExpo,
    EaseInOutExpo,
    EaseInCirc,
    EaseOutCirc,
    EaseInOutCirc,
    EaseInBounce,
    EaseOutBounce,
    EaseInOutBounce,
    EaseInBack,
    EaseOutBack,
    EaseInOutBack,
    EaseInElastic,
    EaseOutElastic,
    EaseInOutElastic,
};

// The eased share of the way at `t` (0..1); 0 at 0 and 1 at 1, with overshoots between for some.
float EaseValue(Ease ease, float t);
// Names as scene data writes them: "linear", "spring", "easeOutExpo", "easeInElastic" and so on.
bool ParseEase(std::string_view name, Ease* out);
// The named easing, or the default (easeOutExpo) with a warning in the log for an unknown name.
Ease EaseFromName(std::string_view name);
std::string_view EaseName(Ease ease);

struct TweenArgs {
    float time = 1.0f;  // seconds; 0 sets the end value at the next animation step
    float delay = 0.0f;
    Ease ease = Ease::EaseOutExpo;
    bool ignoreTimeScale = false;  // real time: runs while the game is paused
    std::function<void()> onComplete = {};
    // Sent by name at the end (GameObject::SendMessage) to `onCompleteTarget`, the tweened object when
    // empty.
    std::string onCompleteMessage = {};
    Ref<GameObject> onCompleteTarget = {};
};

struct TweenHandle {
    uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const TweenHandle&) const = default;
};

class Tween final : public EngineSystem {
  public:
    explicit Tween(Engine& e) : engine_(e) {}

    // World position, or local position.
    static TweenHandle MoveTo(GameObject* go, Vector3 position, TweenArgs args = {});
    static TweenHandle MoveLocalTo(GameObject* go, Vector3 localPosition, TweenArgs args = {});
    // Puts the object at `position` now and moves it back to where it was.
    static TweenHandle MoveFrom(GameObject* go, Vector3 position, TweenArgs args = {});
    static TweenHandle ScaleTo(GameObject* go, Vector3 scale, TweenArgs args = {});
    // Turns the local rotation by these Euler degrees (z turns in the screen's plane).
    static TweenHandle RotateBy(GameObject* go, Vector3 degrees, TweenArgs args = {});
    // Shakes the scale by `amount` around its current value and settles back on it.
    static TweenHandle PunchScale(GameObject* go, Vector3 amount, TweenArgs args = {});
    static TweenHandle ColorTo(Graphic* graphic, Color color, TweenArgs args = {});
    static TweenHandle FadeTo(Graphic* graphic, float alpha, TweenArgs args = {});
    // Calls `update` with the eased value each step; it belongs to `owner` (ends with it).
    static TweenHandle ValueTo(GameObject* owner, float from, float to, std::function<void(float)> update,
                               TweenArgs args = {});

    static void Stop(TweenHandle handle);
    static void Stop(GameObject* go);  // every tween of the object, without completion
    static bool IsRunning(TweenHandle handle);
    static int Count(GameObject* go);

    void AnimateTweens() override;

  private:
    enum class Kind : uint8_t { Move, MoveLocal, Scale, Rotate, Punch, Color, Value };
    enum class Channel : uint8_t { Position, Scale, Rotation, Color, None };
    struct Entry {
        uint32_t id = 0;
        Kind kind = Kind::Move;
        Ref<GameObject> go;
        Ref<Graphic> graphic;
        Vector3 from, to;
        Color colorFrom, colorTo;
        std::function<void(float)> update;
        TweenArgs args;
        double elapsed = 0.0;
        double delayLeft = 0.0;
        bool alphaOnly = false;
        bool started = false;
        bool stopped = false;
    };
    static Channel ChannelOf(Kind k);
    static Tween& Get();
    TweenHandle Add(Entry e);
    // Move, local move, scale, rotation and punch: a target vector on the object's transform.
    TweenHandle AddTransform(Kind kind, GameObject* go, Vector3 to, TweenArgs args);
    void Begin(Entry& e);
    void Apply(Entry& e, float t);

    Engine& engine_;
    std::vector<Entry> entries_;
    uint32_t nextId_ = 0;
};

}  // namespace engine
