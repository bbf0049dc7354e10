#pragma once
// The relay's rooms and peers, apart from the network: what each message a peer sends does, and what the
// relay sends and to whom. The program (main.cpp) feeds it ENet's events and carries out its sends and
// disconnects; everything runs on one thread.
//
// Rooms are kept per app id and version and follow the in-process hub's rules: actors numbered from 1 in
// join order, the lowest active actor is the master, a dropped player stays inactive for the room's player
// time-to-live and may rejoin meanwhile, an empty room lives for its empty-room time-to-live. Beyond those:
// a user id is online once; a room whose players are all inactive takes only rejoins, and a create of its
// name replaces it; calls, events and properties naming a room the sender is not active in are dropped;
// the sender's actor is always the relay's; a sent time outside the relay clock's last 2 s becomes the
// time of receipt; at most 1,024 events are cached a room.
//
// A connection that begins with ChatHello is a chat connection instead: presence status to friends,
// private messages (the sender gets its own copy) and channels, per app id.
//
// With a shared directory (directory.h) several relays serve one game: a room lives on the relay that
// created it and a client asking another relay for it is sent there (Redirect); a user id is online once
// across them; random joins, counts, friend finding and chat reach the other relays' rooms and users.
// When the shared directory is lost, the duels end (their players are cut off, told why) and joins and
// hellos are refused until it is back.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/bytes.h"
#include "kits/net_value.h"
#include "kits/realtime.h"
#include "kits/wire.h"
#include "servers/relay/directory.h"

namespace relay {

using PeerId = uint32_t;

struct RelayConfig {
    size_t maxMessage = kits::wire::kMaxMessage;
    double rate = 60.0;           // messages a second a peer may send on average
    double burst = 120.0;         // and at once
    double silentSeconds = 10.0;  // a peer that sends nothing this long is cut off
    size_t cachedEventsPerRoom = 1024;
    size_t friendsPerPeer = 256;
    size_t channelsPerPeer = 64;
    double sentTimeWindow = 2.0;  // seconds before receipt a sent time may lie
};

// What the relay asks of the network.
class RelayOutput {
  public:
    virtual ~RelayOutput() = default;
    virtual void Send(PeerId peer, const engine::Bytes& message, uint8_t channel) = 0;
    virtual void Disconnect(PeerId peer, kits::wire::DisconnectReason reason) = 0;
};

class Relay {
  public:
    using Log = std::function<void(const std::string&)>;

    // Without a directory the relay is alone (the in-memory form).
    Relay(RelayConfig config, RelayOutput& out, Log log, Directory* directory = nullptr);

    // `now`: seconds on the relay clock (since start), never running back.
    void Connected(PeerId peer, double now);
    void Received(PeerId peer, engine::ByteView bytes, double now);
    // The peer is gone (it left, timed out, or the relay cut it off).
    void Disconnected(PeerId peer, double now);
    // Time-to-live timers and silent peers.
    void Tick(double now);
    // Cuts off every peer and withdraws this relay's rooms and users from the directory.
    void Shutdown();

    size_t PeerCount() const { return peers_.size(); }
    size_t RoomCount() const { return rooms_.size(); }
    // A room changed that the shared directory has not heard of yet: Tick soon, so a random join on
    // another relay finds it.
    bool DirectoryBehind() const { return !touched_.empty(); }

  private:
    struct Peer {
        bool greeted = false;
        std::string appId, appVersion, userId, nickName;
        bool inLobby = false;
        int room = 0;  // 0: none
        int actor = 0;
        double tokens = 0.0;
        double lastRefill = 0.0;
        double lastHeard = 0.0;
        bool claimed = false;  // its user id is held in the directory for it
        // A chat connection: status, friends and channels instead of rooms.
        bool chat = false;
        int status = 0;
        std::optional<kits::NetValue> statusMessage;
        std::set<std::string, std::less<>> friends, channels;
    };
    struct CachedEvent {
        int senderActor;
        int code;
        kits::NetValue content;
        double sentTime;
    };
    struct Slot {
        int actor = 0;
        std::string userId, nickName;
        bool inactive = false;
        kits::PropertyTable properties;
        PeerId peer = 0;  // 0 while inactive
        double inactiveSince = 0.0;
    };
    struct Room {
        int id = 0;
        std::string name, appId, appVersion;
        kits::RoomOptions options;
        kits::PropertyTable properties;
        std::vector<Slot> players;
        int nextActor = 1;
        int masterActor = 0;
        std::string level;
        std::vector<CachedEvent> cache;
        double emptySince = 0.0;
    };
    enum class Join { Create, ByName, Random, Rejoin };

