/*
 * Keeps one room keeper per engine, measures play time on the service's clock and handles the way
 * out of a room. Leaving runs as a chain: OnLeftRoom starts LeaveRoutine, which waits until the
 * room is really gone and then disconnects, and OnDisconnected loads the main menu.
 * LoadArenaForRoom stands apart from the keeper, so it needs only the stage and friend data, and
 * either may be null.
 */
#include "arena/photon_manager.h"

#include "arena/friend_data.h"
#include "arena/photon_chat_manager.h"
#include "engine/storage/preferences.h"
#include "foundation/engine_local.h"
#include "foundation/game_manager.h"
#include "foundation/object_pooler.h"
#include "foundation/stage_data.h"
#include "kits/chat.h"
#include "kits/services.h"

namespace {

struct KeeperState {
    engine::Ref<PhotonManager> instance;
};

kits::Realtime& Service() {
    return kits::Services::Get().realtime();
}

}  // namespace

void LoadArenaForRoom(StageData* stageData, FriendData* friendData) {
    kits::Realtime& rt = Service();
    const bool friendly = engine::Prefs::Encrypted().GetBool("IsFriendlyBattle", false);
    for (const kits::PlayerRef& p : rt.PlayerListOthers()) {
        if (!p) continue;
        if (stageData) stageData->otherPlayer = p;
        // A friend's arena id is that friend's user id on the service.
        if (friendly && friendData) friendData->SetActive(p->userId, p->nickName);
    }
    if (ObjectPooler* pool = ObjectPooler::Instance()) pool->DespawnAll();
    if (stageData) rt.LoadLevel(stageData->battleScene);
}

PhotonManager* PhotonManager::instance() {
    return PerEngine<KeeperState>().instance.get();
}

void PhotonManager::Awake() {
    KeeperState& state = PerEngine<KeeperState>();
    if (state.instance && state.instance.get() != this) {
        // A second keeper removes its whole object and leaves the first one registered.
        engine::Destroy(gameObject());
        return;
    }
    state.instance = this;
    if (!stageData) stageData = StageData::Instance();
    if (!friendData) friendData = FriendData::Instance();
}

void PhotonManager::OnDestroy() {
    KeeperState& state = PerEngine<KeeperState>();
    // A duplicate removed by Awake also ends here; the check keeps it from clearing the surviving
    // keeper's entry.
    if (state.instance.get() == this) state.instance = nullptr;
}

void PhotonManager::ResetPlayTime() {
    startTime = Service().ServerTime();
}

void PhotonManager::ResetPlayTime(double t) {
    startTime = t;
}

double PhotonManager::GetPlayTime() const {
    // Without this, an unknown start would return the whole server clock as play time, and a limit
    // counted from it would be over at once.
    if (startTime <= 0.0) return 0.0;
    return Service().ServerTime() - startTime;
}

kits::PlayerRef PhotonManager::GetOtherPlayer() {
    for (const kits::PlayerRef& p : Service().PlayerListOthers())
        if (p) {
            otherPlayer = p;
            return p;
        }
    return nullptr;
}

void PhotonManager::Disconnect() {
    kits::Realtime& rt = Service();
    // Without a connection there is nothing to end, so the menu is loaded directly instead of
    // through OnDisconnected.
    if (rt.IsConnected())
        rt.Disconnect();
    else
        GameManager::LoadSceneAsync("MainMenuScene");
}

void PhotonManager::LeaveGameRoom() {
    Service().LeaveRoom(true);
}

void PhotonManager::LoadArena() {
    LoadArenaForRoom(stageData, friendData);
}

void PhotonManager::OnDisconnected(kits::DisconnectCause /*cause*/) {
    GameManager::LoadSceneAsync("MainMenuScene");
}

void PhotonManager::OnLeftRoom() {
    if (PhotonChatManager* chat = PhotonChatManager::Instance(); chat && chat->isConnected)
        chat->SetStatus(kits::ChatUserStatus::Online, std::nullopt);
    StartCoroutine(LeaveRoutine());
}

engine::Routine PhotonManager::LeaveRoutine() {
    // Looks once a frame; the connection is ended only after the service no longer reports a room.
    while (Service().InRoom())
        co_await engine::NextFrame();
    if (stageData) stageData->roomName.clear();
    Service().Disconnect();
}

// The duel scene is loaded once a room, for its second player: one who comes back to a running duel
// finds it where it is, so the master does not load it again.
void PhotonManager::OnPlayerEnteredRoom(const kits::PlayerRef& player) {
    otherPlayer = player;
}
