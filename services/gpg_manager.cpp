#include "services/gpg_manager.h"

#include "engine/storage/preferences.h"
#include "foundation/engine_local.h"
#include "foundation/object_pooler.h"
#include "foundation/player_data.h"
#include "kits/services.h"
#include "screens/talk_manager.h"

namespace {

struct GamesState {
    engine::Ref<GPGManager> instance;
};

kits::GamesService& Games() {
    return kits::Services::Get().gamesService();
}

}  // namespace

GPGManager* GPGManager::instance() {
    auto& stored = PerEngine<GamesState>().instance;
    if (!stored || stored->IsDestroying()) stored = engine::FindObjectOfType<GPGManager>();
    return stored.get();
}

bool GPGManager::IsLogin() {
    return Games().IsAuthenticated();
}

std::string GPGManager::userName() {
    return Games().PlayerName();
}

GPGManager::GPGManager() {
    RegisterMessage("RestoreSavedGameData", &GPGManager::RestoreSavedGameData);
}

void GPGManager::Awake() {
    GPGManager* live = instance();
    if (live && live != this) {
        engine::Destroy(gameObject());
        return;
    }
    PerEngine<GamesState>().instance = this;
}

void GPGManager::Start() {
    SignIn();
}

void GPGManager::SignIn() {
    loginState = 0;
    kits::GamesServiceConfig config;
    config.enableSavedGames = true;
    Games().Configure(config);
    Games().Authenticate(kits::Callback<const kits::SignInResult&>(
        this, [this](const kits::SignInResult& result) { loginState = result.success ? 1 : -1; }));
}

bool GPGManager::CheckCloudSavedGameData() {
    if (engine::Prefs::Encrypted().GetInt("GameSaveVerTime", 0) > 0) return false;
    isConnecting = true;
    if (IsLogin()) {
        OpenCloudSave();
    } else {
        loginState = 0;
        Games().Authenticate(
            kits::Callback<const kits::SignInResult&>(this, [this](const kits::SignInResult& r) {
                loginState = r.success ? 1 : -1;
                if (r.success)
                    OpenCloudSave();
                else
                    Connected();
            }));
    }
    return true;
}

void GPGManager::OpenCloudSave() {
    Games().OpenSavedGame(kSavedGameName,
                          kits::Callback<kits::SavedGameStatus, const kits::SavedGame&>(
                              this, [this](kits::SavedGameStatus status, const kits::SavedGame& game) {
                                  if (status == kits::SavedGameStatus::Success)
                                      ReadCloudSave(game);
                                  else
                                      Connected();
                              }));
}

void GPGManager::ReadCloudSave(const kits::SavedGame& game) {
    Games().ReadSavedGame(
        game, kits::Callback<kits::SavedGameStatus, const engine::Bytes&>(
                  this, [this](kits::SavedGameStatus status, const engine::Bytes& bytes) {
                      // A slot never written holds no bytes: nothing to offer.
                      if (status == kits::SavedGameStatus::Success && !bytes.empty()) {
                          PlayerData* player = PlayerData::Instance();
                          engine::Status written = player ? player->LoadFromBytes(bytes)
                                                          : engine::Status(engine::Error{"no player state"});
                          if (written)
                              TalkManager::Instance()->DoSelect(25, gameObject(), "RestoreSavedGameData");
                          else
                              engine::Log::Error(written.message());
                      }
                      Connected();
                  }));
}

void GPGManager::Connected() {
    isConnecting = false;
}

void GPGManager::RestoreSavedGameData() {
    PlayerData* player = PlayerData::Instance();
    if (!player) return;
    auto imported = player->LoadFromFile();
    if (!imported) {
        engine::Log::Error(imported.error().message);
        return;
    }
    if (!*imported) return;
    // The offer's dialogue goes with the scene; nothing may stay paused behind it.
    if (TalkManager* talk = engine::FindObjectOfType<TalkManager>())
        talk->DoClose();
    else
        TalkManager::isPlay() = false;
    if (ObjectPooler* units = ObjectPooler::Instance()) units->DespawnAll();
    if (ObjectFastPooler* effects = ObjectFastPooler::Instance()) effects->DespawnAll();
    engine::SceneManager::LoadScene("TitleScene");
}

void GPGManager::PostLeaderboard(std::string_view leaderboard_id, int score) {
    if (!IsLogin()) return;
    Games().ReportScore(leaderboard_id, score, nullptr);
}

engine::GameObject* BuildGamesServiceAdapter() {
    engine::GameObject* go = engine::GameObject::Create("GPGManager");
    go->AddComponent<GPGManager>();
    // Later scenes post scores and sign in and out through the one adapter of the run.
    engine::DontDestroyOnLoad(go);
    return go;
}
