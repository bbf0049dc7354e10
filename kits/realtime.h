#pragma once
// The realtime multiplayer service: a connection under a user id and nickname, rooms found at random or by
// name, room and player properties, a master client, one server clock, remote calls by method name on
// network views, raised events, networked objects made through the game's pool, and an offline mode in
// which the player is alone in a room of their own.
//
// Every result and every message from another player reaches the game on the main thread at the start of a
// later frame, never inside the call that caused it; the one exception is a call to all players, whose
// sender's copy runs inside the send. Messages of one sender reach each client in sending order.
//
//   auto& rt = kits::Services::Get().realtime();
//   rt.SetUserId("S12");
//   rt.SetNickName("Vaelkin12");
//   rt.Connect();                       // OnConnectedToMaster in a later frame
//   rt.JoinRandomRoom({{"Rank", 1}}, 2);  // OnJoinedRoom, or OnJoinRandomFailed with a code
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/codec/json_record.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/result.h"
#include "kits/net_value.h"

namespace engine {
class GameObject;
}

namespace kits {

class NetworkView;

// How the service is set up: the "realtime" object of settings.json.
struct RealtimeSettings {
    // The relay's "HOST:PORT"; empty: the in-process hub (an app alone in its rooms).
    std::string relay = "127.0.0.1:8640";
    std::string appIdRealtime;  // no id, no connection
    std::string appIdChat;      // read by the chat's owner; the chat kit takes it in Connect
    std::string appVersion = "1";
    std::string chatAppVersion = "1.0";
    int serializationRate = 10;  // state-stream writes per second

    static constexpr auto Fields() {
        return std::tuple{engine::Field("relay", &RealtimeSettings::relay),
                          engine::Field("appIdRealtime", &RealtimeSettings::appIdRealtime),
                          engine::Field("appIdChat", &RealtimeSettings::appIdChat),
                          engine::Field("appVersion", &RealtimeSettings::appVersion),
                          engine::Field("chatAppVersion", &RealtimeSettings::chatAppVersion),
                          engine::Field("serializationRate", &RealtimeSettings::serializationRate)};
    }
    // Defaults when the object is missing; an error for a value of the wrong type.
    static engine::Result<RealtimeSettings> FromSettings(const engine::OrderedJson& settings);
};

// A player of the current room. Handles stay readable after the player (or this client) left the room.
struct RealtimePlayer {
    int actorNumber = -1;
    std::string userId;  // empty for others unless the room publishes user ids
    std::string nickName;
    bool isLocal = false;
    // Away within the room's player time-to-live, or gone from the room.
    bool isInactive = false;
    bool isMasterClient = false;
    PropertyTable customProperties;
};
using PlayerRef = std::shared_ptr<const RealtimePlayer>;

struct RoomOptions {
    int maxPlayers = 0;  // 0: no cap
    bool isVisible = true;
    bool isOpen = true;
    PropertyTable customRoomProperties;
    // The properties a random join can match on.
    std::vector<std::string> customRoomPropertiesForLobby;
    bool publishUserId = false;
    // When false, a leaving player's cached events and networked objects stay in the room.
    bool cleanupCacheOnLeave = true;
    int playerTtl = 0;     // ms a dropped or inactive player keeps its place; negative: for ever
    int emptyRoomTtl = 0;  // ms a room without players is kept
};

// The room this client is in, as it last heard of it.
struct RealtimeRoom {
    std::string name;
    RoomOptions options;  // isOpen and isVisible follow the room's current state
    PropertyTable customProperties;
    std::vector<PlayerRef> players;  // in join order, inactive ones included
    int masterClientActor = 0;

