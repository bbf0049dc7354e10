#pragma once
// One engine whose realtime kit sits on a hub the test holds (and whose clock the test moves a frame at a
// time), scripted peers on the same hub, and a networked component that writes down what it hears. The
// same fixture runs over a relay of the test's own (Form::Relay): a frame then first waits until the relay
// answered what the engine sent, and the peers' requests are answered before they return.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kits/kits.h"
#include "tests/kits/kit_fixture.h"
#include "tests/relay/relay_fixture.h"

namespace kittest {

enum class Form { Hub, Relay };
inline std::string FormName(const ::testing::TestParamInfo<Form>& info) {
    return info.param == Form::Hub ? "Hub" : "Relay";
}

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

class RealtimeTest : public KitTest {
  protected:
    explicit RealtimeTest(Form form = Form::Hub, std::vector<std::string> relayOptions = {}) : form_(form) {
        kits::RealtimeSettings settings;
        settings.appIdRealtime = "local";
        if (form_ == Form::Relay) {
            relay = std::make_unique<relaytest::RelayProcess>(std::move(relayOptions));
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
            relay.reset();
            relay = std::make_unique<relaytest::RelayProcess>();
            services().UseRelay(RelayAddress());
        }
        rt().SetUserId("S1");
        rt().SetNickName("One");
    }
    bool OnHub() const { return form_ == Form::Hub; }
    std::string RelayAddress() const { return "127.0.0.1:" + std::to_string(relay->port()); }
    // A peer's links to this test's service.
    kits::PeerLinks Links() {
        if (OnHub()) return {kits::MakeHubRealtimeLink(hub, false), kits::MakeHubChatLink(hub)};
        return kits::MakeRelayPeerLinks(RelayAddress());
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
    std::unique_ptr<relaytest::RelayProcess> relay;
    // How long a frame waits for the relay's answers.
    std::chrono::milliseconds settleLimit = std::chrono::seconds(20);
    std::shared_ptr<kits::LocalHub> hub = std::make_shared<kits::LocalHub>();
    std::vector<std::string> log;
    std::vector<std::string> warnings;
};

}  // namespace kittest
