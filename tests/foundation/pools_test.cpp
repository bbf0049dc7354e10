/*
 * Checks how the two object pools fill, hand out copies and take them back. PoolGame sets up
 * templates and records and starts the app manager; the frames stepped after that fill both pools.
 * The tests then compare what SpawnFromPool returns with the copies held in poolDictionary. The
 * unit pool refuses a request once its copies are all in use, while the effect pool reuses the
 * next copy in turn.
 */
#include <gtest/gtest.h>

#include "kits/network_view.h"
#include "kits/services.h"
#include "tests/foundation/game_fixture.h"

namespace {

using engine::GameObject;
using engine::Ref;

// Counts the OnObjectSpawn calls on one copy, so that a test can tell a reused copy from one
// handed out once.
class SpawnCounter : public engine::Component, public IPooledObject {
  public:
    int spawns = 0;
    void OnObjectSpawn() override { ++spawns; }
};

// Templates and records have to be in place before StartWithAppManager, because the pools fill
// from them in the frames that follow it.
struct PoolGame : testgame::Game {
    PoolGame(std::vector<PoolRecord> units, std::vector<PoolRecord> effects) {
        driver.RegisterTemplate("Unit", [](GameObject& root) { root.AddComponent<SpawnCounter>(); });
        driver.RegisterTemplate("Spark", [](GameObject& root) { root.AddComponent<SpawnCounter>(); });
        driver.RegisterTemplate("NetUnit", [](GameObject& root) { root.AddComponent<kits::NetworkView>(); });
        pools().records.unitPool = std::move(units);
        pools().records.effectPool = std::move(effects);
        StartWithAppManager();
    }
    ObjectPooler* units() { return ObjectPooler::Instance(); }
    ObjectFastPooler* effects() { return ObjectFastPooler::Instance(); }
    // ASSERT_TRUE needs a function returning void, and a failure leaves only this helper, not the
    // test that called it.
    void Loaded() {
        ASSERT_TRUE(
            driver.StepUntil([this] { return units()->isLoadComplete && effects()->isLoadComplete; }));
    }
};

// The copy has to come from a template that adds a SpawnCounter, as Unit and Spark do and NetUnit
// does not.
int Spawns(GameObject* go) {
    return go->GetComponent<SpawnCounter>()->spawns;
}

}  // namespace

