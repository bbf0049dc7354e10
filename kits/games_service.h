#pragma once
// The platform's games service: sign-in with a server authorisation code, the player's name and id,
// leaderboards, friends, and saved games (opened by name, read, written, picked from the service's own list).
// Every result is delivered on the main thread in a later frame (see Dispatcher); every sign-in settles.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/bytes.h"
#include "engine/core/engine.h"
#include "engine/core/result.h"
#include "kits/callback.h"
#include "kits/dispatcher.h"
#include "kits/local_overlay.h"

namespace kits {

struct GamesServiceConfig {
    bool enableSavedGames = false;
    bool requestServerAuthCode = false;
    bool forceRefreshAuthCode = false;
};

struct SignInResult {
    bool success = false;
    std::string error;  // for maintainers; never shown to the player
};

struct GamesFriend {
    std::string id;
    std::string name;
};

struct PlayerStats {
    int numberOfSessions = 0;
    double daysSinceLastPlayed = 0.0;
};

enum class SavedGameStatus {
    Success,
    NotSignedIn,
    NoSavedGames,  // the service was configured without saved games
    InvalidName,   // empty, longer than 100 bytes, or holding control characters
    NotOpen,       // a handle that was not opened or picked
    Failed,
};

// A saved game as the service describes it. Only handles given by OpenSavedGame or the picker are open.
struct SavedGame {
    std::string name;
    std::string description;
    std::chrono::milliseconds playedTime{0};
    int64_t lastModifiedUtcMicros = 0;  // on the engine clock
    bool isOpen = false;
};

struct SavedGameUpdate {
    std::chrono::milliseconds playedTime{0};
    std::string description;
};

struct SavedGamePicker {
    std::string title;
    int maxDisplayed = 5;
    bool allowCreate = false;
    bool allowDelete = true;
};

enum class PickerStatus { Selected, Closed, Failed };

class GamesService {
  public:
    virtual ~GamesService() = default;

    virtual void Configure(const GamesServiceConfig& config) = 0;

    // Settles with success or failure; the state below changes when the result is delivered.
    virtual void Authenticate(Callback<const SignInResult&> done) = 0;
    virtual void SignOut() = 0;
    virtual bool IsAuthenticated() const = 0;
    // Empty while nobody is signed in.
    virtual std::string PlayerId() const = 0;
    virtual std::string PlayerName() const = 0;
    // The code of the last successful sign-in, when the configuration asked for one. A secret: never log it.
    virtual std::string ServerAuthCode() const = 0;

    virtual void ReportScore(std::string_view leaderboardId, int64_t score, Callback<bool> done) = 0;
    // The service's own screen of every leaderboard; nothing while signed out.
    virtual void ShowLeaderboards() = 0;
    virtual void LoadFriends(Callback<bool, const std::vector<GamesFriend>&> done) = 0;
    virtual void LoadPlayerStats(Callback<bool, const PlayerStats&> done) = 0;

    // Whether the service offers saved games (configured with them).
    virtual bool HasSavedGames() const = 0;
    // Opens (creating when missing) the saved game of that name. When copies from several devices are in
    // conflict, the one with the longest played time is kept and the others are dropped.
    virtual void OpenSavedGame(std::string_view name, Callback<SavedGameStatus, const SavedGame&> done) = 0;
    virtual void CommitSavedGame(const SavedGame& game, const SavedGameUpdate& update, engine::ByteView data,
                                 Callback<SavedGameStatus, const SavedGame&> done) = 0;
    // A saved game never written reads as no bytes.
    virtual void ReadSavedGame(const SavedGame& game,
                               Callback<SavedGameStatus, const engine::Bytes&> done) = 0;
    virtual void DeleteSavedGame(const SavedGame& game) = 0;
    // The service's list of saved games; the chosen one comes back open.
    virtual void ShowSavedGamePicker(const SavedGamePicker& picker,
                                     Callback<PickerStatus, const SavedGame&> done) = 0;
};

// ---------------------------------------------------------------- in-process implementation

struct LocalGamesServiceOptions {
    std::string playerName = "Player";
    std::string playerId = "local-player";
    bool signInSucceeds = true;
    double delaySeconds = 0.0;   // how long each result takes, on unscaled frame time
    double pickerSeconds = 0.0;  // how long the saved-game list stays up, when longer than the above
    // Where the saved games are kept between runs (atomic writes); empty keeps them in memory only.
    std::filesystem::path savedGamesFile;
};

// One file name in the persistent data folder for LocalGamesServiceOptions::savedGamesFile.
std::filesystem::path SavedGamesFileIn(const engine::EngineConfig& config);

class LocalGamesService final : public GamesService {
  public:
    enum class Operation {
        ReportScore,
        LoadFriends,
        LoadPlayerStats,
        OpenSavedGame,
        CommitSavedGame,
        ReadSavedGame,
        DeleteSavedGame
    };
    struct ScorePost {
        std::string leaderboardId;
        int64_t score;
    };
    struct StoredGame {
        SavedGame meta;
        engine::Bytes data;
    };

