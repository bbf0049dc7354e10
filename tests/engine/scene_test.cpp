/*
 * Exercises scene loading and unloading over engine frames: when a change takes effect, what
 * survives it, and how queued operations hold each other up. Builder functions are registered
 * under scene names, the driver starts on one of them, SceneManager is asked for changes, and
 * stepping frames lets them happen. Ref handles taken beforehand tell afterwards which objects
 * were destroyed. Scenes must be registered before Start, and activation held back before the step
 * that would finish the load.
 */
#include <gtest/gtest.h>

#include <utility>

#include "tests/support/driver.h"
#include "tests/support/recorder.h"

using engine::GameObject;
using engine::LoadSceneMode;
using engine::Ref;
using engine::SceneManager;
using testsupport::Driver;

namespace {

// A builder runs on each load of its scene, so loading First again makes its objects anew.
// KeeperChild needs no mark of its own: it survives through its root.
void RegisterTwoScenes(Driver& d) {
    d.RegisterScene("First", [](engine::Scene) {
        auto* keeper = GameObject::Create("Keeper");
        engine::DontDestroyOnLoad(keeper);
        GameObject::Create("KeeperChild", keeper);
        auto* plain = GameObject::Create("Plain");
        auto* marked = GameObject::Create("MarkedChild", plain);
        engine::DontDestroyOnLoad(marked);  // works on roots only: dies with Plain
    });
    d.RegisterScene("Second", [](engine::Scene) { GameObject::Create("SecondThing"); });
    d.RegisterScene("Overlay", [](engine::Scene) { GameObject::Create("OverlayThing"); }, {.loadFrames = 2});
}

}  // namespace

TEST(Scenes, SingleLoadAtTheEndOfTheFrameKeepsOnlyMarkedRoots) {
    Driver d;
    RegisterTwoScenes(d);
    d.Start("First");
    Ref<GameObject> keeper(d.Find("Keeper")), keeperChild(d.Find("Keeper/KeeperChild"));
    Ref<GameObject> plain(d.Find("Plain")), marked(d.Find("Plain/MarkedChild"));
    std::vector<std::string> events;
    // The callback reads plain when it runs, not when it is added. The suffix would appear if
    // Plain were still alive then, so the bare "unloaded First" expected below shows that the
    // objects go before the notice.
    SceneManager::AddSceneUnloaded([&](engine::Scene s) {
        events.push_back("unloaded " + s.name() + (plain ? " (objects alive)" : ""));
    });
    SceneManager::AddSceneLoaded(
        [&](engine::Scene s, LoadSceneMode) { events.push_back("loaded " + s.name()); });

    SceneManager::LoadScene("Second");
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "First");  // nothing before the end of the frame
    EXPECT_TRUE(plain);
    d.StepFrames(1);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Second");
    EXPECT_TRUE(keeper);
    EXPECT_TRUE(keeperChild);
    EXPECT_FALSE(plain);
    EXPECT_FALSE(marked);
    EXPECT_NE(GameObject::Find("SecondThing"), nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"unloaded First", "loaded Second"}));
    // Keeper outlives First, but that does not keep First counted as loaded.
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    // Objects made at run time join the active scene.
    EXPECT_EQ(GameObject::Create("Late")->scene().name(), "Second");
}

