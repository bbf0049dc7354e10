// The relay's chat connections: presence to friends, private messages with the sender's copy, channels,
// and the line between chat and room connections. Each test runs its own relay on a free port.
#include <gtest/gtest.h>

#include <memory>

#include "tests/relay/relay_fixture.h"

namespace relaytest {
namespace {

using kits::NetArray;
using kits::NetValue;
using wire::DisconnectReason;
using wire::Message;
using wire::Type;

TEST(RelayChat, PrivateMessagesReachTheTargetAndComeBackToTheSender) {
    RelayProcess relay;
    auto a = Chatter(relay, "SA");
    auto b = Chatter(relay, "SB");
    a->Send(Message(Type::ChatSendPrivate).Add("SB").Add(">Invite Vaelkin"));
    auto got = b->Wait(Type::ChatPrivate);
    ASSERT_TRUE(got);
    EXPECT_EQ(Values(*got), (std::vector<NetValue>{"SA", "SB:SA", ">Invite Vaelkin"}));
    auto echo = a->Wait(Type::ChatPrivate);
    ASSERT_TRUE(echo);
    EXPECT_EQ(Values(*echo), (std::vector<NetValue>{"SA", "SA:SB", ">Invite Vaelkin"}));
    // To someone offline: only the sender's copy.
    a->Send(Message(Type::ChatSendPrivate).Add("SC").Add(">Status"));
    auto alone = a->Wait(Type::ChatPrivate);
    ASSERT_TRUE(alone);
    EXPECT_EQ(Values(*alone)[1], NetValue("SA:SC"));
}

TEST(RelayChat, StatusGoesToFriendsAndOfflineWhenTheConnectionEnds) {
    RelayProcess relay;
    auto a = Chatter(relay, "SA");
    auto b = Chatter(relay, "SB");
    auto c = Chatter(relay, "SC");
    a->Send(Message(Type::ChatAddFriends).Add(Names({"SB"})));
    a->Sync();
    b->Send(Message(Type::ChatSetStatus).Add(6).Add(true).Add("SA:SB-room"));
    auto status = a->Wait(Type::ChatStatus);
    ASSERT_TRUE(status);
    EXPECT_EQ(Values(*status), (std::vector<NetValue>{"SB", 6, true, "SA:SB-room"}));
    b->Sync();
    c->Sync();
    EXPECT_FALSE(c->Has(Type::ChatStatus));  // not a friend

    // A friend added while it is online and has said something: its status at once.
    c->Send(Message(Type::ChatAddFriends).Add(Names({"SB"})));
    auto known = c->Wait(Type::ChatStatus);
    ASSERT_TRUE(known);
    EXPECT_EQ(Values(*known)[1], NetValue(6));

    // C takes B off its list; then B's connection ends: its friends see it offline, C hears nothing.
    c->Send(Message(Type::ChatRemoveFriends).Add(Names({"SB"})));
    ASSERT_TRUE(c->Sync());
    b.reset();
    auto offline = a->Wait(Type::ChatStatus);
    ASSERT_TRUE(offline);
    EXPECT_EQ(Values(*offline), (std::vector<NetValue>{"SB", 0, false, NetValue()}));
    ASSERT_TRUE(c->Sync());
    EXPECT_FALSE(c->Has(Type::ChatStatus));
}

TEST(RelayChat, ChannelsReachTheirSubscribersOnly) {
    RelayProcess relay;
    auto a = Chatter(relay, "SA");
    auto b = Chatter(relay, "SB");
    auto c = Chatter(relay, "SC");
    for (auto* x : {a.get(), b.get()}) {
        x->Send(Message(Type::ChatSubscribe).Add(Names({"world"})));
        auto sub = x->Wait(Type::ChatSubscribed);
        ASSERT_TRUE(sub);
        EXPECT_EQ(Values(*sub)[0], Names({"world"}));
    }
    c->Send(Message(Type::ChatPublish).Add("world").Add("not subscribed"));
    a->Send(Message(Type::ChatPublish).Add("world").Add("hello"));
    for (auto* x : {a.get(), b.get()}) {
        auto m = x->Wait(Type::ChatChannelMessage);
        ASSERT_TRUE(m);
        EXPECT_EQ(Values(*m), (std::vector<NetValue>{"world", "SA", "hello"}));
    }
    c->Sync();
    a->Sync();
    b->Sync();
    for (auto* x : {a.get(), b.get(), c.get()})
        EXPECT_FALSE(x->Has(Type::ChatChannelMessage));  // nothing of C's
    b->Send(Message(Type::ChatUnsubscribe).Add(Names({"world"})));
    ASSERT_TRUE(b->Wait(Type::ChatUnsubscribed));
    a->Send(Message(Type::ChatPublish).Add("world").Add("again"));
    ASSERT_TRUE(a->Wait(Type::ChatChannelMessage));
    b->Sync();
    EXPECT_FALSE(b->Has(Type::ChatChannelMessage));
}

TEST(RelayChat, ChatAndRoomConnectionsKeepToTheirOwnMessages) {
    RelayProcess relay;
    // One user may hold a room connection and a chat connection, not two chat connections.
    RawClient rooms(relay.port());
    ASSERT_TRUE(rooms.Hello("SA"));
    auto chat = Chatter(relay, "SA");
    RawClient twin(relay.port());
    twin.Send(Message(Type::ChatHello).Add(wire::kProtocolVersion).Add("heromerge").Add("1.0").Add("SA"));
    EXPECT_EQ(twin.WaitDisconnect(), DisconnectReason::UserOnline);

    chat->Send(CreateRoom("r", Room()));
    EXPECT_EQ(chat->WaitDisconnect(), DisconnectReason::UnknownType);
    rooms.Send(Message(Type::ChatPublish).Add("world").Add("hi"));
    EXPECT_EQ(rooms.WaitDisconnect(), DisconnectReason::UnknownType);
}

}  // namespace
}  // namespace relaytest
