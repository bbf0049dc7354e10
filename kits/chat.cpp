#include "kits/chat.h"

namespace kits {

LocalChat::LocalChat(engine::Engine& engine, std::shared_ptr<LocalHub> hub)
    : engine_(engine),
      hub_(hub ? std::move(hub) : std::make_shared<LocalHub>()),
      client_(hub_->AddChatClient()) {
    Dispatcher::Of(engine_).EveryFrame(scope_, [this] { OnFrame(); });
}

LocalChat::~LocalChat() {
    hub_->RemoveChatClient(client_);
}

void LocalChat::SetListener(ChatListener* listener, engine::Object* owner) {
    listener_ = listener;
    listenerOwner_ = owner;
    listenerOwned_ = owner != nullptr;
}

ChatListener* LocalChat::Listener() const {
    if (!listener_) return nullptr;
    if (!listenerOwned_) return listener_;
    engine::Object* o = listenerOwner_.get();
    return o && !o->IsDestroying() ? listener_ : nullptr;
}

bool LocalChat::Connect(std::string_view appId, std::string_view appVersion, std::string_view userId) {
    if (state_ == ChatState::Connected || state_ == ChatState::Connecting) return false;
    if (!hub_->ChatConnect(client_, appId, appVersion, userId)) return false;
    userId_ = std::string(userId);
    state_ = ChatState::Connecting;
    return true;
}

void LocalChat::Disconnect() {
    if (state_ == ChatState::Disconnected || state_ == ChatState::Disconnecting) return;
    hub_->ChatDisconnect(client_);
    state_ = ChatState::Disconnecting;
}

bool LocalChat::SetOnlineStatus(int status, std::optional<NetValue> message) {
    return CanChat() && hub_->ChatSetStatus(client_, status, std::move(message));
}

bool LocalChat::AddFriends(const std::vector<std::string>& userIds) {
    return CanChat() && hub_->ChatAddFriends(client_, userIds);
}

bool LocalChat::RemoveFriends(const std::vector<std::string>& userIds) {
    return CanChat() && hub_->ChatRemoveFriends(client_, userIds);
}

bool LocalChat::SendPrivateMessage(std::string_view target, const NetValue& message, bool /*encrypt*/) {
    // Nothing leaves the process, so there is nothing to encrypt.
    return CanChat() && hub_->ChatSendPrivate(client_, target, message);
}

bool LocalChat::Subscribe(const std::vector<std::string>& channels) {
    return CanChat() && hub_->ChatSubscribe(client_, channels);
}

bool LocalChat::Unsubscribe(const std::vector<std::string>& channels) {
    return CanChat() && hub_->ChatUnsubscribe(client_, channels);
}

bool LocalChat::PublishMessage(std::string_view channel, const NetValue& message) {
    return CanChat() && hub_->ChatPublish(client_, channel, message);
}

bool LocalChat::RemovePrivateChannel(std::string_view name) {
    auto it = private_.find(name);
    if (it == private_.end()) return false;
    private_.erase(it);
    return true;
}

ChatChannel* LocalChat::PublicChannel(std::string_view name) {
    auto it = public_.find(name);
    return it == public_.end() ? nullptr : &it->second;
}

std::string LocalChat::PrivateChannelNameByUser(std::string_view user) const {
    return userId_ + ":" + std::string(user);
}

void LocalChat::OnFrame() {
    for (ChatHubMessage& m : hub_->TakeDueChat(client_))
        ready_.push_back(std::move(m));
}

void LocalChat::Service() {
    std::vector<ChatHubMessage> batch;
    batch.swap(ready_);
    for (const ChatHubMessage& m : batch)
        if (!Deliver(m)) return;
}

bool LocalChat::SetState(ChatState state) {
    state_ = state;
    std::weak_ptr<char> alive = alive_;
    if (ChatListener* l = Listener()) l->OnChatStateChange(state);
    return !alive.expired();
}

bool LocalChat::Deliver(const ChatHubMessage& m) {
    std::weak_ptr<char> alive = alive_;
    using K = ChatHubMessage::Kind;
    switch (m.kind) {
        case K::Connected:
            if (state_ != ChatState::Connecting) break;  // disconnected meanwhile
            if (!SetState(ChatState::Connected)) return false;
            if (ChatListener* l = Listener()) l->OnConnected();
            break;
        case K::Disconnected:
            private_.clear();
            public_.clear();
            if (!SetState(ChatState::Disconnected)) return false;
            if (ChatListener* l = Listener()) l->OnDisconnected();
            break;
        case K::PrivateMessage: {
            ChatChannel& ch = private_[m.channel];
            ch.name = m.channel;
            ch.isPrivate = true;
            ch.senders.push_back(m.sender);
            ch.messages.push_back(m.message);
            if (ChatListener* l = Listener()) l->OnPrivateMessage(m.sender, m.message, m.channel);
            break;
        }
        case K::StatusUpdate:
            if (ChatListener* l = Listener()) l->OnStatusUpdate(m.sender, m.status, m.gotMessage, m.message);
            break;
        case K::ChannelMessages: {
            auto it = public_.find(m.channel);
            if (it == public_.end()) break;  // unsubscribed meanwhile
            it->second.senders.push_back(m.sender);
            it->second.messages.push_back(m.message);
            if (ChatListener* l = Listener()) l->OnGetMessages(m.channel, {m.sender}, {m.message});
            break;
        }
        case K::Subscribed:
            for (const std::string& name : m.channels) {
                ChatChannel& ch = public_[name];
                ch.name = name;
            }
            if (ChatListener* l = Listener())
                l->OnSubscribed(m.channels, std::vector<bool>(m.channels.size(), true));
            break;
        case K::Unsubscribed:
            for (const std::string& name : m.channels)
                public_.erase(name);
            if (ChatListener* l = Listener()) l->OnUnsubscribed(m.channels);
            break;
    }
    return !alive.expired();
}

}  // namespace kits
