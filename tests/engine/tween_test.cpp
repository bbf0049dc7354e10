/*
 * Exercises tweens by counting frames: the driver steps 1/60 s at a time, so 0.5 s means 30 frames
 * and values can be compared at known steps. A tween is started with a target, a goal and
 * TweenArgs, and then moves its value as frames are stepped. The cases cover how a tween finishes,
 * is replaced, waits or loses its target, and where tweens run within a step compared with
 * skeletons.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/animation/skeleton.h"
#include "engine/ui/ui.h"
#include "tests/support/driver.h"

using engine::Ease;
using engine::GameObject;
using engine::Tween;
using engine::TweenArgs;
using engine::Vector3;
using testsupport::Driver;

namespace {

// Counts completion messages. The handler is found by its registered string, so that string and
// the onCompleteMessage of a tween must match.
struct Listener : engine::Component {
    int arrived = 0;
    Listener() { RegisterMessage("Arrived", &Listener::Arrived); }
    void Arrived() { ++arrived; }
};

// With linear easing the value follows the elapsed share of the time, which keeps midway checks
// simple: half of 1 s towards x = 100 gives 50.
TweenArgs Linear(float time) {
    TweenArgs a;
    a.time = time;
    a.ease = Ease::Linear;
    return a;
}

}  // namespace

TEST(Tween, EndsAtItsDurationWithTheEndValueAndOneCompletion) {
    Driver d;
    GameObject* go = GameObject::Create("Panel");
    auto* listener = go->AddComponent<Listener>();
    int completions = 0;
    TweenArgs args = Linear(1.0f);
    args.onComplete = [&] { ++completions; };
    args.onCompleteMessage = "Arrived";
    Tween::MoveTo(go, {100, 50, 0}, args);

    d.StepFrames(30);
    EXPECT_NEAR(go->transform()->position().x, 50, 1e-3);
    // Now at frame 59 of 60, x is about 98.3: neither the end value nor the completion may come
    // early.
    d.StepFrames(29);
    EXPECT_LT(go->transform()->position().x, 100);
    EXPECT_EQ(completions, 0);
    d.StepFrames(1);  // the 60th frame at 1/60 s: exactly one second
    EXPECT_EQ(go->transform()->position(), Vector3(100, 50, 0));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(listener->arrived, 1);
    // Steps on past the end, where a finished tween left in the list would complete again.
    d.StepFrames(10);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(Tween::Count(go), 0);
}

TEST(Tween, EasingsStartAtZeroEndAtOneAndKeepTheirShape) {
    // Runs over the numeric values from 0 to EaseInOutElastic, so an easing numbered above that
    // one is not covered until the bound is changed.
    for (int i = 0; i <= static_cast<int>(Ease::EaseInOutElastic); ++i) {
        auto e = static_cast<Ease>(i);
        SCOPED_TRACE(std::string(engine::EaseName(e)));
        EXPECT_EQ(engine::EaseValue(e, 0.0f), 0.0f);
        EXPECT_EQ(engine::EaseValue(e, 1.0f), 1.0f);
        Ease parsed = Ease::Linear;
        ASSERT_TRUE(engine::ParseEase(engine::EaseName(e), &parsed));
        EXPECT_EQ(parsed, e);
    }
    // The end points checked above are the same for all these curves, so the midpoint tells them
    // apart; EaseInQuad, for example, gives 0.5 * 0.5 = 0.25.
    const struct {
        Ease ease;
        float t, value;
    } shapes[] = {
        {Ease::Linear, 0.5f, 0.5f},
        {Ease::EaseOutExpo, 0.5f, 0.96875f},      // 1 - 2^-5
        {Ease::EaseOutBounce, 0.5f, 0.765625f},   // on the second bounce
        {Ease::EaseInElastic, 0.5f, -0.015625f},  // a small swing below the start
        {Ease::Spring, 0.5f, 1.0511f},            // past the end before settling
        {Ease::EaseInQuad, 0.5f, 0.25f},
    };
    for (const auto& s : shapes)
        EXPECT_NEAR(engine::EaseValue(s.ease, s.t), s.value, 1e-3) << engine::EaseName(s.ease);

    Ease e = Ease::Linear;
    EXPECT_TRUE(engine::ParseEase("easeoutbounce", &e));
    EXPECT_EQ(e, Ease::EaseOutBounce);
    EXPECT_EQ(engine::EaseFromName("wobbly"), Ease::EaseOutExpo);  // the default, with a warning
}

TEST(Tween, ScaledTimeStopsWithTheGameRealTimeDoesNot) {
    Driver d;
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    d.engine().time().timeScale = 0.0f;
    Tween::ScaleTo(a, {2, 2, 2}, Linear(0.5f));
    TweenArgs real = Linear(0.5f);
    real.ignoreTimeScale = true;
    Tween::ScaleTo(b, {2, 2, 2}, real);
    d.StepFrames(30);
    EXPECT_EQ(a->transform()->localScale(), Vector3::one());
    EXPECT_EQ(b->transform()->localScale(), Vector3(2, 2, 2));
    d.engine().time().timeScale = 1.0f;
    // The tween on A gained nothing while the scale was 0, so it still needs its whole 0.5 s,
    // which is 30 frames.
    d.StepFrames(30);
    EXPECT_EQ(a->transform()->localScale(), Vector3(2, 2, 2));
}

TEST(Tween, ANewTweenOfTheSameKindReplacesTheRunningOne) {
    Driver d;
    GameObject* go = GameObject::Create("Panel");
    int first = 0, second = 0;
    TweenArgs a = Linear(1.0f);
    a.onComplete = [&] { ++first; };
    Tween::MoveTo(go, {100, 0, 0}, a);
    TweenArgs s = Linear(1.0f);
    s.onComplete = [&] { ++second; };
    Tween::ScaleTo(go, {3, 3, 3}, s);  // another kind runs alongside
    d.StepFrames(30);
    TweenArgs b = Linear(0.5f);
    // Adds to the same counter as the move it replaces. The final count of 1 shows that the
    // replaced tween did not call its onComplete; 2 would mean that both did.
    b.onComplete = [&] { ++first; };
    // After 30 of 60 frames the panel is at x = 50, so this move runs from (50, 0, 0) to (0, 100,
    // 0).
    Tween::MoveTo(go, {0, 100, 0}, b);  // from where it is now
    // Goes on to frame 90, past frame 60 where the old move would have ended at x = 100 had it
    // still been running.
    d.StepFrames(60);
    EXPECT_EQ(go->transform()->position(), Vector3(0, 100, 0));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST(Tween, DestroyedObjectsEndQuietlyInactiveOnesWait) {
    Driver d;
    GameObject* gone = GameObject::Create("Gone");
    GameObject* sleeping = GameObject::Create("Sleeping");
    int completions = 0;
    TweenArgs args = Linear(0.5f);
    args.onComplete = [&] { ++completions; };
    auto handle = Tween::MoveTo(gone, {10, 0, 0}, args);
    Tween::MoveTo(sleeping, {10, 0, 0}, args);
    d.StepFrames(5);
    engine::Destroy(gone);
    sleeping->SetActive(false);
    // Twice the tween's length, so both would have completed by now if destroying or deactivating
    // the target did not stop them.
    d.StepFrames(60);
    EXPECT_FALSE(Tween::IsRunning(handle));
    EXPECT_EQ(completions, 0);
    float x = sleeping->transform()->position().x;
    EXPECT_LT(x, 10);
    sleeping->SetActive(true);
    d.StepFrames(30);
    EXPECT_EQ(sleeping->transform()->position().x, 10);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(Tween::MoveTo(nullptr, {}, args));  // nothing to tween: an empty handle
}

TEST(Tween, PunchRotateMoveFromDelayAndFade) {
    Driver d;
    GameObject* photo = GameObject::Create("Photo");
    Tween::PunchScale(photo, {0.4f, 0.4f, 0}, {.time = 0.5f, .ease = Ease::EaseOutBounce});
    d.StepFrames(5);
    EXPECT_NE(photo->transform()->localScale(), Vector3::one());
    d.StepFrames(25);
    EXPECT_EQ(photo->transform()->localScale(), Vector3::one());  // settles on where it started

    // A spinner turned by a new short tween every frame turns that much every frame.
    GameObject* spinner = GameObject::Create("Spinner");
    for (int i = 0; i < 3; ++i) {
        // 0.01 s is shorter than a frame of about 0.0167 s, so the turn finishes within the step.
        // With a longer time the next RotateBy would replace it part-way and the angles would not
        // add up.
        Tween::RotateBy(spinner, {0, 0, -15}, {.time = 0.01f, .ease = Ease::EaseInElastic});
        d.StepFrames(1);
    }
    // Three turns of -15 make -45, which reads back as 315.
    EXPECT_NEAR(spinner->transform()->localEulerAngles().z, 360 - 45, 1e-2);

    // Slides in from above to where it was placed, after a delay.
    GameObject* toast = GameObject::Create("Toast");
    toast->transform()->SetPosition({360, 1200, 0});
    // The current position becomes the goal, so the toast has to be placed first. The start
    // position is applied by the call itself and held through the delay: 30 frames for 0.5 s, then
    // 36 for the 0.6 s slide.
    Tween::MoveFrom(toast, {360, 1430, 0}, {.time = 0.6f, .delay = 0.5f, .ease = Ease::Spring});
    EXPECT_EQ(toast->transform()->position().y, 1430);
    d.StepFrames(30);
    EXPECT_EQ(toast->transform()->position().y, 1430);
    d.StepFrames(36);
    EXPECT_EQ(toast->transform()->position().y, 1200);

    GameObject* canvas = engine::CreateCanvas("Canvas");
    auto* fade = engine::CreateUIObject("Fade", canvas)->AddComponent<engine::Image>();
    fade->color = engine::Color(0, 0, 0, 1);
    Tween::FadeTo(fade, 0.0f, Linear(1.2f));
    // 36 of the 72 frames in 1.2 s, so alpha is halfway from 1 to 0.
    d.StepFrames(36);
    EXPECT_NEAR(fade->color.a, 0.5f, 1e-3);
    EXPECT_EQ(fade->color.r, 0.0f);
    d.StepFrames(36);
    EXPECT_EQ(fade->color, engine::Color(0, 0, 0, 0));

    // Time 0: the end value at the next animation step.
    Tween::ScaleTo(photo, {0, 0, 0}, {.time = 0.0f});
    EXPECT_EQ(photo->transform()->localScale(), Vector3::one());
    d.StepFrames(1);
    EXPECT_EQ(photo->transform()->localScale(), Vector3::zero());
}

TEST(Tween, RunsAfterSkeletonsWhateverWasMadeFirst) {
    Driver d;
    std::vector<std::string> log;
    engine::SkeletonAnimation* skel = nullptr;
    d.RegisterScene("S", [&](engine::Scene) {
        // The tween comes first, so its system is made before the skeletons'.
        auto* follower = GameObject::Create("Follower");
        // Ten seconds keeps this tween running well past the single step below, and its setter
        // logs the moment tweens are updated.
        Tween::ValueTo(
            follower, 0, 1, [&](float) { log.push_back("tween"); }, Linear(10));
        skel = GameObject::Create("Unit")->AddComponent<engine::SkeletonAnimation>();
        skel->skeletonName = "sample";
    });
    d.Start("S");
    // skel is filled in by the scene builder, so the listener can be added only after Start.
    skel->AddEventListener(
        [&](engine::TrackEntry&, const engine::SkeletonEventData&) { log.push_back("event"); });
    skel->SetAnimation(0, "Loop", true);
    // Loop has an event at time 0 that fires in its first step, so one step logs both entries and
    // shows their order.
    d.StepFrames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"event", "tween"}));
}
