// The realtime kit over a relay-server of the test's own: what only the network form has (no relay, the
// relay cutting the client off, its clock and pings, redirects, time-outs), and the duel's traffic on it.
#include <enet/enet.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "tests/kits/realtime_fixture.h"

namespace {

using kits::HubMessage;
using kits::NetArray;
using kits::NetValue;
using kits::RoomOptions;
using kits::RpcTarget;
using kits::ScriptedPeer;
using kittest::Form;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;
namespace wire = kits::wire;

class RelayKitTest : public kittest::RealtimeTest {
  protected:
    explicit RelayKitTest(std::vector<std::string> relayOptions = {})
        : RealtimeTest(Form::Relay, std::move(relayOptions)) {}

    // Steps frames (each waiting for the relay's answers) until `done` holds; false after `limit`. The
    // peers in `awake` are read meanwhile (into `heard`), so the relay does not time them out.
    bool FrameUntil(const std::function<bool()>& done, std::chrono::seconds limit = 30s) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            KeepAwake();
            Frame();
            // Each frame pings the relay: well below its message rate.
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }
    bool Logged(const std::string& line) const {
        return std::find(log.begin(), log.end(), line) != log.end();
    }
    void KeepAwake() {
        for (ScriptedPeer* p : awake)
            for (HubMessage& m : p->Take())
                heard[p].push_back(std::move(m));
    }
    // What reached `peer` (awake) up to the first message of `kind`, taken; empty after `limit`.
    std::vector<HubMessage> TakeUntil(ScriptedPeer& peer, HubMessage::Kind kind,
                                      std::chrono::seconds limit = 30s) {
        const auto until = std::chrono::steady_clock::now() + limit;
        std::vector<HubMessage>& got = heard[&peer];
        while (std::chrono::steady_clock::now() < until) {
            auto it =
                std::find_if(got.begin(), got.end(), [&](const HubMessage& m) { return m.kind == kind; });
            if (it != got.end()) {
                std::vector<HubMessage> out(std::make_move_iterator(got.begin()),
                                            std::make_move_iterator(it + 1));
                got.erase(got.begin(), it + 1);
                return out;
            }
            std::this_thread::sleep_for(100ms);
            KeepAwake();
        }
        return {};
    }
    std::vector<ScriptedPeer*> awake;
    std::map<ScriptedPeer*, std::vector<HubMessage>> heard;
    bool Warned(const std::string& part) const {
        return std::any_of(warnings.begin(), warnings.end(),
                           [&](const std::string& w) { return w.find(part) != std::string::npos; });
    }
};

TEST_F(RelayKitTest, WithNoRelayRunningAConnectEndsInADisconnect) {
    const std::string address = RelayAddress();
    relay->Stop(SIGTERM);  // its port is free now
    services().UseRelay(address);
    rt().SetUserId("S1");
    NewEar();
    ASSERT_TRUE(rt().Connect());
    ASSERT_TRUE(FrameUntil([&] { return !log.empty(); }));
    EXPECT_EQ(TakeLog(), Lines{"Disconnected 1"});  // the client's time-out
    EXPECT_EQ(rt().State(), kits::ClientState::Disconnected);
    EXPECT_TRUE(Warned("no connection to the relay at " + address));
}

TEST_F(RelayKitTest, TheRelayCuttingTheClientOffIsReportedAsByServerAndLoggedWithItsReason) {
    relaytest::RawClient same(relay->port());
    ASSERT_TRUE(same.Hello("S1", "1", "local"));  // this user is online already
    NewEar();
    ASSERT_TRUE(rt().Connect());
    ASSERT_TRUE(FrameUntil([&] { return !log.empty(); }));
    EXPECT_EQ(TakeLog(), Lines{"Disconnected 3"});
    EXPECT_TRUE(Warned(std::string(wire::DisconnectReasonName(wire::DisconnectReason::UserOnline))));
}

