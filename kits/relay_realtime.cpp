/*
 * Lets the realtime and chat clients work over a relay: calls on a link become wire messages, and
 * the relay's messages become hub messages that TakeDue hands out. Each link owns a
 * RelayConnection. Its Connected event makes Handle send the hello, and the welcome that answers
 * it opens the way for requests; the realtime link queues what was asked earlier, the chat link
 * refuses it. Incoming events pass through Handle, which checks that a message was read whole
 * before it reaches inbox_. A synchronous link also runs Settle after its requests, so the relay's
 * answers are in the inbox when the call returns.
 */
#include "kits/relay_realtime.h"

#include <optional>
#include <set>
#include <vector>

#include "engine/core/log.h"
#include "kits/realtime_link.h"
#include "kits/wire.h"

namespace kits {

using wire::Type;

namespace {

NetValue NameArray(const std::vector<std::string>& names) {
    NetArray a;
    for (const std::string& n : names)
        a.emplace_back(n);
    return NetValue(std::move(a));
}

// The reason picks the log level and wording: a named one is an error, None a warning that there
// is no connection. The realtime link's Handle makes the same split when it chooses the cause for
// the game.
void LogCutOff(std::string_view service, wire::DisconnectReason reason, const std::string& address) {
    if (reason != wire::DisconnectReason::None)
        engine::Log::Error(std::string(service) + ": the relay at " + address +
                           " ended the connection: " + std::string(wire::DisconnectReasonName(reason)));
    else
        engine::Log::Warning(std::string(service) + ": no connection to the relay at " + address);
}

}  // namespace

// ---------------------------------------------------------------- realtime

class RelayRealtimeLink final : public RealtimeLink {
  public:
    RelayRealtimeLink(std::string address, bool synchronous)
        : address_(std::move(address)), synchronous_(synchronous) {}

    const RelayConnection& connection() const { return conn_; }
    // Until the relay answered everything sent; what came is kept for TakeDue. Connecting takes rounds: the
    // connection, then the welcome (which sends what waited for it), then their answers. A redirect among
    // the answers starts that over on the room's relay, where the join is still to be answered.
    bool Settle(std::chrono::milliseconds timeout) {
        bool settled = false;
        // The timeout holds for each round, not for the whole call, and the cap of eight ends the
        // loop if redirects keep coming. An Idle link has nothing to wait for and leaves at once.
        for (int round = 0; round < 8 && phase_ != Phase::Idle; ++round) {
            // Taken before the round, because a round that began before the welcome cannot have
            // covered the requests sent on it. Typically round 1 brings the connection up and
            // sends the hello, round 2 takes the welcome and sends what was pending, and round 3
            // starts Ready and waits for those answers, which ends the loop.
            const bool ready = phase_ == Phase::Ready;
            settled = conn_.Settle(timeout);
            for (RelayConnection::Event& e : conn_.Poll())
                if (!Handle(e)) break;
            if (ready && phase_ == Phase::Ready) break;
        }
        return settled && phase_ == Phase::Ready;
    }

    double Now() const override { return conn_.Now(); }

    bool Connect(const LocalHub::ConnectRequest& request, bool announce) override {
        // A second Connect is refused until the link is Idle again, so a running session is not
        // replaced by accident.
        if (phase_ != Phase::Idle || request.appId.empty()) return false;
        request_ = request;
        announce_ = announce;
        pending_.clear();
        lastJoin_.reset();
        if (engine::Status s = conn_.Open(address_); !s) {
            engine::Log::Error("realtime: " + s.message());
            // A connection that cannot even start still returns true: the failure reaches the game
            // as a Disconnected message through TakeDue, the same way a later loss does. The phase
            // stays Idle, so Connect can be tried again.
            Post(Disconnected(DisconnectCause::InvalidSettings));
            return true;
        }
        phase_ = Phase::Connecting;
        Sync();
        return true;
    }

    void Disconnect(DisconnectCause cause, bool notify) override {
        if (phase_ == Phase::Idle) return;
        conn_.Close();
        Reset();
        // Cleared before the notice is posted, so messages of the ended session that were not yet
        // taken are dropped and Disconnected is the one thing left.
        inbox_.clear();
        if (notify) Post(Disconnected(cause));
    }

    void SetNickName(const std::string& nickName) override {
        // Stored whatever the phase is, since Hello reads it from request_: a name set before the
        // hello goes out travels in it, and a redirect greets the next relay with the latest name.
        request_.nickName = nickName;
        if (phase_ == Phase::Ready && conn_.Send(wire::Message(Type::SetNickName).Add(nickName))) Sync();
    }

    bool JoinLobby() override { return Request(wire::Message(Type::JoinLobby)); }

