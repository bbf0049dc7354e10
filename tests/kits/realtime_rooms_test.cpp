// Rooms of the realtime kit, in process and (where the behaviour is the service's, not the hub's steering)
// over a relay: matchmaking, joining and leaving, properties, the master client, the players' time-to-live
// and reconnecting.
#include "tests/kits/realtime_fixture.h"

namespace {

using kits::NetValue;
using kits::PropertyTable;
using kits::RoomOptions;
using kits::ScriptedPeer;
using kittest::Form;
using kittest::RealtimeTest;
using Lines = std::vector<std::string>;
using RealtimeForms = kittest::Both<RealtimeTest>;
// Each TEST_P below runs three times, once per form. The tests that steer the hub directly, by
// dropping a client or advancing its time, are TEST_F on the plain fixture instead.
INSTANTIATE_TEST_SUITE_P(Forms, RealtimeForms, ::testing::Values(Form::Hub, Form::Relay, Form::TwoRelays),
                         kittest::FormName);

using kittest::RankedRoom;

// Every case creates one room named "ranked" and makes one random join against it, so a case
// differs from the first only by the condition under test. RankedRoom brings Rank 1 and a cap of
// 2.
TEST_P(RealtimeForms,
       ARandomJoinFindsOnlyAnOpenVisibleRoomWithRoomWhoseListedPropertiesEqualTheExpectedOnes) {
    struct Case {
        const char* what;
        PropertyTable expected;
        // Zero asks for no particular cap: the "no expectations" case passes 0 and still joins a
        // room for two, while 3 against that room finds nothing.
        int expectedMax;
        // Changes the options before the room is created. It may be empty, and calling an empty
        // std::function throws, hence the test before the call.
        std::function<void(RoomOptions&)> room;
        int othersInRoom;  // besides its creator
        bool joins;
    };
    // Expected values match by type as well as number, so 1.0f does not find a room whose Rank is
    // the int 1. A key must also be listed for the lobby: with that list cleared, even an equal
    // Rank does not match.
    const Case cases[] = {
        {"equal value and type", {{"Rank", 1}}, 2, {}, 0, true},
        {"no expectations", {}, 0, {}, 0, true},
        {"another value", {{"Rank", 0}}, 2, {}, 0, false},
        {"the same number as a float", {{"Rank", 1.0f}}, 2, {}, 0, false},
        {"a key the lobby does not list",
         {{"Rank", 1}},
         2,
         [](RoomOptions& o) { o.customRoomPropertiesForLobby.clear(); },
         0,
         false},
        {"another player cap", {{"Rank", 1}}, 3, {}, 0, false},
        {"full", {{"Rank", 1}}, 2, {}, 1, false},
        {"closed", {{"Rank", 1}}, 2, [](RoomOptions& o) { o.isOpen = false; }, 0, false},
        {"hidden", {{"Rank", 1}}, 2, [](RoomOptions& o) { o.isVisible = false; }, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without a new service the "ranked" room of the case before could still exist, and
        // creating a second one of that name fails. The peers are made after it so that they link
        // to the new service.
        FreshService();
        ScriptedPeer host(Links(), "S2");
        ScriptedPeer third(Links(), "S3");
        RoomOptions options = RankedRoom();
        if (c.room) c.room(options);
        ASSERT_TRUE(host.Connect());
        ASSERT_TRUE(host.CreateRoom("ranked", options));
        // Creator plus one other makes two players, which fills the cap of 2.
        if (c.othersInRoom) {
            ASSERT_TRUE(third.Connect());
            ASSERT_TRUE(third.JoinRoom("ranked"));
        }
        NewEar();
        Connect();
        // Drops the connection notices, so the next TakeLog holds the answer to the random join
        // alone.
        TakeLog();
        // True means only that the request went out. Finding no room is not a failed call but a
        // RandomFailed notice in the next frame.
        ASSERT_TRUE(rt().JoinRandomRoom(c.expected, c.expectedMax));
        Frame();
        EXPECT_EQ(TakeLog(), c.joins ? Lines{"JoinedRoom"} : Lines{"RandomFailed no room matches"});
        EXPECT_EQ(rt().InRoom(), c.joins);
        if (c.joins) EXPECT_EQ(rt().CurrentRoom()->name, "ranked");
        // The next case makes an Ear of its own. If this one stayed, two would be listening to the
        // same notices.
        engine::Destroy(engine::GameObject::Find("Ear"));
        Frame();
    }
}

// One session from start to finish: the host is actor 1, this client joins as actor 2, inherits
// the master role, leaves and disconnects. The steps build on each other, so their order matters.
TEST_P(RealtimeForms, JoiningAndLeavingReportEachStepAndThePlayersInJoinOrder) {
    NewEar();
    ScriptedPeer host(Links(), "S2", "Two");
    ASSERT_TRUE(host.Connect());
    ASSERT_TRUE(host.CreateRoom("r", RankedRoom()));
    // Empties the host's messages from connecting and creating, so that its next Take shows just
    // what this client's join caused.
    host.Take();

    EXPECT_FALSE(rt().CreateRoom("x", {}));  // not connected: nothing follows
    ASSERT_TRUE(rt().Connect());
    EXPECT_TRUE(TakeLog().empty());  // never inside the call
    Frame();
    EXPECT_EQ(TakeLog(), Lines{"ConnectedToMaster"});

    // Failures carry a code and leave the client where it was.
    const std::pair<std::function<bool()>, std::string> failures[] = {
        {[&] { return rt().JoinRoom("nowhere"); }, "JoinFailed no such room"},
        {[&] { return rt().CreateRoom("r", {}); }, "CreateFailed a room of that name exists"},
        {[&] { return rt().CreateRoom("bad", RoomOptions{.maxPlayers = -1}); },
         "CreateFailed invalid room options"},
    };
    for (const auto& [call, line] : failures) {
        ASSERT_TRUE(call());
        EXPECT_FALSE(rt().IsConnectedAndReady());  // busy until the answer
        Frame();
        EXPECT_EQ(TakeLog(), Lines{line});
        EXPECT_TRUE(rt().IsConnectedAndReady());
    }

    ASSERT_TRUE(rt().JoinRoom("r"));
    Frame();
    EXPECT_EQ(TakeLog(), Lines{"JoinedRoom"});
    // These handles are kept on purpose: they are read again after the host has left and after
    // this client has left, when the room's own list has moved on.
    auto players = rt().PlayerList();
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0]->actorNumber, 1);
    EXPECT_EQ(players[0]->userId, "S2");
    EXPECT_EQ(players[0]->nickName, "Two");
    EXPECT_TRUE(players[0]->isMasterClient);
    EXPECT_FALSE(players[0]->isLocal);
    EXPECT_EQ(players[1]->actorNumber, 2);
    EXPECT_TRUE(players[1]->isLocal);
    EXPECT_EQ(players[1]->nickName, "One");
    EXPECT_EQ(rt().LocalActorNumber(), 2);
    EXPECT_FALSE(rt().IsMasterClient());
    EXPECT_EQ(rt().PlayerListOthers(), std::vector<kits::PlayerRef>{players[0]});
    const auto joined = host.Take();
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].kind, kits::HubMessage::Kind::PlayerEntered);
    EXPECT_EQ(joined[0].player.userId, "S1");

    // The room is full now: a third player is turned away by name.
    ScriptedPeer third(Links(), "S3");
    ASSERT_TRUE(third.Connect());
    ASSERT_TRUE(third.JoinRoom("r"));
    auto refused = third.Take();
    // Nothing was taken between Connect and JoinRoom, so the refusal is the second message, at
    // index 1.
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[1].error, kits::RoomError::Full);

    // The host leaves for good; its handle still reads, and this client becomes master.
    ASSERT_TRUE(host.LeaveRoom(false));
    Frame();
    // The departure is told before the role moves, so a listener handling the master switch
    // already knows that the old master is gone.
    EXPECT_EQ(TakeLog(), (Lines{"Left 1 inactive", "Master 2"}));
    EXPECT_EQ(players[0]->nickName, "Two");
    EXPECT_TRUE(players[0]->isInactive);
    EXPECT_TRUE(rt().IsMasterClient());

    ASSERT_TRUE(rt().LeaveRoom());
    // The state changes inside the call, while the notices wait for the next frame. Code that runs
    // between the two already finds itself outside the room.
    EXPECT_FALSE(rt().InRoom());
    Frame();
    EXPECT_EQ(TakeLog(), (Lines{"LeftRoom", "ConnectedToMaster"}));
    EXPECT_EQ(players[1]->actorNumber, 2);  // the old local handle outlives the room
    // Outside a room the local player has no place, shown as actor number -1. It is a different
    // object from the handle above, which still says 2.
    EXPECT_EQ(rt().LocalPlayer()->actorNumber, -1);
    // Only the in-process form can look into the hub, so the relay forms skip this check.
    if (OnHub()) EXPECT_FALSE(hub->HasRoom("r"));  // nobody left in it

    rt().Disconnect();
    EXPECT_FALSE(rt().IsConnected());
    Frame();
    // The number tells the causes apart: 0 after the client's own Disconnect, 1 after the hub
    // dropped it, as a later test shows.
    EXPECT_EQ(TakeLog(), Lines{"Disconnected 0"});
}

