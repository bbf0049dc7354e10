#include <gtest/gtest.h>

#include "tests/support/driver.h"
#include "tests/support/recorder.h"

using engine::GameObject;
using engine::Ref;
using testsupport::Driver;
using testsupport::Recorder;
using Log = std::vector<std::string>;

namespace {

Recorder* AddRecorder(GameObject* go, Log& log, std::string label = {}) {
    auto* r = go->AddComponent<Recorder>();
    r->log = &log;
    r->label = std::move(label);
    return r;
}

// Keeps only the calls other than the per-frame ones, for the order tests.
Log WithoutFrames(const Log& log) {
    Log out;
    for (const auto& s : log)
        if (s.find("Update") == std::string::npos) out.push_back(s);
    return out;
}

}  // namespace

TEST(Lifecycle, FullOrderFromSceneBuildToDestroy) {
    Log log;  // outlives the engine, whose shutdown still calls OnDisable and OnDestroy
    Driver d;
    d.RegisterScene("S", [&](engine::Scene) {
        // Awake runs after the whole scene is built, so settings made after AddComponent are seen.
        auto* go = GameObject::Create("A");
        AddRecorder(go, log);
        log.push_back("built");
    });
    d.Start("S");
    EXPECT_EQ(log, (Log{"built", "Awake", "OnEnable"}));

    d.StepFrames(1);
    EXPECT_EQ(log, (Log{"built", "Awake", "OnEnable", "Start", "Update", "LateUpdate"}));

    GameObject* go = GameObject::Find("A");
    ASSERT_NE(go, nullptr);
    log.clear();
    engine::Destroy(go);
    EXPECT_TRUE(log.empty());  // nothing happens until the end of the frame
    d.StepFrames(1);
    // Marked at once: no Update in the frame; then OnDisable and OnDestroy at its end.
    EXPECT_EQ(log, (Log{"OnDisable", "OnDestroy"}));
}

TEST(Lifecycle, StartRunsOnTheFrameAfterAwakeWhateverStepAwakeRanIn) {
    Log log;  // outlives the engine, whose shutdown still calls OnDisable and OnDestroy
    Driver d;
    struct Spawner : engine::Component {
        Log* log = nullptr;
        bool spawned = false;
        void Update() override {
            if (spawned) return;
            spawned = true;
            GameObject::Create("Child")->AddComponent<Recorder>(log);  // awakened at once, in frame 1
        }
    };
    d.RegisterScene(
        "S", [&](engine::Scene) { GameObject::Create("Spawner")->AddComponent<Spawner>()->log = &log; });
    d.Start("S");
    d.StepFrames(1);
    // AddComponent at run time on an active object: Awake and OnEnable at once, nothing else this frame.
    EXPECT_EQ(log, (Log{"Awake", "OnEnable"}));
    log.clear();
    d.StepFrames(1);
    EXPECT_EQ(log, (Log{"Start", "Update", "LateUpdate"}));
}

TEST(Lifecycle, SetActiveCallsOnlyOnAChange) {
    Log log;  // outlives the engine, whose shutdown still calls OnDisable and OnDestroy
    Driver d;
    d.RegisterScene("S", [&](engine::Scene) { AddRecorder(GameObject::Create("A"), log); });
    d.Start("S");
    d.StepFrames(1);
    GameObject* go = GameObject::Find("A");
    log.clear();

    struct Case {
        bool value;
        Log expected;
    } cases[] = {
        {true, {}},              // already active: nothing
        {false, {"OnDisable"}},  // at once
        {false, {}},             // already inactive: nothing
        {true, {"OnEnable"}},
    };
    for (const auto& c : cases) {
        log.clear();
        go->SetActive(c.value);
        EXPECT_EQ(log, c.expected) << "SetActive(" << c.value << ")";
    }
}

