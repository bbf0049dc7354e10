// The chat kit, in process and (where the behaviour is the service's) over a relay: connecting, servicing,
// presence, private messages and channels.
#include <memory>
#include <string>
#include <vector>

#include "tests/kits/kit_fixture.h"
#include "tests/kits/realtime_fixture.h"

namespace {

using kits::NetValue;
using kits::ScriptedPeer;
using kittest::Form;
using Lines = std::vector<std::string>;
using Kind = kits::ChatHubMessage::Kind;
// The relay keeps each app's chat apart; the peers chat in the engine's.
constexpr const char* kChatApp = "chat-app";

struct ChatEar : engine::Component, kits::ChatListener {
    Lines log;
    void OnConnected() override { log.push_back("Connected"); }
    void OnDisconnected() override { log.push_back("Disconnected"); }
    void OnPrivateMessage(const std::string& sender, const NetValue& message,
                          const std::string& channel) override {
        log.push_back("Private " + sender + " " + message.ToString() + " on " + channel);
    }
    void OnStatusUpdate(const std::string& user, int status, bool gotMessage,
                        const NetValue& message) override {
        log.push_back("Status " + user + " " + std::to_string(status) +
                      (gotMessage ? " " + message.ToString() : ""));
    }
    void OnGetMessages(const std::string& channel, const std::vector<std::string>& senders,
                       const std::vector<NetValue>& messages) override {
        for (size_t i = 0; i < senders.size(); ++i)
            log.push_back("Channel " + channel + " " + senders[i] + " " + messages[i].ToString());
    }
    void OnSubscribed(const std::vector<std::string>& channels, const std::vector<bool>&) override {
        log.push_back("Subscribed " + channels.at(0));
    }
    Lines Take() {
        Lines out;
        out.swap(log);
        return out;
    }
};

class ChatTest : public kittest::KitTest, public kittest::RelayForm {
  protected:
    explicit ChatTest(Form form = Form::Hub) {
        StartRelays(form);
        if (relay) {
            services().UseRelay(RelayAddress());
        } else {
            services().UseHub(hub, false);
        }
        ear = NewEar();
    }
    bool OnHub() const { return !relay; }
    // A peer on this test's service; its requests are answered before they return.
    kits::PeerLinks Links() {
        if (OnHub()) return {kits::MakeHubRealtimeLink(hub, false), kits::MakeHubChatLink(hub)};
        return kits::MakeRelayPeerLinks(PeerRelayAddress());
    }
    ChatEar* NewEar() {
        auto* e = engine::GameObject::Create("ChatEar")->AddComponent<ChatEar>();
        chat().SetListener(e, e);
        return e;
    }
    kits::Chat& chat() { return services().chat(); }
    // A frame in which the game services the client, as its chat owner does each frame.
    void Serviced(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            if (OnHub()) hub->Advance(1.0 / 60.0);
            if (kits::RelayChat* r = services().relayChat()) {
                r->Settle();
                Crossed();  // what the engine sent reached the far relay, and what came from there is here
                r->Settle();
            }
            Step();
            chat().Service();
        }
    }
    void Connect() {
        ASSERT_TRUE(chat().Connect("chat-app", "1.0", "S1"));
        Serviced();
        ASSERT_EQ(ear->Take(), Lines{"Connected"});
    }

    std::shared_ptr<kits::LocalHub> hub = std::make_shared<kits::LocalHub>();
    ChatEar* ear = nullptr;
};
using ChatForms = kittest::Both<ChatTest>;
INSTANTIATE_TEST_SUITE_P(Forms, ChatForms, ::testing::Values(Form::Hub, Form::Relay, Form::TwoRelays),
                         kittest::FormName);