TEST_F(RelayKitTest, ALongNicknameIsCutAtACharacterBoundaryAndTheRelayKeepsTheClient) {
    // 'a' and forty two-byte letters: 81 bytes, the 64th byte inside a letter.
    std::string nick = "a";
    for (int i = 0; i < 40; ++i)
        nick += "\xc3\xa9";
    rt().SetNickName(nick);
    EXPECT_EQ(rt().NickName(), nick.substr(0, 63));
    ScriptedPeer host(Links(), "S2");
    JoinPeerRoom(host);
    auto players = rt().PlayerList();
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[1]->nickName, nick.substr(0, 63));
    // Renamed in the room: the others hear the new name with the next join message they read.
    rt().SetNickName(nick + nick);
    Frame();
    EXPECT_TRUE(rt().IsConnected());
    EXPECT_EQ(rt().NickName().size(), 63u);
}

TEST_F(RelayKitTest, TheServerTimeFollowsTheRelaysClockAndNeverRunsBack) {
    relaytest::RawClient clock(relay->port());
    ASSERT_TRUE(clock.Hello("S9", "1", "local"));
    Connect();
    const double before = *clock.Sync();
    const double seen = rt().ServerTime();
    const double after = *clock.Sync();
    // Never ahead of the relay, behind it by no more than the way back.
    EXPECT_LE(seen, after);
    EXPECT_GE(seen, before - 0.5);
    double last = seen;
    for (int i = 0; i < 50; ++i) {
        Frame();
        const double now = rt().ServerTime();
        EXPECT_GE(now, last);
        last = now;
    }
}

// A silent client is cut off by the relay after 10 s; the kit's pings keep an idle one connected.
TEST_F(RelayKitTest, AnIdleClientStaysConnectedPastTheRelaysSilenceLimit) {
    NewEar();
    ScriptedPeer host(Links(), "S2");
    JoinPeerRoom(host);
    TakeLog();
    awake.push_back(&host);
    const auto until = std::chrono::steady_clock::now() + 12s;
    while (std::chrono::steady_clock::now() < until) {
        Step();  // frames without sends of the game's own
        std::this_thread::sleep_for(100ms);
        KeepAwake();
    }
    Frame();
    EXPECT_TRUE(rt().InRoom()) << relay->stderrText();
    EXPECT_TRUE(TakeLog().empty());
    for (const HubMessage& m : heard[&host])
        EXPECT_NE(m.kind, HubMessage::Kind::PlayerLeft);
}

TEST_F(RelayKitTest, CountsComeFromTheRelayWithThePings) {
    ScriptedPeer host(Links(), "S2");
    JoinPeerRoom(host, "r");
    ScriptedPeer idle(Links(), "S3");
    ASSERT_TRUE(idle.Connect());
    ASSERT_TRUE(FrameUntil([&] { return rt().CountOfPlayers() == 3; }));
    EXPECT_EQ(rt().CountOfPlayersInRooms(), 2);
    EXPECT_EQ(rt().CountOfRooms(), 1);
    TakeLog();
    NewEar();
    ASSERT_TRUE(rt().FindFriends({"S2", "S3", "S4"}));
    Frame();
    EXPECT_EQ(TakeLog(), Lines{"Friends S2+@r S3+ S4-"});
}

class RelayCacheTest : public RelayKitTest {
  protected:
    // Enough rate for a thousand events at once.
    RelayCacheTest() : RelayKitTest({"--rate", "100000", "--burst", "100000"}) {}
};

TEST_F(RelayCacheTest, ACachedEventPastTheRoomsCapIsRefusedAndLogged) {
    ScriptedPeer host(Links(), "S2");
    JoinPeerRoom(host);
    for (int i = 0; i < 1024; ++i)
        ASSERT_TRUE(rt().RaiseEvent(1, i, {.caching = kits::EventCaching::AddToRoomCache}));
    Frame();
    EXPECT_FALSE(Warned("refused a cached event"));
    ASSERT_TRUE(rt().RaiseEvent(1, 1024, {.caching = kits::EventCaching::AddToRoomCache}));
    Frame();
    Frame();
    EXPECT_TRUE(Warned("refused a cached event"));
    EXPECT_TRUE(rt().InRoom());
    // The host heard the first 1,024 and not the refused one.
    int heard = 0;
    for (const HubMessage& m : host.Take())
        if (m.kind == HubMessage::Kind::Event) ++heard;
    EXPECT_EQ(heard, 1024);
}

class RelayTimeoutTest : public RelayKitTest {
  protected:
    // The relay gives up on a peer that does not answer within a second.
    RelayTimeoutTest() : RelayKitTest({"--peer-timeout-ms", "1000"}) {}