    bool CreateRoom(std::string_view name, const RoomOptions& options,
                    const PropertyTable& playerProps) override {
        // Items carry no names on the wire, so their order is the message's format. The custom
        // room properties go as a table of their own beside the options.
        return Join(wire::Message(Type::CreateRoom)
                        .Add(std::string(name))
                        .Add(wire::OptionsTable(options))
                        .Add(options.customRoomProperties)
                        .Add(playerProps));
    }
    bool JoinRoom(std::string_view name, const PropertyTable& playerProps) override {
        return Join(wire::Message(Type::JoinRoom).Add(std::string(name)).Add(playerProps));
    }
    bool JoinRandomRoom(const PropertyTable& expected, int expectedMaxPlayers,
                        const PropertyTable& playerProps) override {
        return Join(wire::Message(Type::JoinRandom).Add(expected).Add(expectedMaxPlayers).Add(playerProps));
    }
    bool RejoinRoom(std::string_view name) override {
        return Join(wire::Message(Type::RejoinRoom).Add(std::string(name)));
    }
    bool LeaveRoom(bool becomeInactive) override {
        // room_ is emptied as soon as the request is sent, without waiting for LeftRoom. From then
        // on room requests fail here, and a new join is accepted, because Join asks for an empty
        // room_.
        if (room_.empty() || !Request(wire::Message(Type::LeaveRoom).Add(becomeInactive))) return false;
        room_.clear();
        return true;
    }

    // The relay tells the others; the writer hears of its own change here, as the hub's members do.
    bool SetRoomProperties(const PropertyTable& changes) override {
        // An empty change is refused before anything is sent, and the echo below is posted just
        // when the request went out.
        if (changes.empty() || !RoomRequest(wire::Message(Type::SetRoomProperties).Add(room_).Add(changes)))
            return false;
        HubMessage echo{.kind = HubMessage::Kind::RoomProperties};
        echo.properties = changes;
        echo.senderActor = actor_;
        Post(std::move(echo));
        return true;
    }
    bool SetPlayerProperties(int actor, const PropertyTable& changes) override {
        if (changes.empty() ||
            !RoomRequest(wire::Message(Type::SetPlayerProperties).Add(room_).Add(actor).Add(changes)))
            return false;
        HubMessage echo{.kind = HubMessage::Kind::PlayerProperties};
        // Two actors are in play: player.actor is whose properties change, senderActor is this
        // client, who changed them. They differ when one player writes another's properties.
        echo.player.actor = actor;
        echo.properties = changes;
        echo.senderActor = actor_;
        Post(std::move(echo));
        return true;
    }
    bool SetRoomFlags(std::optional<bool> open, std::optional<bool> visible) override {
        // An unset flag travels as an empty value, so both flags keep their places in the message.
        auto flag = [](std::optional<bool> b) { return b ? NetValue(*b) : NetValue(); };
        if (!RoomRequest(wire::Message(Type::SetRoomFlags).Add(room_).Add(flag(open)).Add(flag(visible))))
            return false;
        // Just the flags given are changed, but the message posted carries both. With both true, a
        // call with open = false and visible unset posts open false, visible true.
        if (open) open_ = *open;
        if (visible) visible_ = *visible;
        Post(Flags(actor_));
        return true;
    }

    bool SendRpc(int viewId, std::string_view method, RpcTarget target, const NetArray& args) override {
        // Now() goes last as the time of sending on the relay's clock, so it means the same to
        // receivers whose local clocks differ.
        return RoomRequest(wire::Message(Type::Rpc)
                               .Add(room_)
                               .Add(viewId)
                               .Add(std::string(method))
                               .Add(static_cast<int32_t>(target))
                               .Add(args)
                               .Add(Now()));
    }
    bool RaiseEvent(int code, const NetValue& content, const RaiseEventOptions& options) override {
        // An empty list of target actors is still added as an empty array, so the items after it
        // keep their places.
        NetArray targets;
        for (int actor : options.targetActors)
            targets.emplace_back(actor);
        return RoomRequest(wire::Message(Type::RaiseEvent)
                               .Add(room_)
                               .Add(code)
                               .Add(content)
                               .Add(static_cast<int32_t>(options.receivers))
                               .Add(static_cast<int32_t>(options.caching))
                               .Add(std::move(targets))
                               .Add(Now()));
    }
    void RemoveCachedEvents(int code, const NetValue& key) override {
        // The interface returns nothing here, so a request refused for want of a room passes
        // silently.
        RoomRequest(wire::Message(Type::RemoveCachedEvents).Add(room_).Add(code).Add(key));
    }
    bool SendStreams(const std::vector<std::pair<int, NetArray>>& streams) override {
        // Streams are refused, not queued, outside a joined room; an old state would be of little
        // use later.
        if (room_.empty() || phase_ != Phase::Ready) return false;
        auto start = [&] { return wire::Message(Type::Streams).Add(room_).Add(Now()); };
        // The cost of an empty batch, with type, room and time. It is measured once and reused for
        // each batch started below.
        const size_t head = EncodedSize(start());
        wire::Message batch = start();
        size_t size = head;
        bool sent = true;
        for (const auto& [viewId, values] : streams) {
            // What this view adds to a batch: a message with just its two items, less 1 for the
            // part that precedes the items, which head already counts.
            const size_t one = EncodedSize(wire::Message(Type::Streams).Add(viewId).Add(values)) - 1;
            // Even a batch of its own could not hold this view. It is skipped with a warning and
            // the others still go out; the result does not turn false for it.
            if (head + one > wire::kMaxMessage) {
                engine::Log::Warning("realtime: the stream of view " + std::to_string(viewId) +
                                     " is too large to send");
                continue;
            }
            // The batch is sent before it would overflow. If the limit were 1000 and head 20,
            // views costing 600, 300 and 200 would fill it to 620 and 920; the third would make
            // 1120, so the first two go out and it starts a new batch at 220.
            if (size + one > wire::kMaxMessage) {
                // Send stands before `&& sent` so that an earlier failure does not keep this batch
                // from being tried. On this channel packets go without the reliable flag, so a
                // lost one is not sent again.
                sent = conn_.Send(batch, wire::kSequencedChannel) && sent;
                batch = start();
                size = head;
            }
            batch.Add(viewId).Add(values);
            size += one;
        }
        // A size above head means at least one view is in the batch; with no streams nothing is
        // sent and the result is true.
        if (size > head) sent = conn_.Send(batch, wire::kSequencedChannel) && sent;
        Sync();
        return sent;
    }
    // Bytes of a message on the wire (past the limit: more than the limit).
    static size_t EncodedSize(const wire::Message& m) {
        auto bytes = wire::Encode(m, SIZE_MAX);
        return bytes.ok() ? bytes->size() : wire::kMaxMessage + 1;
    }
    bool LoadLevel(std::string_view scene) override {
        return RoomRequest(wire::Message(Type::LoadLevel).Add(room_).Add(std::string(scene)));
    }
    bool FindFriends(const std::vector<std::string>& userIds) override {
        return Request(wire::Message(Type::FindFriends).Add(NameArray(userIds)));
    }
    // As the relay last counted (asked with every ping).
    int ActorNumber() const override { return room_.empty() ? 0 : actor_; }
    int CountOfPlayers() const override { return players_; }
    int CountOfPlayersInRooms() const override { return playersInRooms_; }
    int CountOfRooms() const override { return rooms_; }