TEST(ObjectPools, FillOneRecordPerFrameAndReportProgress) {
    PoolGame game({{"A", "Unit", 1}, {"B", "Unit", 3}}, {{"S", "Spark", 2}});
    auto* units = game.units();
    EXPECT_EQ(units->SpawnFromPool("A"), nullptr);  // no map before the preload
    std::vector<float> progress;
    std::vector<bool> complete;
    // A record takes one frame whatever its size: A brings 1 of 4 copies, so loading is 0.25, then
    // B brings the other 3 and it is 1.0. Completion follows one frame after that.
    for (int i = 0; i < 3; ++i) {
        game.driver.StepFrames(1);
        progress.push_back(units->loading);
        complete.push_back(units->isLoadComplete);
    }
    EXPECT_EQ(units->objCount, 4);
    EXPECT_FLOAT_EQ(progress[0], 0.25f);
    EXPECT_FLOAT_EQ(progress[1], 1.0f);
    EXPECT_EQ(complete, (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(game.effects()->isLoadComplete);  // one record: one frame
    ASSERT_EQ((*units->poolDictionary)["B"].size(), 3u);
    for (const auto& copy : (*units->poolDictionary)["B"]) {
        EXPECT_FALSE(copy->activeSelf());
        EXPECT_TRUE(copy->survivesSceneChanges());
        EXPECT_EQ(copy->name(), "B");  // the unit pool names copies after their tag
    }
    EXPECT_EQ((*game.effects()->poolDictionary)["S"].front()->name(), "Spark");
}

TEST(ObjectPools, WithoutRecordsBothReportCompletionAtOnce) {
    PoolGame game({}, {});
    game.driver.StepFrames(1);
    EXPECT_TRUE(game.units()->isLoadComplete);
    EXPECT_TRUE(game.effects()->isLoadComplete);
    // With no copies to count, loading stays at 0, so code that waits for the preload has to ask
    // isLoadComplete.
    EXPECT_EQ(game.units()->loading, 0.0f);
    EXPECT_EQ(game.units()->SpawnFromPool("A"), nullptr);
}

TEST(ObjectPools, TheUnitPoolHandsOutFreeCopiesInCreationOrderAndNeverGrows) {
    PoolGame game({{"Unit", "Unit", 3}}, {});
    game.Loaded();
    auto* units = game.units();
    const auto& copies = (*units->poolDictionary)["Unit"];
    GameObject* a = units->SpawnFromPool("Unit");
    // Changed while the copy is in use, to show below that its next user gets it at scale one
    // again.
    copies[0]->transform()->SetLocalScale({2, 2, 2});
    GameObject* b = units->SpawnFromPool("Unit", {5, 6, 0}, engine::Quaternion::identity());
    GameObject* c = units->SpawnFromPool("Unit");
    EXPECT_EQ(a, copies[0].get());
    EXPECT_EQ(b, copies[1].get());
    EXPECT_EQ(c, copies[2].get());
    EXPECT_EQ(b->transform()->position(), engine::Vector3(5, 6, 0));
    EXPECT_EQ(Spawns(a), 1);
    EXPECT_EQ(units->SpawnFromPool("Unit"), nullptr);  // all three in use
    EXPECT_EQ(units->SpawnFromPool("Nobody"), nullptr);

    // The second copy goes back before the first, so a pool that reused copies in order of return
    // would hand out b next.
    EXPECT_TRUE(units->Despawn(b));
    EXPECT_TRUE(units->Despawn(a));
    GameObject* again = units->SpawnFromPool("Unit");
    EXPECT_EQ(again, a);  // the earliest created free copy
    EXPECT_EQ(again->transform()->localScale(), engine::Vector3::one());
    EXPECT_EQ(Spawns(a), 2);
    EXPECT_EQ(units->SpawnFromPool("Unit"), b);
}

TEST(ObjectPools, TheEffectPoolCyclesThroughItsCopiesEvenWhileInUse) {
    PoolGame game({}, {{"Spark", "Spark", 2}});
    game.Loaded();
    auto* effects = game.effects();
    auto at = [](float x) { return engine::Vector3(x, 0, 0); };
    GameObject* first = effects->SpawnFromPool("Spark", at(1), engine::Quaternion::identity());
    GameObject* second = effects->SpawnFromPool("Spark", at(2), engine::Quaternion::identity());
    // Both copies are still out, so the third request comes round to the first one: it moves from
    // x = 1 to x = 3 and is spawned a second time.
    GameObject* third = effects->SpawnFromPool("Spark", at(3), engine::Quaternion::identity());
    EXPECT_NE(first, second);
    EXPECT_EQ(third, first);  // never given back, moved all the same
    EXPECT_EQ(first->transform()->position(), at(3));
    EXPECT_EQ(Spawns(first), 2);
    EXPECT_EQ(Spawns(second), 1);
    EXPECT_TRUE(effects->Despawn(second));
    EXPECT_EQ((*effects->poolDictionary)["Spark"].size(), 2u);  // stays in its queue
    EXPECT_EQ(effects->SpawnFromPool("Spark", at(4), engine::Quaternion::identity()), second);
}

TEST(ObjectPools, DespawnAllReturnsEveryCopyOfBothPools) {
    PoolGame game({{"Unit", "Unit", 2}, {"Net", "NetUnit", 1}}, {{"Spark", "Spark", 1}});
    game.Loaded();
    kits::Realtime& realtime = kits::Services::Get().realtime();
    realtime.SetOfflineMode(true);
    // The pointer can still be read after DespawnAll, because copies given back are deactivated
    // and not destroyed.
    auto* view = game.units()->SpawnFromPool("Net")->GetComponent<kits::NetworkView>();
    ASSERT_TRUE(realtime.AllocateViewID(*view));
    const int id = view->ViewID();
    ASSERT_EQ(realtime.FindView(id), view);
    GameObject* holder = GameObject::Create("Holder");
    GameObject* unit = game.units()->SpawnFromPool("Unit");
    unit->transform()->SetParent(holder->transform());
    unit->SetTag("Enemy");
    GameObject* spark = game.effects()->SpawnFromPool("Spark", {}, engine::Quaternion::identity());
    spark->transform()->SetParent(holder->transform());

    // Called on the unit pool alone, yet the spark from the effect pool is expected back as well.
    game.units()->DespawnAll();
    for (const auto& copy : (*game.units()->poolDictionary)["Unit"]) {
        EXPECT_FALSE(copy->activeSelf());
        EXPECT_EQ(copy->transform()->parent(), nullptr);
        EXPECT_EQ(copy->tag(), "Untagged");
        EXPECT_TRUE(copy->survivesSceneChanges());
    }
    // A networked copy is off the network: its view id is 0 and nothing reaches it by the old one.
    EXPECT_EQ(view->ViewID(), 0);
    EXPECT_EQ(realtime.FindView(id), nullptr);
    EXPECT_FALSE(spark->activeSelf());
    EXPECT_EQ(spark->transform()->parent(), nullptr);
    EXPECT_EQ(holder->transform()->childCount(), 0);
}

TEST(ObjectPools, CopiesLostWithADirectlyLoadedSceneArePassedOver) {
    PoolGame game({{"Unit", "Unit", 2}}, {{"Spark", "Spark", 2}});
    game.driver.RegisterScene("Other", [](engine::Scene) {});
    game.Loaded();
    GameObject* holder = GameObject::Create("Holder");
    Ref<GameObject> lost(game.units()->SpawnFromPool("Unit"));
    // Below a scene object the copy shares that object's fate when the scene is unloaded, while
    // copies left in the pool survive the change.
    lost->transform()->SetParent(holder->transform());
    Ref<GameObject> lostSpark(game.effects()->SpawnFromPool("Spark", {}, engine::Quaternion::identity()));
    lostSpark->transform()->SetParent(holder->transform());
    lost->SetActive(false);                    // free, but still below the scene's object
    engine::SceneManager::LoadScene("Other");  // the engine's direct load: nothing is given back
    game.driver.StepFrames(1);
    ASSERT_FALSE(lost);
    ASSERT_FALSE(lostSpark);

    GameObject* unit = game.units()->SpawnFromPool("Unit");
    ASSERT_NE(unit, nullptr);
    // One of the two copies was destroyed and the other has just gone out; the pool builds no
    // replacement.
    EXPECT_EQ(game.units()->SpawnFromPool("Unit"), nullptr);
    GameObject* s1 = game.effects()->SpawnFromPool("Spark", {}, engine::Quaternion::identity());
    GameObject* s2 = game.effects()->SpawnFromPool("Spark", {}, engine::Quaternion::identity());
    ASSERT_NE(s1, nullptr);
    EXPECT_EQ(s1, s2);           // the one copy left
    game.units()->DespawnAll();  // dead entries are skipped
    EXPECT_FALSE(unit->activeSelf());
}

TEST(ObjectPools, ARecordNamingAMissingTemplateIsLoggedAndGetsNoCopies) {
    PoolGame game({{"Ghost", "NoSuchTemplate", 4}, {"Unit", "Unit", 1}}, {});
    game.Loaded();
    // The 4 copies Ghost asks for are not counted, so loading still reaches 1.0 with the single
    // Unit copy.
    EXPECT_EQ(game.units()->objCount, 1);
    EXPECT_FLOAT_EQ(game.units()->loading, 1.0f);
    EXPECT_EQ(game.units()->SpawnFromPool("Ghost"), nullptr);
    ASSERT_FALSE(game.errors.empty());
    EXPECT_NE(game.errors.front().find("NoSuchTemplate"), std::string::npos);
}
