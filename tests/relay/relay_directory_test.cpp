// Relays sharing one directory on a private Redis: redirects to the relay a room lives on, places that two
// relays never overfill, a relay that dies and loses its rooms, Redis lost mid-duel, chat between relays.
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <memory>
#include <thread>

#include "tests/relay/relay_fixture.h"

namespace relaytest {
namespace {

using kits::NetArray;
using kits::NetValue;
using kits::RoomError;
using wire::DisconnectReason;
using wire::Message;
using wire::Type;

// The relay's join kinds, as JoinFailed and Redirect carry them.
enum Kind { kCreate = 0, kByName = 1, kRandom = 2, kRejoin = 3 };

struct Redirected {
    int kind = -1;
    std::string room, address;
};
Redirected ReadRedirect(const Message& m) {
    wire::Fields f(m);
    Redirected r;
    r.kind = f.Int();
    r.room = f.Text(wire::kMaxRoomName);
    r.address = f.Text();
    EXPECT_TRUE(f.Done()) << f.error();
    return r;
}

std::string Address(const RelayProcess& relay) {
    return "127.0.0.1:" + std::to_string(relay.port());
}

std::unique_ptr<RawClient> Player(const RelayProcess& relay, const std::string& user) {
    auto c = std::make_unique<RawClient>(relay.port());
    EXPECT_TRUE(c->Hello(user)) << user;
    return c;
}

// A player who has created `room` and is in it.
std::unique_ptr<RawClient> Host(const RelayProcess& relay, const std::string& user, const std::string& room,
                                const kits::RoomOptions& options = Room(2),
                                const kits::PropertyTable& props = {}) {
    auto c = Player(relay, user);
    c->Send(CreateRoom(room, options, props));
    EXPECT_TRUE(c->Wait(Type::JoinedRoom)) << room;
    return c;
}

// Polls `done` until it holds or `limit` passes, keeping every client answering meanwhile.
template <class F>
bool Eventually(RawClient& pump, F done, std::chrono::milliseconds limit = 15s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        pump.Wait(Type::Welcome, 50ms);  // never comes twice: just waits and pumps
    }
    return done();
}

TEST(RelayDirectory, ARoomOnAnotherRelayIsReachedThroughARedirect) {
    RedisServer redis;
    RelayProcess a(OnRedis(redis)), b(OnRedis(redis));
    auto host = Host(a, "H", "duel", Room(2, 5000, {"Rank"}), {{"Rank", 3}});

    auto guest = Player(b, "G");
    // A random join matching nothing anywhere is no redirect.
    guest->Send(JoinRandom({{"Rank", 4}}, 2));
    auto none = guest->WaitAny({Type::Redirect, Type::JoinFailed});
    ASSERT_TRUE(none);
    ASSERT_EQ(none->type, Type::JoinFailed);
    EXPECT_EQ(FailError(*none), RoomError::NoMatch);
    // Every way of asking b for the room is sent to a, under the kind asked.
    const std::vector<std::pair<Message, int>> asks = {
        {JoinRoom("duel"), kByName},
        {Rejoin("duel"), kRejoin},
        {JoinRandom({{"Rank", 3}}, 2), kRandom},
        {CreateRoom("duel", Room(2)), kCreate},
    };
    for (const auto& [ask, kind] : asks) {
        SCOPED_TRACE(kind);
        guest->Send(ask);
        auto sent = guest->WaitAny({Type::Redirect, Type::JoinFailed, Type::JoinedRoom});
        ASSERT_TRUE(sent);
        ASSERT_EQ(sent->type, Type::Redirect);
        const Redirected r = ReadRedirect(*sent);
        EXPECT_EQ(r.kind, kind);
        EXPECT_EQ(r.room, "duel");
        EXPECT_EQ(r.address, Address(a));
    }

    // The guest's user id went with the last redirect: it says hello on a at once and joins there.
    guest.reset();
    auto there = Player(a, "G");
    there->Send(JoinRoom("duel"));
    auto joined = there->Wait(Type::JoinedRoom);
    ASSERT_TRUE(joined);
    EXPECT_EQ(ReadJoined(*joined).players, 2);
    EXPECT_TRUE(host->Wait(Type::PlayerEntered));

    // One user id online across relays.
    RawClient twin(b.port());
    twin.Send(
        Message(Type::Hello).Add(wire::kProtocolVersion).Add("heromerge").Add("1").Add("H").Add("twin"));
    EXPECT_EQ(twin.WaitDisconnect(), DisconnectReason::UserOnline);

    // Counts and friends reach over: b sees a's two players in its room.
    auto watcher = Player(b, "W");
    int players = 0, inRooms = 0, rooms = 0;
    EXPECT_TRUE(Eventually(*watcher,
                           [&] {
                               watcher->Send(Message(Type::GetCounts));
                               auto counts = watcher->Wait(Type::Counts);
                               if (!counts) return false;
                               wire::Fields f(*counts);
                               players = f.Int(), inRooms = f.Int(), rooms = f.Int();
                               return players == 3 && inRooms == 2 && rooms == 1;
                           }))
        << players << " " << inRooms << " " << rooms;
    watcher->Send(Message(Type::FindFriends).Add(Names({"H", "nobody"})));
    auto friends = watcher->Wait(Type::FriendList);
    ASSERT_TRUE(friends);
    EXPECT_EQ(Values(*friends),
              (std::vector<NetValue>{2, "H", true, true, "duel", "nobody", false, false, ""}));
}

// Eight clients, four on each relay, each into the first of rooms r0..r3 that takes it: joining, creating
// when it is missing, following redirects, moving on when it is full.
TEST(RelayDirectory, EightClientsRacingOverTwoRelaysFillFourRoomsWithTwoEach) {
    RedisServer redis;
    RelayProcess a(OnRedis(redis)), b(OnRedis(redis));
    const std::map<std::string, int> ports = {{Address(a), a.port()}, {Address(b), b.port()}};
    struct Racer {
        std::string user;
        std::unique_ptr<RawClient> client;
        int target = 0;
        std::string room;
        int steps = 0;
    };
    std::vector<Racer> racers(8);
    for (int i = 0; i < 8; ++i) {
        racers[i].user = "R" + std::to_string(i);
        racers[i].client = Player(i < 4 ? a : b, racers[i].user);
    }
    auto name = [](int target) { return "r" + std::to_string(target); };
    for (Racer& r : racers)
        r.client->Send(JoinRoom(name(r.target)));

    const auto until = std::chrono::steady_clock::now() + 60s;
    auto pending = [&] {
        return std::any_of(racers.begin(), racers.end(), [](const Racer& r) { return r.room.empty(); });
    };
    while (pending() && std::chrono::steady_clock::now() < until) {
        for (Racer& r : racers) {
            if (!r.room.empty()) continue;
            auto m = r.client->WaitAny({Type::JoinedRoom, Type::JoinFailed, Type::Redirect}, 5ms);
            if (!m) continue;
            ASSERT_LT(++r.steps, 200) << r.user << " never settles";
            if (m->type == Type::JoinedRoom) {
                const Joined j = ReadJoined(*m);
                EXPECT_LE(j.players, 2);
                r.room = j.room;
            } else if (m->type == Type::Redirect) {
                const Redirected to = ReadRedirect(*m);
                ASSERT_TRUE(ports.count(to.address)) << to.address;
                r.client.reset();
                r.client = Player(ports.at(to.address) == a.port() ? a : b, r.user);
                r.client->Send(to.kind == kCreate ? CreateRoom(to.room, Room(2)) : JoinRoom(to.room));
            } else {
                wire::Fields f(*m);
                const int kind = f.Int();
                const auto error = static_cast<RoomError>(f.Int());
                if (kind == kByName && error == RoomError::NotFound) {
                    r.client->Send(CreateRoom(name(r.target), Room(2)));
                } else if (kind == kCreate && error == RoomError::NameTaken) {
                    r.client->Send(JoinRoom(name(r.target)));
                } else if (kind == kByName && error == RoomError::Full) {
                    ASSERT_LT(++r.target, 4) << r.user << " found every room full";
                    r.client->Send(JoinRoom(name(r.target)));
                } else {
                    FAIL() << r.user << ": join kind " << kind << " failed: " << kits::RoomErrorName(error);
                }
            }
        }
    }
    ASSERT_FALSE(pending());
    std::map<std::string, int> filled;
    for (const Racer& r : racers)
        ++filled[r.room];
    EXPECT_EQ(filled, (std::map<std::string, int>{{"r0", 2}, {"r1", 2}, {"r2", 2}, {"r3", 2}}));
    // And none holds a third.
    auto late = Player(a, "late");
    for (int t = 0; t < 4; ++t) {
        late->Send(JoinRoom(name(t)));
        auto m = late->WaitAny({Type::JoinFailed, Type::Redirect, Type::JoinedRoom});
        ASSERT_TRUE(m);
        if (m->type == Type::Redirect) {
            auto there = Player(b, "late2");
            there->Send(JoinRoom(name(t)));
            m = there->WaitAny({Type::JoinFailed, Type::Redirect, Type::JoinedRoom});
            ASSERT_TRUE(m);
        }
        ASSERT_EQ(m->type, Type::JoinFailed) << name(t);
        EXPECT_EQ(FailError(*m), RoomError::Full);
    }
}

TEST(RelayDirectory, AKilledRelayLosesItsRoomsWithinSecondsAndAnotherServesThem) {
    RedisServer redis;
    auto a = std::make_unique<RelayProcess>(OnRedis(redis));
    RelayProcess b(OnRedis(redis));
    auto host = Host(*a, "H", "old");
    auto asker = Player(b, "Q");
    asker->Send(JoinRoom("old"));
    auto first = asker->WaitAny({Type::Redirect, Type::JoinFailed});
    ASSERT_TRUE(first);
    ASSERT_EQ(first->type, Type::Redirect);

    a->Stop(SIGKILL);
    const auto killed = std::chrono::steady_clock::now();
    std::optional<Message> answer;
    do {
        std::this_thread::sleep_for(100ms);
        asker->Send(JoinRoom("old"));
        answer = asker->WaitAny({Type::Redirect, Type::JoinFailed, Type::JoinedRoom});
        ASSERT_TRUE(answer);
    } while (answer->type == Type::Redirect && std::chrono::steady_clock::now() - killed < 20s);
    const auto took = std::chrono::steady_clock::now() - killed;
    ASSERT_EQ(answer->type, Type::JoinFailed);
    EXPECT_EQ(FailError(*answer), RoomError::NotFound);
    // Three seconds of silence, and a little for a busy machine.
    EXPECT_LT(took, 6s);

    // b takes the name, and the dead relay's user may come online on b.
    asker->Send(CreateRoom("old", Room(2)));
    auto made = asker->Wait(Type::JoinedRoom);
    ASSERT_TRUE(made);
    EXPECT_EQ(ReadJoined(*made).room, "old");
    auto back = Player(b, "H");
    back->Send(JoinRoom("old"));
    EXPECT_TRUE(back->Wait(Type::JoinedRoom));
    host.reset();
    a.reset();
}

TEST(RelayDirectory, AStoppedRelayWithdrawsItsRoomsAtOnce) {
    RedisServer redis;
    auto a = std::make_unique<RelayProcess>(OnRedis(redis));
    RelayProcess b(OnRedis(redis));
    auto host = Host(*a, "H", "w");
    EXPECT_EQ(a->Stop(SIGTERM), 0);
    auto asker = Player(b, "H");  // its user id is free again, too
    asker->Send(JoinRoom("w"));
    auto answer = asker->WaitAny({Type::Redirect, Type::JoinFailed});
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->type, Type::JoinFailed);
    EXPECT_EQ(FailError(*answer), RoomError::NotFound);
}