    int PlayerCount() const;  // active players
    PlayerRef Player(int actorNumber) const;
};

// A room as a lobby lists it.
struct RoomInfo {
    std::string name;
    int playerCount = 0;
    int maxPlayers = 0;
    bool isOpen = true;
    PropertyTable lobbyProperties;
};

struct FriendInfo {
    std::string userId;
    bool isOnline = false;
    bool isInRoom = false;
    std::string room;
};

enum class ClientState { Disconnected, ConnectingToMaster, ConnectedToMaster, Joining, Joined, Leaving };

enum class DisconnectCause {
    ByClientLogic,  // the game asked
    ClientTimeout,  // the connection was lost
    ServerTimeout,
    ByServer,
    InvalidSettings,  // no application id
};

// Why a room could not be created or joined.
enum class RoomError {
    None = 0,
    NotConnected,
    NoMatch,  // no room fits a random join
    NotFound,
    Full,
    Closed,
    NameTaken,
    AlreadyJoined,   // this user is active in that room
    InactiveJoiner,  // this user is inactive there: rejoin instead
    NotInactive,     // nothing to rejoin: never there, or the time-to-live ran out
    InvalidOptions,
};
std::string_view RoomErrorName(RoomError error);

enum class RpcTarget { Others, All, MasterClient };

enum class EventReceivers { Others, All, MasterClient };
enum class EventCaching { DoNotCache, AddToRoomCache, RemoveFromRoomCache };
struct RaiseEventOptions {
    EventReceivers receivers = EventReceivers::Others;
    EventCaching caching = EventCaching::DoNotCache;
    std::vector<int> targetActors;  // when not empty, only these actors, whatever `receivers` says
};
// Codes the game may raise; the kit keeps the ones above for itself.
inline constexpr int kMaxGameEventCode = 199;

// What comes with every remote call, stream and event: who sent it and the server time of the send.
struct MessageInfo {
    PlayerRef sender;  // null for the server's own messages
    double sentServerTime = 0.0;
    engine::Ref<NetworkView> view;  // calls and streams
};

struct RealtimeEvent {
    int code = 0;
    NetValue content;
    int senderActor = 0;
    double sentServerTime = 0.0;
};

// The service's notices. The networked component base (network_behaviour.h) gets them while enabled;
// other listeners register with AddCallbackTarget.
class RealtimeCallbacks {
  public:
    virtual ~RealtimeCallbacks() = default;
    // On connecting, and again after every room this client leaves.
    virtual void OnConnectedToMaster() {}
    virtual void OnDisconnected(DisconnectCause /*cause*/) {}
    virtual void OnJoinedLobby() {}
    virtual void OnRoomListUpdate(const std::vector<RoomInfo>& /*rooms*/) {}
    virtual void OnCreatedRoom() {}
    virtual void OnCreateRoomFailed(RoomError /*code*/, const std::string& /*message*/) {}
    virtual void OnJoinedRoom() {}
    virtual void OnJoinRoomFailed(RoomError /*code*/, const std::string& /*message*/) {}
    virtual void OnJoinRandomFailed(RoomError /*code*/, const std::string& /*message*/) {}
    virtual void OnLeftRoom() {}
    virtual void OnPlayerEnteredRoom(const PlayerRef& /*player*/) {}
    // When a player goes inactive, and again when an inactive one is gone for good.
    virtual void OnPlayerLeftRoom(const PlayerRef& /*player*/) {}
    // Only the keys of that change; the writer hears of its own change too.
    virtual void OnRoomPropertiesUpdate(const PropertyTable& /*changed*/) {}
    virtual void OnPlayerPropertiesUpdate(const PlayerRef& /*player*/, const PropertyTable& /*changed*/) {}
    virtual void OnMasterClientSwitched(const PlayerRef& /*newMaster*/) {}
    virtual void OnFriendListUpdate(const std::vector<FriendInfo>& /*friends*/) {}
    virtual void OnEvent(const RealtimeEvent& /*event*/) {}
};

// Where networked objects come from and go back to (the game's unit pool).
class NetworkObjectPool {
  public:
    virtual ~NetworkObjectPool() = default;
    virtual engine::GameObject* Instantiate(const std::string& prefabId, engine::Vector3 position,
                                            engine::Quaternion rotation) = 0;
    virtual void Destroy(engine::GameObject* obj) = 0;
};

class Realtime {
  public:
    virtual ~Realtime() = default;

    virtual const RealtimeSettings& settings() const = 0;
    virtual void SetSettings(const RealtimeSettings& settings) = 0;

    // ---- identity, used by the next connection
    virtual void SetAppVersion(std::string version) = 0;
    virtual const std::string& AppVersion() const = 0;
    virtual void SetUserId(std::string userId) = 0;
    virtual const std::string& UserId() const = 0;
    // Also renames the local player of the current room.
    virtual void SetNickName(std::string nickName) = 0;
    virtual const std::string& NickName() const = 0;

    // ---- connection
    // False (and nothing follows) without an application id, in offline mode, or when already connected.
    virtual bool Connect() = 0;
    // After a lost connection: connects again and rejoins the last room (OnJoinedRoom, or OnJoinRoomFailed
    // followed by OnConnectedToMaster). False when there is nothing to rejoin or the client is connected.
    virtual bool ReconnectAndRejoin() = 0;
    // OnDisconnected(ByClientLogic) follows. A player in a room with a time-to-live stays there inactive.
    virtual void Disconnect() = 0;
    virtual ClientState State() const = 0;
    virtual bool IsConnected() const = 0;
    // Connected and not in the middle of joining or leaving.
    virtual bool IsConnectedAndReady() const = 0;