    std::vector<HubMessage> TakeDue() override {
        Sync();
        // An Idle link skips the network yet still hands out its inbox; that is how a final
        // Disconnected reaches the game.
        if (phase_ != Phase::Idle)
            for (RelayConnection::Event& e : conn_.Poll())
                if (!Handle(e)) break;
        std::vector<HubMessage> out;
        out.swap(inbox_);
        return out;
    }

    // A packet as if it had come from the relay.
    void Receive(engine::ByteView packet) {
        // Goes through the same decoding, clock update and Handle as network traffic, but needs no
        // connection. Whatever Handle tries to send without a peer is refused by the connection.
        std::vector<RelayConnection::Event> events;
        conn_.Received(packet, events);
        for (RelayConnection::Event& e : events)
            Handle(e);
    }

  private:
    // Idle has no connection. Connecting lasts from a successful Open until the welcome, while
    // requests wait in pending_. In Ready requests are sent straight away.
    enum class Phase { Idle, Connecting, Ready };

    // Forgets the session but leaves inbox_ alone, so messages received before a lost connection
    // are still delivered ahead of the Disconnected that follows. request_ stays too.
    void Reset() {
        phase_ = Phase::Idle;
        room_.clear();
        actor_ = 0;
        pending_.clear();
        lastJoin_.reset();
    }

    void Post(HubMessage m) {
        // Zero stands for "no time given". RPCs, events and streams bring their sender's time from
        // the wire and keep it; the rest are stamped with the relay clock's present reading.
        if (m.sentTime == 0.0) m.sentTime = Now();
        inbox_.push_back(std::move(m));
    }
    static HubMessage Disconnected(DisconnectCause cause) {
        HubMessage m{.kind = HubMessage::Kind::Disconnected};
        m.cause = cause;
        return m;
    }
    HubMessage Flags(int sender) const {
        HubMessage m{.kind = HubMessage::Kind::RoomFlags};
        m.room.options.isOpen = open_;
        m.room.options.isVisible = visible_;
        m.senderActor = sender;
        return m;
    }

    // A synchronous link has the relay answer before it returns.
    void Sync() {
        // Handle and what it calls send through conn_ directly, not through Request or
        // RoomRequest. Keep it so: those call Sync, and a Settle would then start inside the one
        // that is handing out events.
        if (synchronous_) Settle(std::chrono::seconds(20));
    }

    // Sent now, or once the relay has greeted this connection.
    bool Request(wire::Message m) {
        // The result says whether the message left, not whether the relay agreed; that comes later
        // as a message. While Connecting, true means queued.
        if (phase_ == Phase::Ready) {
            const bool sent = conn_.Send(m);
            Sync();
            return sent;
        }
        if (phase_ != Phase::Connecting) return false;
        pending_.push_back(std::move(m));
        return true;
    }
    bool Join(wire::Message m) {
        // Request gets a copy, because the original is kept for a redirect: that names the room
        // and the kind of join but not the properties the player asked with.
        if (!room_.empty() || !Request(m)) return false;
        lastJoin_ = std::move(m);
        return true;
    }
    bool RoomRequest(wire::Message m) {
        // Unlike Request this does not queue: the message names the room, and room_ is known once
        // the relay has confirmed the join.
        if (room_.empty() || phase_ != Phase::Ready || !conn_.Send(m)) return false;
        Sync();
        return true;
    }