TEST_P(RealtimeForms, APropertySetMergesAndEveryMemberHearsOnlyTheKeysOfThatChange) {
    NewEar();
    ScriptedPeer host(Links(), "S2");
    JoinPeerRoom(host);
    TakeLog();

    ASSERT_TRUE(host.SetRoomProperties({{"Rank", 1}, {"Mode", "duel"}}));
    Frame();
    // One change gives one line however many keys it has, and the keys come as Mode, Rank although
    // Rank was written first.
    EXPECT_EQ(TakeLog(), Lines{"RoomProps Mode Rank"});
    EXPECT_EQ(host.Take().size(), 1u);  // the writer's own notice

    // The writer hears of its own change, with the changed key only; the value is there at once.
    ASSERT_TRUE(rt().SetRoomProperties({{"StartTime", 12.5f}}));
    EXPECT_FLOAT_EQ(*rt().CurrentRoom()->customProperties.at("StartTime").Get<float>(), 12.5f);
    EXPECT_TRUE(TakeLog().empty());
    Frame();
    EXPECT_EQ(TakeLog(), Lines{"RoomProps StartTime"});
    const auto& props = rt().CurrentRoom()->customProperties;
    // Rank and Mode came from the host and StartTime from this client. Three keys show that the
    // second write merged into the table instead of replacing it.
    EXPECT_EQ(props.size(), 3u);
    // Written as a float, read as a double; an int reads as a double too.
    EXPECT_DOUBLE_EQ(props.at("StartTime").AsDouble(), 12.5);
    EXPECT_DOUBLE_EQ(props.at("Rank").AsDouble(), 1.0);
    // "duel" is no number, so AsDouble returns the fallback it was given.
    EXPECT_EQ(props.at("Mode").AsDouble(-1.0), -1.0);
    auto heard = host.Take();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].properties, (PropertyTable{{"StartTime", 12.5f}}));

    // A null value removes its key.
    ASSERT_TRUE(host.SetRoomProperties({{"Mode", nullptr}}));
    Frame();
    EXPECT_EQ(TakeLog(), Lines{"RoomProps Mode"});
    EXPECT_EQ(rt().CurrentRoom()->customProperties.count("Mode"), 0u);

    // Player properties: the writer and the others hear them, naming the player.
    ASSERT_TRUE(rt().SetLocalPlayerProperties({{"PlayerLoadedLevel", true}}));
    ASSERT_TRUE(host.SetPlayerProperties({{"PlayerLoadedLevel", true}}));
    Frame();
    // The lines follow the order of the two writes, so actor 2 comes before actor 1.
    EXPECT_EQ(TakeLog(), (Lines{"PlayerProps 2 PlayerLoadedLevel", "PlayerProps 1 PlayerLoadedLevel"}));
    for (const auto& p : rt().PlayerList())
        EXPECT_TRUE(p->customProperties.at("PlayerLoadedLevel").AsBool());
}

