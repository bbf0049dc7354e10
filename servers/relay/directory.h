#pragma once
// Where the relay's rooms and users are known beyond the relay itself. The in-memory form knows of no other
// relay: the relay's own rooms are all there is. The Redis form is shared by every relay on one Redis: room
// names, their places and lobby summaries, user ids online, counts per app id and version, chat between
// relays by publish. A room lives on the relay that created it; the others send its clients there.
//
// Only joins, leaves, hellos, chat and a heartbeat a second reach the directory; what is said inside a room
// never does.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/bytes.h"
#include "engine/core/result.h"
#include "kits/net_value.h"

namespace relay {

// Rooms and counts are kept per app id and app version.
struct Scope {
    std::string appId, appVersion;
};

// What a room shows to the other relays' random joins.
struct RoomSummary {
    int maxPlayers = 0;
    bool open = true, visible = true;
    int players = 0;  // places taken, inactive players included
    int active = 0;
    kits::PropertyTable lobby;  // the lobby-listed room properties
    int64_t order = 0;          // creation order across relays
};

struct RemoteRoom {
    std::string name, address;
    RoomSummary summary;
};

struct Counts {
    int players = 0, inRooms = 0, rooms = 0;
};

enum class Answer {
    Ok,
    Elsewhere,    // the room (or user) is held by another live relay
    Refused,      // a place: the room is full or gone
    Unavailable,  // the directory cannot be reached
};

struct RoomAnswer {
    Answer answer = Answer::Ok;
    std::string address;  // Elsewhere: that relay's address
};

// The two services a user id is online once in.
enum class Service { Rooms, Chat };

class Directory {
  public:
    virtual ~Directory() = default;

    // False while a shared directory cannot be reached: duels have been ended, joins and hellos are refused.
    virtual bool Available() const = 0;
    virtual bool Shared() const = 0;

    virtual Answer ClaimUser(Service service, const std::string& appId, const std::string& userId) = 0;
    virtual void ReleaseUser(Service service, const std::string& appId, const std::string& userId) = 0;
    // Per user id: the room it is in ("" for none) when it is online on another relay, else nothing.
    virtual std::vector<std::optional<std::string>> UsersElsewhere(
        const std::string& appId, const std::vector<std::string>& userIds) = 0;
    virtual void SetUserRoom(const std::string& appId, const std::string& userId,
                             const std::string& room) = 0;

    // Ok when no other live relay holds the name (nor ever did, or it went silent).
    virtual RoomAnswer FindRoom(const Scope& scope, const std::string& name) = 0;
    // Takes the name for this relay unless another live relay holds it.
    virtual RoomAnswer ClaimRoom(const Scope& scope, const std::string& name, const RoomSummary& summary) = 0;
    // One place of a room of this relay, unless its cap is reached: one atomic step for all relays.
    virtual Answer TakePlace(const Scope& scope, const std::string& name, int maxPlayers) = 0;
    virtual void ReleasePlace(const Scope& scope, const std::string& name) = 0;
    virtual void UpdateRoom(const Scope& scope, const std::string& name, const RoomSummary& summary) = 0;
    virtual void DropRoom(const Scope& scope, const std::string& name) = 0;
    // Rooms of the other live relays, oldest first.
    virtual std::vector<RemoteRoom> OtherRooms(const Scope& scope) = 0;
    // Players, players in rooms and rooms of the other live relays.
    virtual Counts OtherCounts(const Scope& scope) = 0;
    // This relay's own, for the others' counts.
    virtual void SetCounts(const Scope& scope, const Counts& counts) = 0;

    // Chat: a message for the other relays (an encoded wire message), and the presence kept for them.
    virtual void Publish(const engine::Bytes& message) = 0;
    virtual void SetStatus(const std::string& appId, const std::string& userId,
                           const std::optional<engine::Bytes>& status) = 0;
    // The status of users online on other relays (encoded), for those that have one.
    virtual std::vector<engine::Bytes> StatusesOf(const std::string& appId,
                                                  const std::vector<std::string>& userIds) = 0;

    struct Events {
        std::vector<engine::Bytes> published;  // from the other relays
        bool lost = false;                     // the directory went away (or this relay was given up)
        bool regained = false;                 // back again, under a fresh registration
    };
    // Heartbeat, what was published, losing and regaining the directory; never blocks for long.
    virtual Events Poll(double now) = 0;
    // Withdraws this relay's rooms and users (a clean stop).
    virtual void Withdraw() = 0;
};

// This relay alone.
class MemoryDirectory : public Directory {
  public:
    bool Available() const override { return true; }
    bool Shared() const override { return false; }
    Answer ClaimUser(Service, const std::string&, const std::string&) override { return Answer::Ok; }
    void ReleaseUser(Service, const std::string&, const std::string&) override {}
    std::vector<std::optional<std::string>> UsersElsewhere(const std::string&,
                                                           const std::vector<std::string>& userIds) override {
        return std::vector<std::optional<std::string>>(userIds.size());
    }
    void SetUserRoom(const std::string&, const std::string&, const std::string&) override {}
    RoomAnswer FindRoom(const Scope&, const std::string&) override { return {}; }
    RoomAnswer ClaimRoom(const Scope&, const std::string&, const RoomSummary&) override { return {}; }
    Answer TakePlace(const Scope&, const std::string&, int) override { return Answer::Ok; }
    void ReleasePlace(const Scope&, const std::string&) override {}
    void UpdateRoom(const Scope&, const std::string&, const RoomSummary&) override {}
    void DropRoom(const Scope&, const std::string&) override {}
    std::vector<RemoteRoom> OtherRooms(const Scope&) override { return {}; }
    Counts OtherCounts(const Scope&) override { return {}; }
    void SetCounts(const Scope&, const Counts&) override {}
    void Publish(const engine::Bytes&) override {}
    void SetStatus(const std::string&, const std::string&, const std::optional<engine::Bytes>&) override {}
    std::vector<engine::Bytes> StatusesOf(const std::string&, const std::vector<std::string>&) override {
        return {};
    }
    Events Poll(double) override { return {}; }
    void Withdraw() override {}
};

// Where a Redis directory is: "redis://HOST:PORT/DB" (DB optional, 0) or "unix:PATH".
struct RedisAddress {
    std::string host;
    int port = 0;
    std::string socketPath;  // set for unix:
    int db = 0;
};
engine::Result<RedisAddress> ParseRedisAddress(const std::string& text);

// Connects at once; an error when Redis cannot be reached or refuses. `publicAddress` is where the other
// relays send this relay's clients. `log` gets one line per loss and recovery.
engine::Result<std::unique_ptr<Directory>> ConnectRedis(const RedisAddress& address,
                                                        const std::string& publicAddress,
                                                        std::function<void(const std::string&)> log);

}  // namespace relay
