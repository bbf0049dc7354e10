// Remote calls, views, events, streams, synced scene loads and offline mode of the realtime kit, in process
// and (where the behaviour is the service's, not the hub's steering) over a relay.
#include "tests/kits/realtime_fixture.h"

namespace {

using kits::NetArray;
using kits::NetValue;
using kits::RpcTarget;
using kits::ScriptedPeer;
using kittest::Ear;
using kittest::Form;
using kittest::RealtimeTest;
using Lines = std::vector<std::string>;
using Kind = kits::HubMessage::Kind;

enum class Side { Player = 0, Enemy = 1 };

// Receivers of one name with different argument lists, and one taking an enumeration.
class Gun : public kits::NetworkBehaviour {
  public:
    std::vector<std::string>* log = nullptr;
    void Awake() override {
        RegisterRpc("Fire", &Gun::FireAt);
        RegisterRpc("Fire", &Gun::FireAny);
        RegisterRpc("Side", &Gun::SetSide);
    }
    void FireAt(int to, int from) {
        log->push_back("Fire " + std::to_string(to) + " " + std::to_string(from));
    }
    void FireAny() { log->push_back("Fire"); }
    void SetSide(Side s, const kits::MessageInfo& info) {
        log->push_back("Side " + std::to_string(static_cast<int>(s)) + " from " +
                       std::to_string(info.sender->actorNumber));
    }
};

// Streams a health and a position from the owner's copy; reads them on the others.
class Health : public kits::NetworkBehaviour {
  public:
    float health = 100.0f;
    engine::Vector2 position{1, 2};
    std::vector<std::string> read;
    void OnSerializeView(kits::NetworkStream& stream, const kits::MessageInfo&) override {
        if (stream.IsWriting()) {
            stream.SendNext(health);
            stream.SendNext(position);
        } else {
            health = stream.Receive<float>(-1.0f);
            engine::Vector2 p = stream.Receive<engine::Vector2>();
            read.push_back(std::to_string(health) + " " + std::to_string(p.x));
        }
    }
};

class RealtimeCallTest : public RealtimeTest {
  protected:
    explicit RealtimeCallTest(Form form = Form::Hub) : RealtimeTest(form) {}
    // The engine's player (actor 2) joins a room the host (actor 1, master) made; an Ear on scene view 1.
    void SetUpDuel() {
        ear = NewEar(1);
        JoinPeerRoom(host);
        TakeLog();
    }
    // The sent time a message carries: the hub's clock exactly, the relay's as the sender saw it.
    void ExpectSentAt(double got, double sentAt) {
        if (OnHub())
            EXPECT_DOUBLE_EQ(got, sentAt);
        else
            EXPECT_NEAR(got, sentAt, 0.5);
    }
    ScriptedPeer host{Links(), "S2", "Two"};
    Ear* ear = nullptr;
};
using RealtimeCallForms = kittest::Both<RealtimeCallTest>;
INSTANTIATE_TEST_SUITE_P(Forms, RealtimeCallForms, ::testing::Values(Form::Hub, Form::Relay, Form::TwoRelays),
                         kittest::FormName);

TEST_P(RealtimeCallForms, ACallToAllRunsOnItsSenderInsideTheSendAndReachesTheOthersInSendingOrder) {
    SetUpDuel();
    kits::NetworkView* view = ear->networkView();
    const double sentAt = rt().ServerTime();

    view->RPC("Ping", RpcTarget::All, 1);
    EXPECT_EQ(TakeLog(), Lines{"Ping 1"});  // before the send returned
    ASSERT_EQ(ear->infos.size(), 1u);
    EXPECT_EQ(ear->infos[0].sender, rt().LocalPlayer());
    ExpectSentAt(ear->infos[0].sentServerTime, sentAt);
    EXPECT_EQ(ear->infos[0].view.get(), view);
    view->RPC("Ping", RpcTarget::Others, 2);
    view->RPC("Ping", RpcTarget::MasterClient, 3);  // the host is the master
    Frame();
    EXPECT_TRUE(TakeLog().empty());  // nothing comes back to the sender
    std::vector<int> reached;
    for (const auto& m : host.TakeCalls("Ping")) {
        reached.push_back(m.args.at(0).AsInt());
        EXPECT_EQ(m.senderActor, 2);
        EXPECT_EQ(m.viewId, 1);
        ExpectSentAt(m.sentTime, sentAt);
    }
    EXPECT_EQ(reached, (std::vector<int>{1, 2, 3}));
    if (OnHub()) {
        const auto& outbox = hub->outbox();
        ASSERT_EQ(outbox.size(), 3u);
        EXPECT_EQ(outbox[0].target, "All");
        EXPECT_EQ(outbox[2].target, "MasterClient");
    }

    // From the other side: the next frame, with its sender and its sent time.
    const double hostSent = rt().ServerTime();
    ASSERT_TRUE(host.Call(1, "Ping", RpcTarget::Others, 4));
    Frame();
    EXPECT_EQ(TakeLog(), Lines{"Ping 4"});
    EXPECT_EQ(ear->infos.back().sender->actorNumber, 1);
    EXPECT_EQ(ear->infos.back().sender->nickName, "Two");
    ExpectSentAt(ear->infos.back().sentServerTime, hostSent);
}

TEST_F(RealtimeCallTest, ALinkLatencyDelaysArrivalButNeverReordersASendersCalls) {
    SetUpDuel();
    hub->SetLinkLatency("S2", "S1", 0.5);
    ASSERT_TRUE(host.Call(1, "Ping", RpcTarget::Others, 1));
    hub->SetLinkLatency("S2", "S1", 0.0);
    ASSERT_TRUE(host.Call(1, "Ping", RpcTarget::Others, 2));  // sent later: must not overtake
    int frames = 0;
    while (log.empty() && frames < 100) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 30);  // 0.5 s at 1/60
    EXPECT_EQ(TakeLog(), (Lines{"Ping 1", "Ping 2"}));
}

