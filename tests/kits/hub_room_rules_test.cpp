// The in-process hub's room and user rules, as the relay keeps them: a room none of whose players is
// active takes rejoins only and gives its name up to a create; a user id is online once an app.
#include <gtest/gtest.h>

#include <memory>

#include "kits/local_hub.h"
#include "kits/scripted_peer.h"
#include "tests/kits/kit_fixture.h"

namespace {

using kits::HubMessage;
using kits::RoomError;
using kits::ScriptedPeer;

// The last join failure that reached the peer, or None.
RoomError LastFailure(ScriptedPeer& p, std::string* text = nullptr) {
    RoomError error = RoomError::None;
    for (const HubMessage& m : p.Take())
        if (m.kind == HubMessage::Kind::JoinFailed) {
            error = m.error;
            if (text) *text = m.text;
        }
    return error;
}

TEST(HubRoomRules, ARoomWithNoActivePlayerTakesOnlyRejoinsAndACreateOfItsNameReplacesIt) {
    struct Case {
        const char* what;
        bool waiterAway;  // the room's one player went inactive (a cancelled waiter)
        const char* action;
        RoomError failure;
        bool newcomerInRoom;
    };
    const Case cases[] = {
        {"join by name, waiter there", false, "join", RoomError::None, true},
        {"join by name, waiter away", true, "join", RoomError::NotFound, false},
        {"random join, waiter there", false, "random", RoomError::None, true},
        {"random join, waiter away", true, "random", RoomError::NoMatch, false},
        {"create of the name, waiter there", false, "create", RoomError::NameTaken, false},
        {"create of the name, waiter away", true, "create", RoomError::None, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto hub = std::make_shared<kits::LocalHub>();
        ScriptedPeer waiter(hub, "S1"), newcomer(hub, "S2");
        ASSERT_TRUE(waiter.Connect() && newcomer.Connect());
        ASSERT_TRUE(waiter.CreateRoom("S1:S2", kittest::RankedRoom()));
        if (c.waiterAway) waiter.Disconnect();
        hub->Advance(1.0);
        newcomer.Take();
        const std::string action = c.action;
        if (action == "join") newcomer.JoinRoom("S1:S2");
        if (action == "random") newcomer.JoinRandomRoom({{"Rank", 1}}, 2);
        if (action == "create") newcomer.CreateRoom("S1:S2", kittest::RankedRoom());
        std::string text;
        EXPECT_EQ(LastFailure(newcomer, &text), c.failure);
        if (c.failure == RoomError::NotFound) EXPECT_EQ(text, "the room has no active player");
        EXPECT_EQ(newcomer.actorNumber() != 0, c.newcomerInRoom);
        ASSERT_TRUE(hub->HasRoom("S1:S2"));
        const auto room = hub->Room("S1:S2");
        if (c.waiterAway && action == "create") {
            // The new room: its creator alone, the waiter's place gone with the old one.
            ASSERT_EQ(room->players.size(), 1u);
            EXPECT_EQ(room->players[0].userId, "S2");
            EXPECT_EQ(hub->CountOfRooms(), 1);
        }
    }
}

TEST(HubRoomRules, TheWaiterWhoWentAwayStillRejoinsItsRoomWithinTheTimeToLive) {
    for (double away : {29.0, 31.0}) {
        SCOPED_TRACE(away);
        auto hub = std::make_shared<kits::LocalHub>();
        ScriptedPeer waiter(hub, "S1");
        ASSERT_TRUE(waiter.Connect());
        ASSERT_TRUE(waiter.CreateRoom("S1:S2", kittest::RankedRoom()));
        waiter.Disconnect();
        hub->Advance(away);
        waiter.Take();
        ASSERT_TRUE(waiter.Connect());
        waiter.RejoinRoom("S1:S2");
        EXPECT_EQ(LastFailure(waiter), away < 30 ? RoomError::None : RoomError::NotFound);
        EXPECT_EQ(waiter.actorNumber() != 0, away < 30);
    }
}

TEST(HubRoomRules, AUserIdIsOnlineOnceAnAppTheNewcomerIsTurnedAway) {
    auto hub = std::make_shared<kits::LocalHub>();
    ScriptedPeer first(hub, "S7"), second(hub, "S7"), otherApp(hub, "S7", "", "another-app");
    ASSERT_TRUE(first.Connect());
    ASSERT_TRUE(second.Connect());
    ASSERT_TRUE(otherApp.Connect());
    hub->Advance(0.1);
    std::vector<HubMessage> got = second.Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, HubMessage::Kind::Disconnected);
    EXPECT_EQ(got[0].cause, kits::DisconnectCause::ByServer);
    EXPECT_FALSE(second.CreateRoom("room"));
    // The connection that was there first stays, as does the same id in another app.
    EXPECT_EQ(hub->CountOfPlayers(), 2);
    EXPECT_TRUE(first.CreateRoom("room"));
    // Once the first has gone, the id may come back.
    first.Disconnect();
    ASSERT_TRUE(second.Connect());
    hub->Advance(0.1);
    got = second.Take();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].kind, HubMessage::Kind::ConnectedToMaster);
}

}  // namespace
