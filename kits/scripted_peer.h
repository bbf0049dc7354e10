#pragma once
// A player on a LocalHub that no engine runs: a test makes it connect, join, call, raise events and chat,
// and reads what reached it, so one engine can be tested against "the other player".
//
//   kits::ScriptedPeer other(hub, "S2", "Rival");
//   other.Connect();
//   other.JoinRoom("duel");
//   other.Call(1, "SetScore", kits::RpcTarget::All, 4);
//   for (const kits::HubMessage& m : other.Take()) ...
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kits/local_hub.h"
#include "kits/realtime_link.h"

namespace kits {

// A peer's own links to the service (realtime_link.h); each of its requests must have reached the
// service when the call returns, as the hub's do.
struct PeerLinks {
    std::unique_ptr<RealtimeLink> realtime;
    std::unique_ptr<ChatLink> chat;
};

class ScriptedPeer {
  public:
    ScriptedPeer(std::shared_ptr<LocalHub> hub, std::string userId, std::string nickName = {},
                 std::string appId = "local", std::string appVersion = "1");
    ScriptedPeer(PeerLinks links, std::string userId, std::string nickName = {}, std::string appId = "local",
                 std::string appVersion = "1");
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    // The hub it was made on (the first constructor).
    LocalHub& hub() { return *hub_; }
    const std::string& userId() const { return userId_; }

    // ---- realtime; each acts on the service at once
    bool Connect();
    void Disconnect();
    bool CreateRoom(std::string_view name, const RoomOptions& options = {});
    bool JoinRoom(std::string_view name);
    bool JoinRandomRoom(const PropertyTable& expected = {}, int expectedMaxPlayers = 0);
    bool RejoinRoom(std::string_view name);
    bool LeaveRoom(bool becomeInactive = false);
    bool SetRoomProperties(const PropertyTable& changes);
    bool SetPlayerProperties(const PropertyTable& changes);  // its own
    bool SetRoomOpen(bool open);
    template <class... A>
    bool Call(int viewId, std::string_view method, RpcTarget target, A&&... args) {
        return CallWith(viewId, method, target, NetArray{NetValue(std::forward<A>(args))...});
    }
    bool CallWith(int viewId, std::string_view method, RpcTarget target, const NetArray& args);
    bool RaiseEvent(int code, const NetValue& content, const RaiseEventOptions& options = {});
    bool SendStream(int viewId, const NetArray& values);
    bool LoadLevel(std::string_view scene);
    // Its actor number in its room, 0 outside one.
    int actorNumber() const;

    // What reached it by now (the hub's clock), in order; each message is handed out once.
    std::vector<HubMessage> Take();
    // Takes everything and keeps only the remote calls of that name.
    std::vector<HubMessage> TakeCalls(std::string_view method);

    // ---- chat
    bool ChatConnect();
    void ChatDisconnect();
    bool ChatSetStatus(int status, std::optional<NetValue> message = std::nullopt);
    bool ChatAddFriends(const std::vector<std::string>& userIds);
    bool ChatSend(std::string_view target, const NetValue& message);
    std::vector<ChatHubMessage> TakeChat();

  private:
    std::shared_ptr<LocalHub> hub_;
    std::unique_ptr<RealtimeLink> link_;
    std::unique_ptr<ChatLink> chat_;
    std::string userId_, nickName_, appId_, appVersion_;
};

}  // namespace kits