    void Hello() {
        // Marks the hello as out, which makes the connection's Settle wait for the welcome as well
        // and not just for the connection.
        conn_.HelloSent();
        conn_.Send(wire::Message(Type::Hello)
                       .Add(wire::kProtocolVersion)
                       .Add(request_.appId)
                       .Add(request_.appVersion)
                       .Add(request_.userId)
                       .Add(request_.nickName));
    }

    // False once the connection is gone.
    bool Handle(RelayConnection::Event& e) {
        using K = RelayConnection::Event::Kind;
        if (e.kind == K::Connected) {
            Hello();
            return true;
        }
        if (e.kind == K::Disconnected) {
            LogCutOff("realtime", e.reason, conn_.address());
            // A named reason means the relay ended it and becomes ByServer. None, as for a
            // connection that could not be made or went quiet, becomes ClientTimeout.
            const bool byServer = e.reason != wire::DisconnectReason::None;
            // The ENet host outlives the disconnect event, so it is freed here. Reset comes before
            // Post so that the link is Idle when the game reads the message and may connect again.
            conn_.Close();
            Reset();
            Post(Disconnected(byServer ? DisconnectCause::ByServer : DisconnectCause::ClientTimeout));
            return false;
        }
        wire::Fields f(e.message);
        if (!Read(e.message, f) || !f.Done())
            engine::Log::Warning("realtime: a malformed " + std::string(wire::TypeName(e.message.type)) +
                                 " from the relay dropped: " + f.error());
        // A message can end the connection too: a redirect whose new connection cannot start
        // leaves the link Idle, and the caller then stops handling the events of that batch.
        return phase_ != Phase::Idle;
    }