TEST(Lifecycle, InactiveObjectsWaitForTheirFirstActivation) {
    Log log;  // outlives the engine, whose shutdown still calls OnDisable and OnDestroy
    Driver d;
    d.RegisterScene("S", [&](engine::Scene) {
        auto* parent = GameObject::Create("Parent");
        auto* child = GameObject::Create("Child", parent);
        AddRecorder(child, log);
        parent->SetActive(false);
    });
    d.Start("S");
    d.StepFrames(3);
    EXPECT_TRUE(log.empty());
    GameObject* parent = d.Find("Parent");
    parent->SetActive(true);
    EXPECT_EQ(log, (Log{"Awake", "OnEnable"}));
    log.clear();
    d.StepFrames(1);
    EXPECT_EQ(log, (Log{"Start", "Update", "LateUpdate"}));
}

TEST(Lifecycle, DisabledComponentAwakesButStartsOnlyWhenEnabled) {
    Log log;  // outlives the engine, whose shutdown still calls OnDisable and OnDestroy
    Driver d;
    Recorder* r = nullptr;
    d.RegisterScene("S", [&](engine::Scene) {
        r = AddRecorder(GameObject::Create("A"), log);
        r->SetEnabled(false);
    });
    d.Start("S");
    EXPECT_EQ(log, (Log{"Awake"}));
    d.StepFrames(2);
    EXPECT_EQ(log, (Log{"Awake"}));
    r->SetEnabled(true);
    EXPECT_EQ(log, (Log{"Awake", "OnEnable"}));
    d.StepFrames(1);
    EXPECT_EQ(WithoutFrames(log), (Log{"Awake", "OnEnable", "Start"}));
}

TEST(Lifecycle, RefReadsNullOnlyAfterTheEndOfTheFrame) {
    Driver d;
    d.RegisterScene("S", [](engine::Scene) { GameObject::Create("A")->AddComponent<Recorder>(); });
    d.Start("S");
    GameObject* go = GameObject::Find("A");
    Ref<GameObject> ref(go);
    Ref<Recorder> comp(go->GetComponent<Recorder>());
    engine::Destroy(go);
    EXPECT_TRUE(ref);  // still there until the sweep
    EXPECT_TRUE(ref->IsDestroying());
    EXPECT_EQ(GameObject::Find("A"), nullptr);  // but no find returns it
    d.StepFrames(1);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(comp);
    EXPECT_TRUE(ref == nullptr);
    EXPECT_THROW((void)ref->name(), std::logic_error);
}

TEST(Lifecycle, DestroyedComponentLeavesItsObject) {
    Log log;  // outlives the engine, whose shutdown still calls OnDisable and OnDestroy
    Driver d;
    d.RegisterScene("S", [&](engine::Scene) { AddRecorder(GameObject::Create("A"), log); });
    d.Start("S");
    d.StepFrames(1);
    GameObject* go = GameObject::Find("A");
    engine::Destroy(go->GetComponent<Recorder>());
    EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
    log.clear();
    d.StepFrames(1);
    EXPECT_EQ(log, (Log{"OnDisable", "OnDestroy"}));
    EXPECT_EQ(GameObject::Find("A"), go);
}

TEST(Lifecycle, DestroyDuringTheEndOfFrameIsSweptInTheSameStep) {
    Log log;  // outlives the engine, whose shutdown still calls OnDisable and OnDestroy
    Driver d;
    struct Chain : engine::Component {
        GameObject* other = nullptr;
        void OnDestroy() override { engine::Destroy(other); }
    };
    d.RegisterScene("S", [&](engine::Scene) {
        auto* b = GameObject::Create("B");
        AddRecorder(b, log, "B");
        GameObject::Create("A")->AddComponent<Chain>()->other = b;
    });
    d.Start("S");
    Ref<GameObject> b(d.Find("B"));
    engine::Destroy(d.Find("A"));
    d.StepFrames(1);
    EXPECT_FALSE(b);
    EXPECT_EQ(WithoutFrames(log), (Log{"B.Awake", "B.OnEnable", "B.Start", "B.OnDisable", "B.OnDestroy"}));
}

