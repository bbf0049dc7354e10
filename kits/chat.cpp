/*
 * Runs a chat session over a ChatLink and reports it to one listener. Messages arrive in two
 * steps: OnFrame gathers those that are due into ready_, and Service passes them to Deliver, which
 * updates the state and channel tables and then calls the listener. Requests go straight to the
 * link, and their effects come back as such messages, so the game has to keep calling Service for
 * the session to move on.
 */
#include "kits/chat.h"

namespace kits {

ChatClient::ChatClient(engine::Engine& engine, std::unique_ptr<ChatLink> link)
    : engine_(engine), link_(std::move(link)) {
    Dispatcher::Of(engine_).EveryFrame(scope_, [this] { OnFrame(); });
}

ChatClient::~ChatClient() = default;

LocalChat::LocalChat(engine::Engine& engine, std::shared_ptr<LocalHub> hub)
    : ChatClient(engine, MakeHubChatLink(std::move(hub))) {}

// With an owner, Listener() turns null once that owner is being destroyed or gone. Without one,
// the caller must clear the listener before it dies.
void ChatClient::SetListener(ChatListener* listener, engine::Object* owner) {
    listener_ = listener;
    listenerOwner_ = owner;
    listenerOwned_ = owner != nullptr;
}

ChatListener* ChatClient::Listener() const {
    if (!listener_) return nullptr;
    if (!listenerOwned_) return listener_;
    engine::Object* o = listenerOwner_.get();
    return o && !o->IsDestroying() ? listener_ : nullptr;
}

// True means the link took the request; the state becomes Connected when Deliver handles the
// link's message. A refused call leaves the state and user id as they were.
bool ChatClient::Connect(std::string_view appId, std::string_view appVersion, std::string_view userId) {
    if (state_ == ChatState::Connected || state_ == ChatState::Connecting) return false;
    if (!link_->Connect(appId, appVersion, userId)) return false;
    userId_ = std::string(userId);
    state_ = ChatState::Connecting;
    return true;
}

void ChatClient::Disconnect() {
    if (state_ == ChatState::Disconnected || state_ == ChatState::Disconnecting) return;
    link_->Disconnect();
    // The channel tables stay until the Disconnected message is delivered. A Connected message
    // still waiting is then ignored, since the state is no longer Connecting.
    state_ = ChatState::Disconnecting;
}

// Like the requests below, this reaches the link only when CanChat() holds; otherwise it returns
// false and keeps nothing for later.
bool ChatClient::SetOnlineStatus(int status, std::optional<NetValue> message) {
    return CanChat() && link_->SetStatus(status, std::move(message));
}

bool ChatClient::AddFriends(const std::vector<std::string>& userIds) {
    return CanChat() && link_->AddFriends(userIds);
}

bool ChatClient::RemoveFriends(const std::vector<std::string>& userIds) {
    return CanChat() && link_->RemoveFriends(userIds);
}

bool ChatClient::SendPrivateMessage(std::string_view target, const NetValue& message, bool /*encrypt*/) {
    // Not encrypted: the hub keeps it inside the process, and the relay link carries it as plain ENet.
    return CanChat() && link_->SendPrivate(target, message);
}

bool ChatClient::Subscribe(const std::vector<std::string>& channels) {
    return CanChat() && link_->Subscribe(channels);
}

bool ChatClient::Unsubscribe(const std::vector<std::string>& channels) {
    return CanChat() && link_->Unsubscribe(channels);
}

bool ChatClient::PublishMessage(std::string_view channel, const NetValue& message) {
    return CanChat() && link_->Publish(channel, message);
}

// Touches the local table alone. Another message on that channel creates it again with an empty
// history.
bool ChatClient::RemovePrivateChannel(std::string_view name) {
    auto it = private_.find(name);
    if (it == private_.end()) return false;
    private_.erase(it);
    return true;
}

// Null until the Subscribed message has been delivered. The pointer leads into the client's own
// table, so do not keep it past an Unsubscribed or Disconnected message.
ChatChannel* ChatClient::PublicChannel(std::string_view name) {
    auto it = public_.find(name);
    return it == public_.end() ? nullptr : &it->second;
}

// For user id "ann" and user "bob" this gives "ann:bob". The id comes from the last accepted
// Connect.
std::string ChatClient::PrivateChannelNameByUser(std::string_view user) const {
    return userId_ + ":" + std::string(user);
}

void ChatClient::OnFrame() {
    for (ChatHubMessage& m : link_->TakeDue())
        ready_.push_back(std::move(m));
}

void ChatClient::Service() {
    std::vector<ChatHubMessage> batch;
    // The batch is moved out first, so a listener may cause new messages or delete the client
    // without disturbing this loop. Once Deliver returns false the client is gone and no member
    // may be touched.
    batch.swap(ready_);
    for (const ChatHubMessage& m : batch)
        if (!Deliver(m)) return;
}

bool ChatClient::SetState(ChatState state) {
    state_ = state;
    // Expires with the client, which the listener may delete inside its callback. False tells the
    // caller to return at once.
    std::weak_ptr<char> alive = alive_;
    if (ChatListener* l = Listener()) l->OnChatStateChange(state);
    return !alive.expired();
}

bool ChatClient::Deliver(const ChatHubMessage& m) {
    std::weak_ptr<char> alive = alive_;
    using K = ChatHubMessage::Kind;
    switch (m.kind) {
        case K::Connected:
            if (state_ != ChatState::Connecting) break;  // disconnected meanwhile
            if (!SetState(ChatState::Connected)) return false;
            // The listener is looked up again because the state callback may have replaced or
            // cleared it.
            if (ChatListener* l = Listener()) l->OnConnected();
            break;
        case K::Disconnected:
            private_.clear();
            public_.clear();
            if (!SetState(ChatState::Disconnected)) return false;
            if (ChatListener* l = Listener()) l->OnDisconnected();
            break;
        case K::PrivateMessage: {
            // The first message creates the channel. senders and messages grow together, so the
            // same index in both belongs to one message.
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
                // Subscribing to a channel already in the table keeps its history, as only a
                // missing entry is created.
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