TEST_P(RealtimeCallForms, ACallReachesOnlyReceiversWhoseArgumentsMatchTypeForType) {
    SetUpDuel();
    auto* gun = ear->gameObject()->AddComponent<Gun>();
    gun->log = &log;
    struct Case {
        const char* method;
        NetArray args;
        Lines ran;
    };
    const Case cases[] = {
        {"Fire", {3, 4}, {"Fire 3 4"}},   {"Fire", {}, {"Fire"}}, {"Fire", {3.0f, 4}, {}}, {"Fire", {3}, {}},
        {"Side", {1}, {"Side 1 from 1"}}, {"Nobody", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + kits::DescribeTypes(c.args));
        warnings.clear();
        ASSERT_TRUE(host.CallWith(1, c.method, RpcTarget::Others, c.args));
        Frame();
        EXPECT_EQ(TakeLog(), c.ran);
        // A call nobody takes is logged for maintainers.
        EXPECT_EQ(warnings.size(), c.ran.empty() ? 1u : 0u);
        if (c.ran.empty() && !warnings.empty())
            EXPECT_NE(warnings[0].find(kits::DescribeTypes(c.args)), std::string::npos) << warnings[0];
    }
    // A call for a view that is not here reaches nothing and is logged.
    warnings.clear();
    ASSERT_TRUE(host.Call(77, "Ping", RpcTarget::Others, 1));
    Frame();
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(warnings.size(), 1u);
}

TEST_P(RealtimeCallForms, AViewIsMineForIdZeroOfflineAndOutsideARoomElseByItsOwner) {
    auto view = [&](int id) {
        auto* v = engine::GameObject::Create("V")->AddComponent<kits::NetworkView>();
        v->SetViewID(id);
        return v;
    };
    kits::NetworkView* none = view(0);
    kits::NetworkView* scene = view(5);
    kits::NetworkView* theirs = view(1001);
    kits::NetworkView* mine = view(2001);
    struct Row {
        const char* when;
        bool none, scene, theirs, mine;
    };
    auto check = [&](const Row& r) {
        SCOPED_TRACE(r.when);
        EXPECT_EQ(none->IsMine(), r.none);
        EXPECT_EQ(scene->IsMine(), r.scene);
        EXPECT_EQ(theirs->IsMine(), r.theirs);
        EXPECT_EQ(mine->IsMine(), r.mine);
    };
    check({"not connected", true, true, true, true});
    Connect();
    check({"outside a room", true, true, true, true});
    kits::NetworkView* spare = view(0);
    EXPECT_FALSE(rt().AllocateViewID(*spare));  // ids are allocated in a room

    ASSERT_TRUE(host.Connect());
    ASSERT_TRUE(host.CreateRoom("r", TwoPlayers()));
    ASSERT_TRUE(rt().JoinRoom("r"));
    Frame();
    check({"in a room, the host is the master", true, false, false, true});
    EXPECT_EQ(scene->OwnerActorNr(), 1);
    EXPECT_EQ(theirs->Owner()->userId, "S2");
    EXPECT_EQ(mine->OwnerActorNr(), 2);
    // Allocated ids are the actor number × 1000 + n, skipping ids in use.
    ASSERT_TRUE(rt().AllocateViewID(*spare));
    EXPECT_EQ(spare->ViewID(), 2002);
    EXPECT_EQ(rt().FindView(2002), spare);
    spare->SetViewID(0);
    EXPECT_EQ(rt().FindView(2002), nullptr);

    ASSERT_TRUE(host.LeaveRoom());
    Frame();
    check({"the master left: this player is master", true, true, false, true});

    rt().SetOfflineMode(true);
    check({"offline", true, true, true, true});
    ASSERT_TRUE(rt().AllocateViewID(*spare));
    EXPECT_EQ(spare->ViewID() / 1000, 1);
}