TEST(Lifecycle, DestroyImmediateIsDoneAtOnce) {
    Log log;  // outlives the engine, whose shutdown still calls OnDisable and OnDestroy
    Driver d;
    d.RegisterScene("S", [&](engine::Scene) { AddRecorder(GameObject::Create("A"), log); });
    d.Start("S");
    Ref<GameObject> ref(d.Find("A"));
    log.clear();
    engine::DestroyImmediate(ref.get());
    EXPECT_EQ(log, (Log{"OnDisable", "OnDestroy"}));
    EXPECT_FALSE(ref);
    d.StepFrames(1);
}

TEST(Lifecycle, AddedTransformReplacesTheOldOneInTheHierarchy) {
    Driver d;
    struct Wide : engine::Transform {};
    d.RegisterScene("S", [](engine::Scene) {
        auto* parent = GameObject::Create("P");
        auto* mid = GameObject::Create("M", parent);
        GameObject::Create("C", mid);
        mid->transform()->SetLocalPosition({1, 2, 0});
        mid->AddComponent<Wide>();
    });
    d.Start("S");
    GameObject* mid = d.Find("P/M");
    ASSERT_NE(mid, nullptr);
    EXPECT_NE(dynamic_cast<Wide*>(mid->transform()), nullptr);
    EXPECT_EQ(mid->transform()->localPosition(), engine::Vector3(1, 2, 0));
    EXPECT_EQ(d.Find("P/M/C")->transform()->parent(), mid->transform());
    d.StepFrames(1);
}

TEST(Lifecycle, AnObjectPlacedUnderADyingParentDiesWithIt) {
    Log log;  // outlives the engine, whose shutdown still calls OnDisable and OnDestroy
    Driver d;
    struct Probe : Recorder {
        Probe(Log* l, std::string label_) : Recorder(l, std::move(label_)) {
            RegisterMessage("Ping", [this] { log->push_back(label + ".Ping"); });
        }
        engine::Routine Tick() {
            for (;;) {
                log->push_back(label + ".Tick");
                co_await engine::NextFrame();
            }
        }
    };
    d.RegisterTemplate("Spawn", [&](GameObject& root) { root.AddComponent<Probe>(&log, "Spawn"); });
    d.RegisterScene("S", [&](engine::Scene) {
        GameObject::Create("Parent");
        GameObject::Create("Mover")->AddComponent<Probe>(&log, "Mover");
    });
    d.Start("S");
    d.StepFrames(1);
    GameObject* parent = d.Find("Parent");
    Ref<GameObject> mover(d.Find("Mover"));
    engine::Destroy(parent);
    log.clear();

    // Born below it (plainly, or as a template), or moved below it after the mark.
    GameObject* born = GameObject::Create("Born", parent);
    auto* bornProbe = born->AddComponent<Probe>(&log, "Born");
    Ref<GameObject> bornRef(born), spawned(engine::Instantiate("Spawn", parent));
    mover->transform()->SetParent(parent->transform());
    for (GameObject* o : {born, spawned.get(), mover.get()}) {
        SCOPED_TRACE(o->name());
        EXPECT_TRUE(o->IsDestroying());
        EXPECT_EQ(GameObject::Find(o->name()), nullptr);
        o->SendMessage("Ping");
    }
    EXPECT_TRUE(engine::FindObjectsOfType<Probe>().empty());
    EXPECT_FALSE(bornProbe->StartCoroutine(bornProbe->Tick()));
    d.StepFrames(1);
    // No Awake, Start, Update or message for the newcomers; the mover only leaves.
    EXPECT_EQ(log, (Log{"Mover.OnDisable", "Mover.OnDestroy"}));
    EXPECT_FALSE(bornRef);
    EXPECT_FALSE(spawned);
    EXPECT_FALSE(mover);
}