// A relay that stalls past its heartbeat has lost its rooms to the others; waking, it ends its duels and
// serves again under a fresh registration.
TEST(RelayDirectory, ARelayStalledPastItsHeartbeatEndsItsDuelsWhenItWakes) {
    RedisServer redis;
    // However long the stall lasts on a busy machine, the stalled relay's ENet keeps its peers: waking, the
    // relay itself tells them why they go.
    RelayProcess a(OnRedis(redis, {"--peer-timeout-ms", "60000"})), b(OnRedis(redis));
    auto host = Host(a, "H", "s", Room(2, 5000));
    auto guest = Player(a, "G");
    host->Patient(30s);
    guest->Patient(30s);
    guest->Send(JoinRoom("s"));
    ASSERT_TRUE(guest->Wait(Type::JoinedRoom));

    a.Signal(SIGSTOP);
    auto taker = Player(b, "T");
    const bool taken = Eventually(
        *taker,
        [&] {
            taker->Send(CreateRoom("s", Room(2)));
            auto m = taker->WaitAny({Type::Redirect, Type::JoinedRoom, Type::JoinFailed});
            return m && m->type == Type::JoinedRoom;
        },
        20s);
    a.Signal(SIGCONT);
    ASSERT_TRUE(taken);
    EXPECT_EQ(host->WaitDisconnect(), DisconnectReason::DirectoryLost);
    EXPECT_EQ(guest->WaitDisconnect(), DisconnectReason::DirectoryLost);
    // Until the relay has its registration back it refuses hellos; then the room is found on the other.
    std::unique_ptr<RawClient> newcomer;
    EXPECT_TRUE(Eventually(*taker, [&] {
        if (!newcomer) {
            auto c = std::make_unique<RawClient>(a.port());
            if (!c->Hello("N")) return false;
            newcomer = std::move(c);
        }
        newcomer->Send(JoinRoom("s"));
        auto m = newcomer->WaitAny({Type::Redirect, Type::JoinFailed, Type::JoinedRoom});
        return m && m->type == Type::Redirect && ReadRedirect(*m).address == Address(b);
    })) << a.stderrText();
}