    // Offline: connected, alone in a room, master; calls to all or to the master run at once, calls to the
    // others reach nobody, events are dropped, the server time is the engine's unscaled time. Switching it
    // on ends a connection quietly, switching it off leaves the offline room quietly.
    virtual void SetOfflineMode(bool offline) = 0;
    virtual bool OfflineMode() const = 0;

    // Seconds on the one clock every client shares.
    virtual double ServerTime() const = 0;

    // ---- lobby and matchmaking
    virtual bool JoinLobby() = 0;
    virtual bool InLobby() const = 0;
    // A room whose lobby-listed properties hold every expected key with an equal value of the same type,
    // open, visible, not full and, when expectedMaxPlayers > 0, of that cap; the oldest such room.
    virtual bool JoinRandomRoom(const PropertyTable& expected, int expectedMaxPlayers) = 0;
    // An empty name lets the service name the room.
    virtual bool CreateRoom(std::string_view name, const RoomOptions& options) = 0;
    virtual bool JoinRoom(std::string_view name) = 0;
    virtual bool RejoinRoom(std::string_view name) = 0;
    // OnLeftRoom, then OnConnectedToMaster. An inactive player may rejoin within the time-to-live.
    virtual bool LeaveRoom(bool becomeInactive = false) = 0;
    virtual bool FindFriends(const std::vector<std::string>& userIds) = 0;
    virtual int CountOfPlayers() const = 0;
    virtual int CountOfPlayersInRooms() const = 0;
    virtual int CountOfRooms() const = 0;

    // ---- the room
    virtual bool InRoom() const = 0;
    virtual const RealtimeRoom* CurrentRoom() const = 0;
    // Outside a room: a player of actor number -1 carrying the properties to bring into the next room.
    virtual PlayerRef LocalPlayer() const = 0;
    virtual int LocalActorNumber() const = 0;
    virtual std::vector<PlayerRef> PlayerList() const = 0;        // join order, inactive ones included
    virtual std::vector<PlayerRef> PlayerListOthers() const = 0;  // the same without the local player
    virtual bool IsMasterClient() const = 0;
    virtual PlayerRef MasterClient() const = 0;
    // A set merges into what the room holds (a null value removes its key).
    virtual bool SetRoomProperties(const PropertyTable& changes) = 0;
    virtual bool SetPlayerProperties(const PlayerRef& player, const PropertyTable& changes) = 0;
    virtual bool SetLocalPlayerProperties(const PropertyTable& changes) = 0;
    virtual bool SetRoomOpen(bool open) = 0;
    virtual bool SetRoomVisible(bool visible) = 0;

    // ---- scenes: with the sync on, the master's scene load is followed by every member, and one who joins
    // later loads the master's scene. Calls, events and property changes arriving meanwhile wait until the
    // new scene's components are enabled.
    virtual void SetAutomaticallySyncScene(bool sync) = 0;
    virtual bool AutomaticallySyncScene() const = 0;
    // Loads the scene (at the end of the frame); the master also takes the room there.
    virtual void LoadLevel(std::string_view scene) = 0;

    // ---- events
    virtual bool RaiseEvent(int code, const NetValue& content, const RaiseEventOptions& options) = 0;

    // ---- networked objects
    // The pool is used while `owner` lives (null: until replaced); without one, templates are instantiated.
    virtual void SetObjectPool(NetworkObjectPool* pool, engine::Object* owner) = 0;
    // Made locally with fresh view ids for every network view on it, then on every other client.
    virtual engine::GameObject* NetworkInstantiate(std::string_view prefabId, engine::Vector3 position,
                                                   engine::Quaternion rotation) = 0;
    // Its creator or the master only.
    virtual bool NetworkDestroy(engine::GameObject* obj) = 0;
    // A view id of the local player (actor × 1000 + n); false outside a room or when all are used.
    virtual bool AllocateViewID(NetworkView& view) = 0;

    // ---- listeners beside the networked components; dropped once `owner` is destroyed
    virtual void AddCallbackTarget(RealtimeCallbacks* target, engine::Object* owner) = 0;
    virtual void RemoveCallbackTarget(RealtimeCallbacks* target) = 0;

    // ---- used by NetworkView
    virtual void RegisterView(NetworkView& view) = 0;
    virtual void UnregisterView(NetworkView& view, int viewId) = 0;
    virtual NetworkView* FindView(int viewId) const = 0;
    virtual void SendRpc(NetworkView& view, std::string_view method, RpcTarget target, NetArray args) = 0;
};

}  // namespace kits
