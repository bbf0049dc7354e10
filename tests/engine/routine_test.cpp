/*
 * Tests when coroutines start, resume and end, by stepping a driver frame by frame. Routines
 * belong to a component: starting one runs it to its first unfinished wait, and later steps resume
 * it in the routine pass before LateUpdate or at the end of the frame. A host component logs
 * events with their frame number, so one comparison checks both order and timing. The remaining
 * tests cover stopping, deactivation, destruction, exceptions, and the lifetime of objects held by
 * a wait.
 */
#include <gtest/gtest.h>

#include "tests/support/driver.h"

using engine::GameObject;
using engine::Routine;
using engine::Time;
using testsupport::Driver;

namespace {

// The LateUpdate entry acts as a divider within a frame: what is logged before it ran in the
// routine pass, what comes after it at the end of the frame.
struct Host : engine::Component {
    std::vector<std::string> log;
    void Note(const std::string& s) { log.push_back(s + "@" + std::to_string(Time::frameCount())); }
    void LateUpdate() override { log.push_back("Late@" + std::to_string(Time::frameCount())); }
};

// The scene owns the host, so the pointer is good only while the driver and its scene live. Start
// leaves the frame count at 0, which the frame numbers in the tests rely on.
Host* MakeHost(Driver& d) {
    d.RegisterScene("S", [](engine::Scene) { GameObject::Create("Host")->AddComponent<Host>(); });
    d.Start("S");
    return d.Find("Host")->GetComponent<Host>();
}

// 0 means not resumed yet. That is unambiguous because even a wait of zero or negative length ends
// in frame 1 at the earliest.
uint64_t g_resumedAt = 0;

// The arguments are passed by value and so live in the coroutine's own frame, where they stay
// valid across the wait.
Routine WaitSeconds(double s, bool realtime) {
    if (realtime)
        co_await engine::WaitForSecondsRealtime(s);
    else
        co_await engine::WaitForSeconds(s);
    g_resumedAt = Time::frameCount();
}

}  // namespace

TEST(Routines, SecondsWaitsEndOnTheirFrameBoundaries) {
    // The resume frame is seconds / (dt * scale): one second at 1/60 with scale 2 gives 30.
    // Real-time waits leave the scale out.
    struct Case {
        double dt;
        float scale;
        double seconds;
        bool realtime;
        uint64_t resumeFrame;  // 0: never within 400 frames
    } cases[] = {
        {1.0 / 60, 1.0f, 1.0, false, 60}, {1.0 / 40, 1.0f, 1.0, false, 40}, {1.0 / 60, 2.0f, 1.0, false, 30},
        {1.0 / 60, 0.0f, 1.0, false, 0},  // time scale 0 freezes scaled waits
        {1.0 / 60, 0.0f, 1.0, true, 60},  // but not real-time ones
        {1.0 / 60, 1.0f, 0.0, false, 1},  // s <= 0 waits one frame
        {1.0 / 60, 1.0f, -3.0, false, 1}, {1.0 / 60, 1.0f, 0.5, false, 30},
    };
    for (const auto& c : cases) {
        engine::EngineConfig cfg = testsupport::DefaultTestConfig();
        cfg.fixedDeltaTime = c.dt;
        // A new driver per case restarts the frame count at 0, so g_resumedAt can be compared with
        // resumeFrame directly.
        Driver d(cfg);
        Host* h = MakeHost(d);
        // Set before the routine starts, so that the whole wait runs at this scale.
        Time::SetTimeScale(c.scale);
        g_resumedAt = 0;
        h->StartCoroutine(WaitSeconds(c.seconds, c.realtime));  // the wait begins in frame 0
        // Stops at the first resume. The limit of 400 lies well above the longest expected wait of
        // 60 frames, so reaching it means the wait is frozen.
        for (int i = 0; i < 400 && g_resumedAt == 0; ++i)
            d.StepFrames(1);
        EXPECT_EQ(g_resumedAt, c.resumeFrame) << "dt " << c.dt << " scale " << c.scale << " s " << c.seconds;
    }
}

TEST(Routines, FirstStepRunsAtOnceAndWaitsResumeAtTheRoutineStep) {
    Driver d;
    Host* h = MakeHost(d);
    // The host comes in as a parameter, which is copied into the coroutine's frame. A capture
    // would stay in the lambda object and be valid only as long as that object.
    auto r = [](Host* h) -> Routine {
        h->Note("first");
        co_await engine::NextFrame();
        h->Note("next");
        co_await engine::WaitForEndOfFrame();
        h->Note("end");
    };
    // Moves to frame 1 and drops its LateUpdate entry, so the log starts with the routine's own
    // first step.
    d.StepFrames(1);
    h->log.clear();
    h->StartCoroutine(r(h));
    EXPECT_EQ(h->log, (std::vector<std::string>{"first@1"}));
    d.StepFrames(1);
    // Resumed at step 6 (before LateUpdate), then at the end of the same frame (after it).
    EXPECT_EQ(h->log, (std::vector<std::string>{"first@1", "next@2", "Late@2", "end@2"}));
}

