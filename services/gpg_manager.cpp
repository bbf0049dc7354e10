/*
 * Connects the game to the platform's games service. Start() runs the sign-in, whose completion
 * stores the player's name, id and server code and then runs a save or load that was waiting for
 * it. A cloud save or load opens the saved game, or lets the player pick one, and each step starts
 * the next from its completion. isSaving is the shared lock: it is set when an operation begins,
 * and every way out has to pass through Idle(). A loaded copy is checked, put in the local file
 * and imported only when the player accepts the offer.
 */
#include "services/gpg_manager.h"

#include <algorithm>

#include "engine/render/draw_list.h"
#include "engine/storage/preferences.h"
#include "foundation/engine_local.h"
#include "foundation/game_manager.h"
#include "foundation/local_time.h"
#include "foundation/localization.h"
#include "foundation/object_pooler.h"
#include "foundation/player_data.h"
#include "kits/services.h"
#include "screens/talk_manager.h"
#include "services/firebase_manager.h"

namespace {

// Remembers the adapter so that instance() searches the scene only when none is stored or the
// stored one is going away.
struct GamesState {
    engine::Ref<GPGManager> instance;
};

kits::GamesService& Games() {
    return kits::Services::Get().gamesService();
}

constexpr int kTalkSaved = 23;
constexpr int kTalkSaveFailed = 24;
constexpr int kTalkRestoreOffer = 25;
constexpr int kTextSaveList = 102;
constexpr int kTextLoadList = 103;

// A device that never saved has no such entry, and the default 0 counts as no save.
bool HasLocalSave() {
    return engine::Prefs::Encrypted().GetInt("GameSaveVerTime", 0) > 0;
}

void Popup(int key) {
    TalkManager::Instance()->DoPopup(key);
}

}  // namespace

GPGManager::GPGManager() {
    // The restore offer calls back by this text, so it must match the name given to DoSelect() in
    // OnSavedGameDataRead().
    RegisterMessage("RestoreSavedGameData", &GPGManager::RestoreSavedGameData);
}

GPGManager* GPGManager::instance() {
    auto& stored = PerEngine<GamesState>().instance;
    if (!stored || stored->IsDestroying()) stored = engine::FindObjectOfType<GPGManager>();
    return stored.get();
}

bool GPGManager::IsLogin() {
    return Games().IsAuthenticated();
}

std::string GPGManager::userName() {
    const GPGManager* live = instance();
    return live ? live->userName_ : Games().PlayerName();
}

void GPGManager::Awake() {
    GPGManager* live = instance();
    // While this copy wakes, instance() may find this very component; only a different one means
    // that an adapter already exists.
    if (live && live != this) {
        engine::Destroy(gameObject());
        return;
    }
    PerEngine<GamesState>().instance = this;
}

void GPGManager::Start() {
    isSaving = false;
    userName_.clear();
    userID.clear();
    StartCoroutine(PlayGoogleLogin());
}

engine::Routine GPGManager::PlayGoogleLogin() {
    isGooglePlayGamesLogin = false;
    // Reset before the request: OnSignedIn() writes 1 or -1, and a reset after it could wipe the
    // answer and leave the wait below without end.
    loginState = 0;
    ActiveGooglePlayGames();
    GoogleLogin();
    co_await engine::WaitWhile([this] { return loginState == 0; });
    // Only the start-up sign-in signs the push client in; a failed one is not tried again.
    if (isGooglePlayGamesLogin)
        if (FirebaseManager* push = FirebaseManager::instance()) push->ConnectFirebase(authCode_);
}

void GPGManager::ActiveGooglePlayGames() {
    kits::GamesServiceConfig config;
    config.enableSavedGames = true;
    // Asks for the code that OnSignedIn() reads and the push client signs in with, so Configure()
    // has to come before Authenticate().
    config.requestServerAuthCode = true;
    config.forceRefreshAuthCode = false;
    Games().Configure(config);
}

void GPGManager::GoogleLogin() {
    Games().Authenticate(kits::Callback<const kits::SignInResult&>(
        this, [this](const kits::SignInResult& result) { OnSignedIn(result); }));
}