TEST(RelayDirectory, RedisLostMidDuelEndsTheDuelAndRefusesJoinsUntilItIsBack) {
    auto redis = std::make_unique<RedisServer>();
    RelayProcess relay(OnRedis(*redis));
    auto host = Host(relay, "H", "duel", Room(2, 5000));
    auto guest = Player(relay, "G");
    auto bystander = Player(relay, "X");
    guest->Send(JoinRoom("duel"));
    ASSERT_TRUE(guest->Wait(Type::JoinedRoom));
    host->Send(Rpc("duel", "Move", {1}, 0.0));
    ASSERT_TRUE(guest->Wait(Type::RpcCall));

    redis->Kill();
    // Both players are told why their duel ended.
    EXPECT_EQ(host->WaitDisconnect(), DisconnectReason::DirectoryLost);
    EXPECT_EQ(guest->WaitDisconnect(), DisconnectReason::DirectoryLost);
    // The relay runs on; joins are refused, and so are hellos.
    ASSERT_TRUE(bystander->Sync());
    bystander->Send(CreateRoom("new", Room(2)));
    auto refused = bystander->Wait(Type::JoinFailed);
    ASSERT_TRUE(refused);
    EXPECT_EQ(FailError(*refused), RoomError::NotConnected);
    RawClient late(relay.port());
    EXPECT_FALSE(late.Hello("L"));
    EXPECT_EQ(late.WaitDisconnect(), DisconnectReason::DirectoryLost);

    // Redis back: the relay serves again within seconds.
    redis->Start();
    EXPECT_TRUE(Eventually(*bystander, [&] {
        bystander->Send(CreateRoom("new", Room(2)));
        auto m = bystander->WaitAny({Type::JoinFailed, Type::JoinedRoom});
        return m && m->type == Type::JoinedRoom;
    }));
    EXPECT_NE(relay.stderrText().find("room directory"), std::string::npos);
}

