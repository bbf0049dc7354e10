#pragma once
// What the realtime and chat kits ask of the service they talk to, one client's side of it: the in-process
// hub, or the relay over the network. The kits keep the game's side (players, views, callbacks, the frame
// rule); a link only carries requests out and hands back, in arrival order, what came for this client.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kits/local_hub.h"
#include "kits/net_value.h"
#include "kits/realtime.h"

namespace kits {

class RealtimeLink {
  public:
    virtual ~RealtimeLink() = default;

    // Seconds on the service's clock.
    virtual double Now() const = 0;
    // Once a frame, before TakeDue: the frame's unscaled seconds.
    virtual void Advance(double /*unscaledDelta*/) {}

    // `announce`: ConnectedToMaster follows. False when nothing will follow.
    virtual bool Connect(const LocalHub::ConnectRequest& request, bool announce) = 0;
    // `notify`: Disconnected follows; what was on its way is dropped.
    virtual void Disconnect(DisconnectCause cause, bool notify) = 0;
    virtual void SetNickName(const std::string& nickName) = 0;
    virtual bool JoinLobby() = 0;
    virtual bool CreateRoom(std::string_view name, const RoomOptions& options,
                            const PropertyTable& playerProps) = 0;
    virtual bool JoinRoom(std::string_view name, const PropertyTable& playerProps) = 0;
    virtual bool JoinRandomRoom(const PropertyTable& expected, int expectedMaxPlayers,
                                const PropertyTable& playerProps) = 0;
    virtual bool RejoinRoom(std::string_view name) = 0;
    virtual bool LeaveRoom(bool becomeInactive) = 0;
    virtual bool SetRoomProperties(const PropertyTable& changes) = 0;
    virtual bool SetPlayerProperties(int actor, const PropertyTable& changes) = 0;
    virtual bool SetRoomFlags(std::optional<bool> open, std::optional<bool> visible) = 0;
    virtual bool SendRpc(int viewId, std::string_view method, RpcTarget target, const NetArray& args) = 0;
    virtual bool RaiseEvent(int code, const NetValue& content, const RaiseEventOptions& options) = 0;
    virtual void RemoveCachedEvents(int code, const NetValue& key) = 0;
    // The streams of one tick, each a view id and its values.
    virtual bool SendStreams(const std::vector<std::pair<int, NetArray>>& streams) = 0;
    virtual bool LoadLevel(std::string_view scene) = 0;
    virtual bool FindFriends(const std::vector<std::string>& userIds) = 0;
    // This client's actor number in its room, 0 outside one.
    virtual int ActorNumber() const = 0;
    virtual int CountOfPlayers() const = 0;
    virtual int CountOfPlayersInRooms() const = 0;
    virtual int CountOfRooms() const = 0;
    // Everything that came for this client by now, in order.
    virtual std::vector<HubMessage> TakeDue() = 0;
};

class ChatLink {
  public:
    virtual ~ChatLink() = default;

    // Connected follows, or Disconnected when the service cannot be reached.
    virtual bool Connect(std::string_view appId, std::string_view appVersion, std::string_view userId) = 0;
    // Disconnected follows.
    virtual void Disconnect() = 0;
    virtual bool SetStatus(int status, std::optional<NetValue> message) = 0;
    virtual bool AddFriends(const std::vector<std::string>& userIds) = 0;
    virtual bool RemoveFriends(const std::vector<std::string>& userIds) = 0;
    virtual bool SendPrivate(std::string_view target, const NetValue& message) = 0;
    virtual bool Subscribe(const std::vector<std::string>& channels) = 0;
    virtual bool Unsubscribe(const std::vector<std::string>& channels) = 0;
    virtual bool Publish(std::string_view channel, const NetValue& message) = 0;
    virtual std::vector<ChatHubMessage> TakeDue() = 0;
};

// One client of a LocalHub.
std::unique_ptr<RealtimeLink> MakeHubRealtimeLink(std::shared_ptr<LocalHub> hub, bool advanceHubClock);
std::unique_ptr<ChatLink> MakeHubChatLink(std::shared_ptr<LocalHub> hub);

}  // namespace kits
