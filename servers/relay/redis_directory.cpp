// The shared directory on Redis, through hiredis.
//
// Every call is a short synchronous round trip with a 300 ms limit: directory calls come only with hellos,
// joins, leaves, chat and a heartbeat a second, never with room traffic, and a local Redis answers in well
// under a millisecond. Keeping them synchronous keeps a join one step (its answer decides the reply) on the
// relay's one thread; the limit bounds what a sick Redis can cost. Published chat comes on a second
// connection that is only read when poll() says it has something, so it never blocks.
//
// Keys ("hm:" first; S is a scope: the app id's length, ':', app id, app version):
//   hm:relay:TOKEN      this relay's address while alive, expiring 3 s after its last heartbeat
//   hm:rooms:S          room name -> the token of the relay it lives on
//   hm:info:S           room name -> "ORDER|" and the encoded summary
//   hm:places:S         room name -> places taken
//   hm:counts:S         token -> "players inRooms rooms"
//   hm:users:r:APP      user id -> token (the room service); hm:users:c:APP the same for chat
//   hm:where:APP        user id -> the room it is in
//   hm:status:APP       user id -> its encoded chat status
//   hm:seq              the rooms' creation order
// A relay whose heartbeat key is gone counts as gone: the scripts pass over (and clear) what it held.
#include <hiredis/hiredis.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <utility>

#include "kits/wire.h"
#include "servers/relay/directory.h"

namespace relay {

namespace wire = kits::wire;

namespace {

constexpr int kHeartbeatMs = 3000;  // a relay silent this long loses its rooms
// A third of kHeartbeatMs: a beat due 1 s after the last can come almost 2 s late before the key
// expires.
constexpr double kBeatEvery = 1.0;
// Spaces out reconnects, since each try blocks the relay's thread: it can wait for two connects of
// up to 300 ms each.
constexpr double kRetryEvery = 1.0;
// timeval holds seconds and microseconds, so this is 0 s and 300,000 us. It bounds connecting as
// well as waiting for a reply.
constexpr timeval kCallLimit{0, 300 * 1000};
// Encoding and decoding share this limit, so a summary one relay could store is not too large for
// another to read.
constexpr size_t kSummaryLimit = 256 * 1024;  // 32 lobby properties of 4 KiB texts fit

// KEYS: users. ARGV: user id, token. 0 only when another live relay holds the user; a repeated
// claim or one over a gone relay's entry succeeds. Redis runs a script as one step, so two relays
// claiming the same user at once cannot both win.
constexpr const char* kClaimUser = R"(
local owner = redis.call('HGET', KEYS[1], ARGV[1])
if owner and owner ~= ARGV[2] and redis.call('EXISTS', 'hm:relay:' .. owner) == 1 then return 0 end
redis.call('HSET', KEYS[1], ARGV[1], ARGV[2])
return 1)";

// KEYS: users, and where for the room service. ARGV: user id, token. The token is compared first
// so that a late release does not remove a user who has since been claimed by another relay.
constexpr const char* kReleaseUser = R"(
if redis.call('HGET', KEYS[1], ARGV[1]) == ARGV[2] then
  redis.call('HDEL', KEYS[1], ARGV[1])
  if KEYS[2] then redis.call('HDEL', KEYS[2], ARGV[1]) end
end
return 1)";

// KEYS: users, where. ARGV: token, then user ids. Per user: its room ("" for none) when online on another
// live relay, else 0.
constexpr const char* kUsersElsewhere = R"(
local out = {}
for i = 2, #ARGV do
  local owner = redis.call('HGET', KEYS[1], ARGV[i])
  if owner and owner ~= ARGV[1] and redis.call('EXISTS', 'hm:relay:' .. owner) == 1 then
    table.insert(out, redis.call('HGET', KEYS[2], ARGV[i]) or '')
  else
    table.insert(out, 0)
  end
end
return out)";

// KEYS: users, where. ARGV: user id, token, room. An empty room removes the entry. The relay must
// hold the user already, so ClaimUser for the room service comes first.
constexpr const char* kSetUserRoom = R"(
if redis.call('HGET', KEYS[1], ARGV[1]) ~= ARGV[2] then return 0 end
if ARGV[3] == '' then redis.call('HDEL', KEYS[2], ARGV[1]) else redis.call('HSET', KEYS[2], ARGV[1], ARGV[3]) end
return 1)";