    // One message of the relay; false when its items do not fit.
    bool Read(const wire::Message& in, wire::Fields& f) {
        using HK = HubMessage::Kind;
        // A message read whole goes to the game; one with items left over or missing does not.
        auto post = [&](HubMessage&& m) {
            if (!f.Done()) return false;
            Post(std::move(m));
            return true;
        };
        switch (in.type) {
            case Type::Welcome: {
                // The connection has already set its clock from this time. The items are read
                // again here so that Done can tell whether the message is whole.
                f.Number();
                f.Int();
                if (!f.Done()) return false;
                phase_ = Phase::Ready;
                // Posted for the first welcome after Connect. Redirect also clears announce_, so a
                // move to another relay is not reported as a new arrival on the master.
                if (announce_) Post({.kind = HK::ConnectedToMaster});
                announce_ = false;
                std::vector<wire::Message> pending;
                // Swapped out first, so pending_ is empty before its messages go out, in the order
                // they were asked.
                pending.swap(pending_);
                for (const wire::Message& m : pending)
                    conn_.Send(m);
                // Back to the clock's epoch, so that the spacing in AskCounts does not hold back
                // the first question on a new connection.
                countsAsked_ = {};
                AskCounts();
                return true;
            }
            case Type::Pong:
                f.Number();
                f.Number();
                if (!f.Done()) return false;
                // Each pong prompts the next question, so the counts stay fresh at the pings' pace
                // without a timer of their own.
                AskCounts();
                return true;
            case Type::JoinedLobby:
                return post(HubMessage{.kind = HK::JoinedLobby});
            case Type::RoomList: {
                HubMessage m{.kind = HK::RoomList};
                const int n = f.Int();
                // The count comes from the wire, so f.ok() ends the loop at the first failed read:
                // a claimed million rooms with three in the message does not run a million times.
                // The half-read entry goes no further, since post refuses the message.
                for (int i = 0; i < n && f.ok(); ++i) {
                    RoomInfo r;
                    r.name = f.Text(wire::kMaxRoomName);
                    r.playerCount = f.Int();
                    r.maxPlayers = f.Int();
                    r.isOpen = f.Bool();
                    r.lobbyProperties = f.Table();
                    m.rooms.push_back(std::move(r));
                }
                return post(std::move(m));
            }
            case Type::CreatedRoom:
                // The name is read to get past it; the game gets it with JoinedRoom.
                f.Text(wire::kMaxRoomName);
                if (!f.Done()) return false;
                Post({.kind = HK::CreatedRoom});
                return true;
            case Type::JoinedRoom: {
                HubMessage m{.kind = HK::JoinedRoom};
                m.room.name = f.Text(wire::kMaxRoomName);
                PropertyTable options = f.Table();
                m.room.properties = f.Table();
                m.room.masterActor = f.Int();
                m.room.level = f.Name();
                m.yourActor = f.Int();
                const int n = f.Int();
                for (int i = 0; i < n && f.ok(); ++i)
                    m.room.players.push_back(ReadPlayer(f));
                // Nothing of the link's state changes until the message is read whole and its
                // options are accepted, so a malformed one leaves the link outside the room.
                if (!f.Done()) return false;
                auto o = wire::OptionsFromTable(options);
                if (!o) return false;
                m.room.options = *o;
                // Setting room_ is what opens RoomRequest and streams, and what makes Join refuse
                // another room.
                room_ = m.room.name;
                actor_ = m.yourActor;
                open_ = o->isOpen;
                visible_ = o->isVisible;
                // The join has its answer, so a later redirect must not repeat it.
                lastJoin_.reset();
                Post(std::move(m));
                return true;
            }
            case Type::JoinFailed: {
                HubMessage m{.kind = HK::JoinFailed};
                const int join = f.Int();
                const int error = f.Int();
                m.text = f.Text();
                // Both numbers are checked against the last value of their enum before the casts,
                // since a cast would accept any number without complaint.
                if (!f.Done() || join < 0 || join > static_cast<int>(HubMessage::Join::Rejoin) || error < 0 ||
                    error > static_cast<int>(RoomError::InvalidOptions))
                    return false;
                m.join = static_cast<HubMessage::Join>(join);
                m.error = static_cast<RoomError>(error);
                lastJoin_.reset();
                Post(std::move(m));
                return true;
            }
            case Type::LeftRoom:
                if (!f.Done()) return false;
                // Leaving puts the client back on the master, so two messages follow in this
                // order. room_ was already emptied by LeaveRoom.
                Post({.kind = HK::LeftRoom});
                Post({.kind = HK::ConnectedToMaster});
                return true;
            case Type::PlayerEntered: {
                HubMessage m{.kind = HK::PlayerEntered};
                m.player = ReadPlayer(f);
                if (!f.Done()) return false;
                // The message names one actor, so the newcomer is also given as the sender;
                // PlayerLeft does the same.
                m.senderActor = m.player.actor;
                Post(std::move(m));
                return true;
            }
            case Type::PlayerLeft: {
                HubMessage m{.kind = HK::PlayerLeft};
                m.player.actor = f.Int();
                m.player.inactive = f.Bool();
                if (!f.Done()) return false;
                m.senderActor = m.player.actor;
                Post(std::move(m));
                return true;
            }
            case Type::MasterSwitched: {
                HubMessage m{.kind = HK::MasterSwitched};
                m.player.actor = f.Int();
                return post(std::move(m));
            }
            case Type::RoomProperties: {
                HubMessage m{.kind = HK::RoomProperties};
                m.senderActor = f.Int();
                m.properties = f.Table();
                return post(std::move(m));
            }
            case Type::RoomFlags: {
                const int sender = f.Int();
                const bool open = f.Bool();
                const bool visible = f.Bool();
                if (!f.Done()) return false;
                // Another member's change updates the local copies too. A later SetRoomFlags that
                // gives one flag takes the other from here for its echo.
                open_ = open;
                visible_ = visible;
                Post(Flags(sender));
                return true;
            }
            case Type::PlayerProperties: {
                HubMessage m{.kind = HK::PlayerProperties};
                m.senderActor = f.Int();
                m.player.actor = f.Int();
                m.properties = f.Table();
                return post(std::move(m));
            }
            case Type::RpcCall: {
                HubMessage m{.kind = HK::Rpc};
                m.senderActor = f.Int();
                m.viewId = f.Int();
                m.text = f.Name();
                const int target = f.Int();
                m.args = f.Array();
                m.sentTime = f.Number();
                // The same check before a cast as for JoinFailed: a target outside RpcTarget drops
                // the whole call.
                if (!f.Done() || target < 0 || target > static_cast<int>(RpcTarget::MasterClient))
                    return false;
                m.target = static_cast<RpcTarget>(target);
                Post(std::move(m));
                return true;
            }
            case Type::Event: {
                HubMessage m{.kind = HK::Event};
                m.senderActor = f.Int();
                m.code = f.Int();
                m.content = f.Value();
                m.sentTime = f.Number();
                return post(std::move(m));
            }
            case Type::StreamData: {
                HubMessage m{.kind = HK::Stream};
                m.senderActor = f.Int();
                m.viewId = f.Int();
                m.args = f.Array();
                m.sentTime = f.Number();
                return post(std::move(m));
            }
            case Type::LevelLoaded: {
                HubMessage m{.kind = HK::LoadLevel};
                m.senderActor = f.Int();
                m.text = f.Name();
                return post(std::move(m));
            }
            case Type::FriendList: {
                HubMessage m{.kind = HK::FriendList};
                const int n = f.Int();
                for (int i = 0; i < n && f.ok(); ++i) {
                    FriendInfo info;
                    info.userId = f.Name();
                    info.isOnline = f.Bool();
                    info.isInRoom = f.Bool();
                    info.room = f.Text(wire::kMaxRoomName);
                    m.friends.push_back(std::move(info));
                }
                return post(std::move(m));
            }
            case Type::Counts: {
                // Declarators are evaluated from left to right, so the three reads follow the
                // order on the wire. Arguments of one function call would not promise that.
                const int players = f.Int(), inRooms = f.Int(), rooms = f.Int();
                if (!f.Done()) return false;
                players_ = players;
                playersInRooms_ = inRooms;
                rooms_ = rooms;
                return true;
            }
            case Type::Error: {
                const int code = f.Int();
                const std::string text = f.Text();
                if (!f.Done()) return false;
                // A refusal ends in the log and posts nothing to the game. A full cache is raised
                // to an error, other codes are warnings.
                if (code == static_cast<int>(wire::ErrorCode::CacheFull))
                    engine::Log::Error("realtime: the relay refused a cached event: " + text);
                else
                    engine::Log::Warning("realtime: the relay refused a change: " + text);
                return true;
            }
            case Type::Redirect:
                return Redirect(f);
            default:
                engine::Log::Warning("realtime: an unexpected " + std::string(wire::TypeName(in.type)) +
                                     " from the relay ignored");
                return true;
        }
    }