    explicit LocalGamesService(engine::Engine& engine, LocalGamesServiceOptions options = {});

    void Configure(const GamesServiceConfig& config) override;
    void Authenticate(Callback<const SignInResult&> done) override;
    void SignOut() override;
    bool IsAuthenticated() const override { return signedIn_; }
    std::string PlayerId() const override { return signedIn_ ? playerId_ : std::string(); }
    std::string PlayerName() const override { return signedIn_ ? playerName_ : std::string(); }
    std::string ServerAuthCode() const override { return authCode_; }
    void ReportScore(std::string_view leaderboardId, int64_t score, Callback<bool> done) override;
    void ShowLeaderboards() override;
    void LoadFriends(Callback<bool, const std::vector<GamesFriend>&> done) override;
    void LoadPlayerStats(Callback<bool, const PlayerStats&> done) override;
    bool HasSavedGames() const override { return config_.enableSavedGames; }
    void OpenSavedGame(std::string_view name, Callback<SavedGameStatus, const SavedGame&> done) override;
    void CommitSavedGame(const SavedGame& game, const SavedGameUpdate& update, engine::ByteView data,
                         Callback<SavedGameStatus, const SavedGame&> done) override;
    void ReadSavedGame(const SavedGame& game, Callback<SavedGameStatus, const engine::Bytes&> done) override;
    void DeleteSavedGame(const SavedGame& game) override;
    void ShowSavedGamePicker(const SavedGamePicker& picker,
                             Callback<PickerStatus, const SavedGame&> done) override;

    // ---- steering
    void SetSignInSucceeds(bool succeeds) { signInSucceeds_ = succeeds; }
    // Takes effect at the next successful sign-in.
    void SetPlayer(std::string name, std::string id);
    void SetDelay(double seconds) { delaySeconds_ = seconds; }
    void SetPickerSeconds(double seconds) { pickerSeconds_ = seconds; }
    void SetFails(Operation op, bool fails);
    void SetFriends(std::vector<GamesFriend> friends) { friends_ = std::move(friends); }
    void SetPlayerStats(PlayerStats stats) { stats_ = stats; }
    // A copy written by another device that conflicts with this one until the next open resolves it.
    void AddConflictingCopy(std::string_view name, engine::ByteView data,
                            std::chrono::milliseconds playedTime, std::string description = {});
    // What the player picks in the next pickers: a saved game's name, or nothing (the picker is closed).
    void SetPickerChoice(std::optional<std::string> name) { pickerChoice_ = std::move(name); }

    // ---- read back
    const GamesServiceConfig& config() const { return config_; }
    int signInAttempts() const { return signInAttempts_; }
    const std::vector<ScorePost>& scores() const { return scores_; }
    int leaderboardScreens() const { return leaderboardScreens_; }
    const std::vector<SavedGamePicker>& pickers() const { return pickers_; }
    // Saved-game writes that were kept.
    int commits() const { return commits_; }
    const StoredGame* Stored(std::string_view name) const;
    // Whether saved games reach the file (false after a damaged file could not be moved aside).
    bool persistent() const { return !file_.empty(); }

  private:
    struct Slot {
        std::optional<StoredGame> current;
        std::vector<StoredGame> conflicts;
    };
    bool Fails(Operation op) const;
    void Later(std::function<void()> work);
    void LoadFile();
    engine::Status SaveFile(const std::map<std::string, Slot, std::less<>>& slots) const;
    SavedGameStatus Check(const SavedGame& game) const;
    int64_t Now() const;

    engine::Engine& engine_;
    Dispatcher& dispatcher_;
    Dispatcher::Scope scope_;
    GamesServiceConfig config_;
    std::string nextName_, nextId_;
    std::string playerName_, playerId_, authCode_;
    bool signedIn_ = false;
    bool signInSucceeds_;
    double delaySeconds_;
    double pickerSeconds_;
    int signInAttempts_ = 0;
    int codesIssued_ = 0;
    uint32_t failing_ = 0;
    std::vector<GamesFriend> friends_;
    PlayerStats stats_;
    std::vector<ScorePost> scores_;
    int leaderboardScreens_ = 0;
    int commits_ = 0;
    std::vector<SavedGamePicker> pickers_;
    std::optional<std::string> pickerChoice_;
    std::map<std::string, Slot, std::less<>> slots_;
    std::filesystem::path file_;
};

}  // namespace kits