TEST_P(RealtimeCallForms, EventsGoToTheirReceiversAndACachedOneReachesALateJoiner) {
    NewEar();
    ASSERT_TRUE(host.Connect());
    ASSERT_TRUE(host.CreateRoom("r", TwoPlayers()));
    const NetArray spawn{
        "BattleKnight", engine::Vector3(-8, 1, 0), engine::Quaternion::identity(), 1001, "Knight", 3};
    ASSERT_TRUE(host.RaiseEvent(1, spawn, {.caching = kits::EventCaching::AddToRoomCache}));
    ASSERT_TRUE(host.RaiseEvent(2, NetValue("not kept")));

    Connect();
    TakeLog();
    ASSERT_TRUE(rt().JoinRoom("r"));
    Frame();
    Lines got = TakeLog();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], "JoinedRoom");
    EXPECT_EQ(got[1], "Event 1 from 1 " + NetValue(spawn).ToString());
    host.Take();

    // To the others, to all (the sender's copy comes back next frame), to the master.
    ASSERT_TRUE(rt().RaiseEvent(3, 30, {}));
    ASSERT_TRUE(rt().RaiseEvent(4, 40, {.receivers = kits::EventReceivers::All}));
    ASSERT_TRUE(rt().RaiseEvent(5, 50, {.receivers = kits::EventReceivers::MasterClient}));
    EXPECT_TRUE(TakeLog().empty());
    Frame();
    EXPECT_EQ(TakeLog(), Lines{"Event 4 from 2 40"});
    std::vector<int> hostGot;
    for (const auto& m : host.Take())
        if (m.kind == Kind::Event) hostGot.push_back(m.code);
    EXPECT_EQ(hostGot, (std::vector<int>{3, 4, 5}));

    // Codes above the game's range are the kit's own.
    EXPECT_FALSE(rt().RaiseEvent(202, 0, {}));
}

TEST_F(RealtimeCallTest, WhatArrivesDuringASyncedSceneLoadWaitsForTheNewScene) {
    d.RegisterScene("Duel", [this](engine::Scene) {
        auto* go = engine::GameObject::Create("DuelEar");
        go->AddComponent<kits::NetworkView>()->SetViewID(7);
        go->AddComponent<Ear>()->log = &log;
    });
    NewEar();
    rt().SetAutomaticallySyncScene(true);
    JoinPeerRoom(host);
    TakeLog();

    ASSERT_TRUE(host.LoadLevel("Duel"));
    ASSERT_TRUE(host.Call(7, "Note", RpcTarget::Others, "hello"));
    ASSERT_TRUE(host.SetRoomProperties({{"StartTime", 3.0}}));
    Frame();  // the load is asked for and built at the end of this frame; the rest waits
    EXPECT_EQ(engine().activeScene().name(), "Duel");
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(services().localRealtime()->heldCount(), 2u);
    Frame();
    EXPECT_EQ(TakeLog(), (Lines{"Note hello", "RoomProps StartTime"}));
    EXPECT_TRUE(warnings.empty());

    // One who joins later follows the master into its scene.
    auto latecomer = std::make_unique<kittest::Harness>();
    kits::Services& s = latecomer->services();
    s.UseHub(hub, false);
    s.SetRealtimeSettings(services().realtimeSettings());
    latecomer->d.RegisterScene("Duel", [](engine::Scene) {});
    {
        engine::Engine::CurrentScope scope(latecomer->engine());
        s.realtime().SetUserId("S4");
        s.realtime().SetAutomaticallySyncScene(true);
        ASSERT_TRUE(host.LeaveRoom());  // make room: the master's scene stays the room's
        ASSERT_TRUE(s.realtime().Connect());
    }
    latecomer->Step();
    {
        engine::Engine::CurrentScope scope(latecomer->engine());
        ASSERT_TRUE(s.realtime().JoinRoom("r"));
    }
    latecomer->Step();
    EXPECT_EQ(latecomer->engine().activeScene().name(), "Duel");
}