    // The engine's player makes the room (actor 1, master); the host joins it (actor 2).
    void MasterWithGuest(int playerTtl) {
        NewEar();
        RoomOptions o = TwoPlayers();
        o.playerTtl = playerTtl;
        Connect();
        ASSERT_TRUE(rt().CreateRoom("duel", o));
        Frame();
        ASSERT_TRUE(rt().IsMasterClient());
        ASSERT_TRUE(guest.Connect());
        ASSERT_TRUE(guest.JoinRoom("duel"));
        Frame();
        TakeLog();
        guest.Take();
        awake.push_back(&guest);
    }
    // The engine stops answering (no frames): the relay times it out. What the guest heard.
    std::vector<HubMessage> GoSilent() {
        // From now on a frame waits briefly: the engine's own side of the lost connection takes seconds
        // to notice, and the guest is read between frames meanwhile.
        settleLimit = 200ms;
        auto got = TakeUntil(guest, HubMessage::Kind::MasterSwitched);
        if (got.empty()) ADD_FAILURE() << relay->stderrText();
        return got;
    }

    ScriptedPeer guest{Links(), "S2"};
};

TEST_F(RelayTimeoutTest, ATimedOutMasterGoesInactiveTheGuestTakesOverAndTheMasterRejoinsInTime) {
    MasterWithGuest(60000);
    auto heard = GoSilent();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].kind, HubMessage::Kind::PlayerLeft);
    EXPECT_EQ(heard[0].player.actor, 1);
    EXPECT_TRUE(heard[0].player.inactive);
    EXPECT_EQ(heard[1].player.actor, 2);  // re-elected: the lowest active actor

    // The engine learns of the lost connection once its own side times out.
    ASSERT_TRUE(FrameUntil([&] { return !log.empty(); }));
    EXPECT_EQ(TakeLog(), Lines{"Disconnected 1"});
    ASSERT_TRUE(rt().ReconnectAndRejoin());
    ASSERT_TRUE(FrameUntil([&] { return !log.empty(); }));
    EXPECT_EQ(TakeLog(), Lines{"JoinedRoom"});
    EXPECT_EQ(rt().LocalActorNumber(), 1);  // its place again
    EXPECT_FALSE(rt().IsMasterClient());
    EXPECT_EQ(rt().MasterClient()->actorNumber, 2);
    EXPECT_EQ(TakeUntil(guest, HubMessage::Kind::PlayerEntered).size(), 1u);
}

TEST_F(RelayTimeoutTest, ARejoinAfterTheTimeToLiveFailsAndLeavesTheClientOnTheMaster) {
    MasterWithGuest(1500);
    ASSERT_EQ(GoSilent().size(), 2u);
    // Gone for good once the time-to-live ran out.
    auto gone = TakeUntil(guest, HubMessage::Kind::PlayerLeft);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_FALSE(gone[0].player.inactive);
    ASSERT_TRUE(FrameUntil([&] { return !log.empty(); }));
    EXPECT_EQ(TakeLog(), Lines{"Disconnected 1"});
    ASSERT_TRUE(rt().ReconnectAndRejoin());
    ASSERT_TRUE(FrameUntil([&] { return log.size() >= 2; }));
    EXPECT_EQ(TakeLog(), (Lines{"JoinFailed nothing to rejoin", "ConnectedToMaster"}));
    EXPECT_TRUE(rt().IsConnectedAndReady());
}

// ---------------------------------------------------------------- the duel's calls