    // With the pings' pace, whatever else asks the relay for a pong.
    void AskCounts() {
        // Settle's pings bring pongs as well, so they can come quickly. After a question at 0.0 s,
        // a pong at 0.5 s asks nothing and one at 2.0 s asks again.
        const auto now = std::chrono::steady_clock::now();
        if (phase_ != Phase::Ready ||
            now - countsAsked_ < std::chrono::duration<double>(RelayConnection::kPingSeconds))
            return;
        countsAsked_ = now;
        conn_.Send(wire::Message(Type::GetCounts));
    }

    // Reads in wire order and does not check for failure; callers rely on f.Done() before they use
    // the player.
    static HubPlayerState ReadPlayer(wire::Fields& f) {
        HubPlayerState p;
        p.actor = f.Int();
        p.userId = f.Name();
        p.nickName = f.Name();
        p.inactive = f.Bool();
        p.properties = f.Table();
        return p;
    }

    // The room lives on another relay: a new connection there, greeted afresh, asks again.
    bool Redirect(wire::Fields& f) {
        const int join = f.Int();
        const std::string room = f.Text(wire::kMaxRoomName);
        const std::string address = f.Text();
        if (!f.Done() || join < 0 || join > static_cast<int>(HubMessage::Join::Rejoin)) return false;
        // Moving out of an optional leaves it engaged with a moved-from message, hence the
        // explicit reset.
        std::optional<wire::Message> again = std::move(lastJoin_);
        lastJoin_.reset();
        // With no join kept, one by name or a rejoin can be rebuilt from the room's name, the
        // former with no player properties. Creating and random joining cannot, and end in the
        // failure below.
        if (!again && join == static_cast<int>(HubMessage::Join::ByName))
            again = wire::Message(Type::JoinRoom).Add(room).Add(PropertyTable{});
        if (!again && join == static_cast<int>(HubMessage::Join::Rejoin))
            again = wire::Message(Type::RejoinRoom).Add(room);
        // Tells the game that its join failed, yet returns true: the message itself was well
        // formed, and the present connection stays as it is.
        auto failed = [&](std::string text) {
            engine::Log::Error("realtime: " + text);
            HubMessage m{.kind = HubMessage::Kind::JoinFailed};
            m.join = static_cast<HubMessage::Join>(join);
            m.error = RoomError::NotFound;
            m.text = std::move(text);
            Post(std::move(m));
            return true;
        };
        if (!again) return failed("a redirect to room " + room + " that this client did not ask for");
        // Checked ahead of Open, because Open closes the present connection before it parses the
        // address. A bad address thus costs the join and not the connection.
        if (!ParseRelayAddress(address)) return failed("room " + room + " redirected to a bad address");
        engine::Log::Info("realtime: room " + room + " lives on the relay at " + address);
        // Replaces the address given at construction, so a later Connect starts at this relay too.
        address_ = address;
        if (engine::Status s = conn_.Open(address_); !s) {
            // The old connection is already closed at this point, so the failure ends the session
            // instead of falling back to the former relay.
            Reset();
            engine::Log::Error("realtime: " + s.message());
            Post(Disconnected(DisconnectCause::InvalidSettings));
            return true;
        }
        phase_ = Phase::Connecting;
        announce_ = false;
        room_.clear();
        // The join waits here for the new relay's welcome, and Hello greets it with the identity
        // still held in request_. The copy in lastJoin_ lets that relay redirect once more.
        pending_ = {*again};
        lastJoin_ = std::move(again);
        return true;
    }

    RelayConnection conn_;
    std::string address_;
    bool synchronous_;
    // What Connect was given, kept for the hello of each connection made in this session.
    LocalHub::ConnectRequest request_;
    Phase phase_ = Phase::Idle;
    bool announce_ = false;
    std::vector<wire::Message> pending_;
    std::optional<wire::Message> lastJoin_;
    // Empty means not in a room; the requests, ActorNumber and Join all go by this.
    std::string room_;
    int actor_ = 0;
    // The room's flags as last known here, changed by this client's own calls and by the relay's
    // messages.
    bool open_ = true, visible_ = true;
    int players_ = 0, playersInRooms_ = 0, rooms_ = 0;
    std::chrono::steady_clock::time_point countsAsked_;
    std::vector<HubMessage> inbox_;
};

// settings is copied and not moved, because settings.relay is read in the same argument list and
// the order of evaluation there is not fixed.
RelayRealtime::RelayRealtime(engine::Engine& engine, RealtimeSettings settings)
    : RelayRealtime(engine, settings, new RelayRealtimeLink(settings.relay, false)) {}

// The kit owns the link; the pointer kept reads it back.
RelayRealtime::RelayRealtime(engine::Engine& engine, RealtimeSettings settings, RelayRealtimeLink* link)
    : RealtimeClient(engine, std::unique_ptr<RealtimeLink>(link), std::move(settings)), relay_(link) {}

const RelayConnection& RelayRealtime::connection() const {
    return relay_->connection();
}

bool RelayRealtime::Settle(std::chrono::milliseconds timeout) {
    return relay_->Settle(timeout);
}

// ---------------------------------------------------------------- chat

class RelayChatLink final : public ChatLink {
  public:
    RelayChatLink(std::string address, bool synchronous)
        : address_(std::move(address)), synchronous_(synchronous) {}

