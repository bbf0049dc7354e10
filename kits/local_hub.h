#pragma once
// The in-process service both the realtime and the chat kits talk to: one per test or app process, outside
// the engines, so two engines (two players) and scripted peers can meet in its rooms and channels.
//
// It keeps a server clock that only moves when told (Advance), delivers what one client sends to another
// after the latency of that link (default 0: the receiver's next frame), never drops or reorders, runs the
// rooms' player and empty-room time-to-live timers on its clock, keeps each room's event cache, and logs
// everything the clients send (outbox). Clients take what is due with TakeDue; the hub never calls them.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kits/net_value.h"
#include "kits/realtime.h"

namespace kits {

// A player as a room's message describes it.
struct HubPlayerState {
    int actor = 0;
    std::string userId;  // empty when the room does not publish user ids (and it is not the receiver)
    std::string nickName;
    bool inactive = false;
    PropertyTable properties;
};

struct HubRoomState {
    std::string name;
    RoomOptions options;
    PropertyTable properties;
    std::vector<HubPlayerState> players;
    int masterActor = 0;
    std::string level;  // the scene the master took the room to
};

// What reaches a realtime client.
struct HubMessage {
    enum class Kind {
        ConnectedToMaster,
        Disconnected,
        JoinedLobby,
        RoomList,
        CreatedRoom,
        JoinedRoom,
        JoinFailed,
        LeftRoom,
        PlayerEntered,
        PlayerLeft,
        MasterSwitched,
        RoomProperties,
        RoomFlags,
        PlayerProperties,
        Rpc,
        Event,
        Stream,
        LoadLevel,
        FriendList,
    };
    enum class Join { Create, ByName, Random, Rejoin };

    Kind kind = Kind::ConnectedToMaster;
    double sentTime = 0.0;
    int senderActor = 0;  // 0: the service itself

    DisconnectCause cause = DisconnectCause::ByClientLogic;  // Disconnected
    Join join = Join::ByName;                                // JoinFailed
    RoomError error = RoomError::None;                       // JoinFailed
    std::string text;          // JoinFailed: message; Rpc: method; LoadLevel: scene
    HubRoomState room;         // JoinedRoom; RoomFlags (options.isOpen, options.isVisible)
    int yourActor = 0;         // JoinedRoom
    HubPlayerState player;     // PlayerEntered; PlayerLeft, MasterSwitched, PlayerProperties: actor
    PropertyTable properties;  // RoomProperties, PlayerProperties: the keys of the change
    int viewId = 0;            // Rpc, Stream
    RpcTarget target = RpcTarget::Others;
    NetArray args;                // Rpc: arguments; Stream: values
    int code = 0;                 // Event
    NetValue content;             // Event
    std::vector<RoomInfo> rooms;  // RoomList
    std::vector<FriendInfo> friends;
};

// What reaches a chat client.
struct ChatHubMessage {
    enum class Kind {
        Connected,
        Disconnected,
        PrivateMessage,
        StatusUpdate,
        ChannelMessages,
        Subscribed,
        Unsubscribed
    };
    Kind kind = Kind::Connected;
    double sentTime = 0.0;
    std::string sender;  // PrivateMessage, ChannelMessages; StatusUpdate: the user whose status changed
    std::string channel;
    NetValue message;
    int status = 0;
    bool gotMessage = false;
    std::vector<std::string> channels;  // Subscribed, Unsubscribed
};

// One thing a client sent, as the hub took it.
struct OutboxEntry {
    enum class What {
        Rpc,
        Event,
        RoomProperties,
        PlayerProperties,
        Stream,
        LoadLevel,
        PrivateMessage,
        PublicMessage,
        Status
    };
    What what = What::Rpc;
    double sentTime = 0.0;
    std::string sender;  // user id
    std::string room;
    std::string name;    // method, scene, event code, chat target or channel
    std::string target;  // "Others", "All", "MasterClient"; events: receivers
    NetArray args;       // call arguments, stream values, event content, chat message, status
    PropertyTable properties;
};

class LocalHub {
  public:
    static constexpr int kNoClient = -1;

    LocalHub() = default;
    LocalHub(const LocalHub&) = delete;
    LocalHub& operator=(const LocalHub&) = delete;

