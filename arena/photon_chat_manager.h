#pragma once
// The chat connection under the player's arena id, as far as the matchmaking uses it: presence (online, or
// playing in a named room) and the friendly-battle challenge and its withdrawal, sent as private texts.
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "kits/chat.h"

// Scaffolding: the friends issue completes this (friend requests, the challenge's popup and answers, the
// friends' presence and the command line).
class PhotonChatManager : public engine::Component, public kits::ChatListener {
  public:
    bool isDontDestory = true;  // survives scene changes
    bool isService = true;      // the client is serviced each frame
    bool isConnected = false;
    int onlineStatus = 0;
    std::optional<std::string> onlineStatusMessage;
    std::string UserName;  // the arena id

    // The live manager: the cached one, else the first found in the scene.
    static PhotonChatManager* Instance();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    void Connect();
    // Connect when not connected and the chat's application id is set.
    void Reconnect();
    // Ignored unless connected.
    void SetStatus(int status, std::optional<std::string> message);
    void SendChatMessage(std::string_view targetID, std::string_view message);
    void BattleFriend(std::string_view friendID, std::string_view playerNickName, std::string_view roomName);
    void CancelBattleFriend(std::string_view friendID);

    void OnConnected() override;
    void OnDisconnected() override;
};
