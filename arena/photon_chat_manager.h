#pragma once
// The chat connection under the player's arena id: presence (online, or playing in a named room), the
// friends' presence, friend requests and friendly-battle requests, carried as private texts that begin
// with ">" (words split at single spaces, the first naming the message). It owns the friend-request and
// friendly-battle popups and lives for the run once made.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/ui.h"
#include "kits/chat.h"
#include "kits/realtime.h"

class FriendData;

class PhotonChatManager : public engine::Component, public kits::ChatListener {
  public:
    static constexpr float kToastSeconds = 3.0f;
    static constexpr int kRowInviteAccepted = 217;
    static constexpr int kRowFriendGone = 218;
    static constexpr int kRowBattleRefused = 219;
    static constexpr int kCanvasOrder = 970;

    bool isDontDestory = true;        // survives scene changes
    std::string selectedChannelName;  // the command line's channel
    std::string UserName;             // the arena id
    // The command line's channel toggles by channel; an object shown is a toggle turned on.
    std::map<std::string, engine::Ref<engine::GameObject>, std::less<>> channelToggles;
    kits::RealtimeSettings chatAppSettings;
    bool isService = true;  // the client is serviced each frame
    int onlineStatus = 0;
    std::optional<std::string> onlineStatusMessage;
    int TestLength = 2048;
    engine::Bytes testBytes = engine::Bytes(2048);
    FriendData* friendData = nullptr;
    engine::Ref<engine::GameObject> inviteFriendUI;
    engine::Ref<engine::Text> inviteFriendIDText;
    engine::Ref<engine::Text> inviteFriendNickText;
    engine::Ref<engine::GameObject> battleFriendUI;
    engine::Ref<engine::Text> battleFriendNickText;
    std::string battleFriendID;
    std::string battleFriendRoomName;
    bool isChagedFriendList = false;
    std::vector<std::string> friendsLUT;
    bool isConnected = false;

    // The live manager: the cached one, else the first found in the scene; never creates one.
    static PhotonChatManager* Instance();

    PhotonChatManager();
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

    void Connect();
    // Connect when not connected, the chat's application id is set and the arena id is whole.
    void Reconnect();
    void Pause() { isService = false; }
    void Resume() { isService = true; }
    // Ignored unless connected.
    void SetStatus(int status, std::optional<std::string> message);
    void SendChatMessage(std::string_view targetID, std::string_view message);
    // The typed command line.
    void SendChatMessage(std::string_view inputLine);
    void ShowChannel(std::string_view channelName);

    // Every active friend but the own id: asked for its status and its presence subscribed.
    void AddFriends();
    // The same question without subscribing.
    void GetFriendsStatus();
    void InviteFriend(std::string_view friendID, std::string_view playerNickName);
    void RemoveFriend(std::string_view friendID);
    void BattleFriend(std::string_view friendID, std::string_view playerNickName, std::string_view roomName);
    void CancelBattleFriend(std::string_view friendID);

    // The friend-request popup's buttons.
    void DoAddFriend();
    void DoCancelFriend();
    // The friendly-battle popup's buttons.
    void DoBattleFriendOK();
    void DoBattleFriendNO();

    void OnConnected() override;
    void OnDisconnected() override;
    void OnPrivateMessage(const std::string& sender, const kits::NetValue& message,
                          const std::string& channelName) override;
    void OnStatusUpdate(const std::string& user, int status, bool gotMessage,
                        const kits::NetValue& message) override;

  private:
    // The arena id of the player, once it is more than the prefix; empty before.
    std::string WholeArenaId() const;
    void HandleProtocol(const std::string& sender, const std::string& text);
    // Removes the private channel the message in hand came on (a self-sent copy's is the one with its
    // target).
    void DropChannel();
    void FriendGone(const std::string& sender);
    void Toast(int row);
    void HideInvite();
    void HideBattle();
    void RunCommand(std::string_view word, std::string_view argument);
    std::vector<std::string> ActiveFriendIds() const;
    bool hadFocus_ = true;
    std::string channel_;  // the channel of the message in hand
};

// The run's chat manager with its two popups on a canvas of its own, made when none is live yet; the one
// live otherwise.
PhotonChatManager* BuildChatManager();
