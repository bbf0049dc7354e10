#pragma once
// The chat service: a connection under a user id, the player's presence status with an optional message,
// subscriptions to friends' presence, private messages (text or bytes) and public channels.
//
// The game services the client once a frame (Service); every notice reaches its listener only inside that
// call, so a client that is not serviced (paused) holds them until it is. A private message is also
// delivered to its sender; each client names its private channel with another user "own id:other id".
// Sends while not connected are dropped and return false.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "kits/dispatcher.h"
#include "kits/local_hub.h"
#include "kits/net_value.h"
#include "kits/realtime_link.h"

namespace kits {

// Presence status numbers as the service carries them.
namespace ChatUserStatus {
inline constexpr int Offline = 0;
inline constexpr int Online = 2;
inline constexpr int Playing = 6;
}  // namespace ChatUserStatus

enum class ChatState { Disconnected, Connecting, Connected, Disconnecting };

struct ChatChannel {
    std::string name;
    bool isPrivate = false;
    std::vector<std::string> senders;
    std::vector<NetValue> messages;
    void ClearMessages() {
        senders.clear();
        messages.clear();
    }
};

class ChatListener {
  public:
    virtual ~ChatListener() = default;
    virtual void OnConnected() {}
    virtual void OnDisconnected() {}
    virtual void OnChatStateChange(ChatState /*state*/) {}
    // `message` is text or bytes.
    virtual void OnPrivateMessage(const std::string& /*sender*/, const NetValue& /*message*/,
                                  const std::string& /*channelName*/) {}
    // A subscribed friend's presence: on subscribing (friends online), on each change, 0 on disconnect.
    virtual void OnStatusUpdate(const std::string& /*user*/, int /*status*/, bool /*gotMessage*/,
                                const NetValue& /*message*/) {}
    virtual void OnGetMessages(const std::string& /*channel*/, const std::vector<std::string>& /*senders*/,
                               const std::vector<NetValue>& /*messages*/) {}
    virtual void OnSubscribed(const std::vector<std::string>& /*channels*/,
                              const std::vector<bool>& /*results*/) {}
    virtual void OnUnsubscribed(const std::vector<std::string>& /*channels*/) {}
};

class Chat {
  public:
    virtual ~Chat() = default;

    // The listener is dropped once `owner` is destroyed (null owner: until replaced).
    virtual void SetListener(ChatListener* listener, engine::Object* owner) = 0;
    // False without an application id, or when already connected or connecting.
    virtual bool Connect(std::string_view appId, std::string_view appVersion, std::string_view userId) = 0;
    virtual void Disconnect() = 0;
    // Hands what arrived before this frame to the listener.
    virtual void Service() = 0;
    virtual ChatState State() const = 0;
    virtual bool CanChat() const = 0;
    virtual const std::string& UserId() const = 0;

    // Published only while connected.
    virtual bool SetOnlineStatus(int status, std::optional<NetValue> message = std::nullopt) = 0;
    virtual bool AddFriends(const std::vector<std::string>& userIds) = 0;
    virtual bool RemoveFriends(const std::vector<std::string>& userIds) = 0;
    virtual bool SendPrivateMessage(std::string_view target, const NetValue& message,
                                    bool encrypt = false) = 0;
    virtual bool Subscribe(const std::vector<std::string>& channels) = 0;
    virtual bool Unsubscribe(const std::vector<std::string>& channels) = 0;
    virtual bool PublishMessage(std::string_view channel, const NetValue& message) = 0;

    virtual const std::map<std::string, ChatChannel, std::less<>>& PrivateChannels() const = 0;
    virtual bool RemovePrivateChannel(std::string_view name) = 0;
    virtual const std::map<std::string, ChatChannel, std::less<>>& PublicChannels() const = 0;
    virtual ChatChannel* PublicChannel(std::string_view name) = 0;
    // "own id:user".
    virtual std::string PrivateChannelNameByUser(std::string_view user) const = 0;
};

// ---------------------------------------------------------------- over a link (realtime_link.h)

class ChatClient : public Chat {
  public:
    ChatClient(engine::Engine& engine, std::unique_ptr<ChatLink> link);
    ~ChatClient() override;

    void SetListener(ChatListener* listener, engine::Object* owner) override;
    bool Connect(std::string_view appId, std::string_view appVersion, std::string_view userId) override;
    void Disconnect() override;
    void Service() override;
    ChatState State() const override { return state_; }
    bool CanChat() const override { return state_ == ChatState::Connected; }
    const std::string& UserId() const override { return userId_; }

    bool SetOnlineStatus(int status, std::optional<NetValue> message = std::nullopt) override;
    bool AddFriends(const std::vector<std::string>& userIds) override;
    bool RemoveFriends(const std::vector<std::string>& userIds) override;
    bool SendPrivateMessage(std::string_view target, const NetValue& message, bool encrypt = false) override;
    bool Subscribe(const std::vector<std::string>& channels) override;
    bool Unsubscribe(const std::vector<std::string>& channels) override;
    bool PublishMessage(std::string_view channel, const NetValue& message) override;

    const std::map<std::string, ChatChannel, std::less<>>& PrivateChannels() const override {
        return private_;
    }
    bool RemovePrivateChannel(std::string_view name) override;
    const std::map<std::string, ChatChannel, std::less<>>& PublicChannels() const override { return public_; }
    ChatChannel* PublicChannel(std::string_view name) override;
    std::string PrivateChannelNameByUser(std::string_view user) const override;

    // ---- read back
    // Arrived and waiting for the next Service.
    size_t heldCount() const { return ready_.size(); }

  private:
    void OnFrame();
    bool Deliver(const ChatHubMessage& m);  // false once the kit is gone
    ChatListener* Listener() const;
    bool SetState(ChatState state);

    engine::Engine& engine_;
    Dispatcher::Scope scope_;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
    std::unique_ptr<ChatLink> link_;
    ChatListener* listener_ = nullptr;
    engine::Ref<engine::Object> listenerOwner_;
    bool listenerOwned_ = false;
    ChatState state_ = ChatState::Disconnected;
    std::string userId_;
    std::vector<ChatHubMessage> ready_;
    std::map<std::string, ChatChannel, std::less<>> private_;
    std::map<std::string, ChatChannel, std::less<>> public_;
};

// The in-process form: a chat client of a LocalHub.
class LocalChat final : public ChatClient {
  public:
    LocalChat(engine::Engine& engine, std::shared_ptr<LocalHub> hub);
};

}  // namespace kits