    // ---- the clock, timers and links
    double Now() const { return now_; }
    // Moves the clock on and runs the time-to-live timers that came due.
    void Advance(double seconds);
    void SetTime(double seconds);
    // Seconds from a send to its arrival, on every link / from one user to another (a user's link to
    // itself carries the answers to its own requests).
    void SetLatency(double seconds) { defaultLatency_ = seconds; }
    void SetLinkLatency(std::string_view fromUser, std::string_view toUser, double seconds);

    // ---- steering
    // Ends a user's realtime connection as if the network failed: in a room with a time-to-live it stays
    // there inactive. The client hears OnDisconnected(cause).
    void Drop(std::string_view userId, DisconnectCause cause = DisconnectCause::ClientTimeout);
    const std::vector<OutboxEntry>& outbox() const { return outbox_; }
    void ClearOutbox() { outbox_.clear(); }

    // ---- read back
    bool HasRoom(std::string_view name) const;
    std::optional<HubRoomState> Room(std::string_view name) const;
    std::vector<std::string> RoomNames() const;  // in creation order
    int CountOfPlayers() const;
    int CountOfPlayersInRooms() const;
    int CountOfRooms() const { return static_cast<int>(rooms_.size()); }

    // ---- the realtime service, for the clients
    struct ConnectRequest {
        std::string appId;
        std::string appVersion;
        std::string userId;
        std::string nickName;
    };
    int AddClient();
    // Disconnects quietly and forgets the client.
    void RemoveClient(int client);
    // `announce`: ConnectedToMaster follows. A user id another connection of the app holds is turned away:
    // Disconnected(ByServer) follows.
    bool Connect(int client, const ConnectRequest& request, bool announce = true);
    // `notify`: Disconnected follows; what was on its way to the client is dropped.
    void Disconnect(int client, DisconnectCause cause, bool notify);
    bool IsConnected(int client) const;
    // Its actor number in its room, 0 outside one.
    int ActorOf(int client) const;
    void SetNickName(int client, std::string nickName);
    bool JoinLobby(int client);
    // A name taken by a room with no active player replaces that room.
    bool CreateRoom(int client, std::string_view name, const RoomOptions& options,
                    const PropertyTable& playerProps);
    // A room with no active player takes rejoins only.
    bool JoinRoom(int client, std::string_view name, const PropertyTable& playerProps);
    bool JoinRandomRoom(int client, const PropertyTable& expected, int expectedMaxPlayers,
                        const PropertyTable& playerProps);
    bool RejoinRoom(int client, std::string_view name);
    // ConnectedToMaster follows LeftRoom.
    bool LeaveRoom(int client, bool becomeInactive);
    bool SetRoomProperties(int client, const PropertyTable& changes);
    bool SetPlayerProperties(int client, int actor, const PropertyTable& changes);
    bool SetRoomFlags(int client, std::optional<bool> open, std::optional<bool> visible);
    bool SendRpc(int client, int viewId, std::string_view method, RpcTarget target, const NetArray& args);
    bool RaiseEvent(int client, int code, const NetValue& content, const RaiseEventOptions& options);
    // Takes cached events of this client's actor with `code` whose content's first element equals `key`.
    void RemoveCachedEvents(int client, int code, const NetValue& key);
    bool SendStream(int client, int viewId, const NetArray& values);
    // The master only.
    bool LoadLevel(int client, std::string_view scene);
    bool FindFriends(int client, const std::vector<std::string>& userIds);
    // Everything that reached the client by now, in order.
    std::vector<HubMessage> TakeDue(int client);

    // ---- the chat service, for the clients
    int AddChatClient();
    void RemoveChatClient(int client);
    bool ChatConnect(int client, std::string_view appId, std::string_view appVersion,
                     std::string_view userId);
    void ChatDisconnect(int client);
    bool ChatIsConnected(int client) const;
    bool ChatSetStatus(int client, int status, std::optional<NetValue> message);
    bool ChatAddFriends(int client, const std::vector<std::string>& userIds);
    bool ChatRemoveFriends(int client, const std::vector<std::string>& userIds);
    bool ChatSendPrivate(int client, std::string_view target, const NetValue& message);
    bool ChatSubscribe(int client, const std::vector<std::string>& channels);
    bool ChatUnsubscribe(int client, const std::vector<std::string>& channels);
    bool ChatPublish(int client, std::string_view channel, const NetValue& message);
    std::vector<ChatHubMessage> TakeDueChat(int client);