// Redis up, the relay's connection to it gone: the relay ends its duels, comes back under a fresh
// registration, and its old one goes with the old rooms rather than lingering for its 3 s.
TEST(RelayDirectory, ALostConnectionFreesTheRelaysOldRoomNamesAtOnce) {
    RedisServer redis;
    RelayProcess a(OnRedis(redis)), b(OnRedis(redis));
    auto host = Host(a, "H", "x");
    auto bystander = Player(a, "X");
    EXPECT_NE(redis.Command({"CLIENT", "KILL", "TYPE", "pubsub"}), ":0\r\n");
    EXPECT_EQ(host->WaitDisconnect(), DisconnectReason::DirectoryLost);
    ASSERT_TRUE(Eventually(*bystander, [&] {
        bystander->Send(CreateRoom("y", Room(2)));
        auto m = bystander->WaitAny({Type::JoinFailed, Type::JoinedRoom});
        return m && m->type == Type::JoinedRoom;
    }));
    // The kill reached b's subscription as well: b is back once it greets again.
    std::unique_ptr<RawClient> asker;
    ASSERT_TRUE(Eventually(*bystander, [&] {
        asker = std::make_unique<RawClient>(b.port());
        return asker->Hello("Q").has_value();
    }));
    asker->Send(JoinRoom("x"));
    auto answer = asker->WaitAny({Type::Redirect, Type::JoinFailed});
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->type, Type::JoinFailed);
    EXPECT_EQ(FailError(*answer), RoomError::NotFound);
}

