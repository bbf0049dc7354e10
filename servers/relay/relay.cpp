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

constexpr double kTolerance = 1e-9;

bool InLobbyList(const kits::RoomOptions& o, const std::string& key) {
    return std::find(o.customRoomPropertiesForLobby.begin(), o.customRoomPropertiesForLobby.end(), key) !=
           o.customRoomPropertiesForLobby.end();
}

}  // namespace

Relay::Relay(RelayConfig config, RelayOutput& out, Log log)
    : config_(config), out_(out), log_(std::move(log)) {}

// ---------------------------------------------------------------- peers

void Relay::Connected(PeerId id, double now) {
    now_ = std::max(now_, now);
    Peer& p = peers_[id];
    p = Peer{};
    p.tokens = config_.burst;
    p.lastRefill = now_;
    p.lastHeard = now_;
}

void Relay::Disconnected(PeerId id, double now) {
    now_ = std::max(now_, now);
    auto it = peers_.find(id);
    if (it == peers_.end()) return;
    Gone(id, it->second);
    peers_.erase(it);
}

void Relay::Gone(PeerId id, Peer& p) {
    if (p.chat) {
        p.status = 0;
        p.statusMessage.reset();
        p.greeted = false;  // no longer counts as online
        NotifyStatus(p);
        return;
    }
    Leave(id, p, true);
    ListRooms();
}

void Relay::Cut(PeerId id, Peer& p, DisconnectReason reason, const std::string& why) {
    log_("peer " + std::to_string(id) + (p.userId.empty() ? "" : " (" + p.userId + ")") +
         " cut off: " + std::string(wire::DisconnectReasonName(reason)) + (why.empty() ? "" : ": " + why));
    out_.Disconnect(id, reason);
    Gone(id, p);
    peers_.erase(id);
}

void Relay::Shutdown() {
    for (const auto& [id, p] : peers_)
        out_.Disconnect(id, DisconnectReason::ServerShutdown);
    peers_.clear();
    rooms_.clear();
}

void Relay::Tick(double now) {
    now_ = std::max(now_, now);
    std::vector<PeerId> silent;
    for (const auto& [id, p] : peers_)
        if (now_ - p.lastHeard > config_.silentSeconds) silent.push_back(id);
    for (PeerId id : silent)
        Cut(id, peers_.at(id), DisconnectReason::Timeout,
            "silent for " + std::to_string(config_.silentSeconds) + " s");
    std::vector<int> ids;
    for (const auto& [id, room] : rooms_)
        ids.push_back(id);
    for (int id : ids) {
        Room* room = RoomById(id);
        if (!room) continue;
        if (room->options.playerTtl > 0) {
            const double ttl = room->options.playerTtl / 1000.0;
            std::vector<int> expired;
            for (const Slot& s : room->players)
                if (s.inactive && now_ + kTolerance >= s.inactiveSince + ttl) expired.push_back(s.actor);
            for (int actor : expired)
                Forget(*room, actor);
        }
        CloseIfEmpty(id);
    }
}

void Relay::Received(PeerId id, engine::ByteView bytes, double now) {
    now_ = std::max(now_, now);
    auto it = peers_.find(id);
    if (it == peers_.end()) return;  // cut off; what was under way is ignored
    Peer& p = it->second;
    p.lastHeard = now_;
    p.tokens = std::min(config_.burst, p.tokens + (now_ - p.lastRefill) * config_.rate);
    p.lastRefill = now_;
    if (p.tokens < 1.0) return Cut(id, p, DisconnectReason::RateLimit, {});
    p.tokens -= 1.0;

    auto decoded = wire::Decode(bytes, config_.maxMessage);
    if (!decoded.ok()) {
        const auto kind = decoded.error().kind;
        const DisconnectReason reason = kind == wire::WireErrorKind::UnknownType
                                            ? DisconnectReason::UnknownType
                                        : kind == wire::WireErrorKind::TooLarge ? DisconnectReason::TooLarge
                                                                                : DisconnectReason::Malformed;
        return Cut(id, p, reason, decoded.error().message);
    }
    Message& m = *decoded;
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
        const double clientTime = f.Number();
        if (!f.Done()) return Cut(id, p, DisconnectReason::Malformed, "Ping: " + f.error());
        return Send(id, Message(Type::Pong).Add(clientTime).Add(now_));
    }
    if (m.type == Type::ChatHello || p.chat) return HandleChat(id, p, m);
    Handle(id, p, m);
}

