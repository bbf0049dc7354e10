#pragma once
// The controller of the waiting room "RoomScene": it connects under the player's arena id, joins a random
// ranked room or makes one (or, for a friend, a hidden friendly room, or joins the room of an accepted
// challenge), and once a second player is in, the master takes both to the duel scene. The board keeps
// running while the player waits; the cancel button leaves for the main menu.
#include <optional>
#include <string>
#include <vector>

#include "arena/friend_data.h"
#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "kits/network_behaviour.h"

class BlockManager;
class HerosData;
class PlayerData;
class StageData;

class PhotonLauncher : public kits::NetworkBehaviour {
  public:
    static constexpr const char* kStatsFormat = "Player ({0}/{1}), Rooms ({2})";
    static constexpr const char* kJoinFailedText = "Fail to join a room.";
    static constexpr float kJoinFailedSeconds = 3.0f;
    static constexpr int kPlayerTtlMs = 30000;

    PlayerData* playerData = nullptr;
    FriendData* friendData = nullptr;
    HerosData* herosData = nullptr;
    StageData* stageData = nullptr;
    std::string sceneName;  // the duel scene
    bool isConnect = true;  // connect as soon as it starts
    engine::Ref<engine::GameObject> connectUI;
    engine::Ref<engine::Text> connectText;
    engine::Ref<engine::Text> otherText;
    engine::Ref<engine::Text> infoText;
    engine::Ref<engine::Text> friendlyText;
    engine::Ref<engine::GameObject> disconnectUI;
    engine::Ref<engine::GameObject> waitUI;
    engine::Ref<BlockManager> blockManager;
    std::string gameVersion = "1";
    int maxPlayersPerRoom = 2;
    bool isConnecting = false;
    bool isFriendlyBattle = false;
    bool isRoom = false;
    std::string friendlyRoomName;
    std::vector<std::string> friendsLUT;

    // The friend of the friendly duel, or none; kept across scenes.
    static std::optional<Friend>& friendlyFriend();

    PhotonLauncher();
    void Awake() override;
    void Start() override;
    void Update() override;

    void Connect(const std::string& sceneName);
    void StartScene();
    bool Reconnect();
    void DisconnectAndRecharge();
    void JoinRoom();
    void CreateRoom();
    void CreateRoomFriendly(const std::string& friendID);
    void LoadArena();
    void FindFriends();
    void JoinToFriendRoom();
    void Matching(const std::string& friendID);

    // The statistics line for these counts.
    static std::string StatsLine(int players, int playersInRooms, int rooms);

    void OnConnectedToMaster() override;
    void OnDisconnected(kits::DisconnectCause cause) override;
    void OnJoinRandomFailed(kits::RoomError code, const std::string& message) override;
    void OnJoinRoomFailed(kits::RoomError code, const std::string& message) override;
    void OnCreateRoomFailed(kits::RoomError code, const std::string& message) override;
    void OnCreatedRoom() override;
    void OnJoinedRoom() override;
    void OnPlayerEnteredRoom(const kits::PlayerRef& player) override;
    void OnLeftRoom() override;
    void OnRoomListUpdate(const std::vector<kits::RoomInfo>& rooms) override;
    void OnFriendListUpdate(const std::vector<kits::FriendInfo>& friends) override;

  private:
    engine::Routine ConnectRoutine();
    engine::Routine CancelRoutine();
    void StartConnectRoutine();
    void JoinByNameFailed();
    void SetConnectText(const std::string& text);
    // Without a connection to end, straight to the main menu; otherwise the disconnect leads there.
    void LeaveForMainMenu();
    bool routineRunning_ = false;
    std::string invitedRoom_;  // the accepted challenge's room while its join is under way
    bool arenaLoaded_ = false;
    bool cancelling_ = false;  // the cancel routine runs once, whether the button or the back key began it
};

// The scene "RoomScene" into the scene being built.
void BuildRoomScene();