// KEYS: rooms, info, places. The address of the live relay other than ARGV[2] holding ARGV[1], or nil;
// a name held by a gone relay is cleared.
constexpr const char* kFindRoom = R"(
local owner = redis.call('HGET', KEYS[1], ARGV[1])
if not owner or owner == ARGV[2] then return false end
local address = redis.call('GET', 'hm:relay:' .. owner)
if address then return address end
redis.call('HDEL', KEYS[1], ARGV[1]); redis.call('HDEL', KEYS[2], ARGV[1]); redis.call('HDEL', KEYS[3], ARGV[1])
return false)";

// KEYS: rooms, info, places, seq. {1, order} when taken, {0, address} when another live relay has it.
constexpr const char* kClaimRoom = R"(
local owner = redis.call('HGET', KEYS[1], ARGV[1])
if owner and owner ~= ARGV[2] then
  local address = redis.call('GET', 'hm:relay:' .. owner)
  if address then return {0, address} end
end
local order = redis.call('INCR', KEYS[4])
redis.call('HSET', KEYS[1], ARGV[1], ARGV[2])
redis.call('HSET', KEYS[2], ARGV[1], order .. '|' .. ARGV[3])
redis.call('HSET', KEYS[3], ARGV[1], 0)
return {1, order})";

// KEYS: rooms, places. ARGV: name, token, cap (0: none).
constexpr const char* kTakePlace = R"(
if redis.call('HGET', KEYS[1], ARGV[1]) ~= ARGV[2] then return 0 end
local taken = tonumber(redis.call('HGET', KEYS[2], ARGV[1]) or '0')
local cap = tonumber(ARGV[3])
if cap > 0 and taken >= cap then return 0 end
redis.call('HSET', KEYS[2], ARGV[1], taken + 1)
return 1)";

// KEYS: rooms, places. ARGV: name, token. The count stops at 0, so one release too many does not
// make it negative and let extra players in later.
constexpr const char* kReleasePlace = R"(
if redis.call('HGET', KEYS[1], ARGV[1]) ~= ARGV[2] then return 0 end
local taken = tonumber(redis.call('HGET', KEYS[2], ARGV[1]) or '0')
if taken > 0 then redis.call('HSET', KEYS[2], ARGV[1], taken - 1) end
return 1)";

// KEYS: rooms, info.
constexpr const char* kUpdateRoom = R"(
if redis.call('HGET', KEYS[1], ARGV[1]) ~= ARGV[2] then return 0 end
local old = redis.call('HGET', KEYS[2], ARGV[1]) or ''
local order = string.match(old, '^(%d+)|') or '0'
redis.call('HSET', KEYS[2], ARGV[1], order .. '|' .. ARGV[3])
return 1)";

// KEYS: rooms, info, places.
constexpr const char* kDropRoom = R"(
if redis.call('HGET', KEYS[1], ARGV[1]) ~= ARGV[2] then return 0 end
redis.call('HDEL', KEYS[1], ARGV[1]); redis.call('HDEL', KEYS[2], ARGV[1]); redis.call('HDEL', KEYS[3], ARGV[1])
return 1)";

// KEYS: rooms, info, places. Name, address, info, places of every room of the other live relays.
constexpr const char* kOtherRooms = R"(
local out = {}
local all = redis.call('HGETALL', KEYS[1])
for i = 1, #all, 2 do
  local name, owner = all[i], all[i + 1]
  if owner ~= ARGV[1] then
    local address = redis.call('GET', 'hm:relay:' .. owner)
    if address then
      table.insert(out, name); table.insert(out, address)
      table.insert(out, redis.call('HGET', KEYS[2], name) or '')
      table.insert(out, redis.call('HGET', KEYS[3], name) or '0')
    else
      redis.call('HDEL', KEYS[1], name); redis.call('HDEL', KEYS[2], name); redis.call('HDEL', KEYS[3], name)
    end
  end
end
return out)";

// KEYS: counts. The other live relays' counts, one text each.
constexpr const char* kOtherCounts = R"(
local out = {}
local all = redis.call('HGETALL', KEYS[1])
for i = 1, #all, 2 do
  if all[i] ~= ARGV[1] then
    if redis.call('EXISTS', 'hm:relay:' .. all[i]) == 1 then table.insert(out, all[i + 1])
    else redis.call('HDEL', KEYS[1], all[i]) end
  end
end
return out)";