TEST_F(ChatTest, NoticesReachTheListenerOnlyWhenServicedAndWaitWhileNotServiced) {
    EXPECT_FALSE(chat().Connect("", "1.0", "S1"));  // no application id, no connection
    EXPECT_EQ(chat().State(), kits::ChatState::Disconnected);

    ASSERT_TRUE(chat().Connect("chat-app", "1.0", "S1"));
    EXPECT_EQ(chat().State(), kits::ChatState::Connecting);
    chat().Service();  // in the frame of the call: nothing yet
    EXPECT_TRUE(ear->Take().empty());

    // Paused: frames pass without servicing; the notices wait and then come in order.
    ScriptedPeer friendly(hub, "S2");
    ASSERT_TRUE(friendly.ChatConnect());
    hub->Advance(1.0 / 60.0);
    Step();
    EXPECT_FALSE(chat().CanChat());
    Step(3);
    EXPECT_TRUE(ear->Take().empty());
    EXPECT_EQ(services().localChat()->heldCount(), 1u);
    chat().Service();
    EXPECT_EQ(ear->Take(), Lines{"Connected"});
    EXPECT_TRUE(chat().CanChat());
    ASSERT_TRUE(friendly.ChatSend("S1", "a"));
    ASSERT_TRUE(friendly.ChatSend("S1", "b"));
    Step(2);
    chat().Service();
    EXPECT_EQ(ear->Take(), (Lines{"Private S2 \"a\" on S1:S2", "Private S2 \"b\" on S1:S2"}));
}

TEST_P(ChatForms, APrivateMessageIsAlsoDeliveredToItsSenderOnItsChannelWithTheTarget) {
    Connect();
    ScriptedPeer other(Links(), "S2", "", kChatApp);
    ASSERT_TRUE(other.ChatConnect());
    ASSERT_TRUE(chat().SendPrivateMessage("S2", ">GetStatus"));
    ASSERT_TRUE(chat().SendPrivateMessage("S2", engine::Bytes(4, 0)));
    Serviced();
    EXPECT_EQ(ear->Take(), (Lines{"Private S1 \">GetStatus\" on S1:S2", "Private S1 4 bytes on S1:S2"}));
    std::vector<std::string> channels;
    for (const auto& m : other.TakeChat())
        if (m.kind == Kind::PrivateMessage) channels.push_back(m.sender + " " + m.channel);
    EXPECT_EQ(channels, (Lines{"S1 S2:S1", "S1 S2:S1"}));

    // The table the game keeps: one channel per other user, which the game can remove.
    EXPECT_EQ(chat().PrivateChannelNameByUser("S2"), "S1:S2");
    ASSERT_EQ(chat().PrivateChannels().count("S1:S2"), 1u);
    EXPECT_EQ(chat().PrivateChannels().at("S1:S2").messages.size(), 2u);
    EXPECT_TRUE(chat().RemovePrivateChannel("S1:S2"));
    EXPECT_FALSE(chat().RemovePrivateChannel("S1:S2"));
    EXPECT_TRUE(chat().PrivateChannels().empty());

    // To its own id: one copy.
    ASSERT_TRUE(chat().SendPrivateMessage("S1", "self"));
    Serviced();
    EXPECT_EQ(ear->Take(), Lines{"Private S1 \"self\" on S1:S1"});
}

TEST_P(ChatForms, AFriendsPresenceComesOnSubscribingOnEachChangeAndAsZeroOnDisconnect) {
    ScriptedPeer online(Links(), "S2", "", kChatApp);
    ScriptedPeer offline(Links(), "S3", "", kChatApp);
    ASSERT_TRUE(online.ChatConnect());
    Connect();
    ASSERT_TRUE(online.ChatSetStatus(kits::ChatUserStatus::Online));
    Serviced();  // the status has reached every relay before the friend is added
    ASSERT_TRUE(chat().AddFriends({"S2", "S3"}));
    Serviced();
    EXPECT_EQ(ear->Take(), Lines{"Status S2 2"});  // only the friend online

    ASSERT_TRUE(online.ChatSetStatus(kits::ChatUserStatus::Playing, NetValue("S2:S1")));
    Serviced();
    EXPECT_EQ(ear->Take(), Lines{"Status S2 6 \"S2:S1\""});
    online.ChatDisconnect();
    Serviced();
    EXPECT_EQ(ear->Take(), Lines{"Status S2 0"});

    // Its own status reaches those who follow it, only while connected.
    ASSERT_TRUE(offline.ChatConnect());
    ASSERT_TRUE(offline.ChatAddFriends({"S1"}));
    ASSERT_TRUE(chat().SetOnlineStatus(kits::ChatUserStatus::Online));
    auto seen = offline.TakeChat();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().kind, Kind::StatusUpdate);
    EXPECT_EQ(seen.back().status, 2);
    EXPECT_FALSE(seen.back().gotMessage);
    chat().Disconnect();
    EXPECT_FALSE(chat().SetOnlineStatus(kits::ChatUserStatus::Online));
    seen = offline.TakeChat();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].status, 0);
    Serviced();
    EXPECT_EQ(ear->Take(), Lines{"Disconnected"});
}

