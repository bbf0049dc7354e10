/*
 * Keeps one client's picture of the service in its own members: connection state, current room,
 * local player and registered network views. The queries defined here read those members without
 * asking the link, so they can lag behind the service until waiting messages are handled.
 * NetworkView objects call in to register under their id, to send remote calls and to learn who
 * owns them. LocalRealtime adds only a constructor.
 */
#pragma once
// The realtime kit over a link to its service (realtime_link.h): what the link has for it is taken at the
// start of each frame (the kits' dispatcher) and handed to the game in order; what the game sends goes to the
// link at once. LocalRealtime is its in-process form, a client of a LocalHub.
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "kits/dispatcher.h"
#include "kits/local_hub.h"
#include "kits/realtime.h"
#include "kits/realtime_link.h"

namespace kits {

class NetworkBehaviour;

class RealtimeClient : public Realtime {
  public:
    // Takes over the link; the engine is kept by reference and must outlive this object.
    RealtimeClient(engine::Engine& engine, std::unique_ptr<RealtimeLink> link, RealtimeSettings settings);
    ~RealtimeClient() override;

    const RealtimeSettings& settings() const override { return settings_; }
    void SetSettings(const RealtimeSettings& settings) override;

    void SetAppVersion(std::string version) override { appVersion_ = std::move(version); }
    const std::string& AppVersion() const override { return appVersion_; }
    void SetUserId(std::string userId) override { userId_ = std::move(userId); }
    const std::string& UserId() const override { return userId_; }
    void SetNickName(std::string nickName) override;
    const std::string& NickName() const override { return nickName_; }

    bool Connect() override;
    bool ReconnectAndRejoin() override;
    void Disconnect() override;
    ClientState State() const override { return state_; }
    bool IsConnected() const override;
    bool IsConnectedAndReady() const override;
    void SetOfflineMode(bool offline) override;
    bool OfflineMode() const override { return offline_; }
    double ServerTime() const override;

    bool JoinLobby() override;
    bool InLobby() const override { return inLobby_; }
    bool JoinRandomRoom(const PropertyTable& expected, int expectedMaxPlayers) override;
    bool CreateRoom(std::string_view name, const RoomOptions& options) override;
    bool JoinRoom(std::string_view name) override;
    bool RejoinRoom(std::string_view name) override;
    bool LeaveRoom(bool becomeInactive = false) override;
    bool FindFriends(const std::vector<std::string>& userIds) override;
    int CountOfPlayers() const override;
    int CountOfPlayersInRooms() const override;
    int CountOfRooms() const override;

    // Both conditions count: a room still held while state_ is anything but Joined does not put
    // the client in a room.
    bool InRoom() const override { return state_ == ClientState::Joined && room_.has_value(); }
    // Points into room_, so it goes stale when room_ is reset; fetch it again rather than keep it.
    // It looks at room_ alone and can give a room while InRoom() is false.
    const RealtimeRoom* CurrentRoom() const override { return room_ ? &*room_ : nullptr; }
    PlayerRef LocalPlayer() const override { return room_ ? local_ : outside_; }
    // InRoom() is tested first because local_ starts out null.
    int LocalActorNumber() const override { return InRoom() ? local_->actorNumber : -1; }
    std::vector<PlayerRef> PlayerList() const override;
    std::vector<PlayerRef> PlayerListOthers() const override;
    bool IsMasterClient() const override { return InRoom() && local_->isMasterClient; }
    // NetworkView::OwnerActorNr asks this for the owner of a scene view and turns a null into
    // owner number 0.
    PlayerRef MasterClient() const override;
    bool SetRoomProperties(const PropertyTable& changes) override;
    bool SetPlayerProperties(const PlayerRef& player, const PropertyTable& changes) override;
    bool SetLocalPlayerProperties(const PropertyTable& changes) override;
    bool SetRoomOpen(bool open) override;
    bool SetRoomVisible(bool visible) override;

    void SetAutomaticallySyncScene(bool sync) override { autoSync_ = sync; }
    bool AutomaticallySyncScene() const override { return autoSync_; }
    void LoadLevel(std::string_view scene) override;

    bool RaiseEvent(int code, const NetValue& content, const RaiseEventOptions& options) override;

    void SetObjectPool(NetworkObjectPool* pool, engine::Object* owner) override;
    engine::GameObject* NetworkInstantiate(std::string_view prefabId, engine::Vector3 position,
                                           engine::Quaternion rotation) override;
    bool NetworkDestroy(engine::GameObject* obj) override;
    bool AllocateViewID(NetworkView& view) override;

    void AddCallbackTarget(RealtimeCallbacks* target, engine::Object* owner) override;
    void RemoveCallbackTarget(RealtimeCallbacks* target) override;

