/*
 * Adapts an in-process hub to the link interfaces that the realtime and chat kits talk to. Each
 * link obtains a client id from its hub when constructed, puts that id on its requests so the hub
 * knows who is asking, and gives it back when destroyed. Requests go straight into the hub, and
 * what the hub holds for that client is collected through TakeDue. Links built on the same hub
 * share its state, while a link built without one gets a hub to itself.
 */
#include "kits/realtime_link.h"

namespace kits {

namespace {

// The hub does the work and decides each result; this class adds only the client id, the choice of
// who drives the clock, and the loop over a tick's streams.
class HubRealtimeLink final : public RealtimeLink {
  public:
    // The client id is requested through hub_, not the parameter, which may already have been
    // moved from. This relies on hub_ being declared before client_, since members are initialized
    // in declaration order.
    HubRealtimeLink(std::shared_ptr<LocalHub> hub, bool advanceClock)
        : hub_(hub ? std::move(hub) : std::make_shared<LocalHub>()),
          client_(hub_->AddClient()),
          advanceClock_(advanceClock) {}
    // The destructor body runs before the members are released, so hub_ is still alive here even
    // when this link is its last owner.
    ~HubRealtimeLink() override { hub_->RemoveClient(client_); }

    double Now() const override { return hub_->Now(); }
    void Advance(double unscaledDelta) override {
        // When several links share a hub, one of them should drive its clock. If two both
        // forwarded a 0.016 s frame, the hub would be told of 0.032 s.
        if (advanceClock_) hub_->Advance(unscaledDelta);
    }
    bool Connect(const LocalHub::ConnectRequest& request, bool announce) override {
        return hub_->Connect(client_, request, announce);
    }
    void Disconnect(DisconnectCause cause, bool notify) override { hub_->Disconnect(client_, cause, notify); }
    void SetNickName(const std::string& nickName) override { hub_->SetNickName(client_, nickName); }
    bool JoinLobby() override { return hub_->JoinLobby(client_); }
    bool CreateRoom(std::string_view name, const RoomOptions& options,
                    const PropertyTable& playerProps) override {
        return hub_->CreateRoom(client_, name, options, playerProps);
    }
    bool JoinRoom(std::string_view name, const PropertyTable& playerProps) override {
        return hub_->JoinRoom(client_, name, playerProps);
    }
    bool JoinRandomRoom(const PropertyTable& expected, int expectedMaxPlayers,
                        const PropertyTable& playerProps) override {
        return hub_->JoinRandomRoom(client_, expected, expectedMaxPlayers, playerProps);
    }
    bool RejoinRoom(std::string_view name) override { return hub_->RejoinRoom(client_, name); }
    bool LeaveRoom(bool becomeInactive) override { return hub_->LeaveRoom(client_, becomeInactive); }
    bool SetRoomProperties(const PropertyTable& changes) override {
        return hub_->SetRoomProperties(client_, changes);
    }
    bool SetPlayerProperties(int actor, const PropertyTable& changes) override {
        return hub_->SetPlayerProperties(client_, actor, changes);
    }
    bool SetRoomFlags(std::optional<bool> open, std::optional<bool> visible) override {
        return hub_->SetRoomFlags(client_, open, visible);
    }
    bool SendRpc(int viewId, std::string_view method, RpcTarget target, const NetArray& args) override {
        return hub_->SendRpc(client_, viewId, method, target, args);
    }
    bool RaiseEvent(int code, const NetValue& content, const RaiseEventOptions& options) override {
        return hub_->RaiseEvent(client_, code, content, options);
    }
    void RemoveCachedEvents(int code, const NetValue& key) override {
        hub_->RemoveCachedEvents(client_, code, key);
    }
    bool SendStreams(const std::vector<std::pair<int, NetArray>>& streams) override {
        bool sent = true;
        // The send stands to the left of && so that it runs even after an earlier failure;
        // swapping the operands would skip the remaining streams. Results of true, false, true
        // still send all three and return false. An empty list returns true.
        for (const auto& [viewId, values] : streams)
            sent = hub_->SendStream(client_, viewId, values) && sent;
        return sent;
    }
    bool LoadLevel(std::string_view scene) override { return hub_->LoadLevel(client_, scene); }
    bool FindFriends(const std::vector<std::string>& userIds) override {
        return hub_->FindFriends(client_, userIds);
    }
    int ActorNumber() const override { return hub_->ActorOf(client_); }
    int CountOfPlayers() const override { return hub_->CountOfPlayers(); }
    int CountOfPlayersInRooms() const override { return hub_->CountOfPlayersInRooms(); }
    int CountOfRooms() const override { return hub_->CountOfRooms(); }
    std::vector<HubMessage> TakeDue() override { return hub_->TakeDue(client_); }

  private:
    // Shared ownership keeps the hub alive for as long as any link uses it, whatever order the
    // links are destroyed in.
    std::shared_ptr<LocalHub> hub_;
    int client_;
    bool advanceClock_;
};

// Uses the hub's chat clients, which are registered and removed through calls separate from the
// realtime ones. It never advances the hub's clock, so that is left to another holder of the hub.
class HubChatLink final : public ChatLink {
  public:
    explicit HubChatLink(std::shared_ptr<LocalHub> hub)
        : hub_(hub ? std::move(hub) : std::make_shared<LocalHub>()), client_(hub_->AddChatClient()) {}
    ~HubChatLink() override { hub_->RemoveChatClient(client_); }

    bool Connect(std::string_view appId, std::string_view appVersion, std::string_view userId) override {
        return hub_->ChatConnect(client_, appId, appVersion, userId);
    }
    void Disconnect() override { hub_->ChatDisconnect(client_); }
    bool SetStatus(int status, std::optional<NetValue> message) override {
        // The optional is passed on as it came, so the hub can tell a status without a message
        // from one that carries a message.
        return hub_->ChatSetStatus(client_, status, std::move(message));
    }
    bool AddFriends(const std::vector<std::string>& userIds) override {
        return hub_->ChatAddFriends(client_, userIds);
    }
    bool RemoveFriends(const std::vector<std::string>& userIds) override {
        return hub_->ChatRemoveFriends(client_, userIds);
    }
    bool SendPrivate(std::string_view target, const NetValue& message) override {
        return hub_->ChatSendPrivate(client_, target, message);
    }
    bool Subscribe(const std::vector<std::string>& channels) override {
        return hub_->ChatSubscribe(client_, channels);
    }
    bool Unsubscribe(const std::vector<std::string>& channels) override {
        return hub_->ChatUnsubscribe(client_, channels);
    }
    bool Publish(std::string_view channel, const NetValue& message) override {
        return hub_->ChatPublish(client_, channel, message);
    }
    std::vector<ChatHubMessage> TakeDue() override { return hub_->TakeDueChat(client_); }

  private:
    // Must stay declared before client_, whose initializer calls into it.
    std::shared_ptr<LocalHub> hub_;
    int client_;
};

}  // namespace

// A null hub is accepted and gives the link a private one. Two links made with null therefore
// never meet; pass both the same pointer to let them share rooms.
std::unique_ptr<RealtimeLink> MakeHubRealtimeLink(std::shared_ptr<LocalHub> hub, bool advanceHubClock) {
    return std::make_unique<HubRealtimeLink>(std::move(hub), advanceHubClock);
}

// Pass the hub other chat links use if their users are to reach each other; null creates a
// separate hub here too.
std::unique_ptr<ChatLink> MakeHubChatLink(std::shared_ptr<LocalHub> hub) {
    return std::make_unique<HubChatLink>(std::move(hub));
}

}  // namespace kits