void GPGManager::OnSignedIn(const kits::SignInResult& result) {
    // A failure leaves waitingSave_ and waitingLoad_ set, so the requests run after a later
    // sign-in that succeeds.
    if (!result.success) {
        loginState = -1;
        isGooglePlayGamesLogin = false;
        return;
    }
    kits::GamesService& games = Games();
    engine::Log::Info("<GPG> GoogleLogin Successed! " + games.PlayerId() + " ");
    authCode_ = games.ServerAuthCode();
    userName_ = games.PlayerName();
    userID = games.PlayerId();
    if (PlayerData* player = PlayerData::Instance()) player->SetNickName(userName_);
    loginState = 1;
    isGooglePlayGamesLogin = true;
    // Comes last, when name, id and state are those of the new sign-in. It serves any successful
    // sign-in, not only the start-up one.
    RunWaiting();
}

void GPGManager::GoogleLogout() {
    Games().SignOut();
}

std::string GPGManager::GetUserID() const {
    return Games().PlayerId();
}

void GPGManager::PostLeaderboard(std::string_view leaderboard_id, int score) {
    if (!IsLogin()) return;
    Games().ReportScore(leaderboard_id, score, [](bool ok) {
        engine::Log::Info(ok ? "<GPG> Post Score Successed!" : "<GPG> Post Score Fail!!");
    });
}

void GPGManager::ShowLeaderboard() {
    if (IsLogin()) Games().ShowLeaderboards();
}

void GPGManager::LoadFriends() {
    Games().LoadFriends([](bool ok, const std::vector<kits::GamesFriend>& friends) {
        engine::Log::Info(ok ? "<GPG>Loaded " + std::to_string(friends.size()) + " friends"
                             : std::string("<GPG>Loading friends failed"));
    });
}

void GPGManager::GetPlayerState() {
    Games().LoadPlayerStats([](bool, const kits::PlayerStats&) {});
}

// ---------------------------------------------------------------- cloud save

std::chrono::milliseconds GPGManager::PlayedTimeNow() {
    // The return type turns seconds into milliseconds: a version time of 100 gives 100000 ms.
    return std::chrono::seconds(GameManager::GetVersionTime());
}

void GPGManager::SaveCloud() {
    if (IsLogin()) {
        OpenSavedGame(cloudFileName, true);
        return;
    }
    // A flag, not a queue: three calls while signed out lead to one save. The data is gathered
    // only in WriteChosen(), so it is the state at that time.
    waitingSave_ = true;
    isGooglePlayGamesLogin = false;
    GoogleLogin();
}

bool GPGManager::LoadCloud() {
    if (IsLogin()) {
        OpenSavedGame(cloudFileName, false);
        return true;
    }
    waitingLoad_ = true;
    isGooglePlayGamesLogin = false;
    GoogleLogin();
    return false;
}

void GPGManager::RunWaiting() {
    // The flag is cleared before the call, so if SaveCloud() finds the player signed out again,
    // the flag it sets survives. The load's flag is cleared before HasLocalSave() is asked, so a
    // load ruled out by a local save is dropped for good.
    if (std::exchange(waitingSave_, false)) SaveCloud();
    // A device that has saved since keeps its own state.
    if (std::exchange(waitingLoad_, false) && !HasLocalSave()) LoadCloud();
}

void GPGManager::OpenSavedGame(std::string_view filename, bool isSaveToCloud) {
    // A request made while another operation is busy is dropped without a message, not queued.
    if (isSaving) return;
    isSaving = true;
    isConnecting = true;
    isSave = isSaveToCloud;
    kits::GamesService& games = Games();
    // Without saved-game support no completion will come, so the lock is released here; otherwise
    // every later save and load would be refused.
    if (!games.HasSavedGames()) {
        Idle();
        return;
    }
    games.OpenSavedGame(
        filename, kits::Callback<kits::SavedGameStatus, const kits::SavedGame&>(
                      this, [this, isSaveToCloud](kits::SavedGameStatus status, const kits::SavedGame& game) {
                          OnSavedGameOpened(status, game, isSaveToCloud);
                      }));
}

