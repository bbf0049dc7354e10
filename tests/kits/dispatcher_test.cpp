/*
 * Pins down when posted work, frame hooks and owned callbacks run, and when they are dropped. Work
 * goes into the engine's dispatcher under a scope and runs at the start of a later frame, so the
 * tests post, step the engine and then compare logs or frame numbers. Two lifetimes decide whether
 * anything runs: the scope for posted work and hooks, and the owning component for callbacks.
 * Delays are measured in steps of 1/60 s.
 */
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include "tests/kits/kit_fixture.h"

using kits::Callback;
using kits::Dispatcher;

namespace {

class DispatcherTest : public kittest::KitTest {
  protected:
    Dispatcher& dispatcher() { return Dispatcher::Of(engine()); }
    // Destroyed before the base fixture, so work a test leaves queued is dropped before the base
    // is torn down.
    Dispatcher::Scope scope;
};

// Posts from its Update, to show work posted during a frame waits for a later one.
struct Poster : engine::Component {
    // Both pointers must be set after AddComponent and before the first step, because Update uses
    // them without a null check.
    Dispatcher::Scope* scope = nullptr;
    std::vector<std::string>* log = nullptr;
    bool posted = false;
    void Update() override {
        log->push_back("Update " + std::to_string(engine::Time::frameCount()));
        // Posts once only, so the log holds a single work entry however many frames run.
        if (posted) return;
        posted = true;
        // Copies the log pointer instead of capturing the component, so the work needs nothing
        // from the poster when it runs.
        Dispatcher::Of(engine::Engine::Get()).Post(*scope, [log = log] {
            log->push_back("work " + std::to_string(engine::Time::frameCount()));
        });
    }
};

TEST_F(DispatcherTest, WorkRunsAtTheStartOfTheNextFrameNeverInsideThePost) {
    std::vector<std::string> log;
    auto* poster = engine::GameObject::Create("Poster")->AddComponent<Poster>();
    poster->scope = &scope;
    poster->log = &log;
    Step(3);
    // Posted in frame 1's Update; run at frame 2's start, before its Update.
    EXPECT_EQ(log, (std::vector<std::string>{"Update 1", "work 2", "Update 2", "Update 3"}));

    bool ran = false;
    dispatcher().Post(scope, [&] { ran = true; });
    EXPECT_FALSE(ran);
    // Posted between frames, the work is counted as pending until the next step takes it.
    EXPECT_EQ(dispatcher().pendingCount(), 1u);
    Step();
    EXPECT_TRUE(ran);
    EXPECT_EQ(dispatcher().pendingCount(), 0u);
}

TEST_F(DispatcherTest, DelaysCountUnscaledFrameTime) {
    struct Case {
        double delay;
        int frames;  // frames stepped until it runs
    };
    // A negative, NaN or infinite delay counts as none and runs in the next frame. The others
    // follow the frame length: 0.5 s / (1/60 s) = 30 frames, and 1 s gives 60.
    const Case cases[] = {
        {0.0, 1},
        {-3.0, 1},
        {std::numeric_limits<double>::quiet_NaN(), 1},
        {std::numeric_limits<double>::infinity(), 1},
        {1.0 / 60.0, 1},
        {0.5, 30},
        {1.0, 60},
    };
    for (float timeScale : {1.0f, 0.0f}) {
        engine().time().timeScale = timeScale;  // a paused game still gets its results
        for (const Case& c : cases) {
            int ranAt = 0;
            const uint64_t start = frame();
            dispatcher().Post(
                scope, [&] { ranAt = static_cast<int>(frame() - start); }, c.delay);
            // Stops at the first run. The cap of 100 lies above the longest case, 60 frames; work
            // that never ran would leave ranAt at 0 and fail the check.
            for (int i = 0; i < 100 && !ranAt; ++i)
                Step();
            EXPECT_EQ(ranAt, c.frames) << "delay " << c.delay << " at time scale " << timeScale;
        }
    }
}

TEST_F(DispatcherTest, DueWorkRunsByDueTimeThenInPostingOrder) {
    std::vector<char> order;
    // All due within the next frame (1/60 s), posted out of due order.
    dispatcher().Post(
        scope, [&] { order.push_back('x'); }, 0.016);
    dispatcher().Post(
        scope, [&] { order.push_back('y'); }, 0.001);
    dispatcher().Post(scope, [&] { order.push_back('z'); });
    dispatcher().Post(
        scope, [&] { order.push_back('w'); }, 0.001);
    dispatcher().Post(
        scope, [&] { order.push_back('l'); }, 0.02);  // the frame after
    Step();
    // The due times are z 0, y and w 0.001, x 0.016, all inside the first 0.0167 s. The tie
    // between y and w falls back to posting order. At 0.02, l misses this frame and makes the one
    // ending at 0.0333.
    EXPECT_EQ(order, (std::vector<char>{'z', 'y', 'w', 'x'}));
    Step();
    EXPECT_EQ(order.back(), 'l');
}

TEST_F(DispatcherTest, WorkPostedByWorkWaitsForTheFollowingFrame) {
    std::vector<uint64_t> frames;
    dispatcher().Post(scope, [&] {
        frames.push_back(frame());
        // Posted while the queue is being run. If it ran in the same pass, work that reposts
        // itself would never let the frame end.
        dispatcher().Post(scope, [&] { frames.push_back(frame()); });
    });
    Step(3);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1], frames[0] + 1);
}