// The time to live is 30 seconds, and reaching it is already too late: 29.0 away finds the place
// kept, 30.0 finds it gone.
TEST_F(RealtimeTest, AnInactivePlayerKeepsItsPlaceForTheTimeToLiveThenIsGone) {
    NewEar();
    ScriptedPeer host(hub, "S2");
    JoinPeerRoom(host, "r", RankedRoom());
    // The host's cached event is something a rejoiner receives again.
    ASSERT_TRUE(host.RaiseEvent(1, NetValue("castle"), {.caching = kits::EventCaching::AddToRoomCache}));
    Frame();
    TakeLog();
    ASSERT_EQ(rt().LocalActorNumber(), 2);

    struct Case {
        const char* what;
        double awaySeconds;
        bool rejoins;
    };
    // Both rounds use the same room, so "in time" has to run first: after "late" there is no place
    // left to leave. The first rejoin ends the first absence, and the second is counted from zero,
    // not from 29.
    for (const Case& c : {Case{"in time", 29.0, true}, Case{"late", 30.0, false}}) {
        SCOPED_TRACE(c.what);
        // True keeps the place and marks the player inactive. Passing false gives it up for good.
        ASSERT_TRUE(rt().LeaveRoom(true));
        Frame();
        EXPECT_EQ(TakeLog(), (Lines{"LeftRoom", "ConnectedToMaster"}));
        auto seen = host.Take();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen[0].kind, kits::HubMessage::Kind::PlayerLeft);
        EXPECT_TRUE(seen[0].player.inactive);
        EXPECT_TRUE(hub->Room("r")->players[1].inactive);

        // Moves the hub's time forward, so the test does not wait for real seconds.
        hub->Advance(c.awaySeconds);
        ASSERT_TRUE(rt().RejoinRoom("r"));
        Frame();
        if (c.rejoins) {
            // The join is reported before the cached event is replayed, so a handler of the event
            // already finds the client in its room.
            EXPECT_EQ(TakeLog(), (Lines{"JoinedRoom", "Event 1 from 1 \"castle\""}));
            EXPECT_EQ(rt().LocalActorNumber(), 2);  // the same place
            EXPECT_EQ(host.Take()[0].kind, kits::HubMessage::Kind::PlayerEntered);
        } else {
            EXPECT_EQ(TakeLog(), Lines{"JoinFailed nothing to rejoin"});
            auto gone = host.Take();
            // The host has already taken the notice of the inactive leave. The one message here
            // comes from the time running out, and the failed rejoin adds none.
            ASSERT_EQ(gone.size(), 1u);
            EXPECT_FALSE(gone[0].player.inactive);  // left for good when the time ran out
            EXPECT_EQ(hub->Room("r")->players.size(), 1u);
        }
    }
}