// Receivers with the argument lists of the duel's calls (board mirror, scores, attacks, spells).
class Duelist : public kits::NetworkBehaviour {
  public:
    Lines* log = nullptr;
    void Awake() override {
        RegisterRpc("EndBattle", &Duelist::Text);
        RegisterRpc("SetScore", &Duelist::Int);
        RegisterRpc("MoveEnemy", &Duelist::Move);
        RegisterRpc("AddEnemy", &Duelist::AddOne);
        RegisterRpc("AddNew", &Duelist::New);
        RegisterRpc("SetNumberEnemy", &Duelist::Number);
        RegisterRpc("AttackedEnemy", &Duelist::IntFloat);
        RegisterRpc("FireBlockEnemy", &Duelist::IntInt);
        RegisterRpc("AttackEnemy", &Duelist::Attack);
        RegisterRpc("AttackRange", &Duelist::Range);
        RegisterRpc("FrozenHero", &Duelist::Frozen);
        RegisterRpc("FireBlock", &Duelist::IntIntInfo);
        RegisterRpc("FireBlock", &Duelist::InfoOnly);
        RegisterRpc("LockHero", &Duelist::None);
    }
    void Text(std::string s, const kits::MessageInfo&) { Add("text " + s); }
    void Int(int a, const kits::MessageInfo&) { Add("int " + std::to_string(a)); }
    void Move(int, std::string, int, int, int, const kits::MessageInfo&) { Add("move"); }
    void AddOne(int, std::string, int, int, int, int, const kits::MessageInfo&) { Add("add"); }
    void New(int, std::string, int, const kits::MessageInfo&) { Add("new"); }
    void Number(int, int, int, int, const kits::MessageInfo&) { Add("number"); }
    void IntFloat(int, float f) { Add("int float " + std::to_string(f)); }
    void IntInt(int, int) { Add("int int"); }
    void Attack(int, int, std::string, int, float, float, const kits::MessageInfo&) { Add("attack"); }
    void Range(std::string, int, float, float, const kits::MessageInfo&) { Add("range"); }
    void Frozen(int, int, float, const kits::MessageInfo&) { Add("frozen"); }
    void IntIntInfo(int, int, const kits::MessageInfo&) { Add("spell at"); }
    void InfoOnly(const kits::MessageInfo&) { Add("spell"); }
    void None() { Add("none"); }
    void Add(std::string line) {
        if (log) log->push_back(std::move(line));
    }
};

struct DuelCall {
    const char* method;
    NetArray args;
    const char* ran;
};
const DuelCall kDuelCalls[] = {
    {"EndBattle", {"S2"}, "text S2"},
    {"SetScore", {7}, "int 7"},
    {"MoveEnemy", {4, "Knight", 3, 7, 12}, "move"},
    {"AddEnemy", {8, "Knight", 7, 3, 7, 16}, "add"},
    {"AddNew", {2, "Archer", 11}, "new"},
    {"SetNumberEnemy", {1, 2, 4, 16}, "number"},
    {"AttackedEnemy", {5, 12.5f}, "int float 12.500000"},
    {"FireBlockEnemy", {5, 3}, "int int"},
    {"AttackEnemy", {1, 2, "Knight", 3, 40.0f, 7.5f}, "attack"},
    {"AttackRange", {"Archer", 2, 30.0f, 4.0f}, "range"},
    {"FrozenHero", {1, 2, 1.5f}, "frozen"},
    {"FireBlock", {3, 4}, "spell at"},
    {"FireBlock", {}, "spell"},
    {"LockHero", {}, "none"},
};

class RelayDuelTest : public RelayKitTest {
  protected:
    // The duel's receivers on scene view 1, in the room the host made.
    void SetUp() override {
        go = engine::GameObject::Create("Duel");
        go->AddComponent<kits::NetworkView>()->SetViewID(1);
        go->AddComponent<Duelist>()->log = &log;
        JoinPeerRoom(host);
        TakeLog();
    }
    engine::GameObject* go = nullptr;
    ScriptedPeer host{Links(), "S2"};
};

TEST_F(RelayDuelTest, TheDuelsCallsKeepTheirArgumentTypesBothWays) {
    for (const DuelCall& c : kDuelCalls) {
        SCOPED_TRACE(std::string(c.method) + kits::DescribeTypes(c.args));
        ASSERT_TRUE(host.CallWith(1, c.method, RpcTarget::Others, c.args));
        Frame();
        EXPECT_EQ(TakeLog(), Lines{c.ran});
        // And from this side: the other player reads the same values of the same types.
        go->GetComponent<kits::NetworkView>()->SendRpc(c.method, RpcTarget::Others, c.args);
        auto calls = host.TakeCalls(c.method);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].args, c.args);
        EXPECT_EQ(kits::DescribeTypes(calls[0].args), kits::DescribeTypes(c.args));
    }
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

// A unit's state, streamed ten times a second.
class Streamed : public kits::NetworkBehaviour {
  public:
    float health = 100.0f;
    void OnSerializeView(kits::NetworkStream& stream, const kits::MessageInfo&) override {
        if (stream.IsWriting()) stream.SendNext(health);
    }
};