TEST_P(ChatForms, SendsWhileDisconnectedAreDropped) {
    ScriptedPeer other(Links(), "S2", "", kChatApp);
    ASSERT_TRUE(other.ChatConnect());
    EXPECT_FALSE(chat().SendPrivateMessage("S2", ">Invite Me"));
    EXPECT_FALSE(chat().AddFriends({"S2"}));
    EXPECT_FALSE(chat().PublishMessage("lobby", "hi"));
    Connect();
    chat().Disconnect();
    EXPECT_FALSE(chat().SendPrivateMessage("S2", ">Invite Me"));
    Serviced();
    if (OnHub()) EXPECT_TRUE(hub->outbox().empty());
    for (const auto& m : other.TakeChat())
        EXPECT_NE(m.kind, Kind::PrivateMessage);
}

TEST_P(ChatForms, PublicChannelsCarryMessagesToTheirSubscribers) {
    Connect();
    ASSERT_TRUE(chat().Subscribe({"lobby"}));
    Serviced();
    EXPECT_EQ(ear->Take(), Lines{"Subscribed lobby"});
    ASSERT_TRUE(chat().PublishMessage("lobby", "hello"));
    EXPECT_FALSE(chat().PublishMessage("elsewhere", "hello"));  // not subscribed
    Serviced();
    EXPECT_EQ(ear->Take(), Lines{"Channel lobby S1 \"hello\""});
    kits::ChatChannel* lobby = chat().PublicChannel("lobby");
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->messages.size(), 1u);
    lobby->ClearMessages();
    EXPECT_TRUE(chat().PublicChannel("lobby")->messages.empty());
}

// The engine's chat on one relay, its friend's on the other, the two relays on one Redis.
class ChatOverTwoRelays : public ChatTest {
  protected:
    ChatOverTwoRelays() : ChatTest(Form::TwoRelays) {}
};

TEST_F(ChatOverTwoRelays, StatusAndPrivateMessagesReachAUserOnTheOtherRelayWithTheSendersCopy) {
    Connect();
    ScriptedPeer friendly(Links(), "S2", "", kChatApp);  // on the far relay
    ASSERT_TRUE(friendly.ChatConnect());
    ASSERT_TRUE(friendly.ChatAddFriends({"S1"}));
    ASSERT_TRUE(chat().AddFriends({"S2"}));
    Serviced();
    EXPECT_TRUE(ear->Take().empty());  // no status set yet

    ASSERT_TRUE(friendly.ChatSetStatus(kits::ChatUserStatus::Playing, NetValue("S2:S1")));
    ASSERT_TRUE(chat().SetOnlineStatus(kits::ChatUserStatus::Online));
    Serviced();
    EXPECT_EQ(ear->Take(), Lines{"Status S2 6 \"S2:S1\""});
    auto seen = friendly.TakeChat();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().kind, Kind::StatusUpdate);
    EXPECT_EQ(seen.back().sender, "S1");
    EXPECT_EQ(seen.back().status, 2);

    ASSERT_TRUE(chat().SendPrivateMessage("S2", "rematch?"));
    Serviced();
    EXPECT_EQ(ear->Take(), Lines{"Private S1 \"rematch?\" on S1:S2"});  // the sender's copy
    Lines got;
    for (const auto& m : friendly.TakeChat())
        if (m.kind == Kind::PrivateMessage)
            got.push_back(m.sender + " " + m.channel + " " + m.message.ToString());
    EXPECT_EQ(got, Lines{"S1 S2:S1 \"rematch?\""});
    ASSERT_TRUE(friendly.ChatSend("S1", "yes"));
    Serviced();
    EXPECT_EQ(ear->Take(), Lines{"Private S2 \"yes\" on S1:S2"});

    // Gone from the far relay: offline here.
    friendly.ChatDisconnect();
    Serviced();
    EXPECT_EQ(ear->Take(), Lines{"Status S2 0"});
}

}  // namespace
