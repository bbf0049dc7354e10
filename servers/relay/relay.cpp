/*
 * Serves rooms and chat to connected peers: Connected, Received, Disconnected and Tick drive it,
 * and whatever it sends goes out through out_. Received charges, decodes and checks one message,
 * then passes it to Handle for rooms or HandleChat for chat. Peers and rooms refer to each other
 * by number, Peer::room and actor one way and Slot::peer the other, so both sides must change
 * together. A directory, which may be shared with other relays, settles who holds a user id, a
 * room name and a place in a room. Cut erases the peer, so its caller must return without touching
 * that peer again.
 */
#include "servers/relay/relay.h"

#include <algorithm>
#include <cmath>

namespace relay {

namespace wire = kits::wire;
using kits::NetArray;
using kits::NetValue;
using kits::PropertyTable;
using kits::RoomError;
using wire::DisconnectReason;
using wire::Message;
using wire::Type;

namespace {

// Slack in seconds for comparing clock times, so that a deadline reached but for a rounding error
// counts as reached.
constexpr double kTolerance = 1e-9;
constexpr const char* kNoDirectory = "the room directory is unreachable";
// A chat message passed to the other relays: the message, its app id and whom it is for.
constexpr size_t kSharedChatLimit = 64 * 1024;

bool InLobbyList(const kits::RoomOptions& o, const std::string& key) {
    return std::find(o.customRoomPropertiesForLobby.begin(), o.customRoomPropertiesForLobby.end(), key) !=
           o.customRoomPropertiesForLobby.end();
}

}  // namespace

// dir_ is a reference that binds to the object in ownDirectory_ when no directory is passed.
// Members are initialised in the order the class declares them, so ownDirectory_ has to be
// declared before dir_. A directory passed in is not owned and must outlive the relay.
Relay::Relay(RelayConfig config, RelayOutput& out, Log log, Directory* directory)
    : config_(config),
      out_(out),
      log_(std::move(log)),
      ownDirectory_(directory ? nullptr : std::make_unique<MemoryDirectory>()),
      dir_(directory ? *directory : *ownDirectory_) {}

// ---------------------------------------------------------------- peers

void Relay::Connected(PeerId id, double now) {
    // The relay's clock never runs backwards: an entry point called with an earlier time keeps the
    // later one, so no elapsed time below comes out negative.
    now_ = std::max(now_, now);
    Peer& p = peers_[id];
    // An id used before starts afresh, with nothing left of the former peer, and with a full
    // allowance of messages.
    p = Peer{};
    p.tokens = config_.burst;
    p.lastRefill = now_;
    p.lastHeard = now_;
}

void Relay::Disconnected(PeerId id, double now) {
    now_ = std::max(now_, now);
    auto it = peers_.find(id);
    // A peer that Cut has already removed is not found here, so its leaving steps don't run a
    // second time.
    if (it == peers_.end()) return;
    Gone(id, it->second);
    peers_.erase(it);
}

// The leaving steps shared by Cut and Disconnected. The peer must still be in peers_ while they
// run; the caller erases it afterwards. A room player leaves as merely inactive, so a room with a
// playerTtl keeps its slot for a rejoin.
void Relay::Gone(PeerId id, Peer& p) {
    if (p.chat) {
        p.status = 0;
        p.statusMessage.reset();
        p.greeted = false;  // no longer counts as online
        // With status 0 and no message set first, friends are told the user is gone and the
        // directory is handed an empty status to keep.
        NotifyStatus(p);
    } else {
        Leave(id, p, true);
        ListRooms();
    }
    // Only a claim this peer really holds is given back. A peer refused in Hello because its id is
    // in use never had claimed set, so its going doesn't free the id of the connection that has
    // it.
    if (p.claimed) dir_.ReleaseUser(p.chat ? Service::Chat : Service::Rooms, p.appId, p.userId);
    p.claimed = false;
}

// The peer itself learns only the reason; the text in why goes to the log. After the return p
// refers to an erased entry, and so does any iterator to it, which is why callers return at once
// or loop over a copied list of ids.
void Relay::Cut(PeerId id, Peer& p, DisconnectReason reason, const std::string& why) {
    log_("peer " + std::to_string(id) + (p.userId.empty() ? "" : " (" + p.userId + ")") +
         " cut off: " + std::string(wire::DisconnectReasonName(reason)) + (why.empty() ? "" : ": " + why));
    out_.Disconnect(id, reason);
    Gone(id, p);
    peers_.erase(id);
}

void Relay::Shutdown() {
    for (auto& [id, p] : peers_) {
        // No player is told that another left, since all of them are disconnected here and the
        // rooms go with them.
        out_.Disconnect(id, DisconnectReason::ServerShutdown);
        if (p.claimed) dir_.ReleaseUser(p.chat ? Service::Chat : Service::Rooms, p.appId, p.userId);
        if (p.chat && p.greeted && dir_.Shared()) {
            // Friends on the other relays see it go.
            p.status = 0;
            p.statusMessage.reset();
            NotifyStatus(p);
        }
    }
    // The names come from rooms_, so the directory has to be told before the map is cleared.
    for (const auto& [rid, room] : rooms_)
        dir_.DropRoom(ScopeOf(room), room.name);
    peers_.clear();
    rooms_.clear();
    // Comes last, after the user ids, statuses and rooms have been given back one by one through
    // the same directory.
    dir_.Withdraw();
}

// The order matters: news of the directory first, then silent peers, then expired slots and empty
// rooms, and Publish at the end, so that it reports what the earlier steps changed.
void Relay::Tick(double now) {
    now_ = std::max(now_, now);
    Directory::Events events = dir_.Poll(now_);
    // Should one poll report both, the loss is handled first: it drops the old claims and rooms,
    // and DirectoryBack then claims the user ids anew.
    if (events.lost) DirectoryLost();
    if (events.regained) DirectoryBack();
    for (const engine::Bytes& published : events.published)
        DeliverPublished(published);
    // Collected first because Cut erases from peers_, which would break a loop over it. Cutting
    // one peer never removes another, so the at() below finds each of them.
    std::vector<PeerId> silent;
    for (const auto& [id, p] : peers_)
        if (now_ - p.lastHeard > config_.silentSeconds) silent.push_back(id);
    for (PeerId id : silent)
        Cut(id, peers_.at(id), DisconnectReason::Timeout,
            "silent for " + std::to_string(config_.silentSeconds) + " s");
    // Numbers are copied because closing a room erases it from rooms_; each is looked up again
    // before use.
    std::vector<int> ids;
    for (const auto& [id, room] : rooms_)
        ids.push_back(id);
    for (int id : ids) {
        Room* room = RoomById(id);
        if (!room) continue;
        // The ttl is in milliseconds: with 5000, a player away since 100.0 is forgotten at the
        // first Tick from 105.0 on. A negative ttl never expires here, and with 0 Leave forgets
        // the player at once.
        if (room->options.playerTtl > 0) {
            const double ttl = room->options.playerTtl / 1000.0;
            // Forget erases from room->players, so the actors are gathered before any is removed.
            std::vector<int> expired;
            for (const Slot& s : room->players)
                if (s.inactive && now_ + kTolerance >= s.inactiveSince + ttl) expired.push_back(s.actor);
            for (int actor : expired)
                Forget(*room, actor);
        }
        // Also closes a room that has stood empty since earlier, once its emptyRoomTtl has run
        // out. If the last slot expired just above and that ttl is 0, the room closes in this same
        // Tick.
        CloseIfEmpty(id);
    }
    Publish();
}

// The gates come in a fixed order: rate, decoding, direction, greeting. What gets past them has a
// type a client may send, and comes from a greeted peer or is its first hello.
void Relay::Received(PeerId id, engine::ByteView bytes, double now) {
    now_ = std::max(now_, now);
    auto it = peers_.find(id);
    if (it == peers_.end()) return;  // cut off; what was under way is ignored
    Peer& p = it->second;
    p.lastHeard = now_;
    // A token bucket. With rate 10 and burst 20, 0.3 tokens left and 0.1 s gone make 1.3; this
    // message costs 1 and leaves 0.3. It is charged before decoding, so malformed messages and
    // pings cost as much as others.
    p.tokens = std::min(config_.burst, p.tokens + (now_ - p.lastRefill) * config_.rate);
    p.lastRefill = now_;
    if (p.tokens < 1.0) return Cut(id, p, DisconnectReason::RateLimit, {});
    p.tokens -= 1.0;

    auto decoded = wire::Decode(bytes, config_.maxMessage);
    if (!decoded.ok()) {
        // Kinds other than an unknown type or an excessive size count as malformed.
        const auto kind = decoded.error().kind;
        const DisconnectReason reason = kind == wire::WireErrorKind::UnknownType
                                            ? DisconnectReason::UnknownType
                                        : kind == wire::WireErrorKind::TooLarge ? DisconnectReason::TooLarge
                                                                                : DisconnectReason::Malformed;
        return Cut(id, p, reason, decoded.error().message);
    }
    Message& m = *decoded;
    // Relies on the order of the Type enum: everything from Welcome up is taken for a relay's own
    // message. A new message for clients to send must therefore get a value below Welcome.
    if (static_cast<uint8_t>(m.type) >= static_cast<uint8_t>(Type::Welcome))
        return Cut(id, p, DisconnectReason::UnknownType,
                   "a relay message " + std::string(wire::TypeName(m.type)));
    const bool hello = m.type == Type::Hello || m.type == Type::ChatHello;
    if (!p.greeted && !hello)
        return Cut(id, p, DisconnectReason::NoHello, std::string(wire::TypeName(m.type)) + " before hello");
    if (p.greeted && hello) return Cut(id, p, DisconnectReason::NoHello, "a second hello");
    if (m.type == Type::Ping) {
        // Both services' clock.
        wire::Fields f(m);
        // The client's own time goes back beside the relay's, so it can tell which ping was
        // answered and relate the two clocks.
        const double clientTime = f.Number();
        if (!f.Done()) return Cut(id, p, DisconnectReason::Malformed, "Ping: " + f.error());
        return Send(id, Message(Type::Pong).Add(clientTime).Add(now_));
    }
    // p.chat is set only by Hello, so the first chat message has to be recognised by its type.
    if (m.type == Type::ChatHello || p.chat) return HandleChat(id, p, m);
    Handle(id, p, m);
}

// The peer's names and its greeted flag are filled in only after the last check, so a refused
// hello leaves it ungreeted. The connections of this relay are checked first, then the directory
// is asked about the others.
void Relay::Hello(PeerId id, Peer& p, wire::Fields& f, bool chat) {
    const int version = f.Int();
    // The fields must be read in the order they were sent. Declarators separated by commas are
    // evaluated from left to right, which an argument list would not guarantee.
    std::string appId = f.Name(), appVersion = f.Name(), userId = f.Name();
    // A chat hello has no nickname field, so trying to read one would make it malformed.
    std::string nickName = chat ? std::string() : f.Name();
    if (!f.Done()) return Cut(id, p, DisconnectReason::Malformed, "hello: " + f.error());
    if (version != wire::kProtocolVersion)
        return Cut(id, p, DisconnectReason::ProtocolVersion, "protocol " + std::to_string(version));
    if (appId.empty()) return Cut(id, p, DisconnectReason::Malformed, "hello without an app id");
    // One connection a user id, a service and an app.
    if (!userId.empty())
        for (const auto& [other, q] : peers_)
            if (other != id && q.greeted && q.chat == chat && q.appId == appId && q.userId == userId)
                return Cut(id, p, DisconnectReason::UserOnline, {});
    // Even a peer without a user id, which claims nothing, is turned away while the directory
    // can't be reached.
    if (!dir_.Available()) return Cut(id, p, DisconnectReason::DirectoryLost, kNoDirectory);
    // An empty user id is neither compared nor claimed, so any number of peers without one can be
    // connected.
    if (!userId.empty()) {
        const Answer claim = dir_.ClaimUser(chat ? Service::Chat : Service::Rooms, appId, userId);
        if (claim == Answer::Elsewhere)
            return Cut(id, p, DisconnectReason::UserOnline, "online on another relay");
        if (claim != Answer::Ok) return Cut(id, p, DisconnectReason::DirectoryLost, kNoDirectory);
        // From here on Gone has a claim to give back.
        p.claimed = true;
    }
    p.greeted = true;
    p.chat = chat;
    p.appId = std::move(appId);
    p.appVersion = std::move(appVersion);
    p.userId = std::move(userId);
    p.nickName = std::move(nickName);
    Send(id, Message(chat ? Type::ChatWelcome : Type::Welcome).Add(now_).Add(wire::kProtocolVersion));
}

// ---------------------------------------------------------------- messages

void Relay::Handle(PeerId id, Peer& p, Message& m) {
    // Each case reads its fields in wire order and asks f.Done() before it changes anything, so a
    // malformed message cuts the peer off without leaving half its effect.
    wire::Fields f(m);
    auto malformed = [&] {
        Cut(id, p, DisconnectReason::Malformed, std::string(wire::TypeName(m.type)) + ": " + f.error());
    };
    switch (m.type) {
        case Type::Hello:
            return Hello(id, p, f, false);
        case Type::SetNickName: {
            std::string nick = f.Name();
            if (!f.Done()) return malformed();
            // The slot keeps its own copy of the nickname, which later joiners are shown. The
            // players already in the room are sent nothing about the change.
            if (Room* room = RoomById(p.room))
                if (Slot* s = SlotOf(*room, p.actor)) s->nickName = nick;
            p.nickName = std::move(nick);
            return;
        }
        case Type::JoinLobby:
            if (!f.Done()) return malformed();
            // A peer in a room is ignored without an answer; inLobby and room are not both set.
            if (p.room) return;
            p.inLobby = true;
            // The confirmation goes ahead of the first room list. ListRooms writes to every peer
            // in a lobby, not just to this one.
            Send(id, Message(Type::JoinedLobby));
            return ListRooms();
        case Type::CreateRoom: {
            std::string name = f.Text(wire::kMaxRoomName);
            PropertyTable options = f.Table(), roomProps = f.Table(), playerProps = f.Table();
            if (!f.Done()) return malformed();
            auto o = wire::OptionsFromTable(options);
            if (!o.ok()) return Cut(id, p, DisconnectReason::Malformed, o.error().message);
            // The properties travel as a table of their own beside the options, and are put
            // together here for CreateRoom.
            o->customRoomProperties = std::move(roomProps);
            return CreateRoom(id, p, std::move(name), *o, playerProps);
        }
        case Type::JoinRoom: {
            std::string name = f.Text(wire::kMaxRoomName);
            PropertyTable playerProps = f.Table();
            if (!f.Done()) return malformed();
            return JoinRoom(id, p, name, playerProps);
        }
        case Type::JoinRandom: {
            PropertyTable expected = f.Table();
            const int expectedMax = f.Int();
            PropertyTable playerProps = f.Table();
            if (!f.Done()) return malformed();
            return JoinRandom(id, p, expected, expectedMax, playerProps);
        }
        case Type::RejoinRoom: {
            std::string name = f.Text(wire::kMaxRoomName);
            if (!f.Done()) return malformed();
            return Rejoin(id, p, name);
        }
        case Type::LeaveRoom: {
            // A wish rather than a decision: Leave keeps the slot only if the room's playerTtl is
            // not 0.
            const bool inactive = f.Bool();
            if (!f.Done()) return malformed();
            if (!p.room) return;
            Leave(id, p, inactive);
            Send(id, Message(Type::LeftRoom));
            return ListRooms();
        }
        case Type::SetRoomProperties: {
            std::string name = f.Text(wire::kMaxRoomName);
            PropertyTable changes = f.Table();
            if (!f.Done()) return malformed();
            Room* room = ActiveRoom(p, name);
            // Merge stands last in the condition because it changes the table; it must not run
            // without a room or with nothing to change. When it refuses, it has already told the
            // sender.
            if (!room || changes.empty() || !Merge(id, room->properties, changes)) return;
            // Worked out before changes is moved into the message below, which may leave it empty.
            const bool listed = std::any_of(changes.begin(), changes.end(), [&](const auto& kv) {
                return InLobbyList(room->options, kv.first);
            });
            SendRoom(*room, Message(Type::RoomProperties).Add(p.actor).Add(std::move(changes)), id);
            // Only keys shown in the lobby make the room lists stale, so other changes don't cause
            // every list to be sent again.
            if (listed) Touch(*room), ListRooms();
            return;
        }
        case Type::SetPlayerProperties: {
            std::string name = f.Text(wire::kMaxRoomName);
            const int actor = f.Int();
            PropertyTable changes = f.Table();
            if (!f.Done()) return malformed();
            Room* room = ActiveRoom(p, name);
            // The actor may be another player than the sender, which is why the message to the
            // room names both: first who made the change, then whose properties changed.
            Slot* s = room ? SlotOf(*room, actor) : nullptr;
            if (!s || changes.empty() || !Merge(id, s->properties, changes)) return;
            SendRoom(*room, Message(Type::PlayerProperties).Add(p.actor).Add(actor).Add(std::move(changes)),
                     id);
            return;
        }
        case Type::SetRoomFlags: {
            std::string name = f.Text(wire::kMaxRoomName);
            const auto open = f.OptionalBool(), visible = f.OptionalBool();
            if (!f.Done()) return malformed();
            Room* room = ActiveRoom(p, name);
            if (!room) return;
            // A flag left out of the message stays as it is. The others are sent both flags as
            // they now stand, not just the changed one.
            if (open) room->options.isOpen = *open;
            if (visible) room->options.isVisible = *visible;
            Touch(*room);
            SendRoom(
                *room,
                Message(Type::RoomFlags).Add(p.actor).Add(room->options.isOpen).Add(room->options.isVisible),
                id);
            return ListRooms();
        }
        case Type::Rpc: {
            const std::string_view name = f.TextView(wire::kMaxRoomName);
            f.Int();                     // view id
            f.TextView(wire::kMaxName);  // method
            const int target = f.Int();
            f.ArrayView();  // arguments
            const double sent = f.Number();
            if (!f.Done()) return malformed();
            // Checked before the cast below, so that no number outside the enum is ever treated as
            // a target.
            if (target < 0 || target > static_cast<int>(kits::RpcTarget::MasterClient))
                return Cut(id, p, DisconnectReason::Malformed, "Rpc: target " + std::to_string(target));
            // Has to come before Forward, which writes the actor over item 0, the text that name
            // is a view of.
            Room* room = ActiveRoom(p, name);
            if (!room) return;
            // The call goes on as it came, the room's name giving way to the sender's actor: view id,
            // method, target and arguments stay in place, uncopied.
            Message& out = Forward(m, Type::RpcCall, p.actor, 5, sent);
            // The master gets the call even when it sent it itself, whereas the other branch
            // always leaves the sender out. With no master present the call is dropped.
            if (static_cast<kits::RpcTarget>(target) == kits::RpcTarget::MasterClient) {
                Slot* master = SlotOf(*room, room->masterActor);
                if (master && master->peer) Send(master->peer, out);
            } else {
                // A call to all has already run on its sender.
                SendRoom(*room, out, id);
            }
            return;
        }
        case Type::RaiseEvent: {
            const std::string_view name = f.TextView(wire::kMaxRoomName);
            Room* room = ActiveRoom(p, name);
            if (!room) {
                // Checked all the same: a malformed message cuts off whatever room it names.
                f.Int(), f.ValueView(), f.Int(), f.Int(), f.IntArray(), f.Number();
                if (!f.Done()) return malformed();
                return;
            }
            // The room's name has been read from f already; RaiseEvent goes on with the field
            // after it.
            return RaiseEvent(id, p, *room, m, f);
        }
        case Type::RemoveCachedEvents: {
            std::string name = f.Text(wire::kMaxRoomName);
            const int code = f.Int();
            NetValue key = f.Value();
            if (!f.Done()) return malformed();
            Room* room = ActiveRoom(p, name);
            if (!room) return;
            // Removes matching events of any sender: the code must be equal and the content an
            // array that begins with the key. Code 7 and key 42 remove an event 7 with [42, "a"],
            // but keep one with [43] and one whose content is a bare 42.
            std::erase_if(room->cache, [&](const CachedEvent& e) {
                const NetArray* a = e.content.Get<NetArray>();
                return e.code == code && a && !a->empty() && (*a)[0] == key;
            });
            return;
        }
        case Type::Stream: {
            const std::string_view name = f.TextView(wire::kMaxRoomName);
            f.Int();        // view id
            f.ArrayView();  // values
            const double sent = f.Number();
            if (!f.Done()) return malformed();
            Room* room = ActiveRoom(p, name);
            if (!room) return;
            // The time is item 3, after name, view id and values. Stream data goes on the
            // sequenced channel, unlike the room's other messages.
            SendRoom(*room, Forward(m, Type::StreamData, p.actor, 3, sent), id, wire::kSequencedChannel);
            return;
        }
        case Type::Streams: {
            const std::string_view name = f.TextView(wire::kMaxRoomName);
            const double sent = SentTime(f.Number());
            // The pointers refer to arrays inside m. They hold because this case leaves m as it is
            // and builds new messages, where Stream rewrites its message in place.
            std::vector<std::pair<int32_t, const NetArray*>> streams;
            // Pairs of view id and values follow until the message ends. Testing f.ok() stops the
            // loop at the first bad field, and Done then reports it.
            while (f.ok() && !f.AtEnd()) {
                const int32_t view = f.Int();
                const NetArray& values = f.ArrayView();
                streams.emplace_back(view, &values);
            }
            if (!f.Done()) return malformed();
            Room* room = ActiveRoom(p, name);
            if (!room) return;
            // Each pair goes out as a message of its own, just as if it had come by Stream. Pairs
            // for views 3 and 8 become two StreamData messages, both with the one time of the
            // batch.
            for (const auto& [view, values] : streams)
                SendRoom(*room, Message(Type::StreamData).Add(p.actor).Add(view).Add(*values).Add(sent), id,
                         wire::kSequencedChannel);
            return;
        }
        case Type::LoadLevel: {
            std::string name = f.Text(wire::kMaxRoomName);
            std::string scene = f.Name();
            if (!f.Done()) return malformed();
            Room* room = ActiveRoom(p, name);
            // Only the master's word counts; from anyone else the message is dropped without an
            // answer.
            if (!room || room->masterActor != p.actor) return;
            // Kept in the room so that Welcome can tell later joiners which level is loaded. It is
            // copied here because scene is moved into the message next.
            room->level = scene;
            SendRoom(*room, Message(Type::LevelLoaded).Add(p.actor).Add(std::move(scene)), id);
            return;
        }
        case Type::FindFriends: {
            std::vector<std::string> ids = f.NameArray();
            if (!f.Done()) return malformed();
            // Ids past the limit are dropped, and the count written below is that of the shortened
            // list.
            if (ids.size() > wire::kMaxEntries) ids.resize(wire::kMaxEntries);
            Message out(Type::FriendList);
            out.Add(static_cast<int32_t>(ids.size()));
            // Those online on other relays, in one step.
            const std::vector<std::optional<std::string>> elsewhere =
                dir_.Shared() ? dir_.UsersElsewhere(p.appId, ids) : std::vector<std::optional<std::string>>();
            // The answer has one entry for each id, in the order asked, repeats included. This
            // relay's own peers are looked at first, and an empty id is always reported offline.
            for (size_t i = 0; i < ids.size(); ++i) {
                const std::string& user = ids[i];
                bool online = false;
                std::string roomName;
                for (const auto& [other, q] : peers_) {
                    if (!q.greeted || q.chat || q.userId != user || q.appId != p.appId || user.empty())
                        continue;
                    online = true;
                    if (Room* room = RoomById(q.room)) roomName = room->name;
                }
                // elsewhere runs parallel to ids and is empty when the directory isn't shared,
                // hence the size test. An entry with a value means online, and its text is the
                // room's name, empty for none.
                if (!online && !user.empty() && i < elsewhere.size() && elsewhere[i])
                    online = true, roomName = *elsewhere[i];
                out.Add(user).Add(online).Add(!roomName.empty()).Add(roomName);
            }
            return Send(id, out);
        }
        case Type::GetCounts: {
            if (!f.Done()) return malformed();
            // Counts cover the peer's own app id and app version only.
            Counts c = LocalCounts(ScopeOf(p));
            if (dir_.Shared()) {
                const Counts others = dir_.OtherCounts(ScopeOf(p));
                c.players += others.players, c.inRooms += others.inRooms, c.rooms += others.rooms;
            }
            return Send(id, Message(Type::Counts).Add(c.players).Add(c.inRooms).Add(c.rooms));
        }
        // Chat messages sent on a room connection end up here.
        default:
            return Cut(id, p, DisconnectReason::UnknownType, std::string(wire::TypeName(m.type)));
    }
}

// Either removes cached events or raises one, never both. An event to be cached is stored before
// it is sent, and if the cache is full it is not sent either.
void Relay::RaiseEvent(PeerId id, Peer& p, Room& room, Message& m, wire::Fields& f) {
    const int code = f.Int();
    const NetValue& content = f.ValueView();
    const int receivers = f.Int();
    const int caching = f.Int();
    const std::vector<int> targets = f.IntArray();
    const double sent = f.Number();
    if (!f.Done()) return Cut(id, p, DisconnectReason::Malformed, "RaiseEvent: " + f.error());
    // Both numbers are checked before they are cast to their enums.
    if (receivers < 0 || receivers > static_cast<int>(kits::EventReceivers::MasterClient) || caching < 0 ||
        caching > static_cast<int>(kits::EventCaching::RemoveFromRoomCache))
        return Cut(id, p, DisconnectReason::Malformed, "RaiseEvent: receivers or caching out of range");
    const auto cachingKind = static_cast<kits::EventCaching>(caching);
    if (cachingKind == kits::EventCaching::RemoveFromRoomCache) {
        // Unlike RemoveCachedEvents this touches the sender's own events only. Null content
        // removes all of them with this code, other content only those that equal it. The room is
        // not told.
        std::erase_if(room.cache, [&](const CachedEvent& e) {
            return e.senderActor == p.actor && e.code == code && (content.IsNull() || e.content == content);
        });
        return;
    }
    // Forward corrects the time again, but now_ hasn't moved in between, so the cached event and
    // the one sent carry the same time.
    const double sentTime = SentTime(sent);
    if (cachingKind == kits::EventCaching::AddToRoomCache) {
        if (room.cache.size() >= config_.cachedEventsPerRoom) {
            log_("room " + room.name + ": event cache full (" + std::to_string(room.cache.size()) +
                 "), event " + std::to_string(code) + " of actor " + std::to_string(p.actor) + " refused");
            Send(id,
                 Message(Type::Error)
                     .Add(static_cast<int32_t>(wire::ErrorCode::CacheFull))
                     .Add("the room's event cache is full: event " + std::to_string(code) + " not raised"));
            return;
        }
        room.cache.push_back({p.actor, code, content, sentTime});
    }
    // Sender actor, code and content (in place), sent time.
    Message& out = Forward(m, Type::Event, p.actor, 3, sent);
    // The message came as name, code, content, receivers, caching, targets and time. Forward has
    // put the actor in item 0 and the time in item 3, over the receivers, and the three items
    // behind are cut off. That is why all fields were read out beforehand.
    out.items.resize(4);
    const auto to = static_cast<kits::EventReceivers>(receivers);
    for (const Slot& s : room.players) {
        // Players who are away miss the event, unless it was cached: Welcome sends them the cache
        // when they rejoin.
        if (!s.peer) continue;
        bool send;
        // A list of targets overrides the receivers and may include the sender. Without one, All
        // includes the sender, MasterClient means the master alone, and what remains is everyone
        // but the sender.
        if (!targets.empty())
            send = std::find(targets.begin(), targets.end(), s.actor) != targets.end();
        else if (to == kits::EventReceivers::All)
            send = true;
        else if (to == kits::EventReceivers::MasterClient)
            send = s.actor == room.masterActor;
        else
            send = s.peer != id;
        if (send) Send(s.peer, out);
    }
}

bool Relay::Merge(PeerId id, PropertyTable& table, const PropertyTable& changes) {
    // What a room or player holds must still fit one table of the wire, or nobody could join it.
    PropertyTable merged = table;
    // The merge is made on a copy, so a refused change leaves the table as it was. The size is
    // judged after merging, so a full table still accepts new values for keys it has.
    kits::MergeProperties(merged, changes);
    if (merged.size() > wire::kMaxProperties) {
        Send(id,
             Message(Type::Error)
                 .Add(static_cast<int32_t>(wire::ErrorCode::TooManyProperties))
                 .Add("more than " + std::to_string(wire::kMaxProperties) + " properties: change not made"));
        return false;
    }
    table = std::move(merged);
    return true;
}

// Turns a client's message into the relay's own without copying its contents: the room name in
// item 0 becomes the actor, item sentAt the checked time. The caller must have read the message in
// full, so that both items exist, and must not use views of those two afterwards. The result is m
// itself.
Message& Relay::Forward(Message& m, Type type, int actor, size_t sentAt, double sent) const {
    m.type = type;
    m.items[0] = NetValue(actor);
    m.items[sentAt] = NetValue(SentTime(sent));
    return m;
}

// A claimed time is kept only if it is finite, not ahead of the relay's clock and no older than
// the window. At now_ 100 with a window of 5, a claim of 96 stays, while 94, 101 or NaN become
// 100.
double Relay::SentTime(double claimed) const {
    if (std::isfinite(claimed) && claimed <= now_ + kTolerance && claimed >= now_ - config_.sentTimeWindow)
        return claimed;
    return now_;
}

// A message that won't fit the size limit is logged and dropped; the peer stays connected and
// isn't told.
void Relay::Send(PeerId to, const Message& m, uint8_t channel) {
    auto bytes = wire::Encode(m, config_.maxMessage);
    if (!bytes.ok()) {
        log_("not sent to peer " + std::to_string(to) + ": " + bytes.error().message);
        return;
    }
    out_.Send(to, *bytes, channel);
}

// The message is encoded once and the same bytes go to everyone present. Slots of players who are
// away have peer 0 and are passed over.
void Relay::SendRoom(Room& room, const Message& m, PeerId except, uint8_t channel) {
    auto bytes = wire::Encode(m, config_.maxMessage);
    if (!bytes.ok()) {
        log_("not sent to room " + room.name + ": " + bytes.error().message);
        return;
    }
    for (const Slot& s : room.players)
        if (s.peer && s.peer != except) out_.Send(s.peer, *bytes, channel);
}

// ---------------------------------------------------------------- rooms

Relay::Room* Relay::RoomById(int id) {
    auto it = rooms_.find(id);
    return it == rooms_.end() ? nullptr : &it->second;
}

// A name belongs to one app id and app version, so two versions of an app can each have a room of
// the same name without meeting.
Relay::Room* Relay::RoomByName(std::string_view name, const Peer& asker) {
    for (auto& [id, room] : rooms_)
        if (room.name == name && room.appId == asker.appId && room.appVersion == asker.appVersion)
            return &room;
    return nullptr;
}

// The room the peer is in, provided the message names it. A message still under way when the peer
// changed rooms is thus dropped instead of acting on the new room.
Relay::Room* Relay::ActiveRoom(const Peer& p, std::string_view name) {
    Room* room = RoomById(p.room);
    return room && room->name == name ? room : nullptr;
}

Relay::Slot* Relay::SlotOf(Room& room, int actor) {
    for (Slot& s : room.players)
        if (s.actor == actor) return &s;
    return nullptr;
}

// Slots of players who are away count too, since their places are kept for them. A cap of 0 means
// none.
bool Relay::Full(const Room& room) {
    return room.options.maxPlayers > 0 && static_cast<int>(room.players.size()) >= room.options.maxPlayers;
}

int Relay::ActiveCount(const Room& room) {
    return static_cast<int>(
        std::count_if(room.players.begin(), room.players.end(), [](const Slot& s) { return !s.inactive; }));
}

bool Relay::HasActive(const Room& room) {
    return ActiveCount(room) > 0;
}

// The peer stays connected and may try again. Without a text, the error's name is sent instead.
void Relay::Failed(PeerId id, Join join, RoomError error, std::string text) {
    Send(id, Message(Type::JoinFailed)
                 .Add(static_cast<int32_t>(join))
                 .Add(static_cast<int32_t>(error))
                 .Add(text.empty() ? std::string(kits::RoomErrorName(error)) : std::move(text)));
}

// The peer stays greeted here, but without its claim; if it tries a room on this relay after all,
// MayJoin claims the id again.
void Relay::Redirect(PeerId id, Peer& p, Join join, const std::string& room, const std::string& address) {
    // The client says hello there next: its user id goes with it.
    if (p.claimed) dir_.ReleaseUser(Service::Rooms, p.appId, p.userId);
    p.claimed = false;
    Send(id, Message(Type::Redirect).Add(static_cast<int32_t>(join)).Add(room).Add(address));
}

void Relay::Missing(PeerId id, Peer& p, Join join, const std::string& name) {
    // Asked after this relay's own rooms have been searched, to tell a room on another relay from
    // one that doesn't exist and from a directory that can't answer.
    const RoomAnswer where = dir_.FindRoom(ScopeOf(p), name);
    if (where.answer == Answer::Elsewhere) return Redirect(id, p, join, name, where.address);
    if (where.answer != Answer::Ok) return Failed(id, join, RoomError::NotConnected, kNoDirectory);
    Failed(id, join, RoomError::NotFound);
}

// Stands before each create, join or rejoin. On false the answer has been sent already, and the
// peer may even have been cut off, so the caller must return without using p.
bool Relay::MayJoin(PeerId id, Peer& p, Join join) {
    if (!dir_.Available()) {
        Failed(id, join, RoomError::NotConnected, kNoDirectory);
        return false;
    }
    // A greeted peer with a user id can lack its claim, after a Redirect for instance, and then
    // gets it back here.
    if (p.claimed || p.userId.empty()) return true;
    const Answer claim = dir_.ClaimUser(Service::Rooms, p.appId, p.userId);
    if (claim == Answer::Ok) {
        p.claimed = true;
        return true;
    }
    if (claim == Answer::Elsewhere)
        Cut(id, p, DisconnectReason::UserOnline, "online on another relay");
    else
        Failed(id, join, RoomError::NotConnected, kNoDirectory);
    return false;
}

// What other relays learn of a room, and what Matches judges. players counts all slots and active
// only those present; of the properties, only those listed for the lobby are included.
RoomSummary Relay::Summarize(const Room& room) {
    RoomSummary s;
    s.maxPlayers = room.options.maxPlayers;
    s.open = room.options.isOpen;
    s.visible = room.options.isVisible;
    s.players = static_cast<int>(room.players.size());
    s.active = ActiveCount(room);
    for (const std::string& key : room.options.customRoomPropertiesForLobby)
        if (auto it = room.properties.find(key); it != room.properties.end()) s.lobby.insert(*it);
    return s;
}

// A room must be open, visible, have somebody present and a slot free. With a cap of 4, four slots
// make it full even if one player is away. An expectedMax of 0 accepts any cap. An expected
// property outside the lobby list never matches, even if the room has it.
bool Relay::Matches(const RoomSummary& room, const PropertyTable& expected, int expectedMax) {
    if (!room.open || !room.visible || room.active == 0) return false;
    if (room.maxPlayers > 0 && room.players >= room.maxPlayers) return false;
    if (expectedMax > 0 && room.maxPlayers != expectedMax) return false;
    return std::all_of(expected.begin(), expected.end(), [&](const auto& kv) {
        auto it = room.lobby.find(kv.first);
        return it != room.lobby.end() && it->second == kv.second;
    });
}

// players includes peers that are in no room at all, while inRooms leaves out those who are away.
Counts Relay::LocalCounts(const Scope& scope) const {
    Counts c;
    for (const auto& [id, q] : peers_)
        if (q.greeted && !q.chat && q.appId == scope.appId && q.appVersion == scope.appVersion) ++c.players;
    for (const auto& [rid, room] : rooms_) {
        if (room.appId != scope.appId || room.appVersion != scope.appVersion) continue;
        ++c.rooms;
        c.inRooms += ActiveCount(room);
    }
    return c;
}

// An empty room name means in no room. Without a claim nothing is written, since the entry for
// that id may then belong to a peer of another relay.
void Relay::PlaceIn(const Peer& p, const std::string& room) {
    if (p.claimed && !p.chat && dir_.Shared()) dir_.SetUserRoom(p.appId, p.userId, room);
}

// Rooms in touched_ are written at every Tick, the counts at most once a second. If the directory
// isn't shared or can't be reached, the noted rooms are simply dropped.
void Relay::Publish() {
    if (!dir_.Shared() || !dir_.Available()) return touched_.clear();
    for (int id : touched_)
        if (Room* room = RoomById(id)) dir_.UpdateRoom(ScopeOf(*room), room->name, Summarize(*room));
    touched_.clear();
    // A negative lastCounts_ marks the counts as due at once, as after DirectoryLost.
    if (now_ - lastCounts_ < 1.0 && lastCounts_ >= 0.0) return;
    lastCounts_ = now_;
    // The length in front keeps scopes apart that would read the same when joined: app "ab" with
    // version "c" gives "2:abc", app "a" with version "bc" gives "1:abc".
    auto keyOf = [](const Scope& s) { return std::to_string(s.appId.size()) + ":" + s.appId + s.appVersion; };
    // countedScopes_ lasts from one call to the next, so a scope whose last peer has left is still
    // there to be written as zeros.
    for (const auto& [id, q] : peers_)
        if (q.greeted && !q.chat) countedScopes_.emplace(keyOf(ScopeOf(q)), ScopeOf(q));
    for (const auto& [rid, room] : rooms_)
        countedScopes_.emplace(keyOf(ScopeOf(room)), ScopeOf(room));
    // A scope with nobody left is written once more (as zeros), then forgotten.
    for (auto it = countedScopes_.begin(); it != countedScopes_.end();) {
        const Counts c = LocalCounts(it->second);
        dir_.SetCounts(it->second, c);
        it = c.players == 0 && c.rooms == 0 ? countedScopes_.erase(it) : std::next(it);
    }
}

void Relay::DirectoryLost() {
    // What the directory held for this relay is gone or stale: its duels end, their players told why.
    std::vector<PeerId> inRooms;
    for (auto& [id, p] : peers_) {
        // Cleared before anyone is cut off, so that Gone and PlaceIn don't send the directory
        // anything about claims it no longer holds.
        p.claimed = false;
        // Only peers in a room are cut off; those in the lobby or on chat stay and are claimed
        // again by DirectoryBack.
        if (p.room) inRooms.push_back(id);
    }
    for (PeerId id : inRooms)
        if (auto it = peers_.find(id); it != peers_.end())
            Cut(id, it->second, DisconnectReason::DirectoryLost, "the room directory is lost");
    // Rooms can be left over after the cuts, since a playerTtl or emptyRoomTtl keeps them alive;
    // they are closed whatever their ttl.
    std::vector<int> ids;
    for (const auto& [rid, room] : rooms_)
        ids.push_back(rid);
    for (int rid : ids)
        CloseRoom(rid);
    touched_.clear();
    // Makes the counts go out with the first Publish after the directory is back.
    lastCounts_ = -1.0;
}

void Relay::DirectoryBack() {
    // The user ids online here are claimed afresh; one that went online elsewhere meanwhile is cut off.
    std::vector<PeerId> elsewhere;
    for (auto& [id, p] : peers_) {
        if (!p.greeted || p.userId.empty()) continue;
        const Answer claim = dir_.ClaimUser(p.chat ? Service::Chat : Service::Rooms, p.appId, p.userId);
        // Cut only after the loop, since cutting erases from peers_. These peers have claimed
        // false, so their leaving doesn't release the id that the other relay now holds.
        if (claim == Answer::Elsewhere) elsewhere.push_back(id);
        p.claimed = claim == Answer::Ok;
        // The status is stored again along with the claim, so that users of other relays who add
        // this friend later can still be shown it.
        if (p.claimed && p.chat && p.status != 0)
            if (auto bytes = wire::Encode(StatusOf(p), config_.maxMessage); bytes.ok())
                dir_.SetStatus(p.appId, p.userId, *bytes);
    }
    for (PeerId id : elsewhere)
        Cut(id, peers_.at(id), DisconnectReason::UserOnline, "online on another relay meanwhile");
}

void Relay::CreateRoom(PeerId id, Peer& p, std::string name, const kits::RoomOptions& options,
                       const PropertyTable& playerProps) {
    // A peer already in a room gets no answer, not even a failure. JoinRoom, JoinRandom and Rejoin
    // do the same.
    if (p.room) return;
    if (options.maxPlayers < 0)
        return Failed(id, Join::Create, RoomError::InvalidOptions, "a negative player cap");
    if (!MayJoin(id, p, Join::Create)) return;
    Room room;
    room.appId = p.appId;
    room.appVersion = p.appVersion;
    room.options = options;
    // The room's live properties are kept in room.properties alone. The copy in the options is
    // cleared so that no outdated second set remains.
    room.properties = options.customRoomProperties;
    room.options.customRoomProperties.clear();
    // Counts from creation, so that a room whose creator gets no place in Enter is closed by a
    // later Tick once its emptyRoomTtl is over.
    room.emptySince = now_;
    const bool unnamed = name.empty();
    // Only a room without a given name goes round again, each time with the next number, when
    // another relay has the name. A given name is settled in one pass.
    for (int tries = 0;; ++tries) {
        if (unnamed) {
            do
                name = "room-" + std::to_string(++unnamedRooms_);
            while (RoomByName(name, p));
        } else if (Room* old = RoomByName(name, p)) {
            // A room whose players are all away is given up to a create of its name.
            if (HasActive(*old)) return Failed(id, Join::Create, RoomError::NameTaken);
            // CloseRoom also drops the name from the directory, which lets the claim below
            // succeed. old is gone afterwards, so the log line comes first.
            log_("room " + old->name + " replaced: no active player");
            CloseRoom(old->id);
        }
        room.name = name;
        // The name is this relay's unless another relay has the room (then it is created there).
        const RoomAnswer claim = dir_.ClaimRoom(ScopeOf(p), name, Summarize(room));
        if (claim.answer == Answer::Ok) break;
        if (claim.answer != Answer::Elsewhere)
            return Failed(id, Join::Create, RoomError::NotConnected, kNoDirectory);
        // Whoever holds the name handles the create: the client is sent there and repeats it.
        if (!unnamed) return Redirect(id, p, Join::Create, name, claim.address);
        // tries counts from 0, so this gives up when the 65th made-up name is taken as well.
        if (tries >= 64) return Failed(id, Join::Create, RoomError::NameTaken);
    }
    // The room gets its number and enters rooms_ only after the claim, so the failures above leave
    // nothing to clean up.
    room.id = nextRoom_++;
    Room& r = rooms_.emplace(room.id, std::move(room)).first->second;
    // Tells the client the name, which it can't know if the relay made it up, before Enter sends
    // the room's contents.
    Send(id, Message(Type::CreatedRoom).Add(r.name));
    Enter(id, p, r, playerProps, Join::Create);
}

void Relay::JoinRoom(PeerId id, Peer& p, const std::string& name, const PropertyTable& playerProps) {
    if (p.room || !MayJoin(id, p, Join::ByName)) return;
    Room* room = RoomByName(name, p);
    if (!room) return Missing(id, p, Join::ByName, name);
    // Comes before the other checks, so that a player who is away hears InactiveJoiner, and can
    // rejoin, even if the room is closed, full or has nobody present.
    if (!p.userId.empty())
        for (const Slot& s : room->players)
            if (s.userId == p.userId)
                return Failed(id, Join::ByName,
                              s.inactive ? RoomError::InactiveJoiner : RoomError::AlreadyJoined);
    // A room with only absent players is open to Rejoin alone, until CreateRoom replaces it or
    // their slots expire.
    if (!HasActive(*room))
        return Failed(id, Join::ByName, RoomError::NotFound, "the room has no active player");
    if (!room->options.isOpen) return Failed(id, Join::ByName, RoomError::Closed);
    // An early answer from this relay's own slots; the binding decision is TakePlace in Enter.
    if (Full(*room)) return Failed(id, Join::ByName, RoomError::Full);
    Enter(id, p, *room, playerProps, Join::ByName);
}

void Relay::JoinRandom(PeerId id, Peer& p, const PropertyTable& expected, int expectedMax,
                       const PropertyTable& playerProps) {
    if (p.room || !MayJoin(id, p, Join::Random)) return;
    for (auto& entry : rooms_) {
        Room& room = entry.second;
        if (room.appId != p.appId || room.appVersion != p.appVersion) continue;
        // Judged by the same summary as rooms of other relays, so a search gives the same verdict
        // wherever a room lives.
        if (!Matches(Summarize(room), expected, expectedMax)) continue;
        const bool present =
            !p.userId.empty() && std::any_of(room.players.begin(), room.players.end(),
                                             [&](const Slot& s) { return s.userId == p.userId; });
        // The user already has a slot here, perhaps as an absent player, and a second one under
        // the same id must not arise.
        if (present) continue;
        return Enter(id, p, room, playerProps, Join::Random);
    }
    // None here: the oldest fitting room of another relay.
    if (dir_.Shared())
        for (const RemoteRoom& r : dir_.OtherRooms(ScopeOf(p)))
            if (Matches(r.summary, expected, expectedMax))
                return Redirect(id, p, Join::Random, r.name, r.address);
    Failed(id, Join::Random, RoomError::NoMatch);
}

// Neither the open flag nor the cap is checked and no place is taken: a slot kept for an absent
// player never gave up its place, which only Forget releases.
void Relay::Rejoin(PeerId id, Peer& p, const std::string& name) {
    if (p.room || !MayJoin(id, p, Join::Rejoin)) return;
    Room* room = RoomByName(name, p);
    if (!room) return Missing(id, p, Join::Rejoin, name);
    Slot* slot = nullptr;
    for (Slot& s : room->players)
        if (!p.userId.empty() && s.userId == p.userId) slot = &s;
    // A peer with an empty user id matches no slot and so always gets NotInactive.
    if (!slot || !slot->inactive)
        return Failed(id, Join::Rejoin, slot ? RoomError::AlreadyJoined : RoomError::NotInactive);
    slot->inactive = false;
    slot->nickName = p.nickName;
    slot->peer = id;
    p.room = room->id;
    p.actor = slot->actor;
    p.inLobby = false;
    // The master is 0 if everyone was away, so the first to return takes over. No message is
    // needed: nobody else is present, and Welcome sends the master's number.
    if (room->masterActor == 0) room->masterActor = slot->actor;
    Touch(*room);
    PlaceIn(p, room->name);
    Welcome(id, *room, slot->actor, true);
}

// Shared last step of create, join and random join: take the place, then link slot and peer both
// ways, and only then send. Until the place is granted nothing changes, so a failure needs no
// undoing.
void Relay::Enter(PeerId id, Peer& p, Room& room, const PropertyTable& playerProps, Join join) {
    // Every relay's places of a room are taken in one step, so none can overfill it.
    const Answer place = dir_.TakePlace(ScopeOf(room), room.name, room.options.maxPlayers);
    if (place == Answer::Refused) return Failed(id, join, RoomError::Full);
    if (place != Answer::Ok) return Failed(id, join, RoomError::NotConnected, kNoDirectory);
    Slot s;
    // Numbers only go up within a room, so a new player never gets the number of one who left,
    // whose events may still be cached.
    s.actor = room.nextActor++;
    s.userId = p.userId;
    s.nickName = p.nickName;
    s.properties = playerProps;
    s.peer = id;
    room.players.push_back(std::move(s));
    p.room = room.id;
    // Read from the stored slot, since s has been moved from.
    p.actor = room.players.back().actor;
    p.inLobby = false;
    if (room.masterActor == 0) room.masterActor = p.actor;
    Touch(room);
    PlaceIn(p, room.name);
    Welcome(id, room, p.actor, false);
}

// User ids are hidden unless the room publishes them, except that a peer is shown its own. The
// result depends on the receiver, so it can't be encoded once for the whole room.
void Relay::AddPlayer(Message& m, const Room& room, const Slot& s, PeerId forPeer) const {
    std::string userId = s.userId;
    if (!room.options.publishUserId) {
        auto it = peers_.find(forPeer);
        if (it == peers_.end() || it->second.userId != s.userId) userId.clear();
    }
    wire::AddPlayer(m, s.actor, userId, s.nickName, s.inactive, s.properties);
}

// The joiner gets the room's state first, then the others hear of it, then it is sent the cached
// events, which refer to players it knows from that state if they are still there. The slot must
// be filled in beforehand.
void Relay::Welcome(PeerId id, Room& room, int actor, bool rejoin) {
    Message joined(Type::JoinedRoom);
    joined.Add(room.name)
        .Add(wire::OptionsTable(room.options))
        .Add(room.properties)
        .Add(room.masterActor)
        .Add(room.level)
        .Add(actor);
    joined.Add(static_cast<int32_t>(room.players.size()));
    // Includes the joiner, whose own number was sent just before the list.
    for (const Slot& s : room.players)
        AddPlayer(joined, room, s, id);
    Send(id, joined);
    // Dereferenced without a test: Enter and Rejoin call this only with the actor of a slot they
    // have just linked.
    const Slot& me = *SlotOf(room, actor);
    for (const Slot& s : room.players) {
        if (!s.peer || s.peer == id) continue;
        Message entered(Type::PlayerEntered);
        AddPlayer(entered, room, me, s.peer);
        Send(s.peer, entered);
    }
    // A rejoiner made its own objects before it left; only the others' cached events are news to it.
    for (const CachedEvent& e : room.cache) {
        if (rejoin && e.senderActor == actor) continue;
        // Sent like a live event, with the first sender's actor and time, not the present ones.
        Send(id, Message(Type::Event).Add(e.senderActor).Add(e.code).Add(e.content).Add(e.sentTime));
    }
    ListRooms();
}

// Keeps the slot as inactive or removes it, then sees to the master and the empty room. The
// caller's peer is out of the room in every case, even if the room no longer exists.
void Relay::Leave(PeerId id, Peer& p, bool inactive) {
    Room* room = RoomById(p.room);
    const int actor = p.actor;
    p.room = 0;
    p.actor = 0;
    if (!room) return;
    PlaceIn(p, "");
    Slot* slot = SlotOf(*room, actor);
    if (!slot) return;
    // Any ttl but 0 keeps the slot; a negative one has no time limit. The flag in PlayerLeft tells
    // the others which it was: true for away, false for gone for good.
    if (inactive && room->options.playerTtl != 0) {
        Touch(*room);
        slot->inactive = true;
        // With peer 0, SendRoom and ElectMaster pass this slot over.
        slot->peer = 0;
        slot->inactiveSince = now_;
        SendRoom(*room, Message(Type::PlayerLeft).Add(actor).Add(true), id);
    } else {
        Forget(*room, actor);
    }
    // Needed for a player who stays on as inactive; Forget has already elected a new master.
    if (room->masterActor == actor) ElectMaster(*room);
    // May erase the room, so room must not be used after this.
    CloseIfEmpty(room->id);
}

// Removes a slot for good, whether its player just left or its ttl ran out, and gives its place
// back to the directory.
void Relay::Forget(Room& room, int actor) {
    auto it = std::find_if(room.players.begin(), room.players.end(),
                           [&](const Slot& s) { return s.actor == actor; });
    if (it == room.players.end()) return;
    // Copied because the erase below makes it invalid.
    const PeerId peer = it->peer;
    room.players.erase(it);
    dir_.ReleasePlace(ScopeOf(room), room.name);
    Touch(room);
    SendRoom(room, Message(Type::PlayerLeft).Add(actor).Add(false), peer);
    // Otherwise the leaver's cached events stay and are still sent to later joiners.
    if (room.options.cleanupCacheOnLeave)
        std::erase_if(room.cache, [&](const CachedEvent& e) { return e.senderActor == actor; });
    // After the erase, so that the leaver can't be chosen again.
    if (room.masterActor == actor) ElectMaster(room);
    // Starts the emptyRoomTtl that CloseIfEmpty measures.
    if (room.players.empty()) room.emptySince = now_;
}

// The present player with the lowest actor number becomes master: with 2 away and 5 and 3 present
// it is 3. If nobody is present the master becomes 0 and no message is sent.
void Relay::ElectMaster(Room& room) {
    int next = 0;
    for (const Slot& s : room.players)
        if (s.peer && (next == 0 || s.actor < next)) next = s.actor;
    if (next == room.masterActor) return;
    room.masterActor = next;
    if (next) SendRoom(room, Message(Type::MasterSwitched).Add(next));
}

// Players still present are put out of the room without a message. Any pointer to the room is dead
// after this, so a caller has to fetch what it needs first.
void Relay::CloseRoom(int roomId) {
    Room* room = RoomById(roomId);
    if (!room) return;
    for (const Slot& s : room->players)
        if (s.peer)
            if (auto it = peers_.find(s.peer); it != peers_.end()) {
                it->second.room = 0, it->second.actor = 0;
                PlaceIn(it->second, "");
            }
    // The scope and name come from the room itself, so the directory is told before the erase.
    dir_.DropRoom(ScopeOf(*room), room->name);
    touched_.erase(roomId);
    rooms_.erase(roomId);
    ListRooms();
}

// Players who are away still hold slots, so they keep a room from counting as empty.
void Relay::CloseIfEmpty(int roomId) {
    Room* room = RoomById(roomId);
    if (!room || !room->players.empty()) return;
    // Empty since 50.0 with an emptyRoomTtl of 3000 ms, a room closes from 53.0 on. With 0 or a
    // negative value it closes at once, as soon as the last slot is removed.
    if (now_ + kTolerance < room->emptySince + std::max(0, room->options.emptyRoomTtl) / 1000.0) return;
    CloseRoom(roomId);
}

// Sends each lobby peer the complete list every time, not just the changes. It is built per peer,
// because the list depends on the peer's app id and version.
void Relay::ListRooms() {
    for (const auto& [id, p] : peers_) {
        if (!p.greeted || p.chat || !p.inLobby) continue;
        Message m(Type::RoomList);
        std::vector<const Room*> listed;
        // The oldest rooms, as many as one message lists.
        for (const auto& [rid, room] : rooms_)
            if (room.options.isVisible && room.appId == p.appId && room.appVersion == p.appVersion &&
                listed.size() < wire::kMaxEntries)
                listed.push_back(&room);
        // The number of rooms precedes them in the message, which is why they are gathered first.
        m.Add(static_cast<int32_t>(listed.size()));
        for (const Room* room : listed) {
            PropertyTable lobby;
            for (const std::string& key : room->options.customRoomPropertiesForLobby)
                if (auto it = room->properties.find(key); it != room->properties.end()) lobby.insert(*it);
            m.Add(room->name)
                .Add(ActiveCount(*room))
                .Add(room->options.maxPlayers)
                .Add(room->options.isOpen)
                .Add(std::move(lobby));
        }
        Send(id, m);
    }
}

// ---------------------------------------------------------------- chat

std::vector<PeerId> Relay::ChatPeersOf(const std::string& appId, std::string_view userId) const {
    // Hello admits one chat connection for each app and user id, so a non-empty id yields one
    // entry at most.
    std::vector<PeerId> out;
    for (const auto& [id, q] : peers_)
        if (q.greeted && q.chat && q.appId == appId && q.userId == userId) out.push_back(id);
    return out;
}

// The flag before the message tells no message apart from a message that is null; the field itself
// is always there, so the layout stays the same.
Message Relay::StatusOf(const Peer& who) {
    return Message(Type::ChatStatus)
        .Add(who.userId)
        .Add(who.status)
        .Add(who.statusMessage.has_value())
        .Add(who.statusMessage.value_or(NetValue()));
}

// Tells the friends who are online now, then leaves the encoded status with a shared directory for
// those who add this user later. Status 0 leaves an empty one, so nothing outdated is found.
void Relay::NotifyStatus(const Peer& who) {
    const Message m = StatusOf(who);
    Deliver(who.appId, who.userId, m);
    if (!dir_.Shared() || who.userId.empty()) return;
    std::optional<engine::Bytes> kept;
    if (who.greeted && who.status != 0)
        if (auto bytes = wire::Encode(m, config_.maxMessage); bytes.ok()) kept = std::move(*bytes);
    dir_.SetStatus(who.appId, who.userId, kept);
}

// What key means depends on the type: the user whose status it is, the receiver of a private
// message, or otherwise the channel's name.
void Relay::Deliver(const std::string& appId, const std::string& key, const Message& m, PeerId except,
                    bool fromOthers) {
    for (const auto& [id, q] : peers_) {
        if (id == except || !q.greeted || !q.chat || q.appId != appId) continue;
        const bool addressed = m.type == Type::ChatStatus    ? q.friends.count(key) > 0
                               : m.type == Type::ChatPrivate ? q.userId == key
                                                             : q.channels.count(key) > 0;
        if (addressed) Send(id, m);
    }
    // A message that came from another relay must not be published again, or relays would pass it
    // back and forth without end.
    if (fromOthers || !dir_.Shared()) return;
    Message shared(m.type);
    // The address goes in front: a private message of sender, channel and text becomes app id,
    // key, sender, channel, text. DeliverPublished takes these two off again. What exceeds the
    // limit for shared messages stays on this relay.
    shared.Add(appId).Add(key);
    shared.items.insert(shared.items.end(), m.items.begin(), m.items.end());
    if (auto bytes = wire::Encode(shared, kSharedChatLimit); bytes.ok()) dir_.Publish(*bytes);
}

void Relay::DeliverPublished(const engine::Bytes& bytes) {
    auto shared = wire::Decode(bytes, kSharedChatLimit);
    if (!shared.ok() || (shared->type != Type::ChatStatus && shared->type != Type::ChatPrivate &&
                         shared->type != Type::ChatChannelMessage)) {
        log_("an unreadable chat message from another relay dropped");
        return;
    }
    wire::Fields f(*shared);
    const std::string appId = f.Name(), key = f.Name();
    // f.ok() rather than Done(), since the message's own fields are still unread. The size test
    // keeps begin() + 2 below within the list.
    if (!f.ok() || shared->items.size() < 2)
        return log_("a chat message from another relay without its address");
    Message m(shared->type);
    m.items.assign(shared->items.begin() + 2, shared->items.end());
    // Peer 0 leaves nobody out, as the sender is connected elsewhere, and true keeps the message
    // from being published again.
    Deliver(appId, key, m, 0, true);
}

void Relay::HandleChat(PeerId id, Peer& p, const Message& m) {
    wire::Fields f(m);
    auto malformed = [&] {
        Cut(id, p, DisconnectReason::Malformed, std::string(wire::TypeName(m.type)) + ": " + f.error());
    };
    // A set bounded by `cap`; what would pass it is left out.
    auto addAll = [](std::set<std::string, std::less<>>& set, const std::vector<std::string>& names,
                     size_t cap) {
        // Names already in the set are listed too, so subscribing again is still confirmed. With a
        // cap of 2, a set of {a, b} and names [b, c], the result is [b].
        std::vector<std::string> added;
        for (const std::string& n : names)
            if (set.count(n) || set.size() < cap) {
                set.insert(n);
                added.push_back(n);
            }
        return added;
    };
    auto names = [](const std::vector<std::string>& list) {
        NetArray a;
        for (const std::string& n : list)
            a.emplace_back(n);
        return NetValue(std::move(a));
    };
    switch (m.type) {
        case Type::ChatHello:
            return Hello(id, p, f, true);
        case Type::ChatSetStatus: {
            const int status = f.Int();
            const bool hasMessage = f.Bool();
            // The field is sent even when the flag says there is no message, so it has to be read
            // either way.
            NetValue message = f.Value();
            if (!f.Done()) return malformed();
            p.status = status;
            p.statusMessage = hasMessage ? std::optional<NetValue>(std::move(message)) : std::nullopt;
            return NotifyStatus(p);
        }
        case Type::ChatAddFriends: {
            const std::vector<std::string> ids = f.NameArray();
            if (!f.Done()) return malformed();
            // An online friend's presence comes with the subscription once it has said something.
            std::vector<std::string> notHere;
            for (const std::string& friendId : addAll(p.friends, ids, config_.friendsPerPeer)) {
                const std::vector<PeerId> here = ChatPeersOf(p.appId, friendId);
                if (here.empty()) notHere.push_back(friendId);
                for (PeerId other : here) {
                    const Peer& q = peers_.at(other);
                    // Status 0 means the friend has set none yet, so there is nothing to send.
                    if (q.status != 0) Send(id, StatusOf(q));
                }
            }
            // Friends not connected here are looked up in one request. The stored bytes are
            // decoded and their type checked before they are passed on; the m inside hides the
            // message being handled.
            if (dir_.Shared())
                for (const engine::Bytes& status : dir_.StatusesOf(p.appId, notHere))
                    if (auto m = wire::Decode(status, config_.maxMessage);
                        m.ok() && m->type == Type::ChatStatus)
                        Send(id, *m);
            return;
        }
        case Type::ChatRemoveFriends: {
            const std::vector<std::string> ids = f.NameArray();
            if (!f.Done()) return malformed();
            for (const std::string& friendId : ids)
                p.friends.erase(friendId);
            return;
        }
        case Type::ChatSendPrivate: {
            std::string target = f.Name();
            NetValue message = f.Value();
            if (!f.Done()) return malformed();
            if (target.empty()) return;
            // The two copies name the channel from either end, own id first: when ann writes to
            // bob, he gets it on "bob:ann" and she on "ann:bob". Leaving out the sender here means
            // a message to oneself arrives once, not twice. message is copied because the second
            // copy still needs it.
            Deliver(p.appId, target,
                    Message(Type::ChatPrivate).Add(p.userId).Add(target + ":" + p.userId).Add(message), id);
            // The sender's own copy, on its channel with the target.
            return Send(id, Message(Type::ChatPrivate)
                                .Add(p.userId)
                                .Add(p.userId + ":" + target)
                                .Add(std::move(message)));
        }
        case Type::ChatSubscribe: {
            const std::vector<std::string> channels = f.NameArray();
            if (!f.Done()) return malformed();
            if (channels.empty()) return;
            // The answer names only the channels really held, so the client can tell which were
            // left out at the cap.
            return Send(id, Message(Type::ChatSubscribed)
                                .Add(names(addAll(p.channels, channels, config_.channelsPerPeer))));
        }
        case Type::ChatUnsubscribe: {
            const std::vector<std::string> channels = f.NameArray();
            if (!f.Done()) return malformed();
            if (channels.empty()) return;
            for (const std::string& c : channels)
                p.channels.erase(c);
            // Confirms every channel asked for, including those the peer wasn't subscribed to.
            return Send(id, Message(Type::ChatUnsubscribed).Add(names(channels)));
        }
        case Type::ChatPublish: {
            std::string channel = f.Name();
            NetValue message = f.Value();
            if (!f.Done()) return malformed();
            if (!p.channels.count(channel)) return;  // not subscribed: dropped
            // The sender is not left out, so the publisher receives its own message like any other
            // subscriber.
            return Deliver(
                p.appId, channel,
                Message(Type::ChatChannelMessage).Add(channel).Add(p.userId).Add(std::move(message)));
        }
        // Room messages sent on a chat connection end up here; a ping doesn't, as Received answers
        // it for both services.
        default:
            return Cut(id, p, DisconnectReason::UnknownType,
                       std::string(wire::TypeName(m.type)) + " on a chat connection");
    }
}

}  // namespace relay
