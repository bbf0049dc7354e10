#pragma once
// One engine whose realtime kit sits on a hub the test holds (and whose clock the test moves a frame at a
// time), scripted peers on the same hub, and a networked component that writes down what it hears. The
// same fixture runs over a relay of the test's own (Form::Relay): a frame then first waits until the relay
// answered what the engine sent, and the peers' requests are answered before they return. Form::TwoRelays
// puts two relays on one private Redis: the engine on the first, the peers by turns on the other and the
// first, so a room made by one is reached by the next through a redirect.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kits/kits.h"
#include "tests/kits/kit_fixture.h"
#include "tests/relay/relay_fixture.h"

namespace kittest {

enum class Form { Hub, Relay, TwoRelays };
inline std::string FormName(const ::testing::TestParamInfo<Form>& info) {
    switch (info.param) {
        case Form::Hub:
            return "Hub";
        case Form::Relay:
            return "Relay";
        case Form::TwoRelays:
            return "TwoRelays";
    }
    return "?";
}

// The relay-servers of a form: none for the hub, `relay` alone, or `relay` and `far` sharing `redis`.
class RelayForm {
  protected:
    void StartRelays(Form form, std::vector<std::string> options = {}) {
        nearChatter_.reset();
        farChatter_.reset();
        far.reset();
        relay.reset();
        redis.reset();  // a relay's rooms outlive it in the directory for a while: a fresh one each time
        peers_ = 0;
        if (form == Form::Hub) return;
        if (form == Form::Relay) {
            relay = std::make_unique<relaytest::RelayProcess>(std::move(options));
            return;
        }
        redis = std::make_unique<relaytest::RedisServer>();
        relay = std::make_unique<relaytest::RelayProcess>(relaytest::OnRedis(*redis, options));
        far = std::make_unique<relaytest::RelayProcess>(relaytest::OnRedis(*redis, options));
    }
    static std::string AddressOf(const relaytest::RelayProcess& r) {
        return "127.0.0.1:" + std::to_string(r.port());
    }
    // The engine's relay.
    std::string RelayAddress() const { return AddressOf(*relay); }
    // The next peer's relay: with two, the far one first, then by turns.
    std::string PeerRelayAddress() { return AddressOf(far && peers_++ % 2 == 0 ? *far : *relay); }
    // With two relays: whatever either relay had passed on to the other through the directory before now
    // has been handed to the clients there (the relays share one ordered channel on Redis). A private
    // message each way between two chatters of the fixture's own, in an app of their own.
    void Crossed() {
        if (!far) return;
        if (!nearChatter_) {
            nearChatter_ = relaytest::Chatter(*relay, "CrossNear");
            farChatter_ = relaytest::Chatter(*far, "CrossFar");
        }
        Pass(*nearChatter_, *farChatter_, "CrossFar");
        Pass(*farChatter_, *nearChatter_, "CrossNear");
    }

    std::unique_ptr<relaytest::RedisServer> redis;
    std::unique_ptr<relaytest::RelayProcess> relay, far;

  private:
    static void Pass(relaytest::RawClient& from, relaytest::RawClient& to, const std::string& toUser) {
        using relaytest::wire::Type;
        from.Send(relaytest::wire::Message(Type::ChatSendPrivate).Add(toUser).Add("crossed"));
        EXPECT_TRUE(from.Wait(Type::ChatPrivate, std::chrono::seconds(20)));  // its own copy
        EXPECT_TRUE(to.Wait(Type::ChatPrivate, std::chrono::seconds(20)));
    }

    int peers_ = 0;
    std::unique_ptr<relaytest::RawClient> nearChatter_, farChatter_;
};

// A fixture run once per form: TEST_P(Both<SomeTest>, ...) after INSTANTIATE_TEST_SUITE_P.
template <class Base>
class Both : public Base, public ::testing::WithParamInterface<Form> {
  protected:
    Both() : Base(::testing::WithParamInterface<Form>::GetParam()) {}
};

// Notes every notice and every call it receives, as short lines.
class Ear : public kits::NetworkBehaviour {
  public:
    std::vector<std::string>* log = nullptr;
    std::vector<kits::MessageInfo> infos;

    void Awake() override {
        RegisterRpc("Ping", &Ear::Ping);
        RegisterRpc("Note", &Ear::Note);
    }
    void Ping(int n, const kits::MessageInfo& info) {
        infos.push_back(info);
        Add("Ping " + std::to_string(n));
    }
    void Note(std::string text) { Add("Note " + text); }