void Relay::Hello(PeerId id, Peer& p, wire::Fields& f, bool chat) {
    const int version = f.Int();
    std::string appId = f.Name(), appVersion = f.Name(), userId = f.Name();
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
            if (Room* room = RoomById(p.room))
                if (Slot* s = SlotOf(*room, p.actor)) s->nickName = nick;
            p.nickName = std::move(nick);
            return;
        }
        case Type::JoinLobby:
            if (!f.Done()) return malformed();
            if (p.room) return;
            p.inLobby = true;
            Send(id, Message(Type::JoinedLobby));
            return ListRooms();
        case Type::CreateRoom: {
            std::string name = f.Text(wire::kMaxRoomName);
            PropertyTable options = f.Table(), roomProps = f.Table(), playerProps = f.Table();
            if (!f.Done()) return malformed();
            auto o = wire::OptionsFromTable(options);
            if (!o.ok()) return Cut(id, p, DisconnectReason::Malformed, o.error().message);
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
            if (!room || changes.empty() || !Merge(id, room->properties, changes)) return;
            const bool listed = std::any_of(changes.begin(), changes.end(), [&](const auto& kv) {
                return InLobbyList(room->options, kv.first);
            });
            SendRoom(*room, Message(Type::RoomProperties).Add(p.actor).Add(std::move(changes)), id);
            if (listed) ListRooms();
            return;
        }
        case Type::SetPlayerProperties: {
            std::string name = f.Text(wire::kMaxRoomName);
            const int actor = f.Int();
            PropertyTable changes = f.Table();
            if (!f.Done()) return malformed();
            Room* room = ActiveRoom(p, name);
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
            if (open) room->options.isOpen = *open;
            if (visible) room->options.isVisible = *visible;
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
            if (target < 0 || target > static_cast<int>(kits::RpcTarget::MasterClient))
                return Cut(id, p, DisconnectReason::Malformed, "Rpc: target " + std::to_string(target));
            Room* room = ActiveRoom(p, name);
            if (!room) return;
            // The call goes on as it came, the room's name giving way to the sender's actor: view id,
            // method, target and arguments stay in place, uncopied.
            Message& out = Forward(m, Type::RpcCall, p.actor, 5, sent);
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
            return RaiseEvent(id, p, *room, m, f);
        }
        case Type::RemoveCachedEvents: {
            std::string name = f.Text(wire::kMaxRoomName);
            const int code = f.Int();
            NetValue key = f.Value();
            if (!f.Done()) return malformed();
            Room* room = ActiveRoom(p, name);
            if (!room) return;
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
            SendRoom(*room, Forward(m, Type::StreamData, p.actor, 3, sent), id, wire::kSequencedChannel);
            return;
        }
        case Type::LoadLevel: {
            std::string name = f.Text(wire::kMaxRoomName);
            std::string scene = f.Name();
            if (!f.Done()) return malformed();
            Room* room = ActiveRoom(p, name);
            if (!room || room->masterActor != p.actor) return;
            room->level = scene;
            SendRoom(*room, Message(Type::LevelLoaded).Add(p.actor).Add(std::move(scene)), id);
            return;
        }
        case Type::FindFriends: {
            std::vector<std::string> ids = f.NameArray();
            if (!f.Done()) return malformed();
            if (ids.size() > wire::kMaxEntries) ids.resize(wire::kMaxEntries);
            Message out(Type::FriendList);
            out.Add(static_cast<int32_t>(ids.size()));
            for (const std::string& user : ids) {
                bool online = false;
                std::string roomName;
                for (const auto& [other, q] : peers_) {
                    if (!q.greeted || q.chat || q.userId != user || q.appId != p.appId || user.empty())
                        continue;
                    online = true;
                    if (Room* room = RoomById(q.room)) roomName = room->name;
                }
                out.Add(user).Add(online).Add(!roomName.empty()).Add(roomName);
            }
            return Send(id, out);
        }
        case Type::GetCounts: {
            if (!f.Done()) return malformed();
            int players = 0, inRooms = 0, rooms = 0;
            for (const auto& [other, q] : peers_)
                if (q.greeted && !q.chat && q.appId == p.appId && q.appVersion == p.appVersion) ++players;
            for (const auto& [rid, room] : rooms_) {
                if (room.appId != p.appId || room.appVersion != p.appVersion) continue;
                ++rooms;
                inRooms += ActiveCount(room);
            }
            return Send(id, Message(Type::Counts).Add(players).Add(inRooms).Add(rooms));
        }
        default:
            return Cut(id, p, DisconnectReason::UnknownType, std::string(wire::TypeName(m.type)));
    }
}