// A full lane of units streams its states as one message a tick: the relay's rate (60 a second, 120 at
// once) holds the player in, and the other player reads every unit.
TEST_F(RelayDuelTest, FortyStreamingUnitsStayWithinTheRelaysRate) {
    std::vector<int> ids;
    for (int i = 0; i < 40; ++i) {
        auto* unit = engine::GameObject::Create("Unit" + std::to_string(i));
        auto* view = unit->AddComponent<kits::NetworkView>();
        view->observedComponents.push_back(unit->AddComponent<Streamed>());
        ASSERT_TRUE(rt().AllocateViewID(*view));
        ids.push_back(view->ViewID());
    }
    std::set<int> streamed;
    // Two seconds of play (20 ticks, 800 unit states) over three of the relay's: each frame also pings it.
    for (int frame = 0; frame < 120; ++frame) {
        Frame();
        std::this_thread::sleep_for(25ms);
        for (const HubMessage& m : host.Take())
            if (m.kind == HubMessage::Kind::Stream) streamed.insert(m.viewId);
    }
    EXPECT_TRUE(rt().IsConnectedAndReady());
    EXPECT_EQ(streamed, std::set<int>(ids.begin(), ids.end()));
}

// A raw client flooding the relay beside a duel: the duel's calls keep their order and still arrive in
// the frame after their send, and the flooder is the one cut off.
TEST_F(RelayDuelTest, AFloodFromAnotherClientLeavesTheDuelsCallsInOrderAndOnTime) {
    relaytest::RawClient flood(relay->port());
    ASSERT_TRUE(flood.Hello("S9", "1", "local"));
    flood.Send(relaytest::CreateRoom("noise", relaytest::Room()));
    ASSERT_TRUE(flood.Wait(wire::Type::JoinedRoom));
    for (int n = 0; n < 40 && flood.connected(); ++n) {
        for (int i = 0; i < 20; ++i)
            flood.Send(relaytest::Event("noise", 1, NetValue(std::string(2000, 'x'))));
        ASSERT_TRUE(host.Call(1, "SetScore", RpcTarget::Others, n));
        Frame();
        EXPECT_EQ(TakeLog(), Lines{"int " + std::to_string(n)}) << "call " << n;
    }
    EXPECT_EQ(flood.WaitDisconnect(10s), wire::DisconnectReason::RateLimit);
    EXPECT_TRUE(rt().InRoom());
}

// ---------------------------------------------------------------- redirects

// A relay of the test's own on a raw ENet host: greets with its own clock, answers pings with a clock that
// runs back, and sends every join to another relay.
class FakeRelay {
  public:
    FakeRelay(std::string redirectTo, double clock) : to_(std::move(redirectTo)), clock_(clock) {
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = 0;
        host_ = enet_host_create(&address, 8, wire::kChannelCount, 0, 0);
        if (!host_) throw std::runtime_error("no fake relay host");
        port_ = host_->address.port;
        thread_ = std::thread([this] { Run(); });
    }
    ~FakeRelay() {
        stop_ = true;
        thread_.join();
        enet_host_destroy(host_);
    }
    int port() const { return port_; }
    int joins() const { return joins_; }

  private:
    void Send(ENetPeer* peer, const wire::Message& m) {
        auto bytes = wire::Encode(m);
        ENetPacket* p = enet_packet_create(bytes->data(), bytes->size(), ENET_PACKET_FLAG_RELIABLE);
        enet_peer_send(peer, wire::kReliableChannel, p);
        enet_host_flush(host_);
    }
    void Run() {
        while (!stop_) {
            ENetEvent e;
            if (enet_host_service(host_, &e, 2) <= 0 || e.type != ENET_EVENT_TYPE_RECEIVE) continue;
            auto m = wire::Decode(engine::ByteView(e.packet->data, e.packet->dataLength));
            enet_packet_destroy(e.packet);
            if (!m.ok()) continue;
            wire::Fields f(*m);
            if (m->type == wire::Type::Hello) {
                Send(e.peer, wire::Message(wire::Type::Welcome).Add(clock_).Add(wire::kProtocolVersion));
            } else if (m->type == wire::Type::Ping) {
                // After the first, a clock that went back a long way: the kit's must not follow it back.
                const double time = pongs_++ == 0 ? clock_ : clock_ - 500.0;
                Send(e.peer, wire::Message(wire::Type::Pong).Add(f.Number()).Add(time));
            } else if (m->type == wire::Type::JoinRoom) {
                ++joins_;
                Send(e.peer, wire::Message(wire::Type::Redirect).Add(1).Add(f.Text(128)).Add(to_));
            }
        }
    }