TEST_P(RealtimeForms, TheMasterGoingAwayHandsTheRoleToTheLowestActivePlayer) {
    NewEar();
    ScriptedPeer host(Links(), "S2");
    ScriptedPeer third(Links(), "S3");
    RoomOptions three = RankedRoom();
    // RankedRoom takes two players, and this test needs two left after the master goes.
    three.maxPlayers = 3;
    ASSERT_TRUE(host.Connect());
    ASSERT_TRUE(host.CreateRoom("big", three));
    Connect();
    ASSERT_TRUE(rt().JoinRoom("big"));
    Frame();  // in before the third (a redirected join is asked again only in the next frame)
    ASSERT_TRUE(third.Connect());
    ASSERT_TRUE(third.JoinRoom("big"));
    Frame();
    TakeLog();
    third.Take();

    host.Disconnect();  // a player in a room with a time-to-live stays there inactive
    Frame();
    // Actors 2 and 3 remain active, and 2 is the lower, so this client becomes master.
    EXPECT_EQ(TakeLog(), (Lines{"Left 1 inactive", "Master 2"}));
    EXPECT_TRUE(rt().IsMasterClient());
    EXPECT_EQ(rt().MasterClient(), rt().LocalPlayer());
    auto thirdSaw = third.Take();
    // The third player gets the same pair in the same order: the leave first, then the switch
    // naming actor 2.
    ASSERT_EQ(thirdSaw.size(), 2u);
    EXPECT_EQ(thirdSaw[1].kind, kits::HubMessage::Kind::MasterSwitched);
    EXPECT_EQ(thirdSaw[1].player.actor, 2);
}

