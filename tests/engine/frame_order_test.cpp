// Which components the frame's Start and Update passes call, and in what order, when objects are enabled,
// activated, destroyed or created while a pass is under way, and when pooled objects come and go.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/driver.h"
#include "tests/support/recorder.h"

using engine::GameObject;
using testsupport::Driver;
using testsupport::Recorder;
using Log = std::vector<std::string>;

namespace {

// A recorder that runs a deed once, in its next Start or Update.
struct Actor : Recorder {
    using Recorder::Recorder;
    std::function<void()> inStart, inUpdate;
    void Start() override {
        Recorder::Start();
        if (inStart) std::exchange(inStart, nullptr)();
    }
    void Update() override {
        Recorder::Update();
        if (inUpdate) std::exchange(inUpdate, nullptr)();
    }
};

// Objects A, B and C made in that order, one actor each, in a scene of their own.
struct Trio {
    Log log;  // outlives the engine, whose shutdown still calls OnDisable and OnDestroy
    Driver d;
    Actor* a = nullptr;
    Actor* b = nullptr;
    Actor* c = nullptr;
    Trio() {
        d.RegisterTemplate("D", [this](GameObject& root) { root.AddComponent<Actor>(&log, "D"); });
        d.RegisterScene("S", [this](engine::Scene) {
            a = GameObject::Create("A")->AddComponent<Actor>(&log, "A");
            b = GameObject::Create("B")->AddComponent<Actor>(&log, "B");
            c = GameObject::Create("C")->AddComponent<Actor>(&log, "C");
        });
        d.Start("S");
    }
    Actor* Named(char name) { return name == 'A' ? a : name == 'B' ? b : c; }
    Log Frame() {
        log.clear();
        d.StepFrames(1);
        return log;
    }
};

// What a deed does to its target.
enum class Deed {
    None,
    Enable,
    Disable,
    Activate,
    Deactivate,
    Destroy,
    DisableAndEnable,
    DeactivateAndActivate,
    Spawn
};

void Do(Deed deed, Actor* target) {
    GameObject* go = target->gameObject();
    switch (deed) {
        case Deed::None:
            break;
        case Deed::Enable:
            target->SetEnabled(true);
            break;
        case Deed::Disable:
            target->SetEnabled(false);
            break;
        case Deed::Activate:
            go->SetActive(true);
            break;
        case Deed::Deactivate:
            go->SetActive(false);
            break;
        case Deed::Destroy:
            engine::Destroy(go);
            break;
        case Deed::DisableAndEnable:
            target->SetEnabled(false);
            target->SetEnabled(true);
            break;
        case Deed::DeactivateAndActivate:
            go->SetActive(false);
            go->SetActive(true);
            break;
        case Deed::Spawn:
            engine::Instantiate("D");
            break;
    }
}

}  // namespace