TEST(RelayDirectory, ChatReachesUsersOnTheOtherRelay) {
    RedisServer redis;
    RelayProcess a(OnRedis(redis)), b(OnRedis(redis));
    auto u1 = Chatter(a, "U1");
    auto u2 = Chatter(b, "U2");
    u1->Send(Message(Type::ChatAddFriends).Add(Names({"U2"})));
    ASSERT_TRUE(u1->Sync());

    // Status to friends over there.
    u2->Send(Message(Type::ChatSetStatus).Add(2).Add(true).Add("in a duel"));
    auto status = u1->Wait(Type::ChatStatus);
    ASSERT_TRUE(status);
    EXPECT_EQ(Values(*status), (std::vector<NetValue>{"U2", 2, true, "in a duel"}));
    // A friend added later learns it from the directory at once.
    auto u3 = Chatter(a, "U3");
    u3->Send(Message(Type::ChatAddFriends).Add(Names({"U2"})));
    auto known = u3->Wait(Type::ChatStatus);
    ASSERT_TRUE(known);
    EXPECT_EQ(Values(*known), (std::vector<NetValue>{"U2", 2, true, "in a duel"}));

    // Private messages, with the sender's copy from its own relay.
    u1->Send(Message(Type::ChatSendPrivate).Add("U2").Add("rematch?"));
    auto got = u2->Wait(Type::ChatPrivate);
    ASSERT_TRUE(got);
    EXPECT_EQ(Values(*got), (std::vector<NetValue>{"U1", "U2:U1", "rematch?"}));
    auto echo = u1->Wait(Type::ChatPrivate);
    ASSERT_TRUE(echo);
    EXPECT_EQ(Values(*echo), (std::vector<NetValue>{"U1", "U1:U2", "rematch?"}));

    // Channels, to their subscribers on both relays and nobody else.
    for (RawClient* c : {u1.get(), u2.get()}) {
        c->Send(Message(Type::ChatSubscribe).Add(Names({"world"})));
        ASSERT_TRUE(c->Wait(Type::ChatSubscribed));
    }
    u2->Send(Message(Type::ChatPublish).Add("world").Add("hello all"));
    for (RawClient* c : {u1.get(), u2.get()}) {
        auto heard = c->Wait(Type::ChatChannelMessage);
        ASSERT_TRUE(heard);
        EXPECT_EQ(Values(*heard), (std::vector<NetValue>{"world", "U2", "hello all"}));
    }
    ASSERT_TRUE(u3->Sync());
    EXPECT_FALSE(u3->Has(Type::ChatChannelMessage));

    // One chat connection a user across relays; leaving shows offline over there.
    RawClient twin(a.port());
    twin.Send(Message(Type::ChatHello).Add(wire::kProtocolVersion).Add("heromerge").Add("1.0").Add("U2"));
    EXPECT_EQ(twin.WaitDisconnect(), DisconnectReason::UserOnline);
    u2.reset();
    auto offline = u1->Wait(Type::ChatStatus);
    ASSERT_TRUE(offline);
    EXPECT_EQ(Values(*offline)[1], NetValue(0));
}

TEST(RelayDirectory, NoDirectoryAtStartExitsWith1) {
    auto redis = std::make_unique<RedisServer>();
    const std::string gone = redis->directory();
    redis.reset();
    const RelayRun run = RunRelay({"--port", "0", "--directory", gone});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("directory " + gone + " unreachable"), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
    for (const std::string bad :
         {"redis://", "redis://host", "redis://host:0/1", "redis://h:1/x", "unix:", "mem"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(RunRelay({"--directory", bad}).code, 2);
    }
}

}  // namespace
}  // namespace relaytest