TEST(Routines, PredicateWaitsTestAtOnceThenEachLaterFrame) {
    Driver d;
    Host* h = MakeHost(d);
    bool flag = false;
    int tests = 0;
    auto already = [](Host* h, bool* flag) -> Routine {
        co_await engine::WaitWhile([flag] { return *flag; });  // already false: no frame passes
        h->Note("while");
    };
    auto until = [](Host* h, bool* flag, int* tests) -> Routine {
        co_await engine::WaitUntil([flag, tests] {
            ++*tests;
            return *flag;
        });
        h->Note("until");
    };
    h->StartCoroutine(already(h, &flag));
    EXPECT_EQ(h->log, (std::vector<std::string>{"while@0"}));
    h->StartCoroutine(until(h, &flag, &tests));
    // The first test happens inside StartCoroutine. Two frames then add one test each, which makes
    // 3.
    EXPECT_EQ(tests, 1);
    d.StepFrames(2);
    EXPECT_EQ(tests, 3);
    flag = true;
    d.StepFrames(1);
    // Searched for, not compared as a whole, because LateUpdate entries lie in between.
    EXPECT_NE(std::find(h->log.begin(), h->log.end(), "until@3"), h->log.end());
}

TEST(Routines, RoutineDueDuringThePassRunsInItOnlyIfItWaitedBefore) {
    Driver d;
    Host* h = MakeHost(d);
    bool flag = false;
    auto setter = [](Host* h, bool* flag) -> Routine {
        co_await engine::NextFrame();
        *flag = true;
        h->Note("set");
        // Started during the pass: its first step now, the next from the next frame.
        auto late = [](Host* h) -> Routine {
            h->Note("late-first");
            co_await engine::NextFrame();
            h->Note("late-next");
        };
        // The lambda object dies when this routine ends, while the routine it made lives on. That
        // works because it captures nothing and h is a parameter.
        h->StartCoroutine(late(h));
    };
    auto waiter = [](Host* h, bool* flag) -> Routine {
        co_await engine::WaitUntil([flag] { return *flag; });
        h->Note("woke");
    };
    // The order matters: the setter is resumed first, so the flag is already true when the waiter
    // tests it in the same pass. The other way round, the waiter would wake a frame later.
    h->StartCoroutine(setter(h, &flag));
    h->StartCoroutine(waiter(h, &flag));
    d.StepFrames(2);
    std::vector<std::string> order;
    // Leaves out the LateUpdate entries; rfind with position 0 matches only at the start of the
    // string.
    for (auto& s : h->log)
        if (s.rfind("Late", 0) != 0) order.push_back(s);
    EXPECT_EQ(order, (std::vector<std::string>{"set@1", "late-first@1", "woke@1", "late-next@2"}));
}

TEST(Routines, NestedRoutinesRunInlineAndStopWithTheParent) {
    Driver d;
    Host* h = MakeHost(d);
    auto child = [](Host* h) -> Routine {
        h->Note("child-start");
        // Two frames at the default step of 1/60 s, hence the end in frame 2 for a start in frame
        // 0.
        co_await engine::WaitForSeconds(2.0 / 60.0);
        h->Note("child-end");
    };
    // The captured child lives in the lambda object, not in the coroutine's frame, so this
    // variable must outlive the last use of child in the routine.
    auto parent = [child](Host* h) -> Routine {
        h->Note("parent-start");
        co_await child(h);
        h->Note("parent-after");
        co_await child(h);
        h->Note("parent-end");
    };
    h->StartCoroutine(parent(h));
    EXPECT_EQ(h->log, (std::vector<std::string>{"parent-start@0", "child-start@0"}));
    d.StepFrames(2);
    // In frame 2 the child's end, the parent's next step and the second child's start follow each
    // other directly: neither returning from a child nor entering one costs a frame.
    std::vector<std::string> expect = {"parent-start@0", "child-start@0", "Late@1", "child-end@2",
                                       "parent-after@2", "child-start@2", "Late@2"};
    EXPECT_EQ(h->log, expect);

    // Stopping the parent ends the child it is waiting for.
    h->StopAllCoroutines();
    h->log.clear();
    auto handle = h->StartCoroutine(parent(h));
    h->StopCoroutine(handle);
    // Longer than the child's wait of two frames, so a child that outlived its parent would have
    // logged its end.
    d.StepFrames(5);
    for (const auto& s : h->log)
        EXPECT_EQ(s.rfind("child-end", 0), std::string::npos) << s;
}

TEST(Routines, DeactivatingItsOwnObjectFinishesTheStepAndNeverResumes) {
    Driver d;
    Host* h = MakeHost(d);
    auto r = [](Host* h) -> Routine {
        h->gameObject()->SetActive(false);
        h->Note("after-deactivate");                      // the step goes on
        co_await engine::WaitUntil([] { return true; });  // even a satisfied wait does not continue it
        h->Note("never");
    };
    h->StartCoroutine(r(h));
    // Active again before any frame passes: the routine must stay ended, not merely pause while
    // the object is inactive.
    h->gameObject()->SetActive(true);
    d.StepFrames(3);
    ASSERT_FALSE(h->log.empty());
    EXPECT_EQ(h->log[0], "after-deactivate@0");
    for (const auto& s : h->log)
        EXPECT_EQ(s.rfind("never", 0), std::string::npos);
    // The routine is gone from the scheduler, not just kept from running.
    EXPECT_EQ(d.engine().routines().activeCount(), 0u);
}