TEST_F(DispatcherTest, WorkOfADestroyedScopeIsDropped) {
    bool ran = false;
    auto doomed = std::make_unique<Dispatcher::Scope>();
    dispatcher().Post(*doomed, [&] { ran = true; });
    // A scope dying while its own work runs keeps the rest of its work from running.
    auto other = std::make_unique<Dispatcher::Scope>();
    bool second = false;
    // The first piece of work ends the scope that both belong to. The second is due in the same
    // frame, so the scope has to be checked again before each piece runs.
    dispatcher().Post(*other, [&] { other.reset(); });
    dispatcher().Post(*other, [&] { second = true; });
    doomed.reset();
    Step(2);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(second);
}

TEST_F(DispatcherTest, WorkPostedOffTheMainThreadRunsOnIt) {
    std::atomic<bool> posted = false;
    std::thread::id ranOn;
    uint64_t ranAt = 0;
    std::thread worker([&] {
        dispatcher().Post(scope, [&] {
            ranOn = std::this_thread::get_id();
            ranAt = frame();
        });
        posted = true;
    });
    // Joining first makes sure the post is in the queue before the step, and leaves the main
    // thread alone with the plain variables.
    worker.join();
    ASSERT_TRUE(posted);
    const uint64_t before = frame();
    Step();
    EXPECT_EQ(ranOn, mainThread);
    EXPECT_EQ(ranAt, before + 1);
}

// ---------------------------------------------------------------- callbacks and their owners

TEST_F(DispatcherTest, CallbacksOfAGoneOwnerAreDropped) {
    int calls = 0;
    kittest::Receiver* marked = NewReceiver("Marked");
    kittest::Receiver* swept = NewReceiver("Swept");
    kittest::Receiver* alive = NewReceiver("Alive");
    Callback<int> toMarked(marked, [&](int n) { calls += n; });
    Callback<int> toSwept(swept, [&](int n) { calls += n; });
    Callback<int> toAlive(alive, [&](int n) { calls += n; });
    // An owner passed as null counts as gone, unlike the next callback, which names no owner and
    // stays live.
    Callback<int> toNobody(nullptr, [&](int n) { calls += n; });
    Callback<int> unowned([&](int n) { calls += n; });
    Callback<int> empty;

    engine::Destroy(marked->gameObject());  // marked now, gone at the end of the frame
    engine::Destroy(swept->gameObject());
    Step();  // the sweep: `swept` is freed

    EXPECT_FALSE(toMarked.live());
    EXPECT_FALSE(toSwept.live());
    EXPECT_FALSE(toNobody.live());
    EXPECT_FALSE(empty.live());
    EXPECT_TRUE(toAlive.live());
    EXPECT_TRUE(unowned.live());
    // Calling a dead or empty callback is allowed and does nothing. Of the six calls only toAlive
    // and unowned add 1 each, which gives 2.
    for (const auto* cb : {&toMarked, &toSwept, &toAlive, &toNobody, &unowned, &empty})
        (*cb)(1);
    EXPECT_EQ(calls, 2);
}

TEST_F(DispatcherTest, AnOwnerMarkedForDestructionGetsNothingInTheSameFrame) {
    kittest::Receiver* r = NewReceiver();
    bool called = false;
    Callback<> cb(r, [&] { called = true; });
    engine::Destroy(r);  // only the component
    // No frame has run since Destroy, so the sweep has not happened: the mark alone must stop the
    // call.
    cb();
    EXPECT_FALSE(called);
}

TEST_F(DispatcherTest, AFrameHookRunsAtTheStartOfEveryLaterFrameUntilItsScopeEnds) {
    std::vector<std::string> log;
    auto hookScope = std::make_unique<Dispatcher::Scope>();
    dispatcher().EveryFrame(*hookScope,
                            [&] { log.push_back("hook " + std::to_string(engine::Time::frameCount())); });
    dispatcher().Post(scope, [&] { log.push_back("work"); });
    EXPECT_TRUE(log.empty());  // never inside the call
    Step(2);
    // The hook was registered before the work was posted and comes first in frame 1. The work runs
    // once, the hook again in frame 2.
    EXPECT_EQ(log, (std::vector<std::string>{"hook 1", "work", "hook 2"}));
    hookScope.reset();
    Step();
    EXPECT_EQ(log.size(), 3u);
}

}  // namespace