void Relay::RaiseEvent(PeerId id, Peer& p, Room& room, Message& m, wire::Fields& f) {
    const int code = f.Int();
    const NetValue& content = f.ValueView();
    const int receivers = f.Int();
    const int caching = f.Int();
    const std::vector<int> targets = f.IntArray();
    const double sent = f.Number();
    if (!f.Done()) return Cut(id, p, DisconnectReason::Malformed, "RaiseEvent: " + f.error());
    if (receivers < 0 || receivers > static_cast<int>(kits::EventReceivers::MasterClient) || caching < 0 ||
        caching > static_cast<int>(kits::EventCaching::RemoveFromRoomCache))
        return Cut(id, p, DisconnectReason::Malformed, "RaiseEvent: receivers or caching out of range");
    const auto cachingKind = static_cast<kits::EventCaching>(caching);
    if (cachingKind == kits::EventCaching::RemoveFromRoomCache) {
        std::erase_if(room.cache, [&](const CachedEvent& e) {
            return e.senderActor == p.actor && e.code == code && (content.IsNull() || e.content == content);
        });
        return;
    }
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
    out.items.resize(4);
    const auto to = static_cast<kits::EventReceivers>(receivers);
    for (const Slot& s : room.players) {
        if (!s.peer) continue;
        bool send;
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

Message& Relay::Forward(Message& m, Type type, int actor, size_t sentAt, double sent) const {
    m.type = type;
    m.items[0] = NetValue(actor);
    m.items[sentAt] = NetValue(SentTime(sent));
    return m;
}

double Relay::SentTime(double claimed) const {
    if (std::isfinite(claimed) && claimed <= now_ + kTolerance && claimed >= now_ - config_.sentTimeWindow)
        return claimed;
    return now_;
}

void Relay::Send(PeerId to, const Message& m, uint8_t channel) {
    auto bytes = wire::Encode(m, config_.maxMessage);
    if (!bytes.ok()) {
        log_("not sent to peer " + std::to_string(to) + ": " + bytes.error().message);
        return;
    }
    out_.Send(to, *bytes, channel);
}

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

Relay::Room* Relay::RoomByName(std::string_view name, const Peer& asker) {
    for (auto& [id, room] : rooms_)
        if (room.name == name && room.appId == asker.appId && room.appVersion == asker.appVersion)
            return &room;
    return nullptr;
}

Relay::Room* Relay::ActiveRoom(const Peer& p, std::string_view name) {
    Room* room = RoomById(p.room);
    return room && room->name == name ? room : nullptr;
}

Relay::Slot* Relay::SlotOf(Room& room, int actor) {
    for (Slot& s : room.players)
        if (s.actor == actor) return &s;
    return nullptr;
}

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

void Relay::Failed(PeerId id, Join join, RoomError error, std::string text) {
    Send(id, Message(Type::JoinFailed)
                 .Add(static_cast<int32_t>(join))
                 .Add(static_cast<int32_t>(error))
                 .Add(text.empty() ? std::string(kits::RoomErrorName(error)) : std::move(text)));
}

void Relay::CreateRoom(PeerId id, Peer& p, std::string name, const kits::RoomOptions& options,
                       const PropertyTable& playerProps) {
    if (p.room) return;
    if (options.maxPlayers < 0)
        return Failed(id, Join::Create, RoomError::InvalidOptions, "a negative player cap");
    if (name.empty()) {
        do
            name = "room-" + std::to_string(++unnamedRooms_);
        while (RoomByName(name, p));
    } else if (Room* old = RoomByName(name, p)) {
        // A room whose players are all away is given up to a create of its name.
        if (HasActive(*old)) return Failed(id, Join::Create, RoomError::NameTaken);
        log_("room " + old->name + " replaced: no active player");
        CloseRoom(old->id);
    }
    Room room;
    room.id = nextRoom_++;
    room.name = name;
    room.appId = p.appId;
    room.appVersion = p.appVersion;
    room.options = options;
    room.properties = options.customRoomProperties;
    room.options.customRoomProperties.clear();
    room.emptySince = now_;
    Room& r = rooms_.emplace(room.id, std::move(room)).first->second;
    Send(id, Message(Type::CreatedRoom).Add(r.name));
    Enter(id, p, r, playerProps);
}

void Relay::JoinRoom(PeerId id, Peer& p, const std::string& name, const PropertyTable& playerProps) {
    if (p.room) return;
    Room* room = RoomByName(name, p);
    if (!room) return Failed(id, Join::ByName, RoomError::NotFound);
    if (!p.userId.empty())
        for (const Slot& s : room->players)
            if (s.userId == p.userId)
                return Failed(id, Join::ByName,
                              s.inactive ? RoomError::InactiveJoiner : RoomError::AlreadyJoined);
    if (!HasActive(*room))
        return Failed(id, Join::ByName, RoomError::NotFound, "the room has no active player");
    if (!room->options.isOpen) return Failed(id, Join::ByName, RoomError::Closed);
    if (Full(*room)) return Failed(id, Join::ByName, RoomError::Full);
    Enter(id, p, *room, playerProps);
}

void Relay::JoinRandom(PeerId id, Peer& p, const PropertyTable& expected, int expectedMax,
                       const PropertyTable& playerProps) {
    if (p.room) return;
    for (auto& entry : rooms_) {
        Room& room = entry.second;
        if (room.appId != p.appId || room.appVersion != p.appVersion) continue;
        if (!room.options.isOpen || !room.options.isVisible || Full(room) || !HasActive(room)) continue;
        if (expectedMax > 0 && room.options.maxPlayers != expectedMax) continue;
        const bool matches = std::all_of(expected.begin(), expected.end(), [&](const auto& kv) {
            if (!InLobbyList(room.options, kv.first)) return false;
            auto it = room.properties.find(kv.first);
            return it != room.properties.end() && it->second == kv.second;
        });
        if (!matches) continue;
        const bool present =
            !p.userId.empty() && std::any_of(room.players.begin(), room.players.end(),
                                             [&](const Slot& s) { return s.userId == p.userId; });
        if (present) continue;
        return Enter(id, p, room, playerProps);
    }
    Failed(id, Join::Random, RoomError::NoMatch);
}

void Relay::Rejoin(PeerId id, Peer& p, const std::string& name) {
    if (p.room) return;
    Room* room = RoomByName(name, p);
    if (!room) return Failed(id, Join::Rejoin, RoomError::NotFound);
    Slot* slot = nullptr;
    for (Slot& s : room->players)
        if (!p.userId.empty() && s.userId == p.userId) slot = &s;
    if (!slot || !slot->inactive)
        return Failed(id, Join::Rejoin, slot ? RoomError::AlreadyJoined : RoomError::NotInactive);
    slot->inactive = false;
    slot->nickName = p.nickName;
    slot->peer = id;
    p.room = room->id;
    p.actor = slot->actor;
    p.inLobby = false;
    if (room->masterActor == 0) room->masterActor = slot->actor;
    Welcome(id, *room, slot->actor, true);
}

void Relay::Enter(PeerId id, Peer& p, Room& room, const PropertyTable& playerProps) {
    Slot s;
    s.actor = room.nextActor++;
    s.userId = p.userId;
    s.nickName = p.nickName;
    s.properties = playerProps;
    s.peer = id;
    room.players.push_back(std::move(s));
    p.room = room.id;
    p.actor = room.players.back().actor;
    p.inLobby = false;
    if (room.masterActor == 0) room.masterActor = p.actor;
    Welcome(id, room, p.actor, false);
}

void Relay::AddPlayer(Message& m, const Room& room, const Slot& s, PeerId forPeer) const {
    std::string userId = s.userId;
    if (!room.options.publishUserId) {
        auto it = peers_.find(forPeer);
        if (it == peers_.end() || it->second.userId != s.userId) userId.clear();
    }
    wire::AddPlayer(m, s.actor, userId, s.nickName, s.inactive, s.properties);
}

void Relay::Welcome(PeerId id, Room& room, int actor, bool rejoin) {
    Message joined(Type::JoinedRoom);
    joined.Add(room.name)
        .Add(wire::OptionsTable(room.options))
        .Add(room.properties)
        .Add(room.masterActor)
        .Add(room.level)
        .Add(actor);
    joined.Add(static_cast<int32_t>(room.players.size()));
    for (const Slot& s : room.players)
        AddPlayer(joined, room, s, id);
    Send(id, joined);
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
        Send(id, Message(Type::Event).Add(e.senderActor).Add(e.code).Add(e.content).Add(e.sentTime));
    }
    ListRooms();
}

void Relay::Leave(PeerId id, Peer& p, bool inactive) {
    Room* room = RoomById(p.room);
    const int actor = p.actor;
    p.room = 0;
    p.actor = 0;
    if (!room) return;
    Slot* slot = SlotOf(*room, actor);
    if (!slot) return;
    if (inactive && room->options.playerTtl != 0) {
        slot->inactive = true;
        slot->peer = 0;
        slot->inactiveSince = now_;
        SendRoom(*room, Message(Type::PlayerLeft).Add(actor).Add(true), id);
    } else {
        Forget(*room, actor);
    }
    if (room->masterActor == actor) ElectMaster(*room);
    CloseIfEmpty(room->id);
}

void Relay::Forget(Room& room, int actor) {
    auto it = std::find_if(room.players.begin(), room.players.end(),
                           [&](const Slot& s) { return s.actor == actor; });
    if (it == room.players.end()) return;
    const PeerId peer = it->peer;
    room.players.erase(it);
    SendRoom(room, Message(Type::PlayerLeft).Add(actor).Add(false), peer);
    if (room.options.cleanupCacheOnLeave)
        std::erase_if(room.cache, [&](const CachedEvent& e) { return e.senderActor == actor; });
    if (room.masterActor == actor) ElectMaster(room);
    if (room.players.empty()) room.emptySince = now_;
}

void Relay::ElectMaster(Room& room) {
    int next = 0;
    for (const Slot& s : room.players)
        if (s.peer && (next == 0 || s.actor < next)) next = s.actor;
    if (next == room.masterActor) return;
    room.masterActor = next;
    if (next) SendRoom(room, Message(Type::MasterSwitched).Add(next));
}

void Relay::CloseRoom(int roomId) {
    Room* room = RoomById(roomId);
    if (!room) return;
    for (const Slot& s : room->players)
        if (s.peer)
            if (auto it = peers_.find(s.peer); it != peers_.end()) it->second.room = 0, it->second.actor = 0;
    rooms_.erase(roomId);
    ListRooms();
}

void Relay::CloseIfEmpty(int roomId) {
    Room* room = RoomById(roomId);
    if (!room || !room->players.empty()) return;
    if (now_ + kTolerance < room->emptySince + std::max(0, room->options.emptyRoomTtl) / 1000.0) return;
    CloseRoom(roomId);
}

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
    std::vector<PeerId> out;
    for (const auto& [id, q] : peers_)
        if (q.greeted && q.chat && q.appId == appId && q.userId == userId) out.push_back(id);
    return out;
}