// KEYS: chat users, statuses. ARGV: token, then user ids.
constexpr const char* kStatusesOf = R"(
local out = {}
for i = 2, #ARGV do
  local owner = redis.call('HGET', KEYS[1], ARGV[i])
  if owner and owner ~= ARGV[1] and redis.call('EXISTS', 'hm:relay:' .. owner) == 1 then
    local status = redis.call('HGET', KEYS[2], ARGV[i])
    if status then table.insert(out, status) end
  end
end
return out)";

// Frees nested elements along with the reply, so a text needed longer must be copied out first, as
// Text does.
struct ReplyFree {
    void operator()(redisReply* r) const { freeReplyObject(r); }
};
using Reply = std::unique_ptr<redisReply, ReplyFree>;

// redisFree also closes the socket; resetting a Context is how this code disconnects.
struct ContextFree {
    void operator()(redisContext* c) const { redisFree(c); }
};
using Context = std::unique_ptr<redisContext, ContextFree>;

// The length keeps scopes apart when id and version run together: app "ab" version "1" gives
// "2:ab1", app "a" version "b1" gives "1:ab1".
std::string ScopeKey(const char* kind, const Scope& s) {
    return std::string("hm:") + kind + ":" + std::to_string(s.appId.size()) + ":" + s.appId + s.appVersion;
}

// Copies by length, so binary payloads with zero bytes survive. Null, nil and integer replies all
// give an empty string; a caller that must tell these apart checks the type first.
std::string Text(const redisReply* r) {
    return r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS) ? std::string(r->str, r->len)
                                                                                 : std::string();
}

// The fields go in the order DecodeSummary reads them; change both together. The creation order is
// left out because the scripts put it in front as "ORDER|". If encoding fails the blob is empty.
engine::Bytes EncodeSummary(const RoomSummary& s) {
    auto bytes = wire::Encode(wire::Message(wire::Type::RoomList)
                                  .Add(s.maxPlayers)
                                  .Add(s.open)
                                  .Add(s.visible)
                                  .Add(s.players)
                                  .Add(s.active)
                                  .Add(s.lobby),
                              kSummaryLimit);
    return bytes.ok() ? *bytes : engine::Bytes{};
}

std::optional<RoomSummary> DecodeSummary(const std::string& stored) {
    // The first bar is the separator, because only digits come before it; later bars belong to the
    // encoded bytes.
    const size_t bar = stored.find('|');
    if (bar == std::string::npos) return std::nullopt;
    auto m = wire::Decode(engine::AsBytes(std::string_view(stored).substr(bar + 1)), kSummaryLimit);
    if (!m.ok() || m->type != wire::Type::RoomList) return std::nullopt;
    wire::Fields f(*m);
    RoomSummary s;
    s.maxPlayers = f.Int();
    s.open = f.Bool();
    s.visible = f.Bool();
    s.players = f.Int();
    s.active = f.Int();
    s.lobby = f.Table();
    if (!f.Done()) return std::nullopt;
    // strtoll stops at the bar: "42|..." gives 42.
    s.order = std::strtoll(stored.c_str(), nullptr, 10);
    return s;
}