TEST_P(RealtimeCallForms, OfflineThePlayerIsAloneInARoomAndCallsToAllOrTheMasterRunAtOnce) {
    SetUpDuel();
    ear->gameObject()->AddComponent<Gun>()->log = &log;
    rt().SetOfflineMode(true);
    Frame();
    EXPECT_TRUE(TakeLog().empty());  // switched on quietly
    EXPECT_TRUE(rt().OfflineMode());
    EXPECT_TRUE(rt().IsConnected());
    EXPECT_TRUE(rt().InRoom());
    EXPECT_TRUE(rt().IsMasterClient());
    EXPECT_EQ(rt().LocalActorNumber(), 1);
    EXPECT_EQ(rt().CurrentRoom()->PlayerCount(), 1);
    auto left = host.Take();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].kind, Kind::PlayerLeft);

    kits::NetworkView* view = ear->networkView();
    view->RPC("Ping", RpcTarget::All, 1);
    view->RPC("Ping", RpcTarget::MasterClient, 2);
    view->RPC("Ping", RpcTarget::Others, 3);
    view->RPC("Side", RpcTarget::All, Side::Enemy);
    EXPECT_EQ(TakeLog(), (Lines{"Ping 1", "Ping 2", "Side 1 from 1"}));
    EXPECT_FALSE(rt().RaiseEvent(1, 0, {}));
    Frame();
    EXPECT_TRUE(host.Take().empty());
    if (OnHub()) EXPECT_TRUE(hub->outbox().empty());
    EXPECT_DOUBLE_EQ(rt().ServerTime(), engine().time().unscaledTime);

    // Properties still merge, and the player hears of its own change next frame.
    ASSERT_TRUE(rt().SetLocalPlayerProperties({{"PlayerLoadedLevel", true}}));
    ASSERT_TRUE(rt().SetRoomProperties({{"StartTime", 2.0f}}));
    Frame();
    EXPECT_EQ(TakeLog(), (Lines{"PlayerProps 1 PlayerLoadedLevel", "RoomProps StartTime"}));

    // Off again, quietly; a disconnect asked for while offline is heard.
    rt().SetOfflineMode(false);
    Frame();
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_FALSE(rt().IsConnected());
    rt().SetOfflineMode(true);
    rt().Disconnect();
    EXPECT_FALSE(rt().OfflineMode());
    Frame();
    EXPECT_EQ(TakeLog(), Lines{"Disconnected 0"});
}

TEST_F(RealtimeCallTest, TheOwnerStreamsObservedStateAndTheOthersReadItInOrder) {
    SetUpDuel();
    auto* go = engine::GameObject::Create("Unit");
    auto* view = go->AddComponent<kits::NetworkView>();
    auto* mineHealth = go->AddComponent<Health>();
    view->observedComponents.push_back(mineHealth);
    ASSERT_TRUE(rt().AllocateViewID(*view));

    auto* remote = engine::GameObject::Create("Remote");
    auto* remoteView = remote->AddComponent<kits::NetworkView>();
    auto* theirHealth = remote->AddComponent<Health>();
    remoteView->observedComponents.push_back(theirHealth);
    remoteView->SetViewID(1001);  // the host's

    mineHealth->health = 40.0f;
    Frame(12);  // ten writes a second
    std::vector<NetArray> sent;
    for (const auto& m : host.Take())
        if (m.kind == Kind::Stream && m.viewId == view->ViewID()) sent.push_back(m.args);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (NetArray{40.0f, engine::Vector2(1, 2)}));
    EXPECT_TRUE(theirHealth->read.empty());  // not the owner: it writes nothing

    ASSERT_TRUE(host.SendStream(1001, {0.0f, engine::Vector2(5, 6)}));
    ASSERT_TRUE(host.SendStream(2001, {99.0f, engine::Vector2(5, 6)}));  // the engine's own view: ignored
    Frame();
    EXPECT_EQ(theirHealth->read, Lines{"0.000000 5.000000"});
    EXPECT_FLOAT_EQ(theirHealth->health, 0.0f);
    EXPECT_FLOAT_EQ(mineHealth->health, 40.0f);
}

}  // namespace