    const RelayConnection& connection() const { return conn_; }
    bool Settle(std::chrono::milliseconds timeout) {
        // The same rounds as on the realtime link, with greeted() in place of the Ready phase.
        // Nothing is queued before the welcome and no redirect is handled, so four rounds are
        // enough: connect, welcome, answers.
        bool settled = false;
        for (int round = 0; round < 4 && conn_.open(); ++round) {
            const bool greeted = conn_.greeted();
            settled = conn_.Settle(timeout);
            for (RelayConnection::Event& e : conn_.Poll())
                if (!Handle(e)) break;
            if (greeted) break;
        }
        return settled && conn_.greeted();
    }

    bool Connect(std::string_view appId, std::string_view appVersion, std::string_view userId) override {
        if (conn_.open() || appId.empty()) return false;
        // Subscriptions belong to one session; without this, Publish would let channels of the
        // last one pass.
        channels_.clear();
        appId_ = std::string(appId);
        appVersion_ = std::string(appVersion);
        userId_ = std::string(userId);
        if (engine::Status s = conn_.Open(address_); !s) {
            engine::Log::Error("chat: " + s.message());
            // As on the realtime link, a failed start is told by message and the call returns
            // true. The connection is closed by then, so Sync finds nothing to wait for.
            Post({.kind = ChatHubMessage::Kind::Disconnected});
        }
        Sync();
        return true;
    }
    void Disconnect() override {
        if (!conn_.open()) return;
        conn_.Close();
        // Old messages go first, then the notice, so the client sees nothing of the ended session
        // after this.
        inbox_.clear();
        Post({.kind = ChatHubMessage::Kind::Disconnected});
    }
    bool SetStatus(int status, std::optional<NetValue> message) override {
        // A flag says whether a message was given, because the value alone cannot: an absent
        // message and an empty one would both arrive as an empty value.
        return Send(wire::Message(Type::ChatSetStatus)
                        .Add(status)
                        .Add(message.has_value())
                        .Add(message.value_or(NetValue())));
    }
    bool AddFriends(const std::vector<std::string>& userIds) override {
        return Send(wire::Message(Type::ChatAddFriends).Add(NameArray(userIds)));
    }
    bool RemoveFriends(const std::vector<std::string>& userIds) override {
        return Send(wire::Message(Type::ChatRemoveFriends).Add(NameArray(userIds)));
    }
    bool SendPrivate(std::string_view target, const NetValue& message) override {
        return Send(wire::Message(Type::ChatSendPrivate).Add(std::string(target)).Add(message));
    }
    // The channels are kept here too, so a publish to one not subscribed fails at once, as on the hub.
    bool Subscribe(const std::vector<std::string>& channels) override {
        if (channels.empty() || !Send(wire::Message(Type::ChatSubscribe).Add(NameArray(channels))))
            return false;
        // Entered as soon as the request is out, so a Publish may follow without waiting for
        // ChatSubscribed. Duplicates do no harm in a set.
        channels_.insert(channels.begin(), channels.end());
        return true;
    }
    bool Unsubscribe(const std::vector<std::string>& channels) override {
        if (channels.empty() || !Send(wire::Message(Type::ChatUnsubscribe).Add(NameArray(channels))))
            return false;
        // Removed right after the request went out, so Publish refuses these channels before
        // ChatUnsubscribed arrives. Names not in the set are passed over.
        for (const std::string& c : channels)
            channels_.erase(c);
        return true;
    }
    bool Publish(std::string_view channel, const NetValue& message) override {
        return channels_.count(channel) &&
               Send(wire::Message(Type::ChatPublish).Add(std::string(channel)).Add(message));
    }

    std::vector<ChatHubMessage> TakeDue() override {
        Sync();
        // A closed link still returns what its inbox holds, such as the Disconnected posted when
        // it closed.
        if (conn_.open())
            for (RelayConnection::Event& e : conn_.Poll())
                if (!Handle(e)) break;
        std::vector<ChatHubMessage> out;
        out.swap(inbox_);
        return out;
    }

    void Receive(engine::ByteView packet) {
        std::vector<RelayConnection::Event> events;
        conn_.Received(packet, events);
        for (RelayConnection::Event& e : events)
            Handle(e);
    }

  private:
    bool Send(const wire::Message& m) {
        // Chat requests are refused until the welcome has come, not queued as realtime ones are; a
        // caller waits for Connected before it subscribes or sends.
        if (!conn_.greeted() || !conn_.Send(m)) return false;
        Sync();
        return true;
    }
    void Sync() {
        if (synchronous_) Settle(std::chrono::seconds(20));
    }
    void Post(ChatHubMessage m) { inbox_.push_back(std::move(m)); }

