// Two engines in one process, one room, stepped in lockstep.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/net/device_info.h"
#include "engine/storage/app_folders.h"
#include "engine/storage/preferences.h"
#include "kits/kits.h"
#include "tests/support/duel_pair.h"

namespace {

using kits::RpcTarget;
using testsupport::DuelPair;

// Each engine's table: answers a ping with the next one until six have crossed, noting where it ran.
class Paddle : public kits::NetworkBehaviour {
  public:
    // One received ping: its number, the server time stamped on its sending, and the engine and
    // frame that were current when it arrived.
    struct Hit {
        int n;
        double sentServerTime;
        engine::Engine* current;
        uint64_t frame;
    };
    std::vector<Hit> hits;

    // Registered in Awake so the name is known before any call can come in.
    void Awake() override { RegisterRpc("Ping", &Paddle::Ping); }
    void Ping(int n, const kits::MessageInfo& info) {
        // Asks for the current engine instead of a stored one, so the hit shows whether the call
        // ran under its receiver's engine.
        engine::Engine& e = engine::Engine::Get();
        hits.push_back({n, info.sentServerTime, &e, e.time().frameCount});
        engine::Prefs::Plain().SetInt("pings", engine::Prefs::Plain().GetInt("pings") + 1);
        // Sending to the others makes the numbers alternate: a first ping of 1 gives one side 1,
        // 3, 5 and the other 2, 4, 6, and the 6 is not answered.
        if (n < 6) networkView()->RPC("Ping", RpcTarget::Others, n + 1);
    }
};

// The unit pool of one engine as the realtime kit sees it.
class Pool : public kits::NetworkObjectPool {
  public:
    std::vector<std::string> log;
    engine::GameObject* Instantiate(const std::string& id, engine::Vector3 position,
                                    engine::Quaternion) override {
        log.push_back("take " + id);
        auto* go = engine::GameObject::Create(id);
        // Added without an id; the realtime kit numbers the view once the pool has handed the
        // object over.
        go->AddComponent<kits::NetworkView>();
        go->transform()->SetPosition(position);
        return go;
    }
    void Destroy(engine::GameObject* obj) override {
        log.push_back("give back " + obj->name());
        // Only switched off, not destroyed, so the test can still read the view after the object
        // is given back.
        obj->SetActive(false);
    }
};

void DuelScene(engine::Scene) {
    auto* table = engine::GameObject::Create("Table");
    // Both engines give their table the same fixed id, which is how a call sent from one table
    // finds the other.
    table->AddComponent<kits::NetworkView>()->SetViewID(1);
    table->AddComponent<Paddle>();
}

Paddle* PaddleOf(testsupport::Driver& d) {
    return d.engine().FindObjectOfType<Paddle>();
}

TEST(DuelPair, APingPongOfCallsRunsEachReceiverOnItsOwnEngineWithServerTimeStamps) {
    DuelPair pair([](testsupport::Driver& d) { d.RegisterScene("Duel", DuelScene); });
    pair.Start("Duel");
    ASSERT_TRUE(pair.JoinOneRoom());
    EXPECT_TRUE(pair.realtimeA().IsMasterClient());
    EXPECT_EQ(pair.realtimeB().CurrentRoom()->Player(1)->userId, DuelPair::kUserA);

    const double start = pair.hub->Now();
    // In runs the function with the given engine as the current one, which code that asks for
    // Engine::Get() depends on.
    pair.In(pair.a(), [&] { PaddleOf(pair.a())->networkView()->RPC("Ping", RpcTarget::Others, 1); });
    // The exchange is over in the fourth frame; the two spare frames would show a seventh ping if
    // one were sent.
    pair.Step(6);

    Paddle* a = PaddleOf(pair.a());
    Paddle* b = PaddleOf(pair.b());
    ASSERT_EQ(b->hits.size(), 3u);
    ASSERT_EQ(a->hits.size(), 3u);
    // A steps before B in each lockstep frame: B hears what A sent in the same frame, A hears B's answer
    // in the next one. Each call carries the server time of its send.
    const double dt = 1.0 / 60.0;
    // Send times in frames after the start. Ping 1 leaves at 0 and B answers in frame 1. A hears
    // that in frame 2 and sends 3, which B answers in the same frame. Frame 3 does the same with 5
    // and 6. So B's pings were sent at 0, 2, 3 and A's at 1, 2, 3.
    const int bSent[] = {0, 2, 3};
    const int aSent[] = {1, 2, 3};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b->hits[i].n, 2 * i + 1);
        EXPECT_EQ(a->hits[i].n, 2 * i + 2);
        EXPECT_NEAR(b->hits[i].sentServerTime, start + bSent[i] * dt, 1e-9);
        EXPECT_NEAR(a->hits[i].sentServerTime, start + aSent[i] * dt, 1e-9);
        EXPECT_EQ(b->hits[i].current, &pair.b().engine());
        EXPECT_EQ(a->hits[i].current, &pair.a().engine());
        if (i) EXPECT_EQ(a->hits[i].frame, a->hits[i - 1].frame + 1);
    }

    // Each engine kept its own stores, device id and registry.
    EXPECT_EQ(pair.In(pair.a(), [] { return engine::Prefs::Plain().GetInt("pings"); }), 3);
    // Each side counted its own three pings; one shared store would read 6 on both.
    EXPECT_EQ(pair.In(pair.b(), [] { return engine::Prefs::Plain().GetInt("pings"); }), 3);
    auto deviceId = [](testsupport::Driver& d) {
        auto folders = engine::AppFolders::ForConfig(d.engine().config());
        return *engine::LoadOrCreateDeviceId(folders.persistentDataPath());
    };
    EXPECT_NE(deviceId(pair.a()), deviceId(pair.b()));
    EXPECT_NE(&kits::Services::Of(pair.a().engine()), &kits::Services::Of(pair.b().engine()));
    // Services::Get() follows the current engine, so inside In it must give B's registry, not A's.
    EXPECT_EQ(pair.In(pair.b(), [] { return &kits::Services::Get(); }),
              &kits::Services::Of(pair.b().engine()));
}

