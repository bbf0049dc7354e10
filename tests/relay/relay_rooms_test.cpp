// The relay's rooms over real ENet connections: the join rules, rejoin within and after the time-to-live,
// the master's re-election and the event cache's cap. Each test runs its own relay on a free port.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "tests/relay/relay_fixture.h"

namespace relaytest {
namespace {

using kits::NetArray;
using kits::NetValue;
using kits::PropertyTable;
using kits::RoomError;

// A connected, greeted client.
std::unique_ptr<RawClient> Greeted(RelayProcess& relay, const std::string& user,
                                   const std::string& version = "1") {
    auto c = std::make_unique<RawClient>(relay.port());
    // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT. A failed
    // greeting is recorded under the user's name and the client is returned all the same.
    EXPECT_TRUE(c->Hello(user, version).has_value()) << user;
    return c;
}

// Creates `name` and waits until it is in.
void Create(RawClient& c, const std::string& name, const kits::RoomOptions& o,
            const PropertyTable& props = {}) {
    c.Send(CreateRoom(name, o, props));
    // A failed ASSERT returns from this helper only; the calling test runs on with the failure
    // recorded.
    ASSERT_TRUE(c.Wait(wire::Type::JoinedRoom)) << name;
}

// Sends `join` and a ping; once the pong is back the join's answer has come: RoomError::None once in,
// else the failure's error (NotConnected when neither came).
RoomError Try(RawClient& c, const wire::Message& join) {
    // Works because the relay answers one connection in order: whatever the join caused lies in
    // the client's queue before the pong. The two waits of 0 ms therefore only look at what has
    // already come. Wait takes the message out, so a test that needs fields of JoinedRoom has to
    // send and wait by itself instead of calling this.
    c.Send(join);
    if (!c.Sync()) return RoomError::NotConnected;
    if (auto failed = c.Wait(wire::Type::JoinFailed, 0ms)) return FailError(*failed);
    if (c.Wait(wire::Type::JoinedRoom, 0ms)) return RoomError::None;
    return RoomError::NotConnected;
}

// Each case gets a new relay, lets its setup build the rooms, then greets one joiner of app
// version 1 and compares the answer to its single join with the expected error. A new rule is
// usually just one more row.
TEST(RelayRooms, JoinRulesAsATable) {
    struct Case {
        const char* name;
        // Sets up rooms with the helpers a and b; the joiner j then sends `join`.
        std::function<void(RelayProcess&, std::vector<std::unique_ptr<RawClient>>&)> setup;
        std::function<wire::Message()> join;
        RoomError expected;
    };
    // Builds the common setup: one host of the given app version who creates room r and stays in
    // it.
    auto one = [](const kits::RoomOptions& o, PropertyTable props = {}, std::string version = "1") {
        // Captures by copy, since the options, properties and version are gone by the time the
        // table loop calls the returned function.
        return [=](RelayProcess& relay, std::vector<std::unique_ptr<RawClient>>& keep) {
            // The host goes into keep because destroying a client ends its connection, which would
            // leave the room without an active player before the joiner arrives.
            keep.push_back(Greeted(relay, "host", version));
            Create(*keep.back(), "r", o, props);
        };
    };
    const std::vector<Case> cases = {
        {"join of a missing room", one(Room()), [] { return JoinRoom("nowhere"); }, RoomError::NotFound},
        {"join by name", one(Room()), [] { return JoinRoom("r"); }, RoomError::None},
        {"create of a taken name", one(Room()), [] { return CreateRoom("r", Room()); }, RoomError::NameTaken},
        {"join of a full room",
         [](RelayProcess& relay, std::vector<std::unique_ptr<RawClient>>& keep) {
             // The cap is 2: the host takes the first place, this second player the last one, and
             // the joiner would be the third.
             keep.push_back(Greeted(relay, "host"));
             Create(*keep.back(), "r", Room(2));
             keep.push_back(Greeted(relay, "second"));
             ASSERT_EQ(Try(*keep.back(), JoinRoom("r")), RoomError::None);
         },
         [] { return JoinRoom("r"); }, RoomError::Full},
        {"join of a closed room",
         [](RelayProcess& relay, std::vector<std::unique_ptr<RawClient>>& keep) {
             keep.push_back(Greeted(relay, "host"));
             Create(*keep.back(), "r", Room());
             keep.back()->Send(wire::Message(wire::Type::SetRoomFlags).Add("r").Add(false).Add(NetValue()));
             // The joiner speaks over another connection, so nothing orders its join after this
             // change. The pong shows that the relay has handled the flags before the joiner is
             // even greeted.
             keep.back()->Sync();
         },
         [] { return JoinRoom("r"); }, RoomError::Closed},
        {"a negative player cap", one(Room()), [] { return CreateRoom("s", Room(-1)); },
         RoomError::InvalidOptions},
        {"join of a room of another app version", one(Room(), {}, "2"), [] { return JoinRoom("r"); },
         RoomError::NotFound},
        {"random join by a lobby property", one(Room(2, 0, {"Rank"}), {{"Rank", 1}}),
         [] {
             // Rank is the int 1 on both sides and the cap asked for, 2, is the room's own, so
             // this is the one random join in the table that finds a room.
             return JoinRandom({{"Rank", 1}}, 2);
         },
         RoomError::None},
        {"random join: the same value of another type", one(Room(2, 0, {"Rank"}), {{"Rank", 1}}),
         [] {
             // 1.0f equals 1 as a number, but a float does not match an int property.
             return JoinRandom({{"Rank", 1.0f}});
         },
         RoomError::NoMatch},
        {"random join: a property not listed in the lobby", one(Room(2, 0, {}), {{"Rank", 1}}),
         [] {
             // The room does have Rank 1, but its list of lobby properties is empty, so the filter
             // has nothing to match.
             return JoinRandom({{"Rank", 1}});
         },
         RoomError::NoMatch},
        {"random join: another player cap", one(Room(2, 0, {"Rank"}), {{"Rank", 1}}),
         [] {
             return JoinRandom({{"Rank", 1}}, 4);
         },
         RoomError::NoMatch},
        {"random join: another app version", one(Room(2, 0, {"Rank"}), {{"Rank", 1}}, "2"),
         [] {
             return JoinRandom({{"Rank", 1}});
         },
         RoomError::NoMatch},
        {"rejoin of a room never joined", one(Room(2, 30000)), [] { return Rejoin("r"); },
         RoomError::NotInactive},
        {"rejoin of a missing room", one(Room(2, 30000)), [] { return Rejoin("nowhere"); },
         RoomError::NotFound},
        // The host drops and stays inactive: the room takes no joins, only rejoins, and a create of its
        // name replaces it.
        {"join of a room whose players are all away",
         [](RelayProcess& relay, std::vector<std::unique_ptr<RawClient>>& keep) {
             auto host = Greeted(relay, "host");
             Create(*host, "r", Room(2, 30000));
             // Destroying the client drops the connection without a leave message. With a
             // time-to-live of 30000 ms the host's place is still kept when the joiner comes.
             host.reset();
             keep.push_back(Greeted(relay, "watcher"));
             keep.back()->Send(wire::Message(wire::Type::JoinLobby));
             // Once the listing shows nobody active, the drop has reached the relay.
             for (;;) {
                 // Several listings may arrive, the early ones still counting the host as active.
                 // A wait that runs out gives an empty result, and the ASSERT below then ends the
                 // loop.
                 auto list = keep.back()->Wait(wire::Type::RoomList);
                 ASSERT_TRUE(list);
                 wire::Fields f(*list);
                 // The reads run left to right and stop at the first mismatch: one room, named r,
                 // with 0 active players. A listing that still says 1 active player sends the loop
                 // round again.
                 if (f.Int() == 1 && f.Text() == "r" && f.Int() == 0) break;
             }
         },
         [] { return JoinRoom("r"); }, RoomError::NotFound},
        {"random join skips a room whose players are all away",
         [](RelayProcess& relay, std::vector<std::unique_ptr<RawClient>>& keep) {
             auto host = Greeted(relay, "host");
             Create(*host, "r", Room(2, 30000, {"Rank"}), {{"Rank", 1}});
             // Leave(true) keeps the host's place as inactive while its connection stays open.
             // LeftRoom confirms that the relay has handled it, so no watcher in the lobby is
             // needed here.
             host->Send(Leave(true));
             ASSERT_TRUE(host->Wait(wire::Type::LeftRoom));
             keep.push_back(std::move(host));
         },
         [] {
             return JoinRandom({{"Rank", 1}});
         },
         RoomError::NoMatch},
        {"create of the name of a room whose players are all away",
         [](RelayProcess& relay, std::vector<std::unique_ptr<RawClient>>& keep) {
             // The same state as in the case above, but the joiner creates r instead of joining
             // it. The expected answer is None and not NameTaken, since nobody active holds the
             // name.
             auto host = Greeted(relay, "host");
             Create(*host, "r", Room(2, 30000));
             host->Send(Leave(true));
             ASSERT_TRUE(host->Wait(wire::Type::LeftRoom));
             keep.push_back(std::move(host));
         },
         [] { return CreateRoom("r", Room()); }, RoomError::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The relay is declared before the clients, so they are destroyed first and disconnect
        // while it still runs. A relay for each case also keeps a room r of an earlier case from
        // being found.
        RelayProcess relay;
        std::vector<std::unique_ptr<RawClient>> keep;
        c.setup(relay, keep);
        auto joiner = Greeted(relay, "joiner");
        EXPECT_EQ(Try(*joiner, c.join()), c.expected);
    }
}

TEST(RelayRooms, ActorsMasterAndWhatTheJoinerSees) {
    RelayProcess relay;
    auto a = Greeted(relay, "A");
    auto b = Greeted(relay, "B");
    // The first table holds the room's properties and the second the creator's own; both are
    // looked for again in what B receives.
    a->Send(CreateRoom("duel", Room(2), {{"Rank", 1}}, {{"Team", "red"}}));
    auto created = a->Wait(wire::Type::JoinedRoom);
    ASSERT_TRUE(created);
    EXPECT_EQ(ReadJoined(*created).yourActor, 1);
    EXPECT_EQ(ReadJoined(*created).master, 1);
    b->Send(JoinRoom("duel", {{"Team", "blue"}}));
    auto joined = b->Wait(wire::Type::JoinedRoom);
    ASSERT_TRUE(joined);
    const Joined j = ReadJoined(*joined);
    EXPECT_EQ(j.yourActor, 2);
    EXPECT_EQ(j.master, 1);
    EXPECT_EQ(j.players, 2);
    // The first player's description: no user id (the room does not publish them), its properties.
    wire::Fields f(*joined);
    // Each call reads one field and moves on, so fields that are not checked still have to be
    // read, in order and with their own type. The comma keeps the calls in sequence.
    f.Text(), f.Table();
    EXPECT_EQ(f.Table(), (PropertyTable{{"Rank", 1}}));
    f.Int(), f.Text(), f.Int(), f.Int();
    EXPECT_EQ(f.Int(), 1);
    EXPECT_EQ(f.Text(), "");
    EXPECT_EQ(f.Text(), "nick-A");
    EXPECT_FALSE(f.Bool());
    EXPECT_EQ(f.Table(), (PropertyTable{{"Team", "red"}}));
    ASSERT_TRUE(a->Wait(wire::Type::PlayerEntered));

    // Counts of this app.
    b->Send(wire::Message(wire::Type::GetCounts));
    auto counts = b->Wait(wire::Type::Counts);
    ASSERT_TRUE(counts);
    wire::Fields c(*counts);
    // A and B are both greeted and both in the only room, which gives 2, 2 and 1.
    EXPECT_EQ(c.Int(), 2);
    EXPECT_EQ(c.Int(), 2);
    EXPECT_EQ(c.Int(), 1);
}

// Runs the same three changes against the room's table and then against the player's: fill it with
// 32 keys, try a 33rd, then swap one key for another.
TEST(RelayRooms, PropertiesStayWithinOneTable) {
    RelayProcess relay;
    auto a = Greeted(relay, "A");
    Create(*a, "r", Room(2));
    PropertyTable many;
    for (int i = 0; i < 32; ++i)
        many["k" + std::to_string(i)] = NetValue(i);
    for (const wire::Type type : {wire::Type::SetRoomProperties, wire::Type::SetPlayerProperties}) {
        SCOPED_TRACE(wire::TypeName(type));
        auto change = [&](PropertyTable t) {
            wire::Message m(type);
            m.Add("r");
            // A change of player properties carries the actor number between the room name and the
            // table; A created the room, so it is actor 1.
            if (type == wire::Type::SetPlayerProperties) m.Add(1);
            a->Send(m.Add(std::move(t)));
            // After the pong any error the change caused has arrived, so finding none is a real
            // result and not just an early look.
            a->Sync();
        };
        change(many);
        EXPECT_FALSE(a->Has(wire::Type::Error));
        // The table already holds k0 to k31, so this key would be the 33rd and the whole change is
        // refused.
        change({{"one more", 1}});
        // Takes the error out of the queue; left there, it would make the last check of this round
        // fail.
        auto error = a->Wait(wire::Type::Error, 0ms);
        ASSERT_TRUE(error);
        wire::Fields f(*error);
        EXPECT_EQ(f.Int(), static_cast<int>(wire::ErrorCode::TooManyProperties));
        // A change that deletes as many as it adds still passes.
        change({{"one more", 1}, {"k0", NetValue()}});
        // An empty value deletes its key, so the count goes 32 + 1 - 1 = 32. The limit is applied
        // to the result of the change, not to each entry on the way.
        EXPECT_FALSE(a->Has(wire::Type::Error));
    }
    // A joiner still gets the whole room.
    auto b = Greeted(relay, "B");
    b->Send(JoinRoom("r"));
    auto joined = b->Wait(wire::Type::JoinedRoom);
    ASSERT_TRUE(joined);
    wire::Fields f(*joined);
    f.Text(), f.Table();
    EXPECT_EQ(f.Table().size(), 32u);
}

TEST(RelayRooms, RejoinWithinTheTimeToLiveAndAfterIt) {
    RelayProcess relay;
    auto a = Greeted(relay, "A");
    // The second argument is the time-to-live in milliseconds. It has to be long enough for B to
    // reconnect in time, and short enough for the test to wait it out later.
    Create(*a, "duel", Room(2, 1500));
    auto b = Greeted(relay, "B");
    ASSERT_EQ(Try(*b, JoinRoom("duel", {{"PlayerLoadedLevel", true}})), RoomError::None);

    // B's connection ends: it stays inactive and comes back as actor 2 with its properties.
    b.reset();
    auto left = a->Wait(wire::Type::PlayerLeft);
    ASSERT_TRUE(left);
    wire::Fields l(*left);
    EXPECT_EQ(l.Int(), 2);
    EXPECT_TRUE(l.Bool());  // inactive
    // A new connection under the same user name; that name is what ties it to the inactive actor
    // 2.
    b = Greeted(relay, "B");
    b->Send(Rejoin("duel"));
    auto back = b->Wait(wire::Type::JoinedRoom);
    ASSERT_TRUE(back);
    EXPECT_EQ(ReadJoined(*back).yourActor, 2);
    ASSERT_TRUE(a->Wait(wire::Type::PlayerEntered));

    // Away past the time-to-live: gone for good, and nothing to rejoin.
    b.reset();
    ASSERT_TRUE(a->Wait(wire::Type::PlayerLeft));
    // Two PlayerLeft messages come for one absence. The first reports the drop, with the inactive
    // flag true; this second one follows when the 1500 ms are over, with the flag false.
    auto gone = a->Wait(wire::Type::PlayerLeft);
    ASSERT_TRUE(gone);
    wire::Fields g(*gone);
    EXPECT_EQ(g.Int(), 2);
    EXPECT_FALSE(g.Bool());
    b = Greeted(relay, "B");
    // A is still in the room, so the room exists and the answer is NotInactive, not NotFound.
    EXPECT_EQ(Try(*b, Rejoin("duel")), RoomError::NotInactive);
    // Its place is free again.
    EXPECT_EQ(Try(*b, JoinRoom("duel")), RoomError::None);
}

TEST(RelayRooms, TheLowestActiveActorBecomesMaster) {
    RelayProcess relay;
    std::vector<std::unique_ptr<RawClient>> c;
    for (const char* user : {"A", "B", "C"})
        c.push_back(Greeted(relay, user));
    // 30000 ms keeps actor 1 inactive and able to rejoin while the others see the master change.
    Create(*c[0], "r", Room(3, 30000));
    ASSERT_EQ(Try(*c[1], JoinRoom("r")), RoomError::None);
    ASSERT_EQ(Try(*c[2], JoinRoom("r")), RoomError::None);
    // Gives 0 when no switch arrives in time, which cannot be mistaken for an actor, since the
    // first one here is 1.
    auto masterSeenBy = [](RawClient& x) -> int {
        auto m = x.Wait(wire::Type::MasterSwitched);
        if (!m) return 0;
        wire::Fields f(*m);
        return f.Int();
    };
    // The master drops (inactive): actor 2 takes over, seen by both others.
    c[0].reset();
    EXPECT_EQ(masterSeenBy(*c[1]), 2);
    EXPECT_EQ(masterSeenBy(*c[2]), 2);
    // Actor 1 rejoins: the master stays 2 until it leaves; then 1, the lowest active, follows.
    c[0] = Greeted(relay, "A");
    c[0]->Send(Rejoin("r"));
    auto back = c[0]->Wait(wire::Type::JoinedRoom);
    ASSERT_TRUE(back);
    // Coming back does not bring the role back: actor 1 is lower than 2, yet the current master
    // keeps it while active.
    EXPECT_EQ(ReadJoined(*back).master, 2);
    // Leave(false) gives up the place for good, so actors 1 and 3 remain active and 1 is chosen.
    c[1]->Send(Leave(false));
    ASSERT_TRUE(c[1]->Wait(wire::Type::LeftRoom));
    EXPECT_EQ(masterSeenBy(*c[0]), 1);
    EXPECT_EQ(masterSeenBy(*c[2]), 1);
}

TEST(RelayRooms, TheEventCacheHoldsAtMost1024) {
    // The limits are raised far above what the test sends, so that the 1,025 events in a row meet
    // the cache's cap and not the rate limit.
    RelayProcess relay({"--rate", "100000", "--burst", "100000"});
    auto a = Greeted(relay, "A");
    Create(*a, "r", Room(0));
    // The values run from 0 to 1024. The first 1,024 of them, 0 to 1023, fill the cache and the
    // last one is refused.
    for (int i = 0; i < 1025; ++i)
        a->Send(Event("r", 1, NetArray{i}, kits::EventCaching::AddToRoomCache));
    auto error = a->Wait(wire::Type::Error);
    ASSERT_TRUE(error);
    wire::Fields f(*error);
    EXPECT_EQ(f.Int(), static_cast<int>(wire::ErrorCode::CacheFull));
    EXPECT_NE(f.Text().find("full"), std::string::npos);
    a->Sync();
    EXPECT_NE(relay.stderrText().find("event cache full"), std::string::npos) << relay.stderrText();

    // A joiner gets the 1,024 that were cached, in order, and not the refused one.
    auto b = Greeted(relay, "B");
    ASSERT_EQ(Try(*b, JoinRoom("r")), RoomError::None);
    int n = 0;
    // Try has already waited for its pong, so the cached events are in the queue and a wait of 0
    // ms drains them without a pause.
    while (auto e = b->Wait(wire::Type::Event, 0ms)) {
        wire::Fields ef(*e);
        ef.Int(), ef.Int();
        // n is both the number of events so far and the value expected next, so a gap, a repeat or
        // a wrong order shows at the first event that is off.
        EXPECT_EQ(ef.Value(), NetValue(NetArray{n}));
        ++n;
    }
    EXPECT_EQ(n, 1024);
    // Removing some makes room again.
    a->Send(wire::Message(wire::Type::RemoveCachedEvents).Add("r").Add(1).Add(0));
    a->Send(Event("r", 1, NetArray{2000}, kits::EventCaching::AddToRoomCache));
    a->Sync();
    // The error for the refused event was taken out earlier, so one found here could only come
    // from the removal or from the event after it.
    EXPECT_FALSE(a->Has(wire::Type::Error));
    // The loop above emptied B's queue of events, so this one is the new event, passed on live.
    ASSERT_TRUE(b->Wait(wire::Type::Event));
}

}  // namespace
}  // namespace relaytest