// Sixteen hex digits, padded with zeros, plus the closing NUL fill the 17 chars. A token never
// contains '|', which Publish and ReadPublished rely on to find its end.
std::string NewToken() {
    std::random_device rd;
    std::uniform_int_distribution<uint64_t> any;
    const uint64_t v = (static_cast<uint64_t>(rd()) << 32) ^ rd() ^ any(rd);
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// One relay's view of the shared directory. Connect must succeed before other calls have any
// effect; after that Poll has to run regularly, as it renews the registration, collects published
// messages and reconnects after a loss. While the connection is down, claims and lookups answer
// Unavailable or come back empty, and writes do nothing.
class RedisDirectory : public Directory {
  public:
    // Opens no connection yet. The channel name carries the database number because Redis
    // publishes across all databases: without it, relays on databases 0 and 1 of one server would
    // hear each other's chat.
    RedisDirectory(RedisAddress address, std::string publicAddress,
                   std::function<void(const std::string&)> log)
        : address_(std::move(address)),
          public_(std::move(publicAddress)),
          log_(std::move(log)),
          channel_("hm:chat:" + std::to_string(address_.db)) {}

    // Only closes the connections. Without a Withdraw before it, the registration stays until its
    // 3 s run out.
    ~RedisDirectory() override = default;

    // Both connections and a fresh registration; an error text when any step fails.
    std::string Connect() {
        // While this is set Lose returns at once, so a failed Call inside Register neither frees
        // cmd_ in the middle of the sequence nor reports a loss.
        connecting_ = true;
        std::string error = Register();
        connecting_ = false;
        // Register fills cmd_ before its last steps, and Available looks at nothing else, so a
        // half-finished registration must be cleared.
        if (!error.empty()) cmd_.reset(), sub_.reset();
        return error;
    }

    // Tells the last known state: a connection that has died is noticed by the next command or
    // read on it.
    bool Available() const override { return cmd_ != nullptr; }
    bool Shared() const override { return true; }

    // An error reply from the script counts as Unavailable too, not as a refusal.
    Answer ClaimUser(Service service, const std::string& appId, const std::string& userId) override {
        Reply r = Script(kClaimUser, {UsersKey(service, appId)}, {userId, token_});
        if (!r || r->type != REDIS_REPLY_INTEGER) return Answer::Unavailable;
        return r->integer == 1 ? Answer::Ok : Answer::Elsewhere;
    }

    void ReleaseUser(Service service, const std::string& appId, const std::string& userId) override {
        std::vector<std::string> keys{UsersKey(service, appId)};
        // Only the room service records where a user is, so a chat release must leave that entry
        // alone.
        if (service == Service::Rooms) keys.push_back("hm:where:" + appId);
        Script(kReleaseUser, keys, {userId, token_});
    }

    // Answers by position, one for each user id: nullopt when not online on another live relay, an
    // empty text when online there but in no room, otherwise the room's name. Any failure gives
    // nullopt throughout.
    std::vector<std::optional<std::string>> UsersElsewhere(const std::string& appId,
                                                           const std::vector<std::string>& userIds) override {
        std::vector<std::optional<std::string>> out(userIds.size());
        if (userIds.empty()) return out;
        std::vector<std::string> args{token_};
        args.insert(args.end(), userIds.begin(), userIds.end());
        Reply r = Script(kUsersElsewhere, {UsersKey(Service::Rooms, appId), "hm:where:" + appId}, args);
        // Results are matched to users by index, so a reply of another length is not used at all.
        if (!r || r->type != REDIS_REPLY_ARRAY || r->elements != userIds.size()) return out;
        // The script's integer 0 leaves nullopt in place, while an empty string is stored; testing
        // the type is what keeps the two apart.
        for (size_t i = 0; i < r->elements; ++i)
            if (r->element[i]->type == REDIS_REPLY_STRING) out[i] = Text(r->element[i]);
        return out;
    }

    void SetUserRoom(const std::string& appId, const std::string& userId, const std::string& room) override {
        Script(kSetUserRoom, {UsersKey(Service::Rooms, appId), "hm:where:" + appId}, {userId, token_, room});
    }

    // The script's false arrives as nil and gives the default answer, the same one ClaimRoom
    // returns on success. That covers an unknown name, a name of this relay's own and one whose
    // relay is gone.
    RoomAnswer FindRoom(const Scope& scope, const std::string& name) override {
        Reply r = Script(kFindRoom, RoomKeys(scope), {name, token_});
        if (!r || r->type == REDIS_REPLY_ERROR) return {Answer::Unavailable, {}};
        if (r->type == REDIS_REPLY_STRING) return {Answer::Elsewhere, Text(r.get())};
        return {};
    }

    // A successful claim sets the places taken to 0 and draws a new creation number, so TakePlace
    // has to come after it, and claiming a room again would forget its places.
    RoomAnswer ClaimRoom(const Scope& scope, const std::string& name, const RoomSummary& summary) override {
        auto keys = RoomKeys(scope);
        keys.push_back("hm:seq");
        const engine::Bytes blob = EncodeSummary(summary);
        Reply r = Script(kClaimRoom, keys, {name, token_, std::string(blob.begin(), blob.end())});
        // The shape is checked before the elements are touched; an error reply has none.
        if (!r || r->type != REDIS_REPLY_ARRAY || r->elements != 2 ||
            r->element[0]->type != REDIS_REPLY_INTEGER)
            return {Answer::Unavailable, {}};
        if (r->element[0]->integer == 1) return {};
        return {Answer::Elsewhere, Text(r->element[1])};
    }

    // Checks and counts in one script, so joins cannot overshoot the cap: with a cap of 4 and 3
    // taken, the first call stores 4 and the next is Refused. A room this relay does not hold is
    // Refused too. A negative maxPlayers becomes 0, meaning no cap.
    Answer TakePlace(const Scope& scope, const std::string& name, int maxPlayers) override {
        Reply r = Script(kTakePlace, {ScopeKey("rooms", scope), ScopeKey("places", scope)},
                         {name, token_, std::to_string(std::max(0, maxPlayers))});
        if (!r || r->type != REDIS_REPLY_INTEGER) return Answer::Unavailable;
        return r->integer == 1 ? Answer::Ok : Answer::Refused;
    }

    void ReleasePlace(const Scope& scope, const std::string& name) override {
        Script(kReleasePlace, {ScopeKey("rooms", scope), ScopeKey("places", scope)}, {name, token_});
    }

    // The script keeps the creation number: "7|old" becomes "7|new", so an update does not move
    // the room in the lists. Nothing is written if this relay no longer holds the name.
    void UpdateRoom(const Scope& scope, const std::string& name, const RoomSummary& summary) override {
        const engine::Bytes blob = EncodeSummary(summary);
        Script(kUpdateRoom, {ScopeKey("rooms", scope), ScopeKey("info", scope)},
               {name, token_, std::string(blob.begin(), blob.end())});
    }

    void DropRoom(const Scope& scope, const std::string& name) override {
        Script(kDropRoom, RoomKeys(scope), {name, token_});
    }

    // Not a pure read: the script also deletes rooms of relays whose registration has expired. An
    // empty list can mean no rooms or no answer.
    std::vector<RemoteRoom> OtherRooms(const Scope& scope) override {
        std::vector<RemoteRoom> out;
        Reply r = Script(kOtherRooms, RoomKeys(scope), {token_});
        if (!r || r->type != REDIS_REPLY_ARRAY) return out;
        // The reply is flat, four elements a room: name, address, info, places.
        for (size_t i = 0; i + 3 < r->elements; i += 4) {
            auto summary = DecodeSummary(Text(r->element[i + 2]));
            // One unreadable summary costs only its own room, not the whole list.
            if (!summary) continue;
            // Places and summary are written by separate calls and can differ for a while. The
            // larger counts: a summary of 2 players with 3 places taken shows 3.
            summary->players = std::max(summary->players, std::atoi(Text(r->element[i + 3]).c_str()));
            out.push_back({Text(r->element[i]), Text(r->element[i + 1]), std::move(*summary)});
        }
        // HGETALL promises no order, so the creation numbers give every relay the same one.
        std::sort(out.begin(), out.end(),
                  [](const RemoteRoom& a, const RemoteRoom& b) { return a.summary.order < b.summary.order; });
        return out;
    }

    Counts OtherCounts(const Scope& scope) override {
        Counts total;
        Reply r = Script(kOtherCounts, {ScopeKey("counts", scope)}, {token_});
        if (!r || r->type != REDIS_REPLY_ARRAY) return total;
        for (size_t i = 0; i < r->elements; ++i) {
            // Fresh for each text, so values from a partly parsed one never reach the total. The
            // three numbers come in the order SetCounts writes them.
            Counts c;
            if (std::sscanf(Text(r->element[i]).c_str(), "%d %d %d", &c.players, &c.inRooms, &c.rooms) != 3)
                continue;
            total.players += c.players, total.inRooms += c.inRooms, total.rooms += c.rooms;
        }
        return total;
    }

    void SetCounts(const Scope& scope, const Counts& c) override {
        const std::string key = ScopeKey("counts", scope);
        Call({"HSET", key, token_,
              std::to_string(c.players) + " " + std::to_string(c.inRooms) + " " + std::to_string(c.rooms)});
        // Remembered so that Withdraw can remove this relay's counts; the set holds a scope once
        // however often it is written.
        countsWritten_.insert(key);
    }

    // Redis delivers a message to all subscribers, this relay's own second connection included.
    // The token in front lets ReadPublished drop that echo.
    void Publish(const engine::Bytes& message) override {
        std::string payload = token_ + "|";
        payload.append(message.begin(), message.end());
        Call({"PUBLISH", channel_, payload});
    }

    // An empty optional removes the status; it does not store an empty one.
    void SetStatus(const std::string& appId, const std::string& userId,
                   const std::optional<engine::Bytes>& status) override {
        const std::string key = "hm:status:" + appId;
        if (status)
            Call({"HSET", key, userId, std::string(status->begin(), status->end())});
        else
            Call({"HDEL", key, userId});
    }

    // Holds only the statuses found for users on other live relays, so unlike UsersElsewhere its
    // positions do not match userIds.
    std::vector<engine::Bytes> StatusesOf(const std::string& appId,
                                          const std::vector<std::string>& userIds) override {
        std::vector<engine::Bytes> out;
        if (userIds.empty()) return out;
        std::vector<std::string> args{token_};
        args.insert(args.end(), userIds.begin(), userIds.end());
        Reply r = Script(kStatusesOf, {UsersKey(Service::Chat, appId), "hm:status:" + appId}, args);
        if (!r || r->type != REDIS_REPLY_ARRAY) return out;
        for (size_t i = 0; i < r->elements; ++i) {
            const std::string t = Text(r->element[i]);
            out.emplace_back(t.begin(), t.end());
        }
        return out;
    }

    // Needed well within every 3 s to keep the registration alive. When down, it tries to
    // reconnect at most once a second; when up, it reads published messages first and then beats
    // if one is due. One call can report both lost and regained.
    Events Poll(double now) override {
        Events ev;
        // Hands over a loss that some call met since the last Poll, and clears it so that it is
        // reported once.
        ev.lost = std::exchange(lostPending_, false);
        if (!cmd_) {
            if (now - lastTry_ < kRetryEvery) return ev;
            lastTry_ = now;
            const std::string error = Connect();
            if (!error.empty()) return ev;
            log_("room directory back at " + Where() + ": serving again");
            // Register has just set the key with its full 3 s, so the next beat is due a second
            // from now.
            lastBeat_ = now;
            ev.regained = true;
            return ev;
        }
        ReadPublished(ev);
        // cmd_ is tested again because ReadPublished may have just lost the connection.
        if (cmd_ && now - lastBeat_ >= kBeatEvery) {
            lastBeat_ = now;
            // XX renews the key only if it still exists. Setting it blindly would revive a relay
            // whose room names others may have claimed in the meantime; instead Redis answers nil.
            Reply r = Call({"SET", "hm:relay:" + token_, public_, "PX", std::to_string(kHeartbeatMs), "XX"});
            if (r && r->type == REDIS_REPLY_NIL) {
                // Silent too long (a stall): the others have given up this relay's rooms.
                log_("room directory: this relay's registration ran out; its duels end");
                // The connection itself still works, but is dropped so that the next Poll goes
                // through Register and gets a new token.
                cmd_.reset();
                sub_.reset();
                // Backdated so that the next Poll does not wait: now - (-1.0) reaches 1.0 for any
                // now from 0 up.
                lastTry_ = -kRetryEvery;
                ev.lost = true;
            }
        }
        // Picks up a loss met during this very Poll, in the read or the heartbeat, so it is not
        // held back until the next one.
        ev.lost = ev.lost || std::exchange(lostPending_, false);
        return ev;
    }

    // For an orderly end. Deleting the registration makes this relay's rooms and users count as
    // gone at once, not after 3 s. If a command fails on the way, Call drops the connection and
    // the remaining ones do nothing.
    void Withdraw() override {
        if (!cmd_) return;
        for (const std::string& key : countsWritten_)
            Call({"HDEL", key, token_});
        Call({"DEL", "hm:relay:" + token_});
    }

  private:
    // Returns an empty text on success. The order matters: the database is selected before any key
    // is touched, the old registration goes before the new one is made, and sub_ is set only once
    // the subscription is confirmed.
    std::string Register() {
        cmd_.reset();
        sub_.reset();
        Context cmd = Open(), sub = Open();
        // hiredis returns null when it cannot allocate, otherwise a context whose err tells
        // whether connecting failed.
        if (!cmd || cmd->err) return cmd ? cmd->errstr : "out of memory";
        if (!sub || sub->err) return sub ? sub->errstr : "out of memory";
        redisSetTimeout(cmd.get(), kCallLimit);
        redisSetTimeout(sub.get(), kCallLimit);
        // Call works on cmd_, so it must be in place before the steps below.
        cmd_ = std::move(cmd);
        // A new Redis connection starts on database 0, so only another number needs a SELECT.
        if (address_.db != 0) {
            Reply r = Call({"SELECT", std::to_string(address_.db)});
            if (!r || r->type == REDIS_REPLY_ERROR) return Failure(r, "SELECT");
        }
        // A server can accept the connection and still refuse commands, for instance while loading
        // its data or wanting a password; this shows it before anything is written.
        Reply ping = Call({"PING"});
        if (!ping || ping->type == REDIS_REPLY_ERROR) return Failure(ping, "PING");
        // A registration lost with the connection alone would hold this relay's old room names for up to
        // 3 s more and send their askers back here: it goes first.
        if (!token_.empty() && !Call({"DEL", "hm:relay:" + token_})) return "DEL: no answer";
        // A new token for each registration: what was stored under the old one now belongs to a
        // relay without a key, so the scripts treat it as gone.
        token_ = NewToken();
        // NX answers nil, not OK, if the key already exists, so two live relays cannot end up
        // sharing a token.
        Reply reg = Call({"SET", "hm:relay:" + token_, public_, "PX", std::to_string(kHeartbeatMs), "NX"});
        if (!reg || reg->type != REDIS_REPLY_STATUS) return Failure(reg, "SET");
        // The first reply confirms the subscription. From then on messages arrive unasked and this
        // connection is only read; commands go over the other one.
        Reply subscribed(static_cast<redisReply*>(
            redisCommand(sub.get(), "SUBSCRIBE %b", channel_.data(), channel_.size())));
        if (!subscribed || subscribed->type == REDIS_REPLY_ERROR)
            return Failure(subscribed, sub->err ? sub->errstr : "SUBSCRIBE");
        sub_ = std::move(sub);
        // The noted counts were stored under the old token, and Withdraw deletes by the current
        // one. The other relays clear them when they next read the counts.
        countsWritten_.clear();
        return {};
    }

    // A socket path, when set, wins over host and port. The result may be null or carry an error;
    // Register checks both.
    Context Open() const {
        return Context(address_.socketPath.empty()
                           ? redisConnectWithTimeout(address_.host.c_str(), address_.port, kCallLimit)
                           : redisConnectUnixWithTimeout(address_.socketPath.c_str(), kCallLimit));
    }

    std::string Where() const {
        return address_.socketPath.empty() ? address_.host + ":" + std::to_string(address_.port)
                                           : "unix:" + address_.socketPath;
    }

    static std::string Failure(const Reply& r, const std::string& step) {
        return step + ": " + (r && r->type == REDIS_REPLY_ERROR ? Text(r.get()) : "no answer");
    }

    // Rooms and chat are held separately, so a user may be on one relay for rooms and on another
    // for chat.
    static std::string UsersKey(Service service, const std::string& appId) {
        return std::string("hm:users:") + (service == Service::Rooms ? "r:" : "c:") + appId;
    }

    static std::vector<std::string> RoomKeys(const Scope& scope) {
        return {ScopeKey("rooms", scope), ScopeKey("info", scope), ScopeKey("places", scope)};
    }

    // One command; null (and the directory lost) when Redis does not answer.
    Reply Call(const std::vector<std::string>& args) {
        if (!cmd_) return nullptr;
        std::vector<const char*> argv;
        std::vector<size_t> lengths;
        // Pointers and lengths run in parallel and point into args, which outlives the command.
        // Passing lengths lets values hold spaces and zero bytes.
        for (const std::string& a : args) {
            argv.push_back(a.data());
            lengths.push_back(a.size());
        }
        Reply r(static_cast<redisReply*>(
            redisCommandArgv(cmd_.get(), static_cast<int>(argv.size()), argv.data(), lengths.data())));
        if (!r) {
            // The text is copied into Lose's string parameter before Lose frees the context that
            // owns it.
            Lose(cmd_->errstr);
            return nullptr;
        }
        // The connection still works after an error reply, so it is logged and returned; callers
        // recognise it by its type.
        if (r->type == REDIS_REPLY_ERROR) log_("room directory: " + args[0] + ": " + Text(r.get()));
        return r;
    }

    // The key count tells Redis where KEYS ends and ARGV begins: with 2 keys and 3 arguments, the
    // first two become KEYS[1] and KEYS[2], the rest ARGV[1] to ARGV[3].
    Reply Script(const char* body, const std::vector<std::string>& keys,
                 const std::vector<std::string>& args) {
        std::vector<std::string> call{"EVAL", body, std::to_string(keys.size())};
        call.insert(call.end(), keys.begin(), keys.end());
        call.insert(call.end(), args.begin(), args.end());
        return Call(call);
    }

    // Acts once per loss: after the reset cmd_ is null and further calls return early. The event
    // itself is left to Poll, since a loss can surface in the middle of any directory call.
    void Lose(const std::string& why) {
        if (!cmd_ || connecting_) return;
        log_("room directory at " + Where() + " lost (" + why + "): duels end, joins are refused");
        cmd_.reset();
        sub_.reset();
        lostPending_ = true;
        // Lets the next Poll try again at once: at now = 57.3 the difference is 57.3, well over a
        // second. Only failed tries are then spaced out.
        lastTry_ = 0.0;
    }

    void ReadPublished(Events& ev) {
        if (!sub_) return;
        // A timeout of 0 only asks whether data is waiting; without it the read below could block
        // the relay for up to 300 ms.
        pollfd p{sub_->fd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) return;
        if (redisBufferRead(sub_.get()) != REDIS_OK) return Lose(sub_->errstr[0] ? sub_->errstr : "closed");
        // One read may bring several messages or part of one. The loop takes the complete ones;
        // the reader keeps the rest until more bytes come.
        for (;;) {
            void* raw = nullptr;
            if (redisGetReplyFromReader(sub_.get(), &raw) != REDIS_OK) return Lose("unreadable");
            if (!raw) return;
            Reply r(static_cast<redisReply*>(raw));
            // A published message has three parts: "message", the channel and the payload. Replies
            // of another kind are passed over.
            if (r->type != REDIS_REPLY_ARRAY || r->elements != 3 || Text(r->element[0]) != "message")
                continue;
            const std::string payload = Text(r->element[2]);
            const size_t bar = payload.find('|');
            // Drops this relay's own messages, which it has no need to hear back, and payloads
            // without a token.
            if (bar == std::string::npos || payload.compare(0, bar, token_) == 0) continue;
            ev.published.emplace_back(payload.begin() + static_cast<long>(bar) + 1, payload.end());
        }
    }

    RedisAddress address_;
    std::string public_;
    std::function<void(const std::string&)> log_;
    std::string channel_;
    // Outside Connect both are set or both are null. Losing either one drops the two together,
    // since serving without hearing the others' chat would go unnoticed.
    Context cmd_, sub_;
    // Kept after a loss so that the next Register can delete the old registration.
    std::string token_;
    // On the clock of the now passed to Poll, in seconds.
    double lastBeat_ = 0.0, lastTry_ = 0.0;
    bool lostPending_ = false;
    bool connecting_ = false;  // a failed step of Connect is no loss: it says so itself
    std::set<std::string> countsWritten_;
};

}  // namespace