    void OnConnectedToMaster() override { Add("ConnectedToMaster"); }
    void OnDisconnected(kits::DisconnectCause cause) override {
        Add("Disconnected " + std::to_string(static_cast<int>(cause)));
    }
    void OnCreatedRoom() override { Add("CreatedRoom"); }
    void OnJoinedRoom() override { Add("JoinedRoom"); }
    void OnLeftRoom() override { Add("LeftRoom"); }
    void OnCreateRoomFailed(kits::RoomError code, const std::string&) override {
        Add("CreateFailed " + Code(code));
    }
    void OnJoinRoomFailed(kits::RoomError code, const std::string&) override {
        Add("JoinFailed " + Code(code));
    }
    void OnJoinRandomFailed(kits::RoomError code, const std::string&) override {
        Add("RandomFailed " + Code(code));
    }
    void OnPlayerEnteredRoom(const kits::PlayerRef& p) override {
        Add("Entered " + std::to_string(p->actorNumber));
    }
    void OnPlayerLeftRoom(const kits::PlayerRef& p) override {
        Add("Left " + std::to_string(p->actorNumber) + (p->isInactive ? " inactive" : ""));
    }
    void OnMasterClientSwitched(const kits::PlayerRef& p) override {
        Add("Master " + std::to_string(p->actorNumber));
    }
    void OnRoomPropertiesUpdate(const kits::PropertyTable& changed) override {
        Add("RoomProps" + Keys(changed));
    }
    void OnPlayerPropertiesUpdate(const kits::PlayerRef& p, const kits::PropertyTable& changed) override {
        Add("PlayerProps " + std::to_string(p->actorNumber) + Keys(changed));
    }
    void OnEvent(const kits::RealtimeEvent& e) override {
        Add("Event " + std::to_string(e.code) + " from " + std::to_string(e.senderActor) + " " +
            e.content.ToString());
    }
    void OnFriendListUpdate(const std::vector<kits::FriendInfo>& friends) override {
        std::string line = "Friends";
        for (const auto& f : friends)
            line += " " + f.userId + (f.isOnline ? "+" : "-") + (f.isInRoom ? "@" + f.room : "");
        Add(line);
    }

    void Add(std::string line) {
        if (log) log->push_back(std::move(line));
    }
    static std::string Code(kits::RoomError e) { return std::string(kits::RoomErrorName(e)); }
    static std::string Keys(const kits::PropertyTable& t) {
        std::string out;
        for (const auto& [k, v] : t)
            out += " " + k;
        return out;
    }
};

class RealtimeTest : public KitTest, public RelayForm {
  protected:
    explicit RealtimeTest(Form form = Form::Hub, std::vector<std::string> relayOptions = {}) : form_(form) {
        kits::RealtimeSettings settings;
        settings.appIdRealtime = "local";
        if (!OnHub()) {
            StartRelays(form_, std::move(relayOptions));
            settings.relay = RelayAddress();
            services().UseRelay(settings.relay);
        } else {
            services().UseHub(hub, false);
        }
        services().SetRealtimeSettings(settings);
        rt().SetUserId("S1");
        rt().SetNickName("One");
        engine().SetLogSink([this](engine::LogLevel level, std::string_view m) {
            if (level != engine::LogLevel::Info) warnings.emplace_back(m);
        });
    }

    kits::Realtime& rt() { return services().realtime(); }
    // A new hub or relay, and fresh kits on it (the same identity).
    void FreshService() {
        if (OnHub()) {
            hub = std::make_shared<kits::LocalHub>();
            services().UseHub(hub, false);
        } else {
            StartRelays(form_);
            services().UseRelay(RelayAddress());
        }
        rt().SetUserId("S1");
        rt().SetNickName("One");
    }
    bool OnHub() const { return form_ == Form::Hub; }
    // A peer's links to this test's service.
    kits::PeerLinks Links() {
        if (OnHub()) return {kits::MakeHubRealtimeLink(hub, false), kits::MakeHubChatLink(hub)};
        return kits::MakeRelayPeerLinks(PeerRelayAddress());
    }
    // One frame: the hub's clock first (or the relay's answers to what the engine sent), then the engine.
    void Frame(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            if (OnHub()) hub->Advance(1.0 / 60.0);
            if (kits::RelayRealtime* r = services().relayRealtime()) r->Settle(settleLimit);
            Step();
        }
    }
    // An object with a network view of that id and an Ear.
    Ear* NewEar(int viewId = 0, const std::string& name = "Ear") {
        auto* go = engine::GameObject::Create(name);
        go->AddComponent<kits::NetworkView>()->SetViewID(viewId);
        Ear* ear = go->AddComponent<Ear>();
        ear->log = &log;
        return ear;
    }
    void Connect() {
        ASSERT_TRUE(rt().Connect());
        Frame();
        ASSERT_TRUE(rt().IsConnectedAndReady());
    }
    // The engine's player joins the room a peer made.
    void JoinPeerRoom(kits::ScriptedPeer& peer, const std::string& room = "r",
                      kits::RoomOptions options = TwoPlayers()) {
        ASSERT_TRUE(peer.Connect());
        ASSERT_TRUE(peer.CreateRoom(room, options));
        Connect();
        ASSERT_TRUE(rt().JoinRoom(room));
        Frame();
        ASSERT_TRUE(rt().InRoom());
        peer.Take();
    }
    static kits::RoomOptions TwoPlayers() {
        kits::RoomOptions o;
        o.maxPlayers = 2;
        o.publishUserId = true;
        return o;
    }
    std::vector<std::string> TakeLog() {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }

    Form form_;
    // How long a frame waits for the relay's answers.
    std::chrono::milliseconds settleLimit = std::chrono::seconds(20);
    std::shared_ptr<kits::LocalHub> hub = std::make_shared<kits::LocalHub>();
    std::vector<std::string> log;
    std::vector<std::string> warnings;
};

}  // namespace kittest