    void RegisterView(NetworkView& view) override;
    // NetworkView::SetViewID stores the new id before it calls this, so the id to drop is passed
    // in and the view's own ViewID() may already differ. For a change from 5 to 2001 the call
    // carries 5.
    void UnregisterView(NetworkView& view, int viewId) override;
    NetworkView* FindView(int viewId) const override;
    void SendRpc(NetworkView& view, std::string_view method, RpcTarget target, NetArray args) override;

    // ---- read back
    // Taken from the hub and waiting (for a synced scene load to finish).
    size_t heldCount() const { return queue_.size(); }

  private:
    static constexpr int kInstantiateEvent = 202;
    static constexpr int kDestroyEvent = 204;

    // target is a plain pointer and cannot show that its object is gone. owned is kept beside the
    // owner reference because an empty reference alone would not tell whether an owner was ever
    // given.
    struct Target {
        RealtimeCallbacks* target;
        engine::Ref<engine::Object> owner;
        bool owned;
    };
    struct NetObject {
        engine::Ref<engine::GameObject> obj;
        int creator;
        int key;  // its first view id
    };

    void OnFrame();
    // Each returns false once the kit was destroyed by the game's code it called.
    bool Handle(const HubMessage& m);
    // After a false result this object no longer exists, so the caller has to return at once
    // without reading a member.
    template <class F>
    bool Notify(F&& call);
    bool DeliverRpc(int viewId, const std::string& method, const NetArray& args, const MessageInfo& info);
    bool DeliverStream(int viewId, const NetArray& values, const MessageInfo& info);
    bool HandleInternalEvent(const HubMessage& m);
    void WriteStreams();
    void JoinRoomState(const HubRoomState& state, int yourActor);
    void MakeOfflineRoom();
    void ClearRoom();
    void PostLocal(HubMessage m);
    PlayerRef Sender(int actor) const;
    std::shared_ptr<RealtimePlayer> PlayerByActor(int actor) const;
    void RefreshMasterFlags();
    void LoadSyncedScene(const std::string& scene);
    bool ReadyForRoomOp() const;
    LocalHub::ConnectRequest Request() const;
    bool PoolLive() const;
    engine::GameObject* MakeObject(const std::string& prefabId, engine::Vector3 position,
                                   engine::Quaternion rotation);
    void ReleaseObject(engine::GameObject* obj);
    std::vector<NetworkView*> ViewsOf(engine::GameObject* obj) const;
    bool Raise(int code, const NetValue& content, const RaiseEventOptions& options);

    engine::Engine& engine_;
    Dispatcher& dispatcher_;
    Dispatcher::Scope scope_;
    // A weak pointer to this expires with the client, so code that calls into the game can learn
    // afterwards, without touching a member, whether the client survived.
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
    std::unique_ptr<RealtimeLink> link_;
    RealtimeSettings settings_;
    std::string appVersion_, userId_, nickName_;

    ClientState state_ = ClientState::Disconnected;
    bool offline_ = false;
    bool inLobby_ = false;
    bool rejoining_ = false;
    std::string lastRoom_;
    std::optional<RealtimeRoom> room_;
    // Must be set whenever room_ is set and state_ is Joined: LocalActorNumber and IsMasterClient
    // dereference it with no further test.
    std::shared_ptr<RealtimePlayer> local_;
    std::shared_ptr<RealtimePlayer> outside_;
    std::deque<HubMessage> queue_;

    bool autoSync_ = false;
    std::string holdScene_;
    int sceneCallback_ = 0;

    // Keyed by view id, so an id leads to one view at most. Iteration runs in ascending id: scene
    // views (1 to 999) come before allocated ones, 7 before 2001.
    std::map<int, engine::Ref<NetworkView>> views_;
    // The n of an allocated id, actor number × 1000 + n. It has to stay within 1 to 999: for actor
    // 2, n = 1 gives 2001, but n = 1000 would give 3000, which divides back to actor 3.
    int nextViewN_ = 1;
    NetworkObjectPool* pool_ = nullptr;
    engine::Ref<engine::Object> poolOwner_;
    bool poolOwned_ = false;
    std::vector<NetObject> netObjects_;
    std::vector<Target> targets_;
    double sinceStreams_ = 0.0;
};

class LocalRealtime final : public RealtimeClient {
  public:
    // `advanceHubClock`: the hub's clock follows this engine's unscaled frame time (an app alone on its
    // hub); otherwise whoever holds the hub moves it.
    LocalRealtime(engine::Engine& engine, std::shared_ptr<LocalHub> hub, RealtimeSettings settings = {},
                  bool advanceHubClock = false);
};

}  // namespace kits