TEST(Scenes, BackgroundLoadHoldsAtNinetyPercentUntilAllowed) {
    Driver d;
    RegisterTwoScenes(d);
    d.RegisterScene("Slow", [](engine::Scene) { GameObject::Create("SlowThing"); }, {.loadFrames = 3});
    d.Start("First");
    auto op = SceneManager::LoadSceneAsync("Slow");
    // Cleared before stepping, because with loadFrames = 3 the third step would otherwise activate
    // the scene.
    op->allowSceneActivation = false;
    std::vector<float> progress;
    for (int i = 0; i < 5; ++i) {
        d.StepFrames(1);
        progress.push_back(op->progress());
    }
    // Loading fills 0.9 in three equal parts: 0.3, 0.6, 0.9. Steps 4 and 5 add nothing while
    // activation is held.
    EXPECT_FLOAT_EQ(progress[0], 0.3f);
    EXPECT_FLOAT_EQ(progress[1], 0.6f);
    EXPECT_EQ(progress[2], 0.9f);  // exactly 0.9f
    EXPECT_EQ(progress[4], 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(GameObject::Find("SlowThing"), nullptr);
    op->allowSceneActivation = true;
    // One step is enough, since the loading part was over at step 3. The default mode is a single
    // load, so Plain goes when SlowThing arrives.
    d.StepFrames(1);
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(op->progress(), 1.0f);
    EXPECT_NE(GameObject::Find("SlowThing"), nullptr);
    EXPECT_EQ(GameObject::Find("Plain"), nullptr);
}

TEST(Scenes, LoadsApplyInTheOrderAskedFor) {
    Driver d;
    RegisterTwoScenes(d);
    d.Start("First");
    auto held = SceneManager::LoadSceneAsync("Second");
    held->allowSceneActivation = false;
    SceneManager::LoadScene("First");  // waits behind the held load
    d.StepFrames(5);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "First");
    EXPECT_NE(GameObject::Find("Plain"), nullptr);
    held->allowSceneActivation = true;
    d.StepFrames(1);
    // Both apply in this frame's end, in order: Second, then First again.
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "First");
    // The active scene is called First before and after the release, so the name alone says
    // little. Had the loads applied in reverse, Second would be active and SecondThing alive.
    EXPECT_EQ(GameObject::Find("SecondThing"), nullptr);
}

TEST(Scenes, AdditiveLoadAndUnload) {
    Driver d;
    RegisterTwoScenes(d);
    d.Start("First");
    Ref<GameObject> plain(d.Find("Plain"));
    auto op = SceneManager::LoadSceneAsync("Overlay", LoadSceneMode::Additive);
    d.StepFrames(2);
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(SceneManager::sceneCount(), 2);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "First");  // additive loads leave the active scene
    Ref<GameObject> overlayThing(GameObject::Find("OverlayThing"));
    ASSERT_TRUE(overlayThing);
    EXPECT_EQ(overlayThing->scene().name(), "Overlay");

    auto un = SceneManager::UnloadSceneAsync("Overlay");
    ASSERT_NE(un, nullptr);
    // The request returns before anything is destroyed; the objects go during the next step.
    EXPECT_TRUE(overlayThing);
    d.StepFrames(1);
    EXPECT_FALSE(overlayThing);
    EXPECT_TRUE(plain);
    EXPECT_TRUE(un->isDone());
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_EQ(SceneManager::UnloadSceneAsync("Overlay"), nullptr);  // not loaded any more
}

TEST(Scenes, UnloadingAnAdditiveSceneStillQueuedCancelsItsLoad) {
    Driver d;
    RegisterTwoScenes(d);
    d.Start("First");
    auto overlay = SceneManager::LoadSceneAsync("Overlay", LoadSceneMode::Additive);
    overlay->allowSceneActivation = false;
    auto second = SceneManager::LoadSceneAsync("Second");  // waits behind the held overlay
    // Overlay needs two steps, so after the third it is the hold, not loading time, that keeps
    // both operations open.
    d.StepFrames(3);
    ASSERT_FALSE(overlay->isDone());
    EXPECT_FALSE(second->isDone());

    auto un = SceneManager::UnloadSceneAsync("Overlay");
    ASSERT_NE(un, nullptr);
    // Cancelling a queued load needs no step. The load then reports both canceled and done, so
    // code that waits on isDone is released and must check canceled to tell the two outcomes
    // apart.
    EXPECT_TRUE(un->isDone());
    EXPECT_TRUE(overlay->canceled());
    EXPECT_TRUE(overlay->isDone());
    overlay->allowSceneActivation = true;  // too late: nothing is left to activate
    d.StepFrames(3);
    EXPECT_EQ(GameObject::Find("OverlayThing"), nullptr);
    EXPECT_TRUE(second->isDone());  // no longer held up by the cancelled load
    EXPECT_FALSE(second->canceled());
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Second");
}