    static std::vector<std::string> Names(const NetArray& a) {
        std::vector<std::string> out;
        // Elements that are not strings are left out, so the result can be shorter than the array.
        for (const NetValue& v : a)
            if (const auto* s = v.Get<std::string>()) out.push_back(*s);
        return out;
    }

    bool Handle(RelayConnection::Event& e) {
        using K = RelayConnection::Event::Kind;
        using CK = ChatHubMessage::Kind;
        if (e.kind == K::Connected) {
            conn_.HelloSent();
            conn_.Send(wire::Message(Type::ChatHello)
                           .Add(wire::kProtocolVersion)
                           .Add(appId_)
                           .Add(appVersion_)
                           .Add(userId_));
            return true;
        }
        if (e.kind == K::Disconnected) {
            LogCutOff("chat", e.reason, conn_.address());
            conn_.Close();
            // Chat has no cause to pass on; the reason for the end goes to the log alone.
            Post({.kind = CK::Disconnected});
            return false;
        }
        wire::Fields f(e.message);
        // Filled while reading and posted after the check at the end, so a message that fails
        // halfway leaves nothing in the inbox.
        ChatHubMessage m;
        bool post = true;
        switch (e.message.type) {
            case Type::ChatWelcome:
                f.Number();
                f.Int();
                m.kind = CK::Connected;
                break;
            case Type::Pong:
                f.Number();
                f.Number();
                // The connection has used the pong for its clock already; its items are read here
                // just so that the check for leftovers passes.
                post = false;
                break;
            case Type::ChatPrivate:
                m.kind = CK::PrivateMessage;
                m.sender = f.Name();
                m.channel = f.Text();
                m.message = f.Value();
                break;
            case Type::ChatStatus:
                m.kind = CK::StatusUpdate;
                m.sender = f.Name();
                m.status = f.Int();
                m.gotMessage = f.Bool();
                m.message = f.Value();
                break;
            case Type::ChatChannelMessage:
                m.kind = CK::ChannelMessages;
                m.channel = f.Name();
                m.sender = f.Name();
                m.message = f.Value();
                break;
            case Type::ChatSubscribed:
            case Type::ChatUnsubscribed:
                // Both answers have the same layout. They inform the client and leave channels_
                // alone, which Subscribe and Unsubscribe have updated.
                m.kind = e.message.type == Type::ChatSubscribed ? CK::Subscribed : CK::Unsubscribed;
                m.channels = Names(f.Array());
                break;
            default:
                engine::Log::Warning("chat: an unexpected " + std::string(wire::TypeName(e.message.type)) +
                                     " from the relay ignored");
                // Leaves before the check below, as the unread items of an unknown type would
                // otherwise be logged as malformed too.
                return true;
        }
        if (!f.Done()) {
            engine::Log::Warning("chat: a malformed " + std::string(wire::TypeName(e.message.type)) +
                                 " from the relay dropped: " + f.error());
            // One bad message does not end the connection, so the caller goes on with the next
            // event.
            return true;
        }
        if (post) Post(std::move(m));
        return true;
    }

    RelayConnection conn_;
    std::string address_;
    bool synchronous_;
    std::string appId_, appVersion_, userId_;
    // std::less<> lets Publish look up a string_view without building a string.
    std::set<std::string, std::less<>> channels_;
    std::vector<ChatHubMessage> inbox_;
};

RelayChat::RelayChat(engine::Engine& engine, std::string relayAddress)
    : RelayChat(engine, new RelayChatLink(std::move(relayAddress), false)) {}

// The base class owns the link and frees it; relay_ is a plain pointer to the same object for
// connection() and Settle, and must not be deleted.
RelayChat::RelayChat(engine::Engine& engine, RelayChatLink* link)
    : ChatClient(engine, std::unique_ptr<ChatLink>(link)), relay_(link) {}

const RelayConnection& RelayChat::connection() const {
    return relay_->connection();
}

bool RelayChat::Settle(std::chrono::milliseconds timeout) {
    return relay_->Settle(timeout);
}

// Neither this nor the two feeding calls opens a connection: packets are handed to the links
// directly, and their effects are read with TakeDue.
RelayPacketFeed::RelayPacketFeed()
    : realtime_(std::make_unique<RelayRealtimeLink>("", false)),
      chat_(std::make_unique<RelayChatLink>("", false)) {}

// Defined here because destroying the links needs their full classes, which exist in this source
// alone.
RelayPacketFeed::~RelayPacketFeed() = default;

RealtimeLink& RelayPacketFeed::realtime() {
    // The feed keeps ownership, so the reference is good for as long as the feed lives.
    return *realtime_;
}

ChatLink& RelayPacketFeed::chat() {
    return *chat_;
}

void RelayPacketFeed::ToRealtime(engine::ByteView packet) {
    realtime_->Receive(packet);
}

void RelayPacketFeed::ToChat(engine::ByteView packet) {
    chat_->Receive(packet);
}

PeerLinks MakeRelayPeerLinks(const std::string& relayAddress) {
    // Both links are synchronous: a request, and TakeDue as well, waits for the relay's answers,
    // up to 20 s a round. Each has a connection of its own to the same address.
    return {std::make_unique<RelayRealtimeLink>(relayAddress, true),
            std::make_unique<RelayChatLink>(relayAddress, true)};
}

}  // namespace kits