    std::string to_;
    double clock_;
    ENetHost* host_ = nullptr;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> joins_{0};
    int pongs_ = 0;
    std::thread thread_;
};

TEST_F(RelayKitTest, ARedirectIsFollowedToTheRoomsRelayWithAFreshHelloAndClock) {
    FakeRelay fake(RelayAddress(), 1000.0);
    services().UseRelay("127.0.0.1:" + std::to_string(fake.port()));
    rt().SetUserId("S1");
    NewEar();
    ScriptedPeer host(Links(), "S2");
    ASSERT_TRUE(host.Connect());
    ASSERT_TRUE(host.CreateRoom("far", TwoPlayers()));
    host.Take();

    Connect();
    EXPECT_EQ(TakeLog(), Lines{"ConnectedToMaster"});
    const double first = rt().ServerTime();
    EXPECT_GE(first, 1000.0);
    // Its pongs say the clock went back: within one connection it never does.
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_GE(rt().ServerTime(), first);

    ASSERT_TRUE(rt().JoinRoom("far"));
    ASSERT_TRUE(FrameUntil([&] { return !log.empty(); }));
    EXPECT_EQ(TakeLog(), Lines{"JoinedRoom"});  // no second ConnectedToMaster
    EXPECT_EQ(fake.joins(), 1);
    EXPECT_EQ(rt().CurrentRoom()->name, "far");
    EXPECT_EQ(rt().LocalActorNumber(), 2);
    EXPECT_EQ(services().relayRealtime()->connection().address(), RelayAddress());
    // The new connection's clock is the room's relay's, started afresh.
    EXPECT_LT(rt().ServerTime(), 1000.0);
    auto entered = host.Take();
    ASSERT_EQ(entered.size(), 1u);
    EXPECT_EQ(entered[0].player.userId, "S1");
}

// Two relays on one Redis, the far one started seconds after the engine's: their clocks tell apart.
class TwoRelayKitTest : public kittest::RealtimeTest {
  protected:
    TwoRelayKitTest() : RealtimeTest(Form::TwoRelays) {
        far.reset();
        relaytest::RawClient near(relay->port());
        EXPECT_TRUE(near.Hello("NearClock"));
        const auto until = std::chrono::steady_clock::now() + 30s;
        while (near.Sync().value_or(0.0) < 3.0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(50ms);
        far = std::make_unique<relaytest::RelayProcess>(relaytest::OnRedis(*redis));
    }
};

TEST_F(TwoRelayKitTest, AfterARedirectTheServerTimeIsTheRoomsRelaysClockTakenAfreshAndNeverRunningBack) {
    NewEar();
    ScriptedPeer host(Links(), "S2");  // on the far relay
    ASSERT_TRUE(host.Connect());
    ASSERT_TRUE(host.CreateRoom("far", TwoPlayers()));
    host.Take();
    Connect();
    const double onNear = rt().ServerTime();
    EXPECT_GE(onNear, 3.0);

    ASSERT_TRUE(rt().JoinRoom("far"));
    Frame();
    EXPECT_EQ(TakeLog(), (Lines{"ConnectedToMaster", "JoinedRoom"}));
    EXPECT_EQ(services().relayRealtime()->connection().address(), AddressOf(*far));
    relaytest::RawClient farClock(far->port());
    ASSERT_TRUE(farClock.Hello("FarClock"));
    // The kit's time first, the relay's after it: the kit's estimate moves on with the local clock.
    double last = rt().ServerTime();
    const std::optional<double> farNow = farClock.Sync();
    ASSERT_TRUE(farNow);
    EXPECT_LT(last, onNear);         // not carried over from the first relay
    EXPECT_LE(last, *farNow);        // never ahead of the room's relay
    EXPECT_GT(last, *farNow - 1.0);  // behind it by no more than the way back
    for (int i = 0; i < 30; ++i) {
        Frame();
        const double now = rt().ServerTime();
        EXPECT_GE(now, last) << "frame " << i;
        last = now;
    }
    EXPECT_EQ(host.Take().at(0).player.userId, "S1");
}

}  // namespace