TEST(Scenes, AnUnknownSceneIsLoggedAndRefusedInsideTheFrame) {
    Driver d;
    std::vector<std::string> errors;
    d.engine().SetLogSink([&](engine::LogLevel level, std::string_view m) {
        if (level == engine::LogLevel::Error) errors.emplace_back(m);
    });
    struct Asker : engine::Component {
        // Starts non-null, so the null expected later must come from LoadSceneAsync and not from
        // an Update that never ran.
        std::shared_ptr<engine::AsyncOperation> op = std::make_shared<engine::AsyncOperation>();
        bool asked = false;
        void Update() override {
            // exchange sets the flag and returns its old value: false on the first Update, true on
            // the second. Two frames therefore log two errors, one for each call below, and not
            // four.
            if (std::exchange(asked, true)) return;
            SceneManager::LoadScene("Nowhere");
            op = SceneManager::LoadSceneAsync("Nowhere", LoadSceneMode::Additive);
        }
    };
    RegisterTwoScenes(d);
    d.Start("First");
    auto* asker = GameObject::Create("Asker")->AddComponent<Asker>();
    Ref<GameObject> plain(d.Find("Plain"));
    d.StepFrames(2);
    EXPECT_TRUE(asker->asked);
    EXPECT_EQ(asker->op, nullptr);
    EXPECT_EQ(errors.size(), 2u);
    for (const auto& e : errors)
        EXPECT_NE(e.find("'Nowhere'"), std::string::npos) << e;
    EXPECT_TRUE(plain);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "First");
    EXPECT_EQ(SceneManager::sceneCount(), 1);
}

TEST(Scenes, SceneLoadedCallbackRunsAfterAwakeAndOnEnable) {
    // Declared before the driver so that it is destroyed after it; the Recorder and the callback
    // both refer to it.
    std::vector<std::string> log;
    Driver d;
    d.RegisterScene("A", [&](engine::Scene) {
        auto* r = GameObject::Create("R")->AddComponent<testsupport::Recorder>();
        r->log = &log;
    });
    // Added before Start, because Start itself loads the scene whose notice is wanted.
    SceneManager::AddSceneLoaded(
        [&](engine::Scene s, LoadSceneMode) { log.push_back("loaded " + s.name()); });
    d.Start("A");
    EXPECT_EQ(log, (std::vector<std::string>{"Awake", "OnEnable", "loaded A"}));
}

TEST(Scenes, ASecondCopyThatDestroysItselfInAwakeIsSweptInTheSameStep) {
    Driver d;
    // Keeps one instance across loads. The first App finds no other and marks itself to survive.
    // The App built by the second load finds that one, destroys its own object and returns before
    // it can be marked. A copy already being destroyed does not count as a rival.
    struct Single : engine::Component {
        void Awake() override {
            for (auto* other : engine::FindObjectsOfType<Single>())
                if (other != this && !other->IsDestroying()) {
                    engine::Destroy(gameObject());
                    return;
                }
            engine::DontDestroyOnLoad(gameObject());
        }
    };
    d.RegisterScene("Title", [](engine::Scene) { GameObject::Create("App")->AddComponent<Single>(); });
    d.Start("Title");
    SceneManager::LoadScene("Title");
    d.StepFrames(1);
    EXPECT_EQ(engine::FindObjectsOfType<Single>().size(), 1u);
    // Counting objects as well as components shows that the whole second App is gone, not just its
    // Single.
    EXPECT_EQ(d.engine().objectCount(), 1u);
}