void GPGManager::Idle() {
    isSaving = false;
    isConnecting = false;
}

void GPGManager::OnSavedGameOpened(kits::SavedGameStatus status, const kits::SavedGame& game, bool forSave) {
    if (status != kits::SavedGameStatus::Success) {
        Idle();
        return;
    }
    // On success the lock stays held: the write or read that follows releases it.
    if (forSave)
        WriteChosen(game);
    else
        LoadGameData(game);
}

// Both ways to a save meet here, by file name and by the player's choice from the list. A missing
// player or a failed packing ends with the failure popup, and nothing is sent to the cloud.
void GPGManager::WriteChosen(const kits::SavedGame& game) {
    PlayerData* player = PlayerData::Instance();
    auto bytes =
        player ? player->GetSaveData() : engine::Result<engine::Bytes>(engine::Error{"no player state"});
    if (!bytes) {
        engine::Log::Error("cloud save: " + bytes.error().message);
        Idle();
        Popup(kTalkSaveFailed);
        return;
    }
    SaveGame(game, *bytes, PlayedTimeNow());
}

void GPGManager::SaveGame(const kits::SavedGame& game, engine::ByteView savedData,
                          std::chrono::milliseconds totalPlaytime) {
    // Already true after OpenSavedGame(), but a game picked from the list gets here without the
    // lock.
    isSaving = true;
    kits::SavedGameUpdate update;
    update.playedTime = totalPlaytime;
    update.description = "Saved game at " + LocalTimeText("yyyy-MM-dd HH:mm:ss");
    Games().CommitSavedGame(game, update, savedData,
                            kits::Callback<kits::SavedGameStatus, const kits::SavedGame&>(
                                this, [this](kits::SavedGameStatus status, const kits::SavedGame&) {
                                    OnSavedGameWritten(status);
                                }));
}

void GPGManager::OnSavedGameWritten(kits::SavedGameStatus status) {
    Idle();
    Popup(status == kits::SavedGameStatus::Success ? kTalkSaved : kTalkSaveFailed);
}

void GPGManager::LoadGameData(const kits::SavedGame& game) {
    // Takes the lock for a game picked from the list, as SaveGame() does.
    isSaving = true;
    Games().ReadSavedGame(game, kits::Callback<kits::SavedGameStatus, const engine::Bytes&>(
                                    this, [this](kits::SavedGameStatus status, const engine::Bytes& data) {
                                        OnSavedGameDataRead(status, data);
                                    }));
}

void GPGManager::OnSavedGameDataRead(kits::SavedGameStatus status, const engine::Bytes& data) {
    // The reading is over whatever its result, so the lock goes first and none of the returns
    // below can leave it held.
    Idle();
    if (status != kits::SavedGameStatus::Success) return;
    // A copy never written, or one that could not be imported, is not offered: the local file stays.
    if (engine::Status readable = PlayerData::CheckSaveData(data); !readable) {
        // Empty data is the ordinary case of a copy never written, so only data that is there but
        // unreadable is worth a warning.
        if (!data.empty()) engine::Log::Warning("cloud save not offered: " + readable.message());
        return;
    }
    PlayerData* player = PlayerData::Instance();
    if (!player) return;
    // Puts the copy where RestoreSavedGameData() reads it with LoadFromFile(). This has to succeed
    // before the offer, or accepting it would import something else.
    if (engine::Status written = player->LoadFromBytes(data); !written) {
        engine::Log::Error("cloud save: " + written.message());
        return;
    }
    TalkManager::Instance()->DoSelect(kTalkRestoreOffer, gameObject(), "RestoreSavedGameData");
}

