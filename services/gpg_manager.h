#pragma once
// The games-service adapter: its sign-in state, the cloud restore of the save file for a device that has
// never saved, and leaderboard scores. Scaffolding: the least the title and the player state need; the
// cloud upload, the leaderboard screens and the sign-in buttons come with the outside-service adapters.
#include <string>
#include <string_view>

#include "engine/core/engine.h"
#include "kits/games_service.h"

class GPGManager : public engine::Component {
  public:
    static constexpr const char* kSavedGameName = "SaveData";

    GPGManager();

    // The adapter of the open scenes, or null.
    static GPGManager* instance();

    int loginState = 0;         // 0 while the sign-in has not settled, 1 signed in, -1 failed
    bool isConnecting = false;  // the cloud save slot is being opened or read

    // Whether the platform's player is signed in to the games service (no state of the adapter).
    static bool IsLogin();
    // The games service's player name; empty while signed out.
    static std::string userName();

    // A later copy (the title scene built again) removes its object at once, so the sign-in runs once.
    void Awake() override;
    // Starts the sign-in.
    void Start() override;
    void SignIn();
    // False, doing nothing, when this device has saved before ("GameSaveVerTime" above 0); otherwise starts
    // reading the cloud save (signing in first when needed) and returns true. A read copy replaces the save
    // file and is offered to the player in dialogue event 25, whose yes sends "RestoreSavedGameData" here.
    bool CheckCloudSavedGameData();
    // The offer's confirmation: imports the save file and starts again from the title; a file that cannot
    // be imported changes nothing.
    void RestoreSavedGameData();
    // Reports the score while signed in; otherwise nothing.
    void PostLeaderboard(std::string_view leaderboard_id, int score);

  private:
    void OpenCloudSave();
    void ReadCloudSave(const kits::SavedGame& game);
    void Connected();
};

// "GPGManager": an object carrying the adapter, for the title scene; it survives scene changes.
engine::GameObject* BuildGamesServiceAdapter();