TEST(DuelPair, ANetworkedObjectIsMadeAndGivenBackThroughEachPlayersPool) {
    // Declared before the pair so that they outlive it: the kits are given plain pointers to these
    // pools.
    Pool poolA, poolB;
    DuelPair pair([](testsupport::Driver& d) { d.RegisterScene("Duel", [](engine::Scene) {}); });
    pair.Start("Duel");
    pair.realtimeA().SetObjectPool(&poolA, nullptr);
    pair.realtimeB().SetObjectPool(&poolB, nullptr);
    ASSERT_TRUE(pair.JoinOneRoom());

    engine::GameObject* made = pair.In(pair.a(), [&] {
        return pair.realtimeA().NetworkInstantiate("BattleKnight", {-8, 1, 0},
                                                   engine::Quaternion::identity());
    });
    ASSERT_NE(made, nullptr);
    auto* view = made->GetComponent<kits::NetworkView>();
    EXPECT_EQ(view->ViewID(), 1001);
    EXPECT_TRUE(pair.In(pair.a(), [&] { return view->IsMine(); }));
    // One lockstep frame carries the new object to B, whose own pool makes the copy.
    pair.Step();
    ASSERT_EQ(poolB.log, std::vector<std::string>{"take BattleKnight"});
    // The copy has the same view id as the original, which is what ties the two together across
    // the engines.
    kits::NetworkView* copy = pair.realtimeB().FindView(1001);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(pair.In(pair.b(), [&] { return copy->IsMine(); }));
    EXPECT_EQ(copy->OwnerActorNr(), 1);

    // Only its creator (or the master) takes it off the network.
    EXPECT_FALSE(pair.In(pair.b(), [&] { return pair.realtimeB().NetworkDestroy(copy->gameObject()); }));
    // Clears the original's view id at once; B gives its copy back only after the next step.
    EXPECT_TRUE(pair.In(pair.a(), [&] { return pair.realtimeA().NetworkDestroy(made); }));
    EXPECT_EQ(view->ViewID(), 0);
    pair.Step();
    EXPECT_EQ(poolA.log, (std::vector<std::string>{"take BattleKnight", "give back BattleKnight"}));
    EXPECT_EQ(poolB.log, (std::vector<std::string>{"take BattleKnight", "give back BattleKnight"}));
    EXPECT_EQ(pair.realtimeB().FindView(1001), nullptr);
}

}  // namespace
