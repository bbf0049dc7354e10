/*
 * Plays the room server and the chat server inside the process. Each call changes the hub's own
 * state at once and queues the resulting messages in the receivers' inboxes, each with a due time
 * made from the hub clock and the link's latency. Time stands still until Advance or SetTime moves
 * it, which also expires absent players and empty rooms; TakeDue and TakeDueChat then hand out
 * what has fallen due. A client must be added and connected before it can join a room or chat.
 * Rooms and chat share the clock, the latencies, the id counter and the outbox log.
 */
#include "kits/local_hub.h"

#include <algorithm>
#include <cmath>

namespace kits {

namespace {

// Absorbs rounding in summed frame steps: ten advances of 0.1 give 0.9999999999999999, which must
// still reach a message due at 1.0.
constexpr double kTolerance = 1e-9;

// NaN, infinite and negative values become 0, so a bad step can't turn the clock back and no
// latency set through here can make a message due in the past.
double CleanSeconds(double s) {
    return std::isfinite(s) && s > 0.0 ? s : 0.0;
}

std::string TargetName(RpcTarget t) {
    switch (t) {
        case RpcTarget::Others:
            return "Others";
        case RpcTarget::All:
            return "All";
        case RpcTarget::MasterClient:
            return "MasterClient";
    }
    // Reached only by a value outside the enumerators; the names serve the outbox log alone.
    return "?";
}

std::string ReceiversName(const RaiseEventOptions& o) {
    // An explicit actor list outranks the receivers setting, in the same order of precedence as
    // RaiseEvent uses for delivery.
    if (!o.targetActors.empty()) return "Actors";
    switch (o.receivers) {
        case EventReceivers::Others:
            return "Others";
        case EventReceivers::All:
            return "All";
        case EventReceivers::MasterClient:
            return "MasterClient";
    }
    return "?";
}

// Splits the inbox into due and not yet due, keeping the queue order in both parts. The whole
// queue is scanned because links differ in latency: a message due at 5 may stand ahead of one due
// at 2, and at time 2 the second is taken while the first stays.
template <class M>
std::vector<M> TakeFrom(std::deque<M>& inbox, double now) {
    std::vector<M> out;
    std::deque<M> keep;
    for (auto& p : inbox) {
        if (p.due <= now + kTolerance)
            out.push_back(std::move(p));
        else
            keep.push_back(std::move(p));
    }
    inbox.swap(keep);
    return out;
}

}  // namespace

// ---------------------------------------------------------------- clock, links, timers

void LocalHub::Advance(double seconds) {
    // A rejected step counts as zero, but the timers still run.
    now_ += CleanSeconds(seconds);
    RunTimers();
}

void LocalHub::SetTime(double seconds) {
    // The clock moves forward only; an earlier or non-finite time leaves it where it is.
    if (std::isfinite(seconds) && seconds > now_) now_ = seconds;
    RunTimers();
}

void LocalHub::SetLinkLatency(std::string_view fromUser, std::string_view toUser, double seconds) {
    // Holds for one direction; the way back needs its own call. Messages already queued keep the
    // due time they were given.
    linkLatency_[{std::string(fromUser), std::string(toUser)}] = CleanSeconds(seconds);
}

double LocalHub::Latency(std::string_view fromUser, std::string_view toUser) const {
    auto it = linkLatency_.find(std::pair<std::string, std::string>(fromUser, toUser));
    // A pair without a latency of its own uses the default one.
    return it == linkLatency_.end() ? defaultLatency_ : it->second;
}

// Never before something sent earlier on the same link.
double LocalHub::Due(std::map<int, double>& lastDue, int from, std::string_view fromUser,
                     std::string_view toUser) {
    double due = now_ + Latency(fromUser, toUser);
    // Kept per receiver and keyed by the sending client, so one slow sender doesn't hold back the
    // others.
    double& last = lastDue[from];
    // Keeps order when latency drops: sent at 0 with latency 0.5 is due at 0.5; sent at 0.2 with
    // latency 0.1 would be due at 0.3, so it is raised to 0.5.
    due = std::max(due, last);
    last = due;
    return due;
}

void LocalHub::RunTimers() {
    // The ids are copied first because CloseEmptyRoom erases from rooms_, which would break a loop
    // running over it.
    std::vector<int> roomIds;
    for (auto& [id, room] : rooms_)
        roomIds.push_back(id);
    for (int id : roomIds) {
        HubRoom* room = RoomById(id);
        if (!room) continue;
        // The lifetime is in milliseconds. Zero leaves nothing to expire, since Leave then forgets
        // the player at once, and a negative value keeps an absent player's place with no time
        // limit.
        if (room->options.playerTtl > 0) {
            const double ttl = room->options.playerTtl / 1000.0;
            // Gathered before any removal, since Forget erases from the list being walked. With a
            // lifetime of 5000 and a player away since 10.0, the place is given up once the clock
            // reaches 15.0.
            std::vector<int> expired;
            for (const PlayerSlot& p : room->players)
                if (p.state.inactive && now_ + kTolerance >= p.inactiveSince + ttl)
                    expired.push_back(p.state.actor);
            for (int actor : expired)
                Forget(*room, actor);
        }
        // Comes after the expiries, because the last of them may have emptied the room; with no
        // empty-room lifetime it then closes in this same pass.
        CloseEmptyRoom(id);
    }
}

// Takes an id rather than a reference because the room may be gone afterwards: a caller must not
// touch its HubRoom once this returns. Inactive players still count as players here and keep the
// room alive.
void LocalHub::CloseEmptyRoom(int roomId) {
    HubRoom* room = RoomById(roomId);
    if (!room || !room->players.empty()) return;
    // A negative lifetime counts as zero. With emptyRoomTtl 3000 and a room empty since 20.0, it
    // stays until the clock reaches 23.0.
    if (now_ + kTolerance < room->emptySince + std::max(0, room->options.emptyRoomTtl) / 1000.0) return;
    rooms_.erase(roomId);
    ListRooms();
}

// ---------------------------------------------------------------- lookups

LocalHub::Client* LocalHub::Find(int client) {
    auto it = clients_.find(client);
    return it == clients_.end() ? nullptr : &it->second;
}

const LocalHub::Client* LocalHub::Find(int client) const {
    auto it = clients_.find(client);
    return it == clients_.end() ? nullptr : &it->second;
}

LocalHub::HubRoom* LocalHub::RoomById(int id) {
    auto it = rooms_.find(id);
    return it == rooms_.end() ? nullptr : &it->second;
}

LocalHub::HubRoom* LocalHub::RoomOf(const Client& c) {
    // Room 0 means the client is in no room.
    return c.room ? RoomById(c.room) : nullptr;
}

// A name is unique only within one app id and app version, so clients of different versions can
// hold rooms of the same name without meeting.
LocalHub::HubRoom* LocalHub::RoomByName(std::string_view name, const Client& asker) {
    for (auto& [id, room] : rooms_)
        if (room.name == name && room.appId == asker.who.appId && room.appVersion == asker.who.appVersion)
            return &room;
    return nullptr;
}

// Finds absent players as well as active ones; null once the actor has been forgotten.
LocalHub::PlayerSlot* LocalHub::Slot(HubRoom& room, int actor) {
    for (PlayerSlot& p : room.players)
        if (p.state.actor == actor) return &p;
    return nullptr;
}

bool LocalHub::HasRoom(std::string_view name) const {
    // Looks across every app and version, unlike RoomByName.
    return std::any_of(rooms_.begin(), rooms_.end(), [&](const auto& r) { return r.second.name == name; });
}

std::optional<HubRoomState> LocalHub::Room(std::string_view name) const {
    for (const auto& [id, room] : rooms_)
        if (room.name == name) return Describe(room, kNoClient);
    return std::nullopt;
}

std::vector<std::string> LocalHub::RoomNames() const {
    std::vector<std::string> out;
    for (const auto& [id, room] : rooms_)
        out.push_back(room.name);
    return out;
}

int LocalHub::CountOfPlayers() const {
    // Counts every connected client, whether in a room, in the lobby or in neither.
    return static_cast<int>(
        std::count_if(clients_.begin(), clients_.end(), [](const auto& c) { return c.second.connected; }));
}

int LocalHub::CountOfPlayersInRooms() const {
    int n = 0;
    for (const auto& [id, room] : rooms_)
        for (const PlayerSlot& p : room.players)
            if (!p.state.inactive) ++n;
    return n;
}

bool LocalHub::HasActive(const HubRoom& room) {
    return std::any_of(room.players.begin(), room.players.end(),
                       [](const PlayerSlot& p) { return !p.state.inactive; });
}

bool LocalHub::Full(const HubRoom& room) const {
    // Absent players keep their place: a cap of 4 with three active and one inactive player is
    // full. A cap of 0 means no limit.
    return room.options.maxPlayers > 0 && static_cast<int>(room.players.size()) >= room.options.maxPlayers;
}

// ---------------------------------------------------------------- sending

void LocalHub::Send(int to, int from, HubMessage msg, double sentTime) {
    Client* c = Find(to);
    // A Disconnected notice is let through because Disconnect has already cleared the connected
    // flag when it sends one.
    if (!c || (!c->connected && msg.kind != HubMessage::Kind::Disconnected)) return;
    const Client* sender = Find(from);
    // Messages from the hub itself have no sending client, so their latency is looked up under an
    // empty user id.
    const std::string fromUser = sender ? sender->who.userId : std::string();
    // A negative time stands for now. Welcome passes the original time when it replays cached
    // events, which changes the stamp but not the arrival.
    msg.sentTime = sentTime >= 0.0 ? sentTime : now_;
    c->inbox.push_back({Due(c->lastDue, from, fromUser, c->who.userId), seq_++, std::move(msg)});
}

// Skips the places of absent players, which have no client to deliver to.
void LocalHub::SendRoom(HubRoom& room, int from, const HubMessage& msg, int exceptClient) {
    for (const PlayerSlot& p : room.players)
        if (p.client != kNoClient && p.client != exceptClient) Send(p.client, from, msg);
}

HubPlayerState LocalHub::Describe(const HubRoom& room, const PlayerSlot& p, int forClient) const {
    HubPlayerState s = p.state;
    // Where the room hides user ids, a receiver still sees its own, including on a place held by
    // the same user; all others come blank.
    if (!room.options.publishUserId) {
        const Client* c = Find(forClient);
        if (!c || c->who.userId != p.state.userId) s.userId.clear();
    }
    return s;
}

HubRoomState LocalHub::Describe(const HubRoom& room, int forClient) const {
    HubRoomState s;
    s.name = room.name;
    s.options = room.options;
    // These were only the starting values; the live ones are in properties, and sending both would
    // let a reader pick up stale data.
    s.options.customRoomProperties.clear();
    s.properties = room.properties;
    for (const PlayerSlot& p : room.players)
        s.players.push_back(forClient == kNoClient ? p.state : Describe(room, p, forClient));
    s.masterActor = room.masterActor;
    s.level = room.level;
    return s;
}

// Records what a client sent, stamped with the sending time and not the arrival, whether or not
// anybody receives it.
void LocalHub::Log(OutboxEntry::What what, const Client& c, std::string name, std::string target,
                   NetArray args, PropertyTable props) {
    OutboxEntry e;
    e.what = what;
    e.sentTime = now_;
    e.sender = c.who.userId;
    // The room stays blank when the client is in none.
    if (auto it = rooms_.find(c.room); it != rooms_.end()) e.room = it->second.name;
    e.name = std::move(name);
    e.target = std::move(target);
    e.args = std::move(args);
    e.properties = std::move(props);
    outbox_.push_back(std::move(e));
}

// ---------------------------------------------------------------- connection

int LocalHub::AddClient() {
    // The counter is shared with AddChatClient, so no room client and chat client have the same
    // id.
    int id = nextClient_++;
    clients_[id];
    return id;
}

void LocalHub::RemoveClient(int client) {
    // Must run before the erase: it gives up the client's place or marks it absent, so no room
    // goes on pointing at a removed id. No notice is sent because the inbox goes too.
    Disconnect(client, DisconnectCause::ByClientLogic, false);
    clients_.erase(client);
}

// False means the request was not taken at all: unknown client, already connected, or an empty app
// id. A refused user id still returns true, and the refusal arrives as a message.
bool LocalHub::Connect(int client, const ConnectRequest& request, bool announce) {
    Client* c = Find(client);
    if (!c || c->connected || request.appId.empty()) return false;
    // A user id is online once an app: the newcomer is turned away, the connection already there stays.
    if (!request.userId.empty())
        for (const auto& [id, other] : clients_)
            if (id != client && other.connected && other.who.appId == request.appId &&
                other.who.userId == request.userId) {
                HubMessage m{.kind = HubMessage::Kind::Disconnected};
                m.cause = DisconnectCause::ByServer;
                // Set before sending, since the notice's latency depends on the user id. The
                // connected flag stays false, so the client may try again.
                c->who = request;
                Send(client, kNoClient, std::move(m));
                return true;
            }
    c->connected = true;
    c->who = request;
    c->inLobby = false;
    c->room = 0;
    c->actor = 0;
    // Without announce the client is connected just the same, but no message says so.
    if (announce) Send(client, client, {.kind = HubMessage::Kind::ConnectedToMaster});
    return true;
}

void LocalHub::Disconnect(int client, DisconnectCause cause, bool notify) {
    Client* c = Find(client);
    if (!c || !c->connected) return;
    // Leaves as an absent player, so RejoinRoom can work later if the room keeps places. It must
    // come first, while the client still knows its room.
    if (c->room) Leave(client, true);
    c->connected = false;
    c->inLobby = false;
    // Whatever was still on its way is lost, so the notice below is the only message left to take.
    c->inbox.clear();
    // Without this the notice would wait behind the due times of messages that have just been
    // dropped.
    c->lastDue.clear();
    if (notify) {
        HubMessage m{.kind = HubMessage::Kind::Disconnected};
        m.cause = cause;
        // A disconnect the client asked for travels on its link to itself; any other cause comes
        // from the hub.
        Send(client, cause == DisconnectCause::ByClientLogic ? client : kNoClient, std::move(m));
    }
}

void LocalHub::Drop(std::string_view userId, DisconnectCause cause) {
    // Reaches every connection of that user id, in whatever app. Disconnect keeps the entry in
    // clients_, so the loop can carry on.
    for (auto& [id, c] : clients_)
        if (c.connected && c.who.userId == userId) Disconnect(id, cause, true);
}

bool LocalHub::IsConnected(int client) const {
    const Client* c = Find(client);
    return c && c->connected;
}

int LocalHub::ActorOf(int client) const {
    const Client* c = Find(client);
    return c && c->room ? c->actor : 0;
}

void LocalHub::SetNickName(int client, std::string nickName) {
    Client* c = Find(client);
    if (!c) return;
    // Kept for later joins too. The other players get no message about the change; they see the
    // new name when the player is next described to them.
    c->who.nickName = nickName;
    if (HubRoom* room = RoomOf(*c))
        if (PlayerSlot* p = Slot(*room, c->actor)) p->state.nickName = std::move(nickName);
}

bool LocalHub::JoinLobby(int client) {
    Client* c = Find(client);
    // Lobby and room exclude each other: entering a room also takes the client out of the lobby.
    if (!c || !c->connected || c->room) return false;
    c->inLobby = true;
    Send(client, client, {.kind = HubMessage::Kind::JoinedLobby});
    // Queued after JoinedLobby, so the newcomer hears of the lobby before its rooms. Every other
    // client in a lobby gets a fresh list as well.
    ListRooms();
    return true;
}

void LocalHub::ListRooms() {
    for (auto& [id, c] : clients_) {
        if (!c.connected || !c.inLobby) continue;
        // Each message holds the complete list, not the changes; a room missing from it has
        // closed, been hidden, or belongs to another app or version.
        HubMessage m{.kind = HubMessage::Kind::RoomList};
        for (const auto& [rid, room] : rooms_) {
            if (!room.options.isVisible || room.appId != c.who.appId || room.appVersion != c.who.appVersion)
                continue;
            RoomInfo info;
            info.name = room.name;
            // Absent players are left out here though they take up places, so a room showing 3 of
            // 4 can still refuse a join as full.
            info.playerCount =
                static_cast<int>(std::count_if(room.players.begin(), room.players.end(),
                                               [](const PlayerSlot& p) { return !p.state.inactive; }));
            info.maxPlayers = room.options.maxPlayers;
            info.isOpen = room.options.isOpen;
            // Only properties named for the lobby are shown, and a named one with no value is
            // skipped.
            for (const std::string& key : room.options.customRoomPropertiesForLobby)
                if (auto it = room.properties.find(key); it != room.properties.end())
                    info.lobbyProperties.insert(*it);
            m.rooms.push_back(std::move(info));
        }
        Send(id, kNoClient, std::move(m));
    }
}

// ---------------------------------------------------------------- rooms

bool LocalHub::CanJoin(const Client& c) const {
    // One room at a time: a client must leave before it creates, joins or rejoins.
    return c.connected && c.room == 0;
}

void LocalHub::Failed(int client, HubMessage::Join join, RoomError error, std::string text) {
    HubMessage m{.kind = HubMessage::Kind::JoinFailed};
    m.join = join;
    m.error = error;
    // An empty text falls back to the error's own name, so the message always has something to
    // log.
    m.text = text.empty() ? std::string(RoomErrorName(error)) : std::move(text);
    Send(client, client, std::move(m));
}

bool LocalHub::CreateRoom(int client, std::string_view name, const RoomOptions& options,
                          const PropertyTable& playerProps) {
    Client* c = Find(client);
    // False means the client was in no state to try. From here on the result is true, and success
    // or failure arrives as a message; the join methods work the same way.
    if (!c || !CanJoin(*c)) return false;
    if (options.maxPlayers < 0) {
        Failed(client, HubMessage::Join::Create, RoomError::InvalidOptions, "a negative player cap");
        return true;
    }
    std::string roomName(name);
    if (roomName.empty()) {
        // The counter moves on until the name is free: if a client has already named a room
        // room-1, the next unnamed one becomes room-2.
        do
            roomName = "room-" + std::to_string(++unnamedRooms_);
        while (RoomByName(roomName, *c));
    } else if (HubRoom* old = RoomByName(roomName, *c)) {
        // A room whose players are all away is given up to a create of its name.
        if (HasActive(*old)) {
            Failed(client, HubMessage::Join::Create, RoomError::NameTaken, {});
            return true;
        }
        rooms_.erase(old->id);
    }
    HubRoom room;
    room.id = nextRoom_++;
    room.name = roomName;
    room.appId = c->who.appId;
    room.appVersion = c->who.appVersion;
    room.options = options;
    room.properties = options.customRoomProperties;
    room.emptySince = now_;
    HubRoom& r = rooms_.emplace(room.id, std::move(room)).first->second;
    // Sent before Enter, so the creator hears CreatedRoom first and JoinedRoom after it.
    Send(client, client, {.kind = HubMessage::Kind::CreatedRoom});
    Enter(client, r, playerProps, HubMessage::Join::Create);
    return true;
}

bool LocalHub::JoinRoom(int client, std::string_view name, const PropertyTable& playerProps) {
    Client* c = Find(client);
    if (!c || !CanJoin(*c)) return false;
    HubRoom* room = RoomByName(name, *c);
    if (!room) {
        Failed(client, HubMessage::Join::ByName, RoomError::NotFound, {});
        return true;
    }
    // Checked before activity, openness and the cap, so a returning player learns that its place
    // is waiting and RejoinRoom is the way in, even when the room is closed or full. Clients
    // without a user id can't be matched to a place.
    if (!c->who.userId.empty())
        for (const PlayerSlot& p : room->players)
            if (p.state.userId == c->who.userId) {
                Failed(client, HubMessage::Join::ByName,
                       p.state.inactive ? RoomError::InactiveJoiner : RoomError::AlreadyJoined, {});
                return true;
            }
    if (!HasActive(*room)) {
        // A room kept alive by absent players alone is reported as not found; only one of them can
        // bring it back, by rejoining.
        Failed(client, HubMessage::Join::ByName, RoomError::NotFound, "the room has no active player");
        return true;
    }
    if (!room->options.isOpen) {
        Failed(client, HubMessage::Join::ByName, RoomError::Closed, {});
        return true;
    }
    if (Full(*room)) {
        Failed(client, HubMessage::Join::ByName, RoomError::Full, {});
        return true;
    }
    Enter(client, *room, playerProps, HubMessage::Join::ByName);
    return true;
}

bool LocalHub::JoinRandomRoom(int client, const PropertyTable& expected, int expectedMaxPlayers,
                              const PropertyTable& playerProps) {
    Client* c = Find(client);
    if (!c || !CanJoin(*c)) return false;
    // Takes the first room that passes every test; it doesn't look for the fullest or emptiest.
    for (auto& entry : rooms_) {
        HubRoom& room = entry.second;
        if (room.appId != c->who.appId || room.appVersion != c->who.appVersion) continue;
        if (!room.options.isOpen || !room.options.isVisible || Full(room) || !HasActive(room)) continue;
        // The cap must match exactly: asking for 4 passes over a room for 8, while 0 accepts any
        // cap.
        if (expectedMaxPlayers > 0 && room.options.maxPlayers != expectedMaxPlayers) continue;
        const auto& listed = room.options.customRoomPropertiesForLobby;
        bool matches = std::all_of(expected.begin(), expected.end(), [&](const auto& kv) {
            // A property not shown in the lobby can't be matched on, even when its value is equal.
            // An empty filter matches every room.
            if (std::find(listed.begin(), listed.end(), kv.first) == listed.end()) return false;
            auto it = room.properties.find(kv.first);
            return it != room.properties.end() && it->second == kv.second;
        });
        if (!matches) continue;
        // A room where this user already has a place, active or not, is passed over instead of
        // failing the whole search.
        bool present = !c->who.userId.empty() &&
                       std::any_of(room.players.begin(), room.players.end(),
                                   [&](const PlayerSlot& p) { return p.state.userId == c->who.userId; });
        if (present) continue;
        Enter(client, room, playerProps, HubMessage::Join::Random);
        return true;
    }
    Failed(client, HubMessage::Join::Random, RoomError::NoMatch, {});
    return true;
}

bool LocalHub::RejoinRoom(int client, std::string_view name) {
    Client* c = Find(client);
    if (!c || !CanJoin(*c)) return false;
    HubRoom* room = RoomByName(name, *c);
    if (!room) {
        Failed(client, HubMessage::Join::Rejoin, RoomError::NotFound, {});
        return true;
    }
    PlayerSlot* slot = nullptr;
    for (PlayerSlot& p : room->players)
        if (!c->who.userId.empty() && p.state.userId == c->who.userId) slot = &p;
    // Openness and the cap are not checked: the place was held and already counted. No place at
    // all gives NotInactive; one in use gives AlreadyJoined.
    if (!slot || !slot->state.inactive) {
        Failed(client, HubMessage::Join::Rejoin, slot ? RoomError::AlreadyJoined : RoomError::NotInactive,
               {});
        return true;
    }
    // The actor number and player properties carry on from before; only the nickname is refreshed.
    slot->state.inactive = false;
    slot->state.nickName = c->who.nickName;
    slot->client = client;
    c->room = room->id;
    c->actor = slot->state.actor;
    c->inLobby = false;
    // There is no master after everyone went away. The rejoiner takes over without a
    // MasterSwitched message, as the room description sent by Welcome already names it.
    if (room->masterActor == 0) room->masterActor = slot->state.actor;
    Welcome(client, *room, slot->state.actor, true);
    return true;
}

// Does no checks of its own: the caller must have made sure that the client exists and may enter.
void LocalHub::Enter(int client, HubRoom& room, const PropertyTable& playerProps, HubMessage::Join) {
    Client& c = *Find(client);
    PlayerSlot slot;
    // Numbers are never given twice in a room: after actor 2 has left, the next to enter is 3, so
    // old messages and cached events can't be taken for the newcomer's.
    slot.state.actor = room.nextActor++;
    slot.state.userId = c.who.userId;
    slot.state.nickName = c.who.nickName;
    slot.state.properties = playerProps;
    slot.client = client;
    room.players.push_back(std::move(slot));
    c.room = room.id;
    c.actor = room.players.back().state.actor;
    c.inLobby = false;
    // Must be settled before Welcome describes the room, or the first player would be told there
    // is no master.
    if (room.masterActor == 0) room.masterActor = c.actor;
    Welcome(client, room, c.actor, false);
}

void LocalHub::Welcome(int client, HubRoom& room, int actor, bool rejoin) {
    HubMessage joined{.kind = HubMessage::Kind::JoinedRoom};
    // Described after the player was put in, so the list the newcomer receives contains itself.
    joined.room = Describe(room, client);
    joined.yourActor = actor;
    Send(client, client, std::move(joined));
    HubMessage entered{.kind = HubMessage::Kind::PlayerEntered};
    entered.senderActor = actor;
    for (const PlayerSlot& p : room.players) {
        if (p.client == kNoClient || p.client == client) continue;
        // Described anew for each receiver, because whether the user id is visible depends on who
        // is looking.
        entered.player = Describe(room, *Slot(room, actor), p.client);
        Send(p.client, client, entered);
    }
    // A rejoiner made its own objects before it left; only the others' cached events are news to it.
    for (const CachedEvent& e : room.cache) {
        if (rejoin && e.senderActor == actor) continue;
        HubMessage m{.kind = HubMessage::Kind::Event};
        m.code = e.code;
        m.content = e.content;
        m.senderActor = e.senderActor;
        // Keeps the time the event was first raised, so the receiver can tell an old event from a
        // fresh one.
        Send(client, client, std::move(m), e.sentTime);
    }
    ListRooms();
}

bool LocalHub::LeaveRoom(int client, bool becomeInactive) {
    Client* c = Find(client);
    if (!c || !c->connected || !c->room) return false;
    // Asking to stay as an absent player has effect only where the room's playerTtl isn't zero.
    Leave(client, becomeInactive);
    Send(client, client, {.kind = HubMessage::Kind::LeftRoom});
    // The connection itself stays up; this tells the client that it can join again.
    Send(client, client, {.kind = HubMessage::Kind::ConnectedToMaster});
    return true;
}

void LocalHub::Leave(int client, bool inactive) {
    Client* c = Find(client);
    HubRoom* room = c ? RoomOf(*c) : nullptr;
    if (!room) return;
    const int actor = c->actor;
    // Kept apart because the room may be erased further down.
    const int roomId = room->id;
    c->room = 0;
    c->actor = 0;
    PlayerSlot* slot = Slot(*room, actor);
    if (!slot) return;
    // A zero playerTtl keeps no places, so the player is forgotten at once even when it asked to
    // be inactive.
    if (inactive && room->options.playerTtl != 0) {
        slot->state.inactive = true;
        slot->client = kNoClient;
        slot->inactiveSince = now_;
        HubMessage m{.kind = HubMessage::Kind::PlayerLeft};
        m.player.actor = actor;
        m.player.inactive = true;
        m.senderActor = actor;
        SendRoom(*room, client, m);
    } else {
        Forget(*room, actor);
    }
    // Serves the inactive branch, where the old master still has a place but can't act; Forget has
    // already held its own election.
    if (room->masterActor == actor) ElectMaster(*room);
    CloseEmptyRoom(roomId);
    ListRooms();
}

void LocalHub::Forget(HubRoom& room, int actor) {
    auto it = std::find_if(room.players.begin(), room.players.end(),
                           [&](const PlayerSlot& p) { return p.state.actor == actor; });
    if (it == room.players.end()) return;
    // Read before the erase. It is kNoClient when the place of an absent player ran out.
    const int client = it->client;
    // Removed before the message and the election, so the leaver can neither receive the one nor
    // win the other.
    room.players.erase(it);
    HubMessage m{.kind = HubMessage::Kind::PlayerLeft};
    m.player.actor = actor;
    // A player that went away and then ran out of time is announced twice: first as inactive, then
    // with this as gone for good.
    m.player.inactive = false;
    m.senderActor = actor;
    SendRoom(room, client, m);
    // Otherwise later joiners would be sent the events of a player they can never meet.
    if (room.options.cleanupCacheOnLeave)
        std::erase_if(room.cache, [&](const CachedEvent& e) { return e.senderActor == actor; });
    if (room.masterActor == actor) ElectMaster(room);
    // Starts the count for emptyRoomTtl.
    if (room.players.empty()) room.emptySince = now_;
}

// The lowest actor number among players with a client wins: with 2 away and 3 and 5 present, it is
// 3. If nobody is present the master becomes 0, and the next to enter or rejoin takes the role.
void LocalHub::ElectMaster(HubRoom& room) {
    int next = 0;
    for (const PlayerSlot& p : room.players)
        if (p.client != kNoClient && (next == 0 || p.state.actor < next)) next = p.state.actor;
    if (next == room.masterActor) return;
    room.masterActor = next;
    if (next == 0) return;
    HubMessage m{.kind = HubMessage::Kind::MasterSwitched};
    m.player.actor = next;
    SendRoom(room, kNoClient, m);
}

bool LocalHub::SetRoomProperties(int client, const PropertyTable& changes) {
    Client* c = Find(client);
    HubRoom* room = c ? RoomOf(*c) : nullptr;
    if (!room || changes.empty()) return false;
    // Applied at once, so anyone joining from now on gets the new values in the room description;
    // those already inside get just the changes.
    MergeProperties(room->properties, changes);
    Log(OutboxEntry::What::RoomProperties, *c, {}, {}, {}, changes);
    HubMessage m{.kind = HubMessage::Kind::RoomProperties};
    m.properties = changes;
    m.senderActor = c->actor;
    SendRoom(*room, client, m);
    // The lobby is sent a new list only when a property it can see was touched.
    const auto& listed = room->options.customRoomPropertiesForLobby;
    if (std::any_of(changes.begin(), changes.end(), [&](const auto& kv) {
            return std::find(listed.begin(), listed.end(), kv.first) != listed.end();
        }))
        ListRooms();
    return true;
}

bool LocalHub::SetPlayerProperties(int client, int actor, const PropertyTable& changes) {
    Client* c = Find(client);
    HubRoom* room = c ? RoomOf(*c) : nullptr;
    // The actor needn't be the caller: any player in the room can change another's properties,
    // including those of an absent one.
    PlayerSlot* slot = room ? Slot(*room, actor) : nullptr;
    if (!slot || changes.empty()) return false;
    MergeProperties(slot->state.properties, changes);
    Log(OutboxEntry::What::PlayerProperties, *c, std::to_string(actor), {}, {}, changes);
    HubMessage m{.kind = HubMessage::Kind::PlayerProperties};
    m.player.actor = actor;
    m.properties = changes;
    m.senderActor = c->actor;
    SendRoom(*room, client, m);
    return true;
}

bool LocalHub::SetRoomFlags(int client, std::optional<bool> open, std::optional<bool> visible) {
    Client* c = Find(client);
    HubRoom* room = c ? RoomOf(*c) : nullptr;
    if (!room) return false;
    if (open) room->options.isOpen = *open;
    if (visible) room->options.isVisible = *visible;
    HubMessage m{.kind = HubMessage::Kind::RoomFlags};
    // Both flags are sent as they now stand, even if only one was given, so a receiver can copy
    // them without knowing the earlier state.
    m.room.options.isOpen = room->options.isOpen;
    m.room.options.isVisible = room->options.isVisible;
    m.senderActor = c->actor;
    SendRoom(*room, client, m);
    ListRooms();
    return true;
}

// ---------------------------------------------------------------- calls, events, streams, scenes

bool LocalHub::SendRpc(int client, int viewId, std::string_view method, RpcTarget target,
                       const NetArray& args) {
    Client* c = Find(client);
    HubRoom* room = c ? RoomOf(*c) : nullptr;
    if (!room) return false;
    Log(OutboxEntry::What::Rpc, *c, std::string(method), TargetName(target), args);
    HubMessage m{.kind = HubMessage::Kind::Rpc};
    m.viewId = viewId;
    m.text = std::string(method);
    m.target = target;
    m.args = args;
    m.senderActor = c->actor;
    if (target == RpcTarget::MasterClient) {
        PlayerSlot* master = Slot(*room, room->masterActor);
        // A master that makes this call gets it back as a message. With no master present the call
        // is dropped, though the result is still true.
        if (master && master->client != kNoClient) Send(master->client, client, std::move(m));
    } else {
        // A call to all has already run on its sender.
        SendRoom(*room, client, m, client);
    }
    return true;
}

bool LocalHub::RaiseEvent(int client, int code, const NetValue& content, const RaiseEventOptions& options) {
    Client* c = Find(client);
    HubRoom* room = c ? RoomOf(*c) : nullptr;
    if (!room) return false;
    Log(OutboxEntry::What::Event, *c, std::to_string(code), ReceiversName(options), {content});
    // Removal takes only the sender's own events with this code: all of them for a null content,
    // otherwise those with equal content. Nothing is sent to the players.
    if (options.caching == EventCaching::RemoveFromRoomCache) {
        std::erase_if(room->cache, [&](const CachedEvent& e) {
            return e.senderActor == c->actor && e.code == code && (content.IsNull() || e.content == content);
        });
        return true;
    }
    // Stored for every later joiner, even when the live event goes to chosen actors only.
    if (options.caching == EventCaching::AddToRoomCache)
        room->cache.push_back({c->actor, code, content, now_});
    HubMessage m{.kind = HubMessage::Kind::Event};
    m.code = code;
    m.content = content;
    m.senderActor = c->actor;
    for (const PlayerSlot& p : room->players) {
        if (p.client == kNoClient) continue;
        bool to;
        // The first setting that applies decides: listed actors, then All, then MasterClient, and
        // otherwise everyone but the sender. A sender gets its own event if it is listed or is the
        // master addressed.
        if (!options.targetActors.empty())
            to = std::find(options.targetActors.begin(), options.targetActors.end(), p.state.actor) !=
                 options.targetActors.end();
        else if (options.receivers == EventReceivers::All)
            to = true;
        else if (options.receivers == EventReceivers::MasterClient)
            to = p.state.actor == room->masterActor;
        else
            to = p.client != client;
        if (to) Send(p.client, client, m);
    }
    return true;
}

void LocalHub::RemoveCachedEvents(int client, int code, const NetValue& key) {
    Client* c = Find(client);
    HubRoom* room = c ? RoomOf(*c) : nullptr;
    if (!room) return;
    // Matches the first element of an array content, whoever raised the event: with key 7, the
    // content [7, 1] is removed and a bare 7 stays.
    std::erase_if(room->cache, [&](const CachedEvent& e) {
        const NetArray* a = e.content.Get<NetArray>();
        return e.code == code && a && !a->empty() && (*a)[0] == key;
    });
}

bool LocalHub::SendStream(int client, int viewId, const NetArray& values) {
    Client* c = Find(client);
    HubRoom* room = c ? RoomOf(*c) : nullptr;
    if (!room) return false;
    Log(OutboxEntry::What::Stream, *c, std::to_string(viewId), "Others", values);
    HubMessage m{.kind = HubMessage::Kind::Stream};
    m.viewId = viewId;
    m.args = values;
    m.senderActor = c->actor;
    // Streams are never cached, so a later joiner sees nothing until the next one is sent.
    SendRoom(*room, client, m, client);
    return true;
}

bool LocalHub::LoadLevel(int client, std::string_view scene) {
    Client* c = Find(client);
    HubRoom* room = c ? RoomOf(*c) : nullptr;
    // Only the master may change the scene.
    if (!room || room->masterActor != c->actor) return false;
    // Remembered in the room, so players who join or rejoin later learn the scene from the room
    // description.
    room->level = std::string(scene);
    Log(OutboxEntry::What::LoadLevel, *c, std::string(scene), "Others", {});
    HubMessage m{.kind = HubMessage::Kind::LoadLevel};
    m.text = std::string(scene);
    m.senderActor = c->actor;
    SendRoom(*room, client, m, client);
    return true;
}

bool LocalHub::FindFriends(int client, const std::vector<std::string>& userIds) {
    Client* c = Find(client);
    if (!c || !c->connected) return false;
    HubMessage m{.kind = HubMessage::Kind::FriendList};
    for (const std::string& id : userIds) {
        // Every id asked for gets an entry, in the order given; an unknown or offline one simply
        // stays not online.
        FriendInfo info;
        info.userId = id;
        for (const auto& [cid, other] : clients_) {
            if (!other.connected || other.who.userId != id) continue;
            info.isOnline = true;
            // A client outside any room has room 0, which isn't found here.
            if (auto it = rooms_.find(other.room); it != rooms_.end()) {
                info.isInRoom = true;
                info.room = it->second.name;
            }
        }
        m.friends.push_back(std::move(info));
    }
    Send(client, client, std::move(m));
    return true;
}

std::vector<HubMessage> LocalHub::TakeDue(int client) {
    // Being connected isn't required, as a client must still be able to take its own Disconnected
    // notice.
    Client* c = Find(client);
    if (!c) return {};
    std::vector<HubMessage> out;
    for (auto& p : TakeFrom(c->inbox, now_))
        out.push_back(std::move(p.msg));
    return out;
}

// ---------------------------------------------------------------- chat

int LocalHub::AddChatClient() {
    int id = nextClient_++;
    chatClients_[id];
    return id;
}

void LocalHub::RemoveChatClient(int client) {
    if (auto it = chatClients_.find(client); it != chatClients_.end() && it->second.connected) {
        // Cleared before NotifyStatus, which would otherwise count this connection as one that
        // keeps the user online. The erase has to wait, because NotifyStatus reads the entry.
        it->second.connected = false;
        it->second.status = 0;
        it->second.statusMessage.reset();
        NotifyStatus(it->second);
    }
    chatClients_.erase(client);
}

// One user id may be connected several times in chat, unlike in rooms, so this can return more
// than one client.
std::vector<int> LocalHub::ChatClientsOf(std::string_view userId) const {
    std::vector<int> out;
    for (const auto& [id, c] : chatClients_)
        if (c.connected && c.userId == userId) out.push_back(id);
    return out;
}

void LocalHub::SendChat(int to, int from, ChatHubMessage msg) {
    auto it = chatClients_.find(to);
    if (it == chatClients_.end()) return;
    ChatClient& c = it->second;
    // The same exception as in Send: the farewell is sent when the client no longer counts as
    // connected.
    if (!c.connected && msg.kind != ChatHubMessage::Kind::Disconnected) return;
    std::string fromUser;
    if (auto f = chatClients_.find(from); f != chatClients_.end()) fromUser = f->second.userId;
    msg.sentTime = now_;
    c.inbox.push_back({Due(c.lastDue, from, fromUser, c.userId), seq_++, std::move(msg)});
}

void LocalHub::LogChat(OutboxEntry::What what, const ChatClient& c, std::string name, NetArray args) {
    OutboxEntry e;
    e.what = what;
    e.sentTime = now_;
    e.sender = c.userId;
    e.name = std::move(name);
    e.args = std::move(args);
    outbox_.push_back(std::move(e));
}

void LocalHub::NotifyStatus(const ChatClient& who) {
    // Another connection of the same user keeps it online.
    if (!who.connected && !ChatClientsOf(who.userId).empty()) return;
    int from = kNoClient;
    for (const auto& [id, c] : chatClients_)
        if (&c == &who) from = id;
    for (const auto& [id, c] : chatClients_) {
        // Friendship runs one way: the news goes to those who added this user, not to those the
        // user added.
        if (!c.connected || !c.friends.count(who.userId)) continue;
        ChatHubMessage m{.kind = ChatHubMessage::Kind::StatusUpdate};
        m.sender = who.userId;
        m.status = who.status;
        // Tells a status without a message apart from one whose message is a null value.
        m.gotMessage = who.statusMessage.has_value();
        if (who.statusMessage) m.message = *who.statusMessage;
        SendChat(id, from, std::move(m));
    }
}

bool LocalHub::ChatConnect(int client, std::string_view appId, std::string_view appVersion,
                           std::string_view userId) {
    auto it = chatClients_.find(client);
    if (it == chatClients_.end() || it->second.connected || appId.empty()) return false;
    (void)appVersion;
    ChatClient& c = it->second;
    c.connected = true;
    c.userId = std::string(userId);
    // A new connection starts at status 0 and tells no friends; they hear of it at the first
    // ChatSetStatus.
    c.status = 0;
    c.statusMessage.reset();
    // Nothing carries over from an earlier connection: friends and channels have to be added
    // again.
    c.friends.clear();
    c.channels.clear();
    SendChat(client, client, {.kind = ChatHubMessage::Kind::Connected});
    return true;
}

void LocalHub::ChatDisconnect(int client) {
    auto it = chatClients_.find(client);
    if (it == chatClients_.end() || !it->second.connected) return;
    ChatClient& c = it->second;
    // Must precede NotifyStatus, so that friends see the user go offline unless another of its
    // connections remains.
    c.connected = false;
    // Emptied before the farewell, which is then the one message left in the inbox.
    c.inbox.clear();
    c.lastDue.clear();
    c.status = 0;
    c.statusMessage.reset();
    c.friends.clear();
    c.channels.clear();
    NotifyStatus(c);
    SendChat(client, client, {.kind = ChatHubMessage::Kind::Disconnected});
}

bool LocalHub::ChatIsConnected(int client) const {
    auto it = chatClients_.find(client);
    return it != chatClients_.end() && it->second.connected;
}

bool LocalHub::ChatSetStatus(int client, int status, std::optional<NetValue> message) {
    auto it = chatClients_.find(client);
    if (it == chatClients_.end() || !it->second.connected) return false;
    ChatClient& c = it->second;
    c.status = status;
    // Replaced even when no message is given, which clears the former one.
    c.statusMessage = std::move(message);
    LogChat(OutboxEntry::What::Status, c, std::to_string(status),
            c.statusMessage ? NetArray{*c.statusMessage} : NetArray{});
    NotifyStatus(c);
    return true;
}

bool LocalHub::ChatAddFriends(int client, const std::vector<std::string>& userIds) {
    auto it = chatClients_.find(client);
    if (it == chatClients_.end() || !it->second.connected) return false;
    for (const std::string& id : userIds) {
        it->second.friends.insert(id);
        // The friend's presence comes with the subscription when it is online and has said something.
        for (int f : ChatClientsOf(id)) {
            const ChatClient& other = chatClients_.at(f);
            // The first connection with a status speaks for the user: with two at 0 and 2, the
            // friend sees 2. If all are at 0, nothing is sent.
            if (other.status == 0) continue;
            ChatHubMessage m{.kind = ChatHubMessage::Kind::StatusUpdate};
            m.sender = id;
            m.status = other.status;
            m.gotMessage = other.statusMessage.has_value();
            if (other.statusMessage) m.message = *other.statusMessage;
            SendChat(client, f, std::move(m));
            break;
        }
    }
    return true;
}

bool LocalHub::ChatRemoveFriends(int client, const std::vector<std::string>& userIds) {
    auto it = chatClients_.find(client);
    if (it == chatClients_.end() || !it->second.connected) return false;
    for (const std::string& id : userIds)
        it->second.friends.erase(id);
    return true;
}

bool LocalHub::ChatSendPrivate(int client, std::string_view target, const NetValue& message) {
    auto it = chatClients_.find(client);
    if (it == chatClients_.end() || !it->second.connected || target.empty()) return false;
    // The result is true even when the target is offline; the message then reaches only the sender
    // and the log.
    const std::string own = it->second.userId;
    LogChat(OutboxEntry::What::PrivateMessage, it->second, std::string(target), {message});
    ChatHubMessage m{.kind = ChatHubMessage::Kind::PrivateMessage};
    m.sender = own;
    m.message = message;
    for (int to : ChatClientsOf(target)) {
        // Matters when a user writes to its own id: this connection gets its copy below and would
        // otherwise receive two.
        if (to == client) continue;
        // The receiver's id comes first, so each side sees its own name in front: when ann writes
        // to bob, he gets bob:ann and she gets ann:bob.
        m.channel = std::string(target) + ":" + own;
        SendChat(to, client, m);
    }
    // The sender gets its own copy, on its channel with the target.
    m.channel = own + ":" + std::string(target);
    SendChat(client, client, std::move(m));
    return true;
}

bool LocalHub::ChatSubscribe(int client, const std::vector<std::string>& channels) {
    auto it = chatClients_.find(client);
    if (it == chatClients_.end() || !it->second.connected || channels.empty()) return false;
    for (const std::string& ch : channels)
        it->second.channels.insert(ch);
    ChatHubMessage m{.kind = ChatHubMessage::Kind::Subscribed};
    // The answer repeats the whole request, including channels that were already subscribed to.
    m.channels = channels;
    SendChat(client, client, std::move(m));
    return true;
}

bool LocalHub::ChatUnsubscribe(int client, const std::vector<std::string>& channels) {
    auto it = chatClients_.find(client);
    if (it == chatClients_.end() || !it->second.connected || channels.empty()) return false;
    for (const std::string& ch : channels)
        it->second.channels.erase(ch);
    ChatHubMessage m{.kind = ChatHubMessage::Kind::Unsubscribed};
    // Includes channels the client was never in; leaving those changes nothing.
    m.channels = channels;
    SendChat(client, client, std::move(m));
    return true;
}

bool LocalHub::ChatPublish(int client, std::string_view channel, const NetValue& message) {
    auto it = chatClients_.find(client);
    // Only a subscriber may publish, and as such it receives its own message along with the
    // others.
    if (it == chatClients_.end() || !it->second.connected || !it->second.channels.count(std::string(channel)))
        return false;
    LogChat(OutboxEntry::What::PublicMessage, it->second, std::string(channel), {message});
    ChatHubMessage m{.kind = ChatHubMessage::Kind::ChannelMessages};
    m.sender = it->second.userId;
    m.channel = std::string(channel);
    m.message = message;
    for (const auto& [id, c] : chatClients_)
        if (c.connected && c.channels.count(m.channel)) SendChat(id, client, m);
    return true;
}

std::vector<ChatHubMessage> LocalHub::TakeDueChat(int client) {
    auto it = chatClients_.find(client);
    if (it == chatClients_.end()) return {};
    std::vector<ChatHubMessage> out;
    // Whatever is returned has left the inbox, so each message is handed out once.
    for (auto& p : TakeFrom(it->second.inbox, now_))
        out.push_back(std::move(p.msg));
    return out;
}

}  // namespace kits