  private:
    template <class M>
    struct Pending {
        double due;
        uint64_t seq;
        M msg;
    };
    struct Client {
        bool connected = false;
        ConnectRequest who;
        bool inLobby = false;
        int room = 0;  // room id, 0: none
        int actor = 0;
        std::deque<Pending<HubMessage>> inbox;
        std::map<int, double> lastDue;  // by sending client
    };
    struct CachedEvent {
        int senderActor;
        int code;
        NetValue content;
        double sentTime;
    };
    struct PlayerSlot {
        HubPlayerState state;
        int client = kNoClient;  // kNoClient while inactive
        double inactiveSince = 0.0;
    };
    struct HubRoom {
        int id = 0;
        std::string name;
        std::string appId, appVersion;
        RoomOptions options;
        PropertyTable properties;
        std::vector<PlayerSlot> players;
        int nextActor = 1;
        int masterActor = 0;
        std::string level;
        std::vector<CachedEvent> cache;
        double emptySince = 0.0;
    };
    struct ChatClient {
        bool connected = false;
        std::string userId;
        int status = 0;
        std::optional<NetValue> statusMessage;
        std::set<std::string> friends;
        std::set<std::string> channels;
        std::deque<Pending<ChatHubMessage>> inbox;
        std::map<int, double> lastDue;
    };

    Client* Find(int client);
    const Client* Find(int client) const;
    HubRoom* RoomById(int id);
    HubRoom* RoomOf(const Client& c);
    HubRoom* RoomByName(std::string_view name, const Client& asker);
    PlayerSlot* Slot(HubRoom& room, int actor);
    double Latency(std::string_view fromUser, std::string_view toUser) const;
    double Due(std::map<int, double>& lastDue, int from, std::string_view fromUser, std::string_view toUser);
    // `sentTime` < 0: now.
    void Send(int to, int from, HubMessage msg, double sentTime = -1.0);
    void SendChat(int to, int from, ChatHubMessage msg);
    // To every active member of the room but `except`.
    void SendRoom(HubRoom& room, int from, const HubMessage& msg, int exceptClient = kNoClient);
    HubRoomState Describe(const HubRoom& room, int forClient) const;
    HubPlayerState Describe(const HubRoom& room, const PlayerSlot& p, int forClient) const;
    bool CanJoin(const Client& c) const;
    void Failed(int client, HubMessage::Join join, RoomError error, std::string text);
    void Enter(int client, HubRoom& room, const PropertyTable& playerProps, HubMessage::Join join);
    void Welcome(int client, HubRoom& room, int actor, bool rejoin);
    void Leave(int client, bool inactive);
    void Forget(HubRoom& room, int actor);
    void ElectMaster(HubRoom& room);
    void CloseEmptyRoom(int roomId);
    void RunTimers();
    void ListRooms();
    bool Full(const HubRoom& room) const;
    // A room none of whose players is active takes rejoins only.
    static bool HasActive(const HubRoom& room);
    void Log(OutboxEntry::What what, const Client& c, std::string name, std::string target, NetArray args,
             PropertyTable props = {});
    void LogChat(OutboxEntry::What what, const ChatClient& c, std::string name, NetArray args);
    std::vector<int> ChatClientsOf(std::string_view userId) const;
    void NotifyStatus(const ChatClient& who);

    double now_ = 0.0;
    double defaultLatency_ = 0.0;
    std::map<std::pair<std::string, std::string>, double, std::less<>> linkLatency_;
    uint64_t seq_ = 0;
    int nextClient_ = 1;
    int nextRoom_ = 1;
    int unnamedRooms_ = 0;
    std::map<int, Client> clients_;
    std::map<int, HubRoom> rooms_;  // by id: creation order
    std::map<int, ChatClient> chatClients_;
    std::vector<OutboxEntry> outbox_;
};

}  // namespace kits
