#pragma once
// The games-service adapter: the start-up sign-in with a server authorisation code (handed on to the push
// adapter), the sign-in state the title waits on, leaderboards, and the cloud copy of the save file in the
// saved game "SaveData" (save, load, the service's own list, the title's restore offer).
//
// Offline the game never waits on it: a save or load asked for while signed out waits, one of each at
// most, and runs at the next successful sign-in with the state of that moment; no cloud operation starts
// while another is busy.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/bytes.h"
#include "engine/core/engine.h"
#include "engine/render/texture.h"
#include "kits/games_service.h"

class GPGManager : public engine::Component {
  public:
    static constexpr const char* kSavedGameName = "SaveData";

    GPGManager();

    // The adapter of the run, or null.
    static GPGManager* instance();

    int loginState = 0;                   // of the last sign-in: 0 pending, 1 signed in, -1 failed
    bool isGooglePlayGamesLogin = false;  // the last sign-in succeeded
    std::string userID;                   // the games-service id got with the last sign-in
    std::string cloudFileName = kSavedGameName;
    bool isSaving = false;      // a cloud operation is busy
    bool isConnecting = false;  // the saved game is being opened and read or written
    bool isSave = false;        // what the last open or list was for: true writes, false reads

    // Whether the platform's player is signed in now (asked of the service, not of the adapter).
    static bool IsLogin();
    // The display name got with the adapter's last sign-in (empty before one); without an adapter, the
    // service's name of the player now.
    static std::string userName();

    // A later copy removes its own object at once, so the adapter and its sign-in stay the first one's.
    void Awake() override;
    // The start-up sign-in.
    void Start() override;

    engine::Routine PlayGoogleLogin();
    void ActiveGooglePlayGames();
    // Ends in the sign-in completion; a successful one also runs the save and load waiting for it.
    void GoogleLogin();
    // The fields keep their values: loginState tells of the last attempt, not of now.
    void GoogleLogout();
    // The service's id of the player now.
    std::string GetUserID() const;
    void PostLeaderboard(std::string_view leaderboard_id, int score);
    void ShowLeaderboard();
    void LoadFriends();
    void GetPlayerState();

    // ---- cloud save
    // Writes the save file to the cloud; signed out, waits for a sign-in (and asks for one).
    void SaveCloud();
    // Reads the cloud copy; signed out, waits for a sign-in (and asks for one) and answers false.
    bool LoadCloud();
    void OpenSavedGame(std::string_view filename, bool isSaveToCloud);
    void SaveGame(const kits::SavedGame& game, engine::ByteView savedData,
                  std::chrono::milliseconds totalPlaytime);
    void LoadGameData(const kits::SavedGame& game);
    // The restore offer's OK (talk event 25, by name): imports the file and starts again from the title.
    void RestoreSavedGameData();
    // The service's list of saved games, to write (true) or read (false) the chosen one; signed out, nothing.
    void ShowSelectUI(bool isSaveCloud);
    // False, doing nothing, when this device has saved before ("GameSaveVerTime" above 0); otherwise loads
    // the cloud copy (see LoadCloud) and answers true.
    bool CheckCloudSavedGameData();
    void DeleteGameData(std::string_view filename);
    // The screen's lower part as 1024 x 700 pixels.
    std::shared_ptr<engine::Texture2D> GetScreenshot() const;

    // The played time a write records: the version time (seconds since 2020), so that of two copies the one
    // written last wins the service's conflict.
    static std::chrono::milliseconds PlayedTimeNow();

  private:
    void OnSignedIn(const kits::SignInResult& result);
    void RunWaiting();
    void OnSavedGameOpened(kits::SavedGameStatus status, const kits::SavedGame& game, bool forSave);
    void OnSavedGameWritten(kits::SavedGameStatus status);
    void OnSavedGameDataRead(kits::SavedGameStatus status, const engine::Bytes& data);
    void OnSavedGameSelected(kits::PickerStatus status, const kits::SavedGame& game, bool forSave);
    void WriteChosen(const kits::SavedGame& game);
    void Idle();

    std::string authCode_;  // a secret: never logged nor saved
    std::string userName_;
    bool waitingSave_ = false;
    bool waitingLoad_ = false;
};

// "GPGManager": an object carrying the adapter; it survives scene changes.
engine::GameObject* BuildGamesServiceAdapter();