// B acts on A (made before it) or C (made after it) during the Update pass. A component that comes to update
// during the pass joins it when its turn is still ahead and otherwise waits for the next pass; one that
// stops is passed over from then on. Every target has run before, so a re-activated one is a pooled object
// taken again: it gets OnEnable at once and no second Start.
TEST(FrameOrder, ChangesDuringTheUpdatePassFollowCreationOrder) {
    struct Case {
        const char* what;
        char target;
        Deed before;  // between the frames, before the one watched
        Deed during;  // by B in its Update
        Log expected;
    } cases[] = {
        {"a later one enabled",
         'C',
         Deed::Disable,
         Deed::Enable,
         {"A.Update", "B.Update", "C.OnEnable", "C.Update", "A.LateUpdate", "B.LateUpdate", "C.LateUpdate"}},
        {"an earlier one enabled",
         'A',
         Deed::Disable,
         Deed::Enable,
         {"B.Update", "A.OnEnable", "C.Update", "A.LateUpdate", "B.LateUpdate", "C.LateUpdate"}},
        {"a later one activated",
         'C',
         Deed::Deactivate,
         Deed::Activate,
         {"A.Update", "B.Update", "C.OnEnable", "C.Update", "A.LateUpdate", "B.LateUpdate", "C.LateUpdate"}},
        {"an earlier one activated",
         'A',
         Deed::Deactivate,
         Deed::Activate,
         {"B.Update", "A.OnEnable", "C.Update", "A.LateUpdate", "B.LateUpdate", "C.LateUpdate"}},
        {"a later one disabled",
         'C',
         Deed::None,
         Deed::Disable,
         {"A.Update", "B.Update", "C.OnDisable", "A.LateUpdate", "B.LateUpdate"}},
        {"a later one deactivated",
         'C',
         Deed::None,
         Deed::Deactivate,
         {"A.Update", "B.Update", "C.OnDisable", "A.LateUpdate", "B.LateUpdate"}},
        {"an earlier one deactivated",
         'A',
         Deed::None,
         Deed::Deactivate,
         {"A.Update", "B.Update", "A.OnDisable", "C.Update", "B.LateUpdate", "C.LateUpdate"}},
        {"a later one destroyed",
         'C',
         Deed::None,
         Deed::Destroy,
         {"A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate", "C.OnDisable", "C.OnDestroy"}},
        // Off and on again within the pass: each is called once, in its place.
        {"a later one disabled and enabled",
         'C',
         Deed::None,
         Deed::DisableAndEnable,
         {"A.Update", "B.Update", "C.OnDisable", "C.OnEnable", "C.Update", "A.LateUpdate", "B.LateUpdate",
          "C.LateUpdate"}},
        {"an earlier one disabled and enabled",
         'A',
         Deed::None,
         Deed::DisableAndEnable,
         {"A.Update", "B.Update", "A.OnDisable", "A.OnEnable", "C.Update", "A.LateUpdate", "B.LateUpdate",
          "C.LateUpdate"}},
        {"a later one deactivated and activated",
         'C',
         Deed::None,
         Deed::DeactivateAndActivate,
         {"A.Update", "B.Update", "C.OnDisable", "C.OnEnable", "C.Update", "A.LateUpdate", "B.LateUpdate",
          "C.LateUpdate"}},
        // Made during the pass: awake at once, started and updating from the next frame.
        {"one made",
         'C',
         Deed::None,
         Deed::Spawn,
         {"A.Update", "B.Update", "D.Awake", "D.OnEnable", "C.Update", "A.LateUpdate", "B.LateUpdate",
          "C.LateUpdate"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Trio t;
        t.Frame();  // every one starts and runs once
        Actor* target = t.Named(k.target);
        Do(k.before, target);
        t.b->inUpdate = [&] { Do(k.during, target); };
        EXPECT_EQ(t.Frame(), k.expected);
    }
}

// The frame after: whatever runs, runs once, in creation order; what is gone stays gone.
TEST(FrameOrder, TheFrameAfterAChangeRunsInCreationOrder) {
    struct Case {
        const char* what;
        char target;
        Deed before, during;
        Log expected;
    } cases[] = {
        {"an earlier one activated",
         'A',
         Deed::Deactivate,
         Deed::Activate,
         {"A.Update", "B.Update", "C.Update", "A.LateUpdate", "B.LateUpdate", "C.LateUpdate"}},
        {"an earlier one disabled and enabled",
         'A',
         Deed::None,
         Deed::DisableAndEnable,
         {"A.Update", "B.Update", "C.Update", "A.LateUpdate", "B.LateUpdate", "C.LateUpdate"}},
        {"a later one deactivated",
         'C',
         Deed::None,
         Deed::Deactivate,
         {"A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"}},
        {"a later one destroyed",
         'C',
         Deed::None,
         Deed::Destroy,
         {"A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"}},
        {"one made",
         'C',
         Deed::None,
         Deed::Spawn,
         {"D.Start", "A.Update", "B.Update", "C.Update", "D.Update", "A.LateUpdate", "B.LateUpdate",
          "C.LateUpdate", "D.LateUpdate"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Trio t;
        t.Frame();
        Actor* target = t.Named(k.target);
        Do(k.before, target);
        t.b->inUpdate = [&] { Do(k.during, target); };
        t.Frame();
        EXPECT_EQ(t.Frame(), k.expected);
    }
}

// B's Start acts on A or C, which awoke with it but were passed over by the earlier Start passes (disabled,
// or on an object put away). Enabled or activated during the pass, the later one starts in it and the
// earlier one in the next frame; one destroyed before its turn never starts.
TEST(FrameOrder, ChangesDuringTheStartPassFollowCreationOrder) {
    struct Case {
        const char* what;
        char target;
        Deed before;  // before the first frame
        Deed withB;   // when B is enabled
        Deed during;  // by B in its Start
        Log started;  // the Start calls of the frame B starts in
        Log next;     // and of the frame after
    } cases[] = {
        {"a later one enabled", 'C', Deed::Disable, Deed::None, Deed::Enable, {"B.Start", "C.Start"}, {}},
        {"an earlier one enabled", 'A', Deed::Disable, Deed::None, Deed::Enable, {"B.Start"}, {"A.Start"}},
        {"a later one activated",
         'C',
         Deed::Deactivate,
         Deed::None,
         Deed::Activate,
         {"B.Start", "C.Start"},
         {}},
        {"an earlier one activated",
         'A',
         Deed::Deactivate,
         Deed::None,
         Deed::Activate,
         {"B.Start"},
         {"A.Start"}},
        {"a later one due, destroyed", 'C', Deed::Disable, Deed::Enable, Deed::Destroy, {"B.Start"}, {}},
        {"a later one due, disabled", 'C', Deed::Disable, Deed::Enable, Deed::Disable, {"B.Start"}, {}},
        {"one made", 'C', Deed::Disable, Deed::None, Deed::Spawn, {"B.Start"}, {"D.Start"}},
    };
    auto starts = [](const Log& log) {
        Log out;
        for (const auto& s : log)
            if (s.ends_with(".Start")) out.push_back(s);
        return out;
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Trio t;
        // Before the first frame: B waits, disabled, and the target is set aside.
        t.b->SetEnabled(false);
        Actor* target = t.Named(k.target);
        Do(k.before, target);
        const Log first = starts(t.Frame());
        EXPECT_EQ(first, k.target == 'A' ? Log{"C.Start"} : Log{"A.Start"});
        EXPECT_TRUE(starts(t.Frame()).empty());
        t.b->SetEnabled(true);
        Do(k.withB, target);
        t.b->inStart = [&] { Do(k.during, target); };
        EXPECT_EQ(starts(t.Frame()), k.started);
        EXPECT_EQ(starts(t.Frame()), k.next);
        EXPECT_TRUE(starts(t.Frame()).empty());
    }
}

// A component whose object is put away when its Start falls due waits for the object's first activation,
// however many frames that takes, and then starts once, before its first Update; put away and taken out
// again before it is due, it starts when due, once.
TEST(FrameOrder, StartWaitsForTheFirstActivationAndRunsOnce) {
    struct Case {
        const char* what;
        std::vector<Deed> beforeFirstFrame;
        int idleFrames;  // frames stepped before the deed that brings it back
        std::vector<Deed> thenDo;
        Log expected;  // the calls from the bringing back on, the frames after it included
    } cases[] = {
        {"deactivated when due",
         {Deed::Deactivate},
         3,
         {Deed::Activate},
         {"OnEnable", "Start", "Update", "LateUpdate", "Update", "LateUpdate"}},
        {"disabled when due",
         {Deed::Disable},
         3,
         {Deed::Enable},
         {"OnEnable", "Start", "Update", "LateUpdate", "Update", "LateUpdate"}},
        {"disabled on an object put away",
         {Deed::Disable, Deed::Deactivate},
         2,
         {Deed::Activate, Deed::Enable},
         {"OnEnable", "Start", "Update", "LateUpdate", "Update", "LateUpdate"}},
        {"away and back before due",
         {Deed::Deactivate, Deed::Activate},
         0,
         {},
         {"Start", "Update", "LateUpdate", "Update", "LateUpdate"}},
        {"off and on again before due",
         {Deed::Disable, Deed::Enable},
         0,
         {},
         {"Start", "Update", "LateUpdate", "Update", "LateUpdate"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Log log;
        Driver d;
        Actor* r = nullptr;
        d.RegisterScene("S", [&](engine::Scene) { r = GameObject::Create("A")->AddComponent<Actor>(&log); });
        d.Start("S");
        for (Deed deed : k.beforeFirstFrame)
            Do(deed, r);
        log.clear();
        d.StepFrames(k.idleFrames);
        EXPECT_TRUE(std::find(log.begin(), log.end(), "Start") == log.end());
        log.clear();
        for (Deed deed : k.thenDo)
            Do(deed, r);
        d.StepFrames(2);
        EXPECT_EQ(log, k.expected);
    }
}

// Objects taken from a pool and put back frame after frame: each update runs once a frame while out, in
// creation order among the objects made before and after the pool, and never while put away.
TEST(FrameOrder, PooledObjectsTakenAndPutBackRunInCreationOrder) {
    Log log;
    Driver d;
    std::vector<Actor*> pooled;
    d.RegisterScene("S", [&](engine::Scene) {
        GameObject::Create("First")->AddComponent<Actor>(&log, "First");
        auto* pool = GameObject::Create("Pool");
        for (const char* name : {"P0", "P1", "P2"}) {
            auto* go = GameObject::Create(name, pool);
            pooled.push_back(go->AddComponent<Actor>(&log, name));
            go->SetActive(false);
        }
        GameObject::Create("Last")->AddComponent<Actor>(&log, "Last");
    });
    d.Start("S");
    d.StepFrames(1);
    // Which of P0, P1, P2 are out in each frame; the taking happens between the frames.
    const std::vector<std::vector<bool>> out = {{false, true, false},
                                                {true, true, true},
                                                {true, false, true},
                                                {false, false, false},
                                                {false, true, true}};
    for (size_t f = 0; f < out.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        for (size_t i = 0; i < pooled.size(); ++i)
            pooled[i]->gameObject()->SetActive(out[f][i]);
        log.clear();
        d.StepFrames(1);
        Log updates;
        for (const auto& s : log)
            if (s.ends_with(".Update")) updates.push_back(s);
        Log expected{"First.Update"};
        for (size_t i = 0; i < pooled.size(); ++i)
            if (out[f][i]) expected.push_back("P" + std::to_string(i) + ".Update");
        expected.push_back("Last.Update");
        EXPECT_EQ(updates, expected);
    }
}

namespace {
// Update and LateUpdate reached in the ways a component can have them: from a base class, kept private,
// or overloaded.
struct Inherits : Recorder {
    using Recorder::Recorder;
};
struct KeepsThemPrivate : engine::Component {
    explicit KeepsThemPrivate(Log* log_) : log(log_) {}
    Log* log;

  private:
    void Update() override { log->push_back("Update"); }
    void LateUpdate() override { log->push_back("LateUpdate"); }
};
struct Overloads : engine::Component {
    explicit Overloads(Log* log_) : log(log_) {}
    Log* log;
    void Update() override { log->push_back("Update"); }
    void Update(int) {}
    void LateUpdate() override { log->push_back("LateUpdate"); }
    void LateUpdate(int) {}
};
}  // namespace

TEST(FrameOrder, EveryWayOfHavingAnUpdateIsCalled) {
    struct Case {
        const char* what;
        std::function<void(GameObject*, Log*)> add;
    } cases[] = {
        {"from a base class", [](GameObject* go, Log* log) { go->AddComponent<Inherits>(log); }},
        {"kept private", [](GameObject* go, Log* log) { go->AddComponent<KeepsThemPrivate>(log); }},
        {"overloaded", [](GameObject* go, Log* log) { go->AddComponent<Overloads>(log); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Log log;
        Driver d;
        d.RegisterScene("S", [&](engine::Scene) { k.add(GameObject::Create("A"), &log); });
        d.Start("S");
        d.StepFrames(2);
        Log frames;
        for (const auto& s : log)
            if (s.ends_with("Update")) frames.push_back(s);
        EXPECT_EQ(frames, (Log{"Update", "LateUpdate", "Update", "LateUpdate"}));
    }
}
