/*
 * Keeps one player's view of a networked room: connection state, players, properties, spawned
 * objects, and remote calls and streams. Requests go out through a link, and answers come back as
 * messages that the per-frame handler moves into a queue and turns into state changes first and
 * game callbacks second. Offline mode swaps the link for a one-player room and feeds the same
 * queue itself. Game code may destroy the client from inside a callback, so functions that run
 * such code watch a weak token and return false once the client is gone; their callers must then
 * return without touching a member.
 */
#include "kits/local_realtime.h"

#include <algorithm>

#include "engine/core/log.h"
#include "kits/network_behaviour.h"
#include "kits/network_view.h"
#include "kits/wire.h"

namespace kits {

namespace {

// The local player's handle while there is no room. Its actor number of -1 matches no room member,
// and its custom properties are what the create and join requests carry along.
std::shared_ptr<RealtimePlayer> OutsidePlayer(const std::string& nickName, const std::string& userId,
                                              PropertyTable props) {
    auto p = std::make_shared<RealtimePlayer>();
    p->actorNumber = -1;
    p->nickName = nickName;
    p->userId = userId;
    p->isLocal = true;
    p->customProperties = std::move(props);
    return p;
}

// At most `maxBytes`, never splitting a UTF-8 sequence.
std::string CutAtCharacter(std::string text, size_t maxBytes) {
    // Past this test the text is longer than the limit, so text[end] below is a valid index. With
    // maxBytes 4 and "abc" followed by a two-byte character, text[4] is a continuation byte, so
    // end steps back to 3, where the lead byte stands, and "abc" remains.
    if (text.size() <= maxBytes) return text;
    size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

}  // namespace

// The settings parameter is moved from before appVersion_ is set, so appVersion_ reads the member
// settings_. That needs settings_ to be declared ahead of appVersion_ in the class.
RealtimeClient::RealtimeClient(engine::Engine& engine, std::unique_ptr<RealtimeLink> link,
                               RealtimeSettings settings)
    : engine_(engine),
      dispatcher_(Dispatcher::Of(engine)),
      link_(std::move(link)),
      settings_(std::move(settings)),
      appVersion_(settings_.appVersion) {
    outside_ = OutsidePlayer(nickName_, userId_, {});
    dispatcher_.EveryFrame(scope_, [this] { OnFrame(); });
    // Ends the message hold begun by LoadSyncedScene. Another scene finishing its load leaves the
    // hold in place.
    sceneCallback_ = engine_.AddSceneLoaded([this](engine::Scene scene, engine::LoadSceneMode) {
        if (!holdScene_.empty() && scene.name() == holdScene_) holdScene_.clear();
    });
}

// The scene callback captures this, so it has to be taken off the engine before the client goes.
RealtimeClient::~RealtimeClient() {
    engine_.RemoveSceneCallback(sceneCallback_);
}

// Adds nothing to the client's behaviour; it picks a link that runs over an in-process hub.
LocalRealtime::LocalRealtime(engine::Engine& engine, std::shared_ptr<LocalHub> hub, RealtimeSettings settings,
                             bool advanceHubClock)
    : RealtimeClient(engine, MakeHubRealtimeLink(std::move(hub), advanceHubClock), std::move(settings)) {}

// A connection already made is not touched: the ids and version are read again when the next
// request is built. The version is overwritten too, so one set separately has to be set again
// afterwards.
void RealtimeClient::SetSettings(const RealtimeSettings& settings) {
    settings_ = settings;
    appVersion_ = settings_.appVersion;
}

void RealtimeClient::SetNickName(std::string nickName) {
    // The limit counts bytes, not characters. The cut name goes to both the outside and the
    // in-room handle, so a handle the game already holds shows the new name at once.
    nickName_ = CutAtCharacter(std::move(nickName), wire::kMaxName);
    outside_->nickName = nickName_;
    if (local_) local_->nickName = nickName_;
    link_->SetNickName(nickName_);
}

// Built afresh for each connection attempt, so it carries the settings, user id and name as they
// are at that moment.
LocalHub::ConnectRequest RealtimeClient::Request() const {
    return {settings_.appIdRealtime, appVersion_, userId_, nickName_};
}

// ---------------------------------------------------------------- connection

bool RealtimeClient::Connect() {
    // Refuses while an attempt is under way as well as when connected, and offline mode has to be
    // switched off first.
    if (offline_ || state_ != ClientState::Disconnected) return false;
    if (settings_.appIdRealtime.empty()) {
        engine::Log::Warning("realtime: no application id; not connecting");
        return false;
    }
    if (!link_->Connect(Request(), true)) return false;
    // The answer comes later as a message; until Handle sees it, IsConnected is false and room
    // requests are refused.
    state_ = ClientState::ConnectingToMaster;
    return true;
}

bool RealtimeClient::ReconnectAndRejoin() {
    // lastRoom_ is set on entering a room and is left alone by ClearRoom, which is why it is still
    // known after the connection has dropped.
    if (offline_ || state_ != ClientState::Disconnected || lastRoom_.empty() ||
        settings_.appIdRealtime.empty())
        return false;
    if (!link_->Connect(Request(), false)) return false;
    link_->RejoinRoom(lastRoom_);
    // Skips the connected-to-master state, so no other room request can slip in before the rejoin
    // is answered.
    state_ = ClientState::Joining;
    // Tells the JoinFailed case that the game has not had its OnConnectedToMaster for this
    // connection, so that case can give it after the failure notice.
    rejoining_ = true;
    return true;
}

void RealtimeClient::Disconnect() {
    if (offline_) {
        offline_ = false;
        // Has to come before PostLocal: clearing the room also empties the queue and would throw
        // the disconnect notice away.
        ClearRoom();
        state_ = ClientState::Disconnected;
        HubMessage m{.kind = HubMessage::Kind::Disconnected};
        m.cause = DisconnectCause::ByClientLogic;
        PostLocal(std::move(m));
        return;
    }
    if (state_ == ClientState::Disconnected) return;
    // The last argument asks for a disconnect notice, which SetOfflineMode declines. State changes
    // here at once, so the game reads Disconnected before its callback runs.
    link_->Disconnect(DisconnectCause::ByClientLogic, true);
    ClearRoom();
    state_ = ClientState::Disconnected;
}

bool RealtimeClient::IsConnected() const {
    // Joining and leaving count as connected; waiting for the first answer from the master does
    // not.
    return offline_ || (state_ != ClientState::Disconnected && state_ != ClientState::ConnectingToMaster);
}

bool RealtimeClient::IsConnectedAndReady() const {
    // Narrower than IsConnected: the states between two places, joining and leaving, are left out.
    return offline_ || state_ == ClientState::ConnectedToMaster || state_ == ClientState::Joined;
}

void RealtimeClient::SetOfflineMode(bool offline) {
    if (offline == offline_) return;
    if (offline) {
        // Quietly: no disconnect notice reaches the game.
        link_->Disconnect(DisconnectCause::ByClientLogic, false);
        ClearRoom();
        offline_ = true;
        // The room is there when this call returns, with no OnJoinedRoom callback. Switching
        // offline mode off again is just as silent.
        MakeOfflineRoom();
    } else {
        offline_ = false;
        ClearRoom();
        state_ = ClientState::Disconnected;
    }
}

double RealtimeClient::ServerTime() const {
    // Two unrelated clocks: a time taken offline must not be compared with one taken online.
    return offline_ ? engine_.time().unscaledTime : link_->Now();
}

// ---------------------------------------------------------------- rooms

bool RealtimeClient::ReadyForRoomOp() const {
    // Room requests start from the master alone, so a second request is refused while an earlier
    // one is still waiting for its answer.
    return !offline_ && state_ == ClientState::ConnectedToMaster;
}

bool RealtimeClient::JoinLobby() {
    return ReadyForRoomOp() && link_->JoinLobby();
}

bool RealtimeClient::JoinRandomRoom(const PropertyTable& expected, int expectedMaxPlayers) {
    // The state moves to Joining only after the link has accepted the request, so a refusal leaves
    // the client ready for another try. JoinedRoom or JoinFailed then moves it on.
    if (!ReadyForRoomOp() || !link_->JoinRandomRoom(expected, expectedMaxPlayers, outside_->customProperties))
        return false;
    state_ = ClientState::Joining;
    return true;
}

bool RealtimeClient::CreateRoom(std::string_view name, const RoomOptions& options) {
    if (!ReadyForRoomOp() || !link_->CreateRoom(name, options, outside_->customProperties)) return false;
    state_ = ClientState::Joining;
    return true;
}

bool RealtimeClient::JoinRoom(std::string_view name) {
    if (!ReadyForRoomOp() || !link_->JoinRoom(name, outside_->customProperties)) return false;
    state_ = ClientState::Joining;
    return true;
}

bool RealtimeClient::RejoinRoom(std::string_view name) {
    // Unlike the other ways in, this sends no player properties.
    if (!ReadyForRoomOp() || !link_->RejoinRoom(name)) return false;
    state_ = ClientState::Joining;
    return true;
}

bool RealtimeClient::LeaveRoom(bool becomeInactive) {
    if (offline_ || !InRoom() || !link_->LeaveRoom(becomeInactive)) return false;
    // The room and the messages still queued from it go at once. The LeftRoom message leaves
    // state_ alone; it is ConnectedToMaster that ends Leaving and allows the next room request.
    ClearRoom();
    state_ = ClientState::Leaving;
    return true;
}

bool RealtimeClient::FindFriends(const std::vector<std::string>& userIds) {
    return !offline_ && IsConnected() && link_->FindFriends(userIds);
}

int RealtimeClient::CountOfPlayers() const {
    return offline_ ? 0 : link_->CountOfPlayers();
}
int RealtimeClient::CountOfPlayersInRooms() const {
    return offline_ ? 0 : link_->CountOfPlayersInRooms();
}
int RealtimeClient::CountOfRooms() const {
    return offline_ ? 0 : link_->CountOfRooms();
}

std::vector<PlayerRef> RealtimeClient::PlayerList() const {
    std::vector<PlayerRef> out;
    if (room_)
        for (const auto& p : room_->players)
            out.push_back(p);
    return out;
}

// Compares handles, not actor numbers; this works because JoinRoomState puts the very same object
// in the list and in local_.
std::vector<PlayerRef> RealtimeClient::PlayerListOthers() const {
    std::vector<PlayerRef> out;
    if (room_)
        for (const auto& p : room_->players)
            if (p != local_) out.push_back(p);
    return out;
}

PlayerRef RealtimeClient::MasterClient() const {
    return room_ ? room_->Player(room_->masterClientActor) : nullptr;
}

// Gives null outside a room and for an unknown actor. Callers write through the result, so their
// changes show in the handles the game already holds.
std::shared_ptr<RealtimePlayer> RealtimeClient::PlayerByActor(int actor) const {
    // The kit made every player it lists; the handles the game holds are read-only.
    if (room_)
        for (const auto& p : room_->players)
            if (p->actorNumber == actor) return std::const_pointer_cast<RealtimePlayer>(p);
    return nullptr;
}

PlayerRef RealtimeClient::Sender(int actor) const {
    // Zero and negative numbers name no room member, so such a message has a null sender and
    // handlers must allow for that.
    if (actor <= 0) return nullptr;
    if (auto p = PlayerByActor(actor)) return p;
    // Gone from the room already: a handle that still names it.
    auto p = std::make_shared<RealtimePlayer>();
    // Carries just the number and the inactive flag, and is a new object on each call, so compare
    // actor numbers rather than handles for a player who has left.
    p->actorNumber = actor;
    p->isInactive = true;
    return p;
}

// Has to run after any change to the master's number or to the player list, since the flag is a
// copy kept in each player.
void RealtimeClient::RefreshMasterFlags() {
    if (!room_) return;
    for (const auto& p : room_->players)
        std::const_pointer_cast<RealtimePlayer>(p)->isMasterClient =
            p->actorNumber == room_->masterClientActor;
}

// Puts a message of the client's own making behind those already queued, so offline changes reach
// the game through the same Handle path as online ones. A sender of 0 is filled in with the local
// actor.
void RealtimeClient::PostLocal(HubMessage m) {
    m.sentTime = ServerTime();
    if (m.senderActor == 0 && InRoom()) m.senderActor = local_->actorNumber;
    queue_.push_back(std::move(m));
}

bool RealtimeClient::SetRoomProperties(const PropertyTable& changes) {
    if (!InRoom() || changes.empty()) return false;
    // Merged before anything is sent, so the caller can read the new values straight away, while
    // the offline callback waits for a later frame.
    MergeProperties(room_->customProperties, changes);
    if (offline_) {
        HubMessage m{.kind = HubMessage::Kind::RoomProperties};
        m.properties = changes;
        PostLocal(std::move(m));
        return true;
    }
    return link_->SetRoomProperties(changes);
}

bool RealtimeClient::SetPlayerProperties(const PlayerRef& player, const PropertyTable& changes) {
    if (!player || changes.empty()) return false;
    if (!InRoom()) {
        // Outside a room just the local handle can be changed. There is no callback; the values
        // wait to be sent with the next create or join request.
        if (player != outside_) return false;
        MergeProperties(outside_->customProperties, changes);
        return true;
    }
    // Looks the player up by number, so an older handle still works as long as its number is in
    // the room. The outside handle, with -1, finds nobody here and the call returns false.
    auto p = PlayerByActor(player->actorNumber);
    if (!p) return false;
    MergeProperties(p->customProperties, changes);
    if (offline_) {
        HubMessage m{.kind = HubMessage::Kind::PlayerProperties};
        m.player.actor = p->actorNumber;
        m.properties = changes;
        PostLocal(std::move(m));
        return true;
    }
    return link_->SetPlayerProperties(p->actorNumber, changes);
}

bool RealtimeClient::SetLocalPlayerProperties(const PropertyTable& changes) {
    return SetPlayerProperties(LocalPlayer(), changes);
}

bool RealtimeClient::SetRoomOpen(bool open) {
    if (!InRoom()) return false;
    room_->options.isOpen = open;
    // An empty optional leaves the other flag as it is, so opening a room does not disturb its
    // visibility.
    return offline_ || link_->SetRoomFlags(open, std::nullopt);
}

bool RealtimeClient::SetRoomVisible(bool visible) {
    if (!InRoom()) return false;
    room_->options.isVisible = visible;
    return offline_ || link_->SetRoomFlags(std::nullopt, visible);
}

void RealtimeClient::JoinRoomState(const HubRoomState& state, int yourActor) {
    // The room is filled aside and moved in at the end. Each player becomes a new object, so
    // handles from an earlier stay no longer follow the room.
    RealtimeRoom room;
    room.name = state.name;
    room.options = state.options;
    room.customProperties = state.properties;
    room.masterClientActor = state.masterActor;
    for (const HubPlayerState& s : state.players) {
        auto p = std::make_shared<RealtimePlayer>();
        p->actorNumber = s.actor;
        p->userId = s.userId;
        p->nickName = s.nickName;
        p->isInactive = s.inactive;
        p->customProperties = s.properties;
        p->isLocal = s.actor == yourActor;
        room.players.push_back(p);
        if (p->isLocal) local_ = p;
    }
    room_ = std::move(room);
    // Reads room_, so it has to follow the move above.
    RefreshMasterFlags();
}

// The one player is actor 1 and master at once, so code that runs on the master alone also runs
// offline. Properties set before going offline are copied in.
void RealtimeClient::MakeOfflineRoom() {
    HubRoomState state;
    state.name = "offline room";
    state.options.maxPlayers = 1;
    state.masterActor = 1;
    state.players.push_back({1, userId_, nickName_, false, outside_->customProperties});
    JoinRoomState(state, 1);
    state_ = ClientState::Joined;
}

// Forgets the networked objects without destroying them; they stay in the scene. state_, lastRoom_
// and the outside player are left alone, so each caller sets the state it needs.
void RealtimeClient::ClearRoom() {
    room_.reset();
    local_.reset();
    queue_.clear();
    netObjects_.clear();
    inLobby_ = false;
    // Dropping the hold matters: a hold left over from the old room would stop the queue for the
    // next one.
    holdScene_.clear();
}

// ---------------------------------------------------------------- scenes

void RealtimeClient::LoadSyncedScene(const std::string& scene) {
    if (!engine_.HasScene(scene)) {
        engine::Log::Error("realtime: no scene named '" + scene + "' to load");
        return;
    }
    engine_.LoadScene(scene, engine::LoadSceneMode::Single);
    // From here OnFrame handles no message until the loaded callback reports this name, so calls
    // and streams for the new scene's views do not arrive while the old one is up. The hold is set
    // after the load call and therefore relies on that callback coming later.
    holdScene_ = scene;
}

void RealtimeClient::LoadLevel(std::string_view scene) {
    std::string name(scene);
    // Only an online master takes the others along; for anyone else the call just loads the scene
    // here.
    if (!offline_ && InRoom() && IsMasterClient()) link_->LoadLevel(name);
    LoadSyncedScene(name);
}

// ---------------------------------------------------------------- events and networked objects

bool RealtimeClient::RaiseEvent(int code, const NetValue& content, const RaiseEventOptions& options) {
    // The codes for making and destroying objects are sent through Raise directly, which skips
    // this range check.
    if (code < 0 || code > kMaxGameEventCode) {
        engine::Log::Warning("realtime: event code " + std::to_string(code) + " is not the game's to raise");
        return false;
    }
    return Raise(code, content, options);
}

bool RealtimeClient::Raise(int code, const NetValue& content, const RaiseEventOptions& options) {
    // Offline there is nobody to tell. NetworkInstantiate ignores this result, so making objects
    // still works there.
    if (offline_ || !InRoom()) return false;
    return link_->RaiseEvent(code, content, options);
}

void RealtimeClient::SetObjectPool(NetworkObjectPool* pool, engine::Object* owner) {
    pool_ = pool;
    poolOwner_ = owner;
    // Remembered separately because the owner reference reads null once the owner is gone, which
    // would otherwise look like a pool given without an owner. A pool without one must outlive its
    // use here or be replaced.
    poolOwned_ = owner != nullptr;
}

bool RealtimeClient::PoolLive() const {
    if (!pool_) return false;
    if (!poolOwned_) return true;
    engine::Object* o = poolOwner_.get();
    return o && !o->IsDestroying();
}

engine::GameObject* RealtimeClient::MakeObject(const std::string& prefabId, engine::Vector3 position,
                                               engine::Quaternion rotation) {
    // A live pool is asked for every prefab, and its null is final: there is no falling back to
    // the engine's templates.
    if (PoolLive()) return pool_->Instantiate(prefabId, position, rotation);
    if (!engine_.HasTemplate(prefabId)) return nullptr;
    return engine_.Instantiate(prefabId, position, rotation);
}

void RealtimeClient::ReleaseObject(engine::GameObject* obj) {
    if (!obj) return;
    // Ids are set to 0 first, so an object the pool keeps for reuse does not still carry its old
    // number.
    for (NetworkView* v : ViewsOf(obj))
        v->SetViewID(0);
    // Decided at release time: an object from a pool that has since gone is destroyed by the
    // engine.
    if (PoolLive())
        pool_->Destroy(obj);
    else
        engine_.Destroy(obj);
}

std::vector<NetworkView*> RealtimeClient::ViewsOf(engine::GameObject* obj) const {
    return obj ? obj->GetComponentsInChildren<NetworkView>(true) : std::vector<NetworkView*>{};
}

// Numbers run from 1 to the per-actor limit and then start over, skipping those still held by a
// live view. Actor 2 with n = 5 gets 2005; at n equal to the limit the remainder is 0, so the next
// n is 1. Fails outside a room, where the actor number is not positive, or when every number is
// taken.
bool RealtimeClient::AllocateViewID(NetworkView& view) {
    const int actor = LocalActorNumber();
    if (actor <= 0) return false;
    for (int tries = 0; tries < NetworkView::kMaxViewsPerActor; ++tries) {
        const int n = nextViewN_;
        nextViewN_ = nextViewN_ % NetworkView::kMaxViewsPerActor + 1;
        const int id = actor * 1000 + n;
        if (!FindView(id)) {
            view.SetViewID(id);
            return true;
        }
    }
    return false;
}

engine::GameObject* RealtimeClient::NetworkInstantiate(std::string_view prefabId, engine::Vector3 position,
                                                       engine::Quaternion rotation) {
    if (!InRoom()) {
        engine::Log::Warning("realtime: networked objects are made in a room only");
        return nullptr;
    }
    const std::string prefab(prefabId);
    engine::GameObject* obj = MakeObject(prefab, position, rotation);
    if (!obj) return nullptr;
    std::vector<NetworkView*> views = ViewsOf(obj);
    if (views.empty()) {
        engine::Log::Error("realtime: '" + prefab + "' carries no network view");
        ReleaseObject(obj);
        return nullptr;
    }
    NetArray ids;
    for (NetworkView* v : views) {
        // On failure the whole object is released, which also sets the ids already given out back
        // to 0.
        if (!AllocateViewID(*v)) {
            ReleaseObject(obj);
            return nullptr;
        }
        ids.push_back(v->ViewID());
    }
    // The first view's id names the whole object. If actor 2 gets 2005 and 2006 for two views, the
    // key is 2005 and the event carries 2005, prefab, position, rotation and the list of both ids;
    // HandleInternalEvent reads them in that order.
    const int key = views.front()->ViewID();
    netObjects_.push_back({obj, LocalActorNumber(), key});
    RaiseEventOptions options;
    // Caching in the room lets players who join later receive the event and make the object too.
    options.caching = EventCaching::AddToRoomCache;
    Raise(kInstantiateEvent, NetArray{key, prefab, position, rotation, ids}, options);
    return obj;
}

bool RealtimeClient::NetworkDestroy(engine::GameObject* obj) {
    auto it = std::find_if(netObjects_.begin(), netObjects_.end(),
                           [&](const NetObject& n) { return n.obj.get() == obj; });
    // The null test is needed besides the search: a record whose object has already died also
    // reads null and would match a null argument.
    if (!obj || it == netObjects_.end()) return false;
    // Online, the object's creator or the master may destroy it.
    if (!offline_ && it->creator != LocalActorNumber() && !IsMasterClient()) return false;
    // Copied because the erase below ends the iterator, and the release sets the view ids to 0.
    const int key = it->key;
    netObjects_.erase(it);
    ReleaseObject(obj);
    if (!offline_ && InRoom()) {
        Raise(kDestroyEvent, NetArray{key}, {});
        // Without this, someone joining later would still be sent the cached event and make an
        // object that is gone for the others.
        link_->RemoveCachedEvents(kInstantiateEvent, key);
    }
    return true;
}

bool RealtimeClient::HandleInternalEvent(const HubMessage& m) {
    const NetArray* a = m.content.Get<NetArray>();
    // A malformed message is dropped. Every path here returns true, which tells the caller to
    // carry on, not that an object was made.
    if (!a || a->empty()) return true;
    const int key = (*a)[0].AsInt();
    if (m.code == kDestroyEvent) {
        auto it = std::find_if(netObjects_.begin(), netObjects_.end(),
                               [&](const NetObject& n) { return n.key == key; });
        // A key that is unknown or already destroyed is ignored, so a repeated destroy does no
        // harm.
        if (it == netObjects_.end()) return true;
        engine::GameObject* obj = it->obj.get();
        netObjects_.erase(it);
        ReleaseObject(obj);
        return true;
    }
    if (a->size() < 5) return true;
    const auto* prefab = (*a)[1].Get<std::string>();
    const auto* pos = (*a)[2].Get<engine::Vector3>();
    const auto* rot = (*a)[3].Get<engine::Quaternion>();
    const auto* ids = (*a)[4].Get<NetArray>();
    if (!prefab || !pos || !rot || !ids) return true;
    engine::GameObject* obj = MakeObject(*prefab, *pos, *rot);
    if (!obj) {
        engine::Log::Warning("realtime: could not make the networked object '" + *prefab + "'");
        return true;
    }
    std::vector<NetworkView*> views = ViewsOf(obj);
    // Ids are matched to views by position, so the prefab needs the same views in the same order
    // on each side. Surplus views or ids are left out.
    for (size_t i = 0; i < views.size() && i < ids->size(); ++i)
        views[i]->SetViewID((*ids)[i].AsInt());
    // The sender is recorded as creator; NetworkDestroy checks it, and the PlayerLeft case uses it
    // to find what to remove.
    netObjects_.push_back({obj, m.senderActor, key});
    return true;
}

// ---------------------------------------------------------------- callbacks

void RealtimeClient::AddCallbackTarget(RealtimeCallbacks* target, engine::Object* owner) {
    if (!target) return;
    // Adding a target twice does not call it twice: it moves to the end and takes the new owner.
    RemoveCallbackTarget(target);
    targets_.push_back({target, owner, owner != nullptr});
}

void RealtimeClient::RemoveCallbackTarget(RealtimeCallbacks* target) {
    std::erase_if(targets_, [&](const Target& t) { return t.target == target; });
}

// Calls the enabled behaviours found in the engine, which need no registration, then the added
// targets in the order they were added. Returns false if a callback destroyed the client.
template <class F>
bool RealtimeClient::Notify(F&& call) {
    struct Listener {
        engine::Ref<engine::Object> owner;
        RealtimeCallbacks* target;
        NetworkBehaviour* behaviour;
        bool owned;
    };
    // A snapshot, because callbacks may add or remove listeners. One added during the round is
    // first called in the next.
    std::vector<Listener> listeners;
    for (NetworkBehaviour* b : engine_.FindObjectsOfType<NetworkBehaviour>())
        if (b->isActiveAndEnabled() && !b->IsDestroying()) listeners.push_back({b, b, b, true});
    for (const Target& t : targets_)
        listeners.push_back({t.owner, t.target, nullptr, t.owned});
    std::weak_ptr<char> alive = alive_;
    for (const Listener& l : listeners) {
        if (l.owned) {
            engine::Object* o = l.owner.get();
            // Checked right before each call, since an earlier callback may have destroyed or
            // disabled this listener.
            if (!o || o->IsDestroying()) continue;
            if (l.behaviour && !l.behaviour->isActiveAndEnabled()) continue;
        }
        // A target removed by an earlier callback may no longer exist, so its pointer is just
        // compared with the current list and not followed.
        if (!l.behaviour && std::none_of(targets_.begin(), targets_.end(),
                                         [&](const Target& t) { return t.target == l.target; }))
            continue;
        call(*l.target);
        // Comes straight after the call, because the next turn of the loop reads targets_, a
        // member.
        if (alive.expired()) return false;
    }
    return true;
}

// ---------------------------------------------------------------- calls and streams

void RealtimeClient::RegisterView(NetworkView& view) {
    const int id = view.ViewID();
    if (NetworkView* held = FindView(id); held && held != &view)
        engine::Log::Warning("realtime: view id " + std::to_string(id) + " taken over by another object");
    // The newest view wins the id; the earlier holder keeps its number but is no longer found by
    // it.
    views_[id] = &view;
}

void RealtimeClient::UnregisterView(NetworkView& view, int viewId) {
    auto it = views_.find(viewId);
    // Erases the entry only if this view holds it or its holder is dead. When another view has
    // taken the id over, the late unregistering of the old one must not remove the new one.
    if (it != views_.end() && (it->second.get() == &view || !it->second)) views_.erase(it);
}

NetworkView* RealtimeClient::FindView(int viewId) const {
    auto it = views_.find(viewId);
    if (it == views_.end()) return nullptr;
    NetworkView* v = it->second.get();
    // A view being destroyed counts as absent, so its id is free for AllocateViewID.
    return v && !v->IsDestroying() ? v : nullptr;
}

void RealtimeClient::SendRpc(NetworkView& view, std::string_view method, RpcTarget target, NetArray args) {
    const std::string name(method);
    // Carries the view itself, so a local delivery works even for a view with id 0, as can happen
    // offline.
    MessageInfo own{LocalPlayer(), ServerTime(), &view};
    if (offline_) {
        // Offline there are no others, so a call meant for them does nothing.
        if (target != RpcTarget::Others) DeliverRpc(view.ViewID(), name, args, own);
        return;
    }
    if (!InRoom() || view.ViewID() == 0) {
        engine::Log::Warning("realtime: call '" + name +
                             "' dropped: " + (InRoom() ? "the view has no id" : "not in a room"));
        return;
    }
    // Sent before the local run: a receiver may destroy the view or the client, and nothing here
    // is touched after it.
    link_->SendRpc(view.ViewID(), name, target, args);
    // A call to all runs on its sender at once.
    if (target == RpcTarget::All) DeliverRpc(view.ViewID(), name, args, own);
}

bool RealtimeClient::DeliverRpc(int viewId, const std::string& method, const NetArray& args,
                                const MessageInfo& info) {
    NetworkView* view = viewId ? FindView(viewId) : nullptr;
    // Used for local calls on a view without a registered id; messages from the link come with no
    // view and depend on the id.
    if (!view && info.view) view = info.view.get();
    if (!view) {
        engine::Log::Warning("realtime: call '" + method + "' for view " + std::to_string(viewId) +
                             ", which is not here");
        return true;
    }
    // Weak references, because one receiver may destroy the next one on the same object.
    std::vector<engine::Ref<NetworkBehaviour>> receivers;
    for (NetworkBehaviour* b : view->gameObject()->GetComponents<NetworkBehaviour>())
        receivers.emplace_back(b);
    MessageInfo withView = info;
    withView.view = view;
    std::weak_ptr<char> alive = alive_;
    bool ran = false;
    for (const auto& r : receivers) {
        NetworkBehaviour* b = r.get();
        if (!b || b->IsDestroying()) continue;
        // ReceiveRpc stands to the left of the "or", so every receiver gets the call even after
        // one has taken it.
        ran = b->ReceiveRpc(method, args, withView) || ran;
        if (alive.expired()) return false;
    }
    if (!ran)
        engine::Log::Warning("realtime: no receiver '" + method + "' taking " + DescribeTypes(args) +
                             " on view " + std::to_string(viewId));
    return true;
}

bool RealtimeClient::DeliverStream(int viewId, const NetArray& values, const MessageInfo& info) {
    NetworkView* view = FindView(viewId);
    // The owner writes these values, so a stream for one's own view is ignored.
    if (!view || view->IsMine()) return true;
    NetworkStream stream(values);
    MessageInfo withView = info;
    withView.view = view;
    // Copied, since a handler may change the view's list. One stream passes through the components
    // in turn, as in WriteStreams, so they must be observed in the same order on both sides.
    std::vector<engine::Ref<NetworkBehaviour>> observed = view->observedComponents;
    std::weak_ptr<char> alive = alive_;
    for (const auto& r : observed) {
        NetworkBehaviour* b = r.get();
        if (!b || b->IsDestroying()) continue;
        b->OnSerializeView(stream, withView);
        if (alive.expired()) return false;
    }
    return true;
}

void RealtimeClient::WriteStreams() {
    // Alone in the room there is nobody to receive, so the components are not even asked to write.
    if (offline_ || !InRoom() || room_->PlayerCount() < 2) return;
    // Ids are gathered first because a component may make or destroy views while writing, which
    // would upset a loop over views_. Each id is then looked up again.
    std::vector<int> ids;
    for (const auto& [id, ref] : views_)
        ids.push_back(id);
    std::weak_ptr<char> alive = alive_;
    std::vector<std::pair<int, NetArray>> streams;
    for (int id : ids) {
        NetworkView* v = FindView(id);
        if (!v || v->observedComponents.empty() || !v->gameObject()->activeInHierarchy() || !v->IsMine())
            continue;
        NetworkStream stream;
        MessageInfo info{local_, ServerTime(), v};
        std::vector<engine::Ref<NetworkBehaviour>> observed = v->observedComponents;
        for (const auto& r : observed) {
            NetworkBehaviour* b = r.get();
            if (!b || b->IsDestroying()) continue;
            b->OnSerializeView(stream, info);
            if (alive.expired()) return;
        }
        // A view whose components wrote nothing is left out of the packet.
        if (stream.Count()) streams.emplace_back(id, stream.values());
    }
    // Asked again because a component may have left the room while writing.
    if (!streams.empty() && InRoom()) link_->SendStreams(streams);
}

// ---------------------------------------------------------------- the frame

void RealtimeClient::OnFrame() {
    std::weak_ptr<char> alive = alive_;
    // The link's time moves first, so messages that fall due in this frame are taken in this
    // frame.
    link_->Advance(engine_.time().unscaledDelta);
    if (!offline_)
        for (HubMessage& m : link_->TakeDue())
            queue_.push_back(std::move(m));
    // What a handler causes for this client waits for the next frame.
    for (size_t n = queue_.size(); n > 0 && !queue_.empty() && holdScene_.empty(); --n) {
        // With three messages queued, a fourth posted by a handler waits for the next frame. The
        // message is moved out because a handler may clear the queue; m stays valid for the whole
        // of Handle, and the loop's empty test covers the messages that vanished.
        HubMessage m = std::move(queue_.front());
        queue_.pop_front();
        if (!Handle(m) || alive.expired()) return;
    }
    if (settings_.serializationRate > 0 && InRoom() && !offline_) {
        sinceStreams_ += engine_.time().unscaledDelta;
        const double interval = 1.0 / settings_.serializationRate;
        // At a rate of 10 the interval is 0.1 s; the small margin keeps rounding from putting a
        // send off by a frame.
        if (sinceStreams_ + 1e-6 >= interval) {
            // Keeps the remainder, so the average rate holds: with 0.03 s frames the send comes at
            // 0.12 and 0.02 carries over. A 0.5 s frame sends once and leaves 0.4, which the next
            // frames work off one send each. The floor of 0 absorbs the margin above.
            sinceStreams_ = std::max(0.0, sinceStreams_ - interval);
            WriteStreams();
        }
    }
}

// Returns false only when a callback destroyed the client. State is updated before the callbacks,
// so handlers see the new situation and may issue requests from it.
bool RealtimeClient::Handle(const HubMessage& m) {
    using K = HubMessage::Kind;
    switch (m.kind) {
        case K::ConnectedToMaster:
            state_ = ClientState::ConnectedToMaster;
            return Notify([](RealtimeCallbacks& c) { c.OnConnectedToMaster(); });
        case K::Disconnected: {
            state_ = ClientState::Disconnected;
            ClearRoom();
            const DisconnectCause cause = m.cause;
            return Notify([cause](RealtimeCallbacks& c) { c.OnDisconnected(cause); });
        }
        case K::JoinedLobby:
            inLobby_ = true;
            return Notify([](RealtimeCallbacks& c) { c.OnJoinedLobby(); });
        case K::RoomList:
            return Notify([&m](RealtimeCallbacks& c) { c.OnRoomListUpdate(m.rooms); });
        case K::CreatedRoom:
            return Notify([](RealtimeCallbacks& c) { c.OnCreatedRoom(); });
        case K::JoinedRoom: {
            // Replaces the room and sets local_, which the handlers and the master test below
            // depend on.
            JoinRoomState(m.room, m.yourActor);
            state_ = ClientState::Joined;
            inLobby_ = false;
            rejoining_ = false;
            lastRoom_ = m.room.name;
            sinceStreams_ = 0.0;
            if (!Notify([](RealtimeCallbacks& c) { c.OnJoinedRoom(); })) return false;
            // One who joins a room the master took to a scene follows it there.
            if (autoSync_ && InRoom() && !IsMasterClient() && !m.room.level.empty() &&
                engine_.activeScene().name() != m.room.level)
                LoadSyncedScene(m.room.level);
            return true;
        }
        case K::JoinFailed: {
            // Set before the notice, so a handler can try another room at once.
            state_ = ClientState::ConnectedToMaster;
            const RoomError code = m.error;
            const std::string& text = m.text;
            bool ok;
            if (m.join == HubMessage::Join::Create)
                ok = Notify([&](RealtimeCallbacks& c) { c.OnCreateRoomFailed(code, text); });
            else if (m.join == HubMessage::Join::Random)
                ok = Notify([&](RealtimeCallbacks& c) { c.OnJoinRandomFailed(code, text); });
            else
                ok = Notify([&](RealtimeCallbacks& c) { c.OnJoinRoomFailed(code, text); });
            if (!ok) return false;
            if (rejoining_) {
                rejoining_ = false;
                // After a failed rejoin the client is connected but in no room, and this is where
                // the game learns it may make requests.
                return Notify([](RealtimeCallbacks& c) { c.OnConnectedToMaster(); });
            }
            return true;
        }
        case K::LeftRoom:
            return Notify([](RealtimeCallbacks& c) { c.OnLeftRoom(); });
        case K::PlayerEntered: {
            if (!room_) return true;
            // A player coming back after being inactive keeps the same object, so handles held by
            // the game become current again.
            auto p = PlayerByActor(m.player.actor);
            if (!p) {
                p = std::make_shared<RealtimePlayer>();
                room_->players.push_back(p);
            }
            p->actorNumber = m.player.actor;
            p->userId = m.player.userId;
            p->nickName = m.player.nickName;
            p->isInactive = false;
            p->customProperties = m.player.properties;
            RefreshMasterFlags();
            PlayerRef handle = p;
            return Notify([&](RealtimeCallbacks& c) { c.OnPlayerEnteredRoom(handle); });
        }
        case K::PlayerLeft: {
            if (!room_) return true;
            auto p = PlayerByActor(m.player.actor);
            if (!p) return true;
            p->isInactive = true;
            // An inactive player stays in the list and may return, and that player's objects stay
            // too; only a player gone for good is removed.
            const bool gone = !m.player.inactive;
            if (gone) {
                // p shares ownership, so the player outlives the erase and can still be passed to
                // the callback.
                std::erase(room_->players, p);
                p->isMasterClient = false;
                if (room_->options.cleanupCacheOnLeave) {
                    std::vector<engine::GameObject*> theirs;
                    for (const NetObject& o : netObjects_)
                        if (o.creator == p->actorNumber) theirs.push_back(o.obj.get());
                    // The records go before the objects are released; the pointers were gathered
                    // first because the records hold them.
                    std::erase_if(netObjects_,
                                  [&](const NetObject& o) { return o.creator == p->actorNumber; });
                    for (engine::GameObject* obj : theirs)
                        ReleaseObject(obj);
                }
            }
            PlayerRef handle = p;
            return Notify([&](RealtimeCallbacks& c) { c.OnPlayerLeftRoom(handle); });
        }
        case K::MasterSwitched: {
            if (!room_) return true;
            room_->masterClientActor = m.player.actor;
            RefreshMasterFlags();
            PlayerRef master = PlayerByActor(m.player.actor);
            // If the new master is not in the list, nobody carries the flag and no callback is
            // made.
            if (!master) return true;
            return Notify([&](RealtimeCallbacks& c) { c.OnMasterClientSwitched(master); });
        }
        case K::RoomProperties:
            if (!room_) return true;
            MergeProperties(room_->customProperties, m.properties);
            // Handlers get the changes alone; the full set is already merged into the room.
            return Notify([&m](RealtimeCallbacks& c) { c.OnRoomPropertiesUpdate(m.properties); });
        case K::RoomFlags:
            if (room_) {
                room_->options.isOpen = m.room.options.isOpen;
                room_->options.isVisible = m.room.options.isVisible;
            }
            // No callback exists for this here, so the game sees new flags when it reads the room.
            return true;
        case K::PlayerProperties: {
            auto p = PlayerByActor(m.player.actor);
            if (!p) return true;
            MergeProperties(p->customProperties, m.properties);
            PlayerRef handle = p;
            return Notify([&](RealtimeCallbacks& c) { c.OnPlayerPropertiesUpdate(handle, m.properties); });
        }
        case K::Rpc:
            // The view is left null for DeliverRpc to fill in from the id.
            return DeliverRpc(m.viewId, m.text, m.args, {Sender(m.senderActor), m.sentTime, nullptr});
        case K::Stream:
            return DeliverStream(m.viewId, m.args, {Sender(m.senderActor), m.sentTime, nullptr});
        case K::Event: {
            // The kit's own events end here and are not passed to OnEvent.
            if (m.code == kInstantiateEvent || m.code == kDestroyEvent) return HandleInternalEvent(m);
            RealtimeEvent e{m.code, m.content, m.senderActor, m.sentTime};
            return Notify([&e](RealtimeCallbacks& c) { c.OnEvent(e); });
        }
        case K::LoadLevel:
            // With syncing off, the master's scene change is ignored and no hold begins.
            if (autoSync_) LoadSyncedScene(m.text);
            return true;
        case K::FriendList:
            return Notify([&m](RealtimeCallbacks& c) { c.OnFriendListUpdate(m.friends); });
    }
    return true;
}

}  // namespace kits
