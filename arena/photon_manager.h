#pragma once
// The duel scene's room keeper: the duel's start time and the play time on the service's clock, the other
// player, and the way back to the main menu once the room or the connection ends.
#include "engine/core/engine.h"
#include "kits/network_behaviour.h"

class FriendData;
class StageData;

class PhotonManager : public kits::NetworkBehaviour {
  public:
    FriendData* friendData = nullptr;
    StageData* stageData = nullptr;
    kits::PlayerRef otherPlayer;
    // Seconds on the service's clock; 0 while no start is known.
    double startTime = 0.0;

    // The scene's keeper, or null.
    static PhotonManager* instance();

    void Awake() override;
    void OnDestroy() override;

    void ResetPlayTime();
    void ResetPlayTime(double t);
    // 0 until a start time above 0 is known.
    double GetPlayTime() const;
    kits::PlayerRef GetOtherPlayer();
    void Disconnect();
    // As an inactive player, who may rejoin within the room's time-to-live.
    void LeaveGameRoom();
    void LoadArena();

    void OnDisconnected(kits::DisconnectCause cause) override;
    void OnLeftRoom() override;
    void OnPlayerEnteredRoom(const kits::PlayerRef& player) override;

  private:
    engine::Routine LeaveRoutine();
};

// The duel's start for every player of the room: each other player becomes the duel's opponent (a friend
// in a friendly duel is marked active), the pools are emptied and the master takes the room to the duel
// scene; the scene sync brings the others.
void LoadArenaForRoom(StageData* stageData, FriendData* friendData);