Message Relay::StatusOf(const Peer& who) {
    return Message(Type::ChatStatus)
        .Add(who.userId)
        .Add(who.status)
        .Add(who.statusMessage.has_value())
        .Add(who.statusMessage.value_or(NetValue()));
}

void Relay::NotifyStatus(const Peer& who) {
    const Message m = StatusOf(who);
    for (const auto& [id, q] : peers_)
        if (q.greeted && q.chat && q.appId == who.appId && q.friends.count(who.userId)) Send(id, m);
}

void Relay::HandleChat(PeerId id, Peer& p, const Message& m) {
    wire::Fields f(m);
    auto malformed = [&] {
        Cut(id, p, DisconnectReason::Malformed, std::string(wire::TypeName(m.type)) + ": " + f.error());
    };
    // A set bounded by `cap`; what would pass it is left out.
    auto addAll = [](std::set<std::string, std::less<>>& set, const std::vector<std::string>& names,
                     size_t cap) {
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
            for (const std::string& friendId : addAll(p.friends, ids, config_.friendsPerPeer))
                for (PeerId other : ChatPeersOf(p.appId, friendId)) {
                    const Peer& q = peers_.at(other);
                    if (q.status != 0) Send(id, StatusOf(q));
                }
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
            for (PeerId to : ChatPeersOf(p.appId, target))
                if (to != id)
                    Send(to,
                         Message(Type::ChatPrivate).Add(p.userId).Add(target + ":" + p.userId).Add(message));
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
            return Send(id, Message(Type::ChatSubscribed)
                                .Add(names(addAll(p.channels, channels, config_.channelsPerPeer))));
        }
        case Type::ChatUnsubscribe: {
            const std::vector<std::string> channels = f.NameArray();
            if (!f.Done()) return malformed();
            if (channels.empty()) return;
            for (const std::string& c : channels)
                p.channels.erase(c);
            return Send(id, Message(Type::ChatUnsubscribed).Add(names(channels)));
        }
        case Type::ChatPublish: {
            std::string channel = f.Name();
            NetValue message = f.Value();
            if (!f.Done()) return malformed();
            if (!p.channels.count(channel)) return;  // not subscribed: dropped
            const Message out =
                Message(Type::ChatChannelMessage).Add(channel).Add(p.userId).Add(std::move(message));
            for (const auto& [other, q] : peers_)
                if (q.greeted && q.chat && q.appId == p.appId && q.channels.count(channel)) Send(other, out);
            return;
        }
        default:
            return Cut(id, p, DisconnectReason::UnknownType,
                       std::string(wire::TypeName(m.type)) + " on a chat connection");
    }
}

}  // namespace relay