engine::Result<RedisAddress> ParseRedisAddress(const std::string& text) {
    RedisAddress a;
    const engine::Error bad{"not a Redis address (redis://HOST:PORT/DB or unix:PATH): " + text};
    if (text.rfind("unix:", 0) == 0) {
        a.socketPath = text.substr(5);
        if (a.socketPath.empty()) return bad;
        return a;
    }
    if (text.rfind("redis://", 0) != 0) return bad;
    std::string rest = text.substr(8);
    const size_t slash = rest.find('/');
    if (slash != std::string::npos) {
        const std::string db = rest.substr(slash + 1);
        rest.resize(slash);
        if (!db.empty()) {
            // Digits only, so no sign or blank gets by, and at most five of them, which keeps atoi
            // within range.
            if (db.size() > 5 || db.find_first_not_of("0123456789") != std::string::npos) return bad;
            a.db = std::atoi(db.c_str());
        }
    }
    // The database part is already cut off, so what follows the last colon is the port.
    const size_t colon = rest.rfind(':');
    if (colon == std::string::npos || colon == 0) return bad;
    const std::string port = rest.substr(colon + 1);
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
        return bad;
    a.port = std::atoi(port.c_str());
    if (a.port < 1 || a.port > 65535) return bad;
    a.host = rest.substr(0, colon);
    return a;
}

// The first connection has to succeed, otherwise the caller gets the error and the directory is
// discarded. Later losses are not errors here: Poll reports and mends them.
engine::Result<std::unique_ptr<Directory>> ConnectRedis(const RedisAddress& address,
                                                        const std::string& publicAddress,
                                                        std::function<void(const std::string&)> log) {
    auto dir = std::make_unique<RedisDirectory>(address, publicAddress, std::move(log));
    const std::string error = dir->Connect();
    if (!error.empty()) return engine::Error{error};
    return std::unique_ptr<Directory>(std::move(dir));
}

}  // namespace relay