void GPGManager::RestoreSavedGameData() {
    PlayerData* player = PlayerData::Instance();
    if (!player) return;
    auto imported = player->LoadFromFile();
    if (!imported) {
        engine::Log::Error(imported.error().message);
        return;
    }
    // An import can also end without an error and still bring in nothing. In both cases the
    // function stops before the offer is closed, anything is despawned or the scene changes.
    if (!*imported) return;
    TalkManager::Instance()->DoClose();
    // Pooled units and effects go back before the title loads, so none from the former state stays
    // in use.
    if (ObjectPooler* units = ObjectPooler::Instance()) units->DespawnAll();
    if (ObjectFastPooler* effects = ObjectFastPooler::Instance()) effects->DespawnAll();
    engine::SceneManager::LoadScene("TitleScene");
}

void GPGManager::ShowSelectUI(bool isSaveCloud) {
    if (!IsLogin() || isSaving) return;
    isSave = isSaveCloud;
    kits::SavedGamePicker picker;
    const Localization* texts = Localization::Instance();
    // Without the text table the list opens with an empty title.
    picker.title = texts ? texts->GetString(isSaveCloud ? kTextSaveList : kTextLoadList) : std::string();
    picker.maxDisplayed = 5;
    picker.allowCreate = false;
    picker.allowDelete = true;
    // forSave travels with the callback, because OpenSavedGame() can change isSave while the list
    // is open.
    Games().ShowSavedGamePicker(
        picker, kits::Callback<kits::PickerStatus, const kits::SavedGame&>(
                    this, [this, isSaveCloud](kits::PickerStatus status, const kits::SavedGame& game) {
                        OnSavedGameSelected(status, game, isSaveCloud);
                    }));
}

void GPGManager::OnSavedGameSelected(kits::PickerStatus status, const kits::SavedGame& game, bool forSave) {
    // The open list does not hold the lock, so an operation may have begun since ShowSelectUI()
    // checked it; the choice is then dropped. Closing the list without choosing ends here too.
    if (status != kits::PickerStatus::Selected || isSaving) return;
    if (forSave)
        WriteChosen(game);
    else
        LoadGameData(game);
}

bool GPGManager::CheckCloudSavedGameData() {
    if (HasLocalSave()) return false;
    // The answer is true even if LoadCloud() returns false, since the load then waits for the
    // sign-in.
    LoadCloud();
    return true;
}

void GPGManager::DeleteGameData(std::string_view filename) {
    kits::GamesService& games = Games();
    if (!games.HasSavedGames()) return;
    // DeleteSavedGame() takes an opened game rather than a name, so the file is opened first; if
    // that fails, nothing is deleted.
    games.OpenSavedGame(filename, kits::Callback<kits::SavedGameStatus, const kits::SavedGame&>(
                                      this, [](kits::SavedGameStatus status, const kits::SavedGame& game) {
                                          if (status == kits::SavedGameStatus::Success)
                                              Games().DeleteSavedGame(game);
                                      }));
}

std::shared_ptr<engine::Texture2D> GPGManager::GetScreenshot() const {
    constexpr int kWidth = 1024, kHeight = 700;
    auto texture = std::make_shared<engine::Texture2D>(kWidth, kHeight);
    engine::Texture2D screen(0, 0);
    // When the capture fails, the caller still gets a texture of the full size, with nothing
    // copied into it.
    if (!engine::Engine::Get().System<engine::Graphics>().CaptureFrame(screen)) return texture;
    // The screen's bottom rows, as wide as the screen and (width / 1024) x 700 high, into the texture's
    // bottom rows.
    const int rows = std::min({(screen.width() / kWidth) * kHeight, screen.height(), kHeight});
    const int columns = std::min(screen.width(), kWidth);
    // For a screen of 1080 x 1920 the whole-number division 1080 / 1024 is 1, so 700 rows of 1024
    // pixels are copied. Counting from the bottom, y 0 takes screen row 1919 to texture row 699,
    // and y 699 takes row 1220 to row 0.
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            texture->SetPixel(x, kHeight - 1 - y, screen.GetPixel(x, screen.height() - 1 - y));
    return texture;
}

engine::GameObject* BuildGamesServiceAdapter() {
    engine::GameObject* go = engine::GameObject::Create("GPGManager");
    go->AddComponent<GPGManager>();
    // Later scenes post scores and sign in and out through the one adapter of the run.
    engine::DontDestroyOnLoad(go);
    return go;
}
