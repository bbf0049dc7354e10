#include "arena/photon_chat_manager.h"

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "foundation/engine_local.h"
#include "foundation/player_data.h"
#include "kits/services.h"

namespace {

struct ChatState {
    engine::Ref<PhotonChatManager> instance;
};

kits::Chat& Client() {
    return kits::Services::Get().chat();
}

}  // namespace

PhotonChatManager* PhotonChatManager::Instance() {
    ChatState& state = PerEngine<ChatState>();
    if (!state.instance) state.instance = engine::FindObjectOfType<PhotonChatManager>();
    return state.instance.get();
}

void PhotonChatManager::Awake() {
    ChatState& state = PerEngine<ChatState>();
    if (state.instance && state.instance.get() != this) {
        engine::Destroy(gameObject());
        return;
    }
    state.instance = this;
    if (isDontDestory) engine::DontDestroyOnLoad(gameObject());
    if (PlayerData* player = PlayerData::Instance()) UserName = player->PhotonUserID();
    Client().SetListener(this, this);
}

void PhotonChatManager::Update() {
    if (isService) Client().Service();
}

void PhotonChatManager::OnDestroy() {
    ChatState& state = PerEngine<ChatState>();
    if (state.instance.get() != this) return;
    state.instance = nullptr;
    Client().Disconnect();
}

void PhotonChatManager::Connect() {
    onlineStatus = 0;
    const kits::RealtimeSettings& settings = kits::Services::Get().realtime().settings();
    Client().Connect(settings.appIdChat, settings.chatAppVersion, UserName);
}

void PhotonChatManager::Reconnect() {
    if (!Client().CanChat() && !kits::Services::Get().realtime().settings().appIdChat.empty()) Connect();
}

void PhotonChatManager::SetStatus(int status, std::optional<std::string> message) {
    if (!Client().CanChat()) return;
    onlineStatus = status;
    onlineStatusMessage = message;
    if (message)
        Client().SetOnlineStatus(status, kits::NetValue(*message));
    else
        Client().SetOnlineStatus(status);
}

void PhotonChatManager::SendChatMessage(std::string_view targetID, std::string_view message) {
    if (Client().CanChat()) Client().SendPrivateMessage(targetID, kits::NetValue(std::string(message)));
}

void PhotonChatManager::BattleFriend(std::string_view friendID, std::string_view playerNickName,
                                     std::string_view roomName) {
    SendChatMessage(friendID, ">Battle " + std::string(playerNickName) + " " + std::string(roomName));
}

void PhotonChatManager::CancelBattleFriend(std::string_view friendID) {
    SendChatMessage(friendID, ">BattleCancel");
}

void PhotonChatManager::OnConnected() {
    isConnected = true;
    onlineStatus = kits::ChatUserStatus::Online;
    onlineStatusMessage.reset();
    Client().SetOnlineStatus(kits::ChatUserStatus::Online);
}

void PhotonChatManager::OnDisconnected() {
    isConnected = false;
}