TEST_F(RealtimeTest, ALostConnectionLeavesThePlayerInactiveAndReconnectingRejoinsItsPlace) {
    NewEar();
    ScriptedPeer host(hub, "S2");
    JoinPeerRoom(host, "r", RankedRoom());
    TakeLog();
    EXPECT_FALSE(rt().ReconnectAndRejoin());  // still connected

    // The cut comes from the hub's side. The client learns of it when the frame runs, without
    // having called anything.
    hub->Drop("S1");
    Frame();
    EXPECT_EQ(TakeLog(), Lines{"Disconnected 1"});
    EXPECT_FALSE(rt().IsConnected());
    EXPECT_FALSE(rt().InRoom());
    EXPECT_TRUE(hub->Room("r")->players[1].inactive);

    ASSERT_TRUE(rt().ReconnectAndRejoin());
    Frame();
    // A successful rejoin reports JoinedRoom alone. ConnectedToMaster appears only when the rejoin
    // fails and the client stays on the master server, as below.
    EXPECT_EQ(TakeLog(), Lines{"JoinedRoom"});
    EXPECT_EQ(rt().LocalActorNumber(), 2);

    // Too late: the rejoin fails and the client is back on the master server.
    hub->Drop("S1");
    // 31 seconds is past the 30 that the place is kept, so it is gone before the client tries.
    hub->Advance(31.0);
    Frame();
    TakeLog();
    ASSERT_TRUE(rt().ReconnectAndRejoin());
    Frame();
    EXPECT_EQ(TakeLog(), (Lines{"JoinFailed nothing to rejoin", "ConnectedToMaster"}));
    EXPECT_TRUE(rt().IsConnectedAndReady());
}

TEST_F(RealtimeTest, FriendsAndCountsComeFromTheHub) {
    NewEar();
    ScriptedPeer host(hub, "S2");
    JoinPeerRoom(host, "r");
    ScriptedPeer idle(hub, "S3");
    ASSERT_TRUE(idle.Connect());
    // Three are connected: this client, the host and the idle peer. The idle one is in no room,
    // which leaves two players in one room.
    EXPECT_EQ(rt().CountOfPlayers(), 3);
    EXPECT_EQ(rt().CountOfPlayersInRooms(), 2);
    EXPECT_EQ(rt().CountOfRooms(), 1);
    TakeLog();
    ASSERT_TRUE(rt().FindFriends({"S2", "S3", "S4"}));
    Frame();
    // S2 is online in room r, S3 is online without a room, and S4 never connected.
    EXPECT_EQ(TakeLog(), Lines{"Friends S2+@r S3+ S4-"});
}

// Other listeners hear the notices too, while their owner lives.
struct Listener : kits::RealtimeCallbacks {
    std::vector<std::string> heard;
    void OnConnectedToMaster() override { heard.push_back("ConnectedToMaster"); }
};

