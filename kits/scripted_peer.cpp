/*
 * Each request passes straight to one of two links, one for realtime and one for chat, and
 * whatever bool the link gives comes back unchanged. Nothing is queued here: what arrives waits in
 * the links until Take, TakeCalls or TakeChat drains it, so those calls decide what a test sees
 * and when.
 */
#include "kits/scripted_peer.h"

namespace kits {

// Both links are made from copies of `hub` before the body moves it into hub_; moving it any
// earlier would hand them a null pointer. The assignment sits in the body because a delegating
// constructor can't initialize members itself.
ScriptedPeer::ScriptedPeer(std::shared_ptr<LocalHub> hub, std::string userId, std::string nickName,
                           std::string appId, std::string appVersion)
    : ScriptedPeer(PeerLinks{MakeHubRealtimeLink(hub, false), MakeHubChatLink(hub)}, std::move(userId),
                   std::move(nickName), std::move(appId), std::move(appVersion)) {
    hub_ = std::move(hub);
}

// hub_ stays null on this path, so hub() must not be called on such a peer. The nickname falls
// back to the member userId_, as the parameter has been moved from by then; this relies on userId_
// being declared before nickName_. User "S2" with no nickname is called "S2".
ScriptedPeer::ScriptedPeer(PeerLinks links, std::string userId, std::string nickName, std::string appId,
                           std::string appVersion)
    : link_(std::move(links.realtime)),
      chat_(std::move(links.chat)),
      userId_(std::move(userId)),
      nickName_(nickName.empty() ? userId_ : std::move(nickName)),
      appId_(std::move(appId)),
      appVersion_(std::move(appVersion)) {}

ScriptedPeer::~ScriptedPeer() = default;

bool ScriptedPeer::Connect() {
    return link_->Connect({appId_, appVersion_, userId_, nickName_}, true);
}

void ScriptedPeer::Disconnect() {
    link_->Disconnect(DisconnectCause::ByClientLogic, true);
}

bool ScriptedPeer::CreateRoom(std::string_view name, const RoomOptions& options) {
    return link_->CreateRoom(name, options, {});
}

bool ScriptedPeer::JoinRoom(std::string_view name) {
    return link_->JoinRoom(name, {});
}

bool ScriptedPeer::JoinRandomRoom(const PropertyTable& expected, int expectedMaxPlayers) {
    return link_->JoinRandomRoom(expected, expectedMaxPlayers, {});
}

bool ScriptedPeer::RejoinRoom(std::string_view name) {
    return link_->RejoinRoom(name);
}

bool ScriptedPeer::LeaveRoom(bool becomeInactive) {
    return link_->LeaveRoom(becomeInactive);
}

bool ScriptedPeer::SetRoomProperties(const PropertyTable& changes) {
    return link_->SetRoomProperties(changes);
}

bool ScriptedPeer::SetPlayerProperties(const PropertyTable& changes) {
    // The actor number is read at the time of the call, so it follows the peer from room to room;
    // outside one it is 0.
    return link_->SetPlayerProperties(actorNumber(), changes);
}

bool ScriptedPeer::SetRoomOpen(bool open) {
    return link_->SetRoomFlags(open, std::nullopt);
}

bool ScriptedPeer::CallWith(int viewId, std::string_view method, RpcTarget target, const NetArray& args) {
    return link_->SendRpc(viewId, method, target, args);
}

bool ScriptedPeer::RaiseEvent(int code, const NetValue& content, const RaiseEventOptions& options) {
    return link_->RaiseEvent(code, content, options);
}

bool ScriptedPeer::SendStream(int viewId, const NetArray& values) {
    return link_->SendStreams({{viewId, values}});
}

bool ScriptedPeer::LoadLevel(std::string_view scene) {
    return link_->LoadLevel(scene);
}

int ScriptedPeer::actorNumber() const {
    return link_->ActorNumber();
}

std::vector<HubMessage> ScriptedPeer::Take() {
    return link_->TakeDue();
}

std::vector<HubMessage> ScriptedPeer::TakeCalls(std::string_view method) {
    std::vector<HubMessage> out;
    // Take empties the link, so whatever doesn't match is gone afterwards. With the calls
    // "SetScore" and "Move" waiting, TakeCalls("SetScore") returns one message and a second
    // TakeCalls("Move") can't find the other.
    for (HubMessage& m : Take())
        if (m.kind == HubMessage::Kind::Rpc && m.text == method) out.push_back(std::move(m));
    return out;
}

bool ScriptedPeer::ChatConnect() {
    // Chat gets the fixed version "1.0"; the constructor's appVersion goes to the realtime link
    // only.
    return chat_->Connect(appId_, "1.0", userId_);
}

void ScriptedPeer::ChatDisconnect() {
    chat_->Disconnect();
}

bool ScriptedPeer::ChatSetStatus(int status, std::optional<NetValue> message) {
    return chat_->SetStatus(status, std::move(message));
}

bool ScriptedPeer::ChatAddFriends(const std::vector<std::string>& userIds) {
    return chat_->AddFriends(userIds);
}

bool ScriptedPeer::ChatSend(std::string_view target, const NetValue& message) {
    return chat_->SendPrivate(target, message);
}

std::vector<ChatHubMessage> ScriptedPeer::TakeChat() {
    return chat_->TakeDue();
}

}  // namespace kits