    // Room traffic is forwarded in the message it came in, so `m` is changed.
    void Handle(PeerId id, Peer& p, kits::wire::Message& m);
    void Hello(PeerId id, Peer& p, kits::wire::Fields& f, bool chat);
    // What a peer's going ends: its room place, or its chat presence.
    void Gone(PeerId id, Peer& p);
    void HandleChat(PeerId id, Peer& p, const kits::wire::Message& m);
    static kits::wire::Message StatusOf(const Peer& who);
    void NotifyStatus(const Peer& who);
    // A chat message to this relay's peers: a status to the user's friends, a private message to its
    // target, a channel message to the channel's subscribers (`key`: that user or channel). With a shared
    // directory the other relays get it as well unless it came from them.
    void Deliver(const std::string& appId, const std::string& key, const kits::wire::Message& m,
                 PeerId except = 0, bool fromOthers = false);
    void DeliverPublished(const engine::Bytes& bytes);
    std::vector<PeerId> ChatPeersOf(const std::string& appId, std::string_view userId) const;
    void Cut(PeerId id, Peer& p, kits::wire::DisconnectReason reason, const std::string& why);
    void Send(PeerId to, const kits::wire::Message& m, uint8_t channel = kits::wire::kReliableChannel);
    void SendRoom(Room& room, const kits::wire::Message& m, PeerId except = 0,
                  uint8_t channel = kits::wire::kReliableChannel);
    double SentTime(double claimed) const;
    // `m` (already read) turned into the relay's `type`: the room name it began with becomes the sender's
    // `actor`, item `sentAt` the sent time as the relay takes it.
    kits::wire::Message& Forward(kits::wire::Message& m, kits::wire::Type type, int actor, size_t sentAt,
                                 double sent) const;
    // Applies `changes` unless the table would pass the wire's property cap (then an error to `id`).
    bool Merge(PeerId id, kits::PropertyTable& table, const kits::PropertyTable& changes);

    Room* RoomById(int id);
    Room* RoomByName(std::string_view name, const Peer& asker);
    // The room the message names when the peer is active in it; null (the message is dropped) else.
    Room* ActiveRoom(const Peer& p, std::string_view name);
    Slot* SlotOf(Room& room, int actor);
    static bool Full(const Room& room);
    static bool HasActive(const Room& room);
    static int ActiveCount(const Room& room);

    void Failed(PeerId id, Join join, kits::RoomError error, std::string text = {});
    void Redirect(PeerId id, Peer& p, Join join, const std::string& room, const std::string& address);
    // A join or rejoin naming a room this relay does not have: sent on when another relay has it.
    void Missing(PeerId id, Peer& p, Join join, const std::string& name);
    // Whether a join may go on: refused while the directory is lost; a user handed to another relay
    // takes its id back first (cut off when it is online there meanwhile).
    bool MayJoin(PeerId id, Peer& p, Join join);
    static Scope ScopeOf(const Peer& p) { return {p.appId, p.appVersion}; }
    static Scope ScopeOf(const Room& r) { return {r.appId, r.appVersion}; }
    static RoomSummary Summarize(const Room& room);
    static bool Matches(const RoomSummary& room, const kits::PropertyTable& expected, int expectedMax);
    Counts LocalCounts(const Scope& scope) const;
    // Only a shared directory hears of room changes; the memory one holds the rooms themselves.
    void Touch(const Room& room) {
        if (dir_.Shared()) touched_.insert(room.id);
    }
    // The touched rooms' summaries to the directory, and once a second this relay's counts.
    void Publish();
    void DirectoryLost();
    void DirectoryBack();
    void PlaceIn(const Peer& p, const std::string& room);
    void CreateRoom(PeerId id, Peer& p, std::string name, const kits::RoomOptions& options,
                    const kits::PropertyTable& playerProps);
    void JoinRoom(PeerId id, Peer& p, const std::string& name, const kits::PropertyTable& playerProps);
    void JoinRandom(PeerId id, Peer& p, const kits::PropertyTable& expected, int expectedMax,
                    const kits::PropertyTable& playerProps);
    void Rejoin(PeerId id, Peer& p, const std::string& name);
    void Enter(PeerId id, Peer& p, Room& room, const kits::PropertyTable& playerProps, Join join);
    void Welcome(PeerId id, Room& room, int actor, bool rejoin);
    void Leave(PeerId id, Peer& p, bool inactive);
    void Forget(Room& room, int actor);
    void ElectMaster(Room& room);
    void CloseRoom(int roomId);
    void CloseIfEmpty(int roomId);
    void ListRooms();
    void AddPlayer(kits::wire::Message& m, const Room& room, const Slot& s, PeerId forPeer) const;

    void RaiseEvent(PeerId id, Peer& p, Room& room, kits::wire::Message& m, kits::wire::Fields& f);

    RelayConfig config_;
    RelayOutput& out_;
    Log log_;
    std::unique_ptr<Directory> ownDirectory_;
    Directory& dir_;
    std::set<int> touched_;
    std::map<std::string, Scope> countedScopes_;
    double lastCounts_ = -1.0;
    double now_ = 0.0;
    std::map<PeerId, Peer> peers_;
    std::map<int, Room> rooms_;  // by id: creation order
    int nextRoom_ = 1;
    int unnamedRooms_ = 0;
};

}  // namespace relay