TEST_P(RealtimeForms, TheNetworkedBaseHearsNoticesWhileEnabledAndAListenerWhileItsOwnerLives) {
    kittest::Ear* ear = NewEar();
    Listener listener;
    kittest::Receiver* owner = NewReceiver();
    // The listener lives on the test's stack and has no lifetime the kit can follow. The owner
    // supplies one: destroying it ends the registration.
    rt().AddCallbackTarget(&listener, owner);
    ear->SetEnabled(false);
    Connect();
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(listener.heard, Lines{"ConnectedToMaster"});

    ear->SetEnabled(true);
    engine::Destroy(owner);
    ASSERT_TRUE(rt().CreateRoom("r", {}));
    Frame();
    ASSERT_TRUE(rt().LeaveRoom());
    Frame();
    // Leaving the room brings a second ConnectedToMaster. The enabled Ear logs it, but the
    // listener's count stays at 1 because its owner is gone.
    EXPECT_EQ(TakeLog(), (Lines{"CreatedRoom", "JoinedRoom", "LeftRoom", "ConnectedToMaster"}));
    EXPECT_EQ(listener.heard.size(), 1u);
}

// Default settings carry no application id. Connect refuses in the call itself, and the hub never
// counts a player.
TEST_F(RealtimeTest, NoApplicationIdNoConnection) {
    kits::RealtimeSettings none;
    services().SetRealtimeSettings(none);
    EXPECT_FALSE(rt().Connect());
    EXPECT_EQ(rt().State(), kits::ClientState::Disconnected);
    EXPECT_EQ(hub->CountOfPlayers(), 0);
}

TEST(RealtimeSettingsRead, TheRealtimeObjectOfTheSettingsIsReadWithDefaultsAndTypeChecks) {
    auto parsed = [](const char* text) {
        return kits::RealtimeSettings::FromSettings(*engine::ParseJson(text));
    };
    auto read = parsed(R"({"realtime": {"appIdRealtime": "rt", "appIdChat": "chat", "appVersion": "2"}})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->appIdRealtime, "rt");
    EXPECT_EQ(read->appIdChat, "chat");
    EXPECT_EQ(read->appVersion, "2");
    EXPECT_EQ(read->chatAppVersion, "1.0");
    EXPECT_EQ(read->serializationRate, 10);
    // A missing realtime object is no error and leaves the defaults. A value of the wrong type or
    // a negative rate fails the whole read.
    EXPECT_TRUE(parsed("{}"));
    EXPECT_FALSE(parsed(R"({"realtime": {"appIdRealtime": 5}})"));
    EXPECT_FALSE(parsed(R"({"realtime": {"serializationRate": -1}})"));
}

// The value is spliced into the JSON as raw text, so callers supply the quotes themselves. That is
// how a bare 8640 can be tried as a number.
TEST(RealtimeSettingsRead, TheRelayIsHostAndPortOrEmptyForTheHub) {
    auto relay = [](const char* value) {
        return kits::RealtimeSettings::FromSettings(
            *engine::ParseJson(std::string(R"({"realtime": {"relay": )") + value + "}}"));
    };
    EXPECT_EQ(kits::RealtimeSettings::FromSettings(*engine::ParseJson("{}"))->relay, "127.0.0.1:8640");
    EXPECT_EQ(relay(R"("relay.example:9000")")->relay, "relay.example:9000");
    // Empty and missing differ: a missing relay takes the default address, while an empty one
    // stays empty and means the hub.
    EXPECT_EQ(relay(R"("")")->relay, "");
    // The port must be a whole number from 1 to 65535, so 0 and 65536 fail just outside both ends.
    // A missing port, a missing host and a stray letter fail too.
    for (const char* bad : {R"("127.0.0.1")", R"("127.0.0.1:0")", R"("127.0.0.1:65536")", R"(":8640")",
                            R"("127.0.0.1:86x0")", "8640"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(relay(bad));
    }
}

}  // namespace