TEST(Routines, OwnershipStartsAndStops) {
    Driver d;
    struct Named : engine::Component {
        int ticks = 0;
        int lastArg = 0;
        // Registering a member function under a name is what lets StartCoroutine and StopCoroutine
        // find it by string.
        Named() {
            RegisterRoutine("Tick", &Named::Tick);
            RegisterRoutine("TickBy", &Named::TickBy);
        }
        Routine Tick() {
            // Never finishes by itself, so it must be ended from outside. The wait inside the loop
            // hands control back; without it StartCoroutine would never return.
            while (true) {
                ++ticks;
                co_await engine::NextFrame();
            }
        }
        Routine TickBy(int n) {
            lastArg = n;
            co_await engine::NextFrame();
        }
    };
    d.RegisterScene("S", [](engine::Scene) { GameObject::Create("N")->AddComponent<Named>(); });
    d.Start("S");
    GameObject* go = d.Find("N");
    auto* n = go->GetComponent<Named>();
    auto& routines = d.engine().routines();

    EXPECT_TRUE(n->StartCoroutine("Tick"));
    EXPECT_TRUE(n->StartCoroutine("TickBy", 9));
    EXPECT_EQ(n->lastArg, 9);
    // The double is not narrowed to the int that TickBy takes; the handle comes back false.
    EXPECT_FALSE(n->StartCoroutine("TickBy", 1.5));  // wrong argument type starts nothing
    d.StepFrames(2);
    // One tick at the start and one in each of the two frames.
    EXPECT_EQ(n->ticks, 3);
    n->StopCoroutine("Tick");
    d.StepFrames(2);
    EXPECT_EQ(n->ticks, 3);

    n->StartCoroutine("Tick");
    n->StartCoroutine("Tick");
    n->StopAllCoroutines();
    // Read without stepping a frame, so stopping must take effect at once and not in the next
    // pass.
    EXPECT_EQ(routines.activeCount(), 0u);

    // Disabling the component leaves routines alone; deactivation and destruction end them.
    n->StartCoroutine("Tick");
    // Only the component is switched off here; its object stays active, and that is what the
    // routine depends on.
    n->SetEnabled(false);
    d.StepFrames(1);
    EXPECT_EQ(routines.activeCount(), 1u);
    go->SetActive(false);
    EXPECT_EQ(routines.activeCount(), 0u);
    EXPECT_FALSE(n->StartCoroutine("Tick"));  // inactive object: empty handle
    go->SetActive(true);
    n->StartCoroutine("Tick");
    engine::Destroy(go);
    EXPECT_EQ(routines.activeCount(), 0u);  // ended at the mark
    d.StepFrames(1);
}

TEST(Routines, ErrorsInARoutineReachTheCaller) {
    Driver d;
    Host* h = MakeHost(d);
    auto r = []() -> Routine {
        co_await engine::NextFrame();
        throw std::runtime_error("boom");
    };
    h->StartCoroutine(r());
    // The throw comes after the first wait, so it surfaces from the frame step that resumes the
    // routine and not from StartCoroutine.
    EXPECT_THROW(d.StepFrames(1), std::runtime_error);
    // A routine that threw is removed, so later frames do not resume it.
    EXPECT_EQ(d.engine().routines().activeCount(), 0u);
}

namespace {
// Constructions, copies and moves included, minus destructions. A leaked object leaves the balance
// above 0, one destroyed twice pulls it below.
int g_alive = 0;
struct Counted {
    Counted() { ++g_alive; }
    Counted(const Counted&) { ++g_alive; }
    Counted(Counted&&) noexcept { ++g_alive; }
    ~Counted() { --g_alive; }
};
// The parameter is kept in the coroutine's frame, so the count also covers an argument handed to a
// nested routine.
Routine Child(Counted) {
    co_await engine::NextFrame();
}
}  // namespace

// Some compilers destroy the temporaries of a co_await operand twice; predicates that hold a shared
// pointer, or nested routines given a string, would then free memory twice.
TEST(Routines, TemporariesInAWaitAreDestroyedOnce) {
    Driver d;
    Host* h = MakeHost(d);
    // With ready true the first wait passes at once and the nested routine runs to its end. With
    // false it stays suspended, holding the predicate and its Counted.
    auto r = [](bool ready) -> Routine {
        co_await engine::WaitUntil([c = Counted(), ready] { return ready; });
        co_await Child(Counted());
    };
    g_alive = 0;
    h->StartCoroutine(r(true));
    h->StartCoroutine(r(false));
    d.StepFrames(3);
    // Must come before the check: it destroys the routine still waiting, and with it the Counted
    // in its predicate.
    h->StopAllCoroutines();
    EXPECT_EQ(g_alive, 0);
}
