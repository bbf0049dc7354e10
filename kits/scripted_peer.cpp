#include "kits/scripted_peer.h"

namespace kits {

ScriptedPeer::ScriptedPeer(std::shared_ptr<LocalHub> hub, std::string userId, std::string nickName,
                           std::string appId, std::string appVersion)
    : hub_(std::move(hub)),
      client_(hub_->AddClient()),
      chatClient_(hub_->AddChatClient()),
      userId_(std::move(userId)),
      nickName_(nickName.empty() ? userId_ : std::move(nickName)),
      appId_(std::move(appId)),
      appVersion_(std::move(appVersion)) {}

ScriptedPeer::~ScriptedPeer() {
    hub_->RemoveClient(client_);
    hub_->RemoveChatClient(chatClient_);
}

bool ScriptedPeer::Connect() {
    return hub_->Connect(client_, {appId_, appVersion_, userId_, nickName_});
}

void ScriptedPeer::Disconnect() {
    hub_->Disconnect(client_, DisconnectCause::ByClientLogic, true);
}

bool ScriptedPeer::CreateRoom(std::string_view name, const RoomOptions& options) {
    return hub_->CreateRoom(client_, name, options, {});
}

bool ScriptedPeer::JoinRoom(std::string_view name) {
    return hub_->JoinRoom(client_, name, {});
}

bool ScriptedPeer::JoinRandomRoom(const PropertyTable& expected, int expectedMaxPlayers) {
    return hub_->JoinRandomRoom(client_, expected, expectedMaxPlayers, {});
}

bool ScriptedPeer::RejoinRoom(std::string_view name) {
    return hub_->RejoinRoom(client_, name);
}

bool ScriptedPeer::LeaveRoom(bool becomeInactive) {
    return hub_->LeaveRoom(client_, becomeInactive);
}

bool ScriptedPeer::SetRoomProperties(const PropertyTable& changes) {
    return hub_->SetRoomProperties(client_, changes);
}

bool ScriptedPeer::SetPlayerProperties(const PropertyTable& changes) {
    return hub_->SetPlayerProperties(client_, actorNumber(), changes);
}

bool ScriptedPeer::SetRoomOpen(bool open) {
    return hub_->SetRoomFlags(client_, open, std::nullopt);
}

bool ScriptedPeer::CallWith(int viewId, std::string_view method, RpcTarget target, const NetArray& args) {
    return hub_->SendRpc(client_, viewId, method, target, args);
}

bool ScriptedPeer::RaiseEvent(int code, const NetValue& content, const RaiseEventOptions& options) {
    return hub_->RaiseEvent(client_, code, content, options);
}

bool ScriptedPeer::SendStream(int viewId, const NetArray& values) {
    return hub_->SendStream(client_, viewId, values);
}

bool ScriptedPeer::LoadLevel(std::string_view scene) {
    return hub_->LoadLevel(client_, scene);
}

int ScriptedPeer::actorNumber() const {
    return hub_->ActorOf(client_);
}

std::vector<HubMessage> ScriptedPeer::Take() {
    return hub_->TakeDue(client_);
}

std::vector<HubMessage> ScriptedPeer::TakeCalls(std::string_view method) {
    std::vector<HubMessage> out;
    for (HubMessage& m : Take())
        if (m.kind == HubMessage::Kind::Rpc && m.text == method) out.push_back(std::move(m));
    return out;
}

bool ScriptedPeer::ChatConnect() {
    return hub_->ChatConnect(chatClient_, appId_, "1.0", userId_);
}

void ScriptedPeer::ChatDisconnect() {
    hub_->ChatDisconnect(chatClient_);
}

bool ScriptedPeer::ChatSetStatus(int status, std::optional<NetValue> message) {
    return hub_->ChatSetStatus(chatClient_, status, std::move(message));
}

bool ScriptedPeer::ChatAddFriends(const std::vector<std::string>& userIds) {
    return hub_->ChatAddFriends(chatClient_, userIds);
}

bool ScriptedPeer::ChatSend(std::string_view target, const NetValue& message) {
    return hub_->ChatSendPrivate(chatClient_, target, message);
}

std::vector<ChatHubMessage> ScriptedPeer::TakeChat() {
    return hub_->TakeDueChat(chatClient_);
}

}  // namespace kits
