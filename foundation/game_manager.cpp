#include "foundation/game_manager.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "engine/codec/format.h"
#include "engine/net/http.h"
#include "engine/render/png.h"
#include "engine/storage/app_folders.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_system.h"
#include "foundation/engine_local.h"
#include "foundation/game_hooks.h"
#include "foundation/heros_data.h"
#include "foundation/localization.h"
#include "foundation/object_pooler.h"
#include "foundation/player_data.h"
#include "foundation/popup_manager.h"
#include "foundation/sdk_user_sobj.h"
#include "foundation/sound_manager.h"

namespace {

struct AppManagerState {
    engine::Ref<GameManager> instance;
    engine::Ref<PopupManager> quitPopup;
    std::vector<BACKPOPUP> backPopups;
    bool isBackKey = false;
    std::string nextSceneName;
};
AppManagerState& State() {
    return PerEngine<AppManagerState>();
}

bool Live(const GameManager* m) {
    return m && !m->IsDestroying();
}

// Both pools give every object back: the effect pool first (inside the unit pool's), then again.
void ReturnPooledObjects() {
    if (ObjectPooler* units = ObjectPooler::Instance()) units->DespawnAll();
    if (ObjectFastPooler* effects = ObjectFastPooler::Instance()) effects->DespawnAll();
}

// Local time now minus `epochUtc` converted to local time, in whole seconds toward zero.
int64_t SecondsSinceLocalEpoch(int64_t epochUtc) {
    const int64_t nowMicros = engine::Clock::UtcNowMicros();
    const int64_t nowSeconds = nowMicros >= 0 ? nowMicros / 1000000 : -((-nowMicros + 999999) / 1000000);
    const int64_t offsetNow = engine::Clock::LocalOffsetSeconds(nowSeconds);
    const int64_t offsetEpoch = engine::Clock::LocalOffsetSeconds(epochUtc);
    const int64_t micros = nowMicros + (offsetNow - epochUtc - offsetEpoch) * 1000000;
    return micros / 1000000;
}

int ToInt32(int64_t seconds) {
    return static_cast<int>(
        std::clamp<int64_t>(seconds, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::string TwoDigits(int value) {
    return engine::FormatNumber(value, "00");
}

bool BackKeyPlatform() {
    const engine::RuntimePlatform p = engine::Application::platform();
    return p == engine::RuntimePlatform::Android || p == engine::RuntimePlatform::WindowsEditor ||
           p == engine::RuntimePlatform::OSXEditor;
}

// The place of the window's root canvas among the root canvases in drawing order; -1 for an object drawn in
// no canvas (a battle controller in the world), which is under every canvas.
int DrawLayer(const engine::GameObject& window) {
    const engine::Canvas* canvas = engine::Canvas::RootCanvasOf(&window);
    if (!canvas) return -1;
    const std::vector<engine::Canvas*> canvases = engine::UISystem::Get().RootCanvases();
    const auto at = std::find(canvases.begin(), canvases.end(), canvas);
    return at == canvases.end() ? -1 : static_cast<int>(at - canvases.begin());
}

// The window drawn on top: the highest layer, and of those the one that entered last.
const BACKPOPUP& Topmost(const std::vector<BACKPOPUP>& stack) {
    const BACKPOPUP* top = &stack.front();
    for (const BACKPOPUP& entry : stack)
        if (entry.layer >= top->layer) top = &entry;
    return *top;
}

// A scene change to a name nothing registers is a fault of its caller: logged, and nothing changes.
bool SceneExists(std::string_view sceneName) {
    if (engine::Engine::Get().HasScene(sceneName)) return true;
    engine::Log::Error("no scene named '" + std::string(sceneName) + "' to change to");
    return false;
}

engine::Result<std::filesystem::path> PicturePath(std::string_view pictureName) {
    auto folders = engine::AppFolders::ForConfig(engine::Engine::Get().config());
    return engine::AppFolders::Join(folders.persistentDataPath(), pictureName);
}

}  // namespace

GameManager::GameManager() {
    RegisterMessage("OnQuit", &GameManager::OnQuit);
}

// ---------------------------------------------------------------- lifetime

GameManager* GameManager::instance() {
    auto& stored = State().instance;
    if (!Live(stored.get())) stored = engine::FindObjectOfType<GameManager>();
    return stored.get();
}

engine::Ref<PopupManager>& GameManager::quitPopup() {
    return State().quitPopup;
}
std::vector<BACKPOPUP>& GameManager::backPopups() {
    return State().backPopups;
}
bool& GameManager::isBackKey() {
    return State().isBackKey;
}
std::string& GameManager::nextSceneName() {
    return State().nextSceneName;
}

void GameManager::Awake() {
    GameManager* live = instance();
    if (live && live != this) {
        engine::Destroy(gameObject());
        return;
    }
    if (herosData) herosData->SetDB();
    engine::DontDestroyOnLoad(gameObject());
    InitBackKey();
}

void GameManager::Start() {
    if (!fadeImage) fadeImage = gameObject()->GetComponentInChildren<FadeImage>();
    if (playerData) playerData->SetUUID();
    if (localization) localization->Init();
}

void GameManager::InitBackKey() {
    quitPopup() = gameObject()->GetComponentInChildren<PopupManager>();
}

void GameManager::OnQuit() {
    engine::Application::Quit();
}

// ---------------------------------------------------------------- scene changes

void GameManager::LoadScene(std::string_view sceneName) {
    if (!SceneExists(sceneName)) return;
    ReturnPooledObjects();
    engine::SceneManager::LoadScene(sceneName);
    // The engine keeps no assets that would need releasing after a scene change.
}

void GameManager::LoadSceneAsync(std::string_view sceneName) {
    nextSceneName() = std::string(sceneName);
    GameManager* manager = instance();
    if (!manager) {
        engine::Log::Error("no app manager to change the scene to '" + std::string(sceneName) + "'");
        return;
    }
    manager->StartCoroutine(manager->PlayLoadSceneAndFade());
}

void GameManager::LoadSceneAndFade() {
    StartCoroutine(PlayLoadSceneAndFade());
}

engine::Routine GameManager::PlayLoadSceneAndFade() {
    // Checked before the fade: a load the engine refuses would leave the screen dark and this routine
    // waiting for good.
    if (!SceneExists(nextSceneName())) co_return;
    Fade(FADE::IN);
    auto load = engine::SceneManager::LoadSceneAsync(nextSceneName());
    if (!load) {
        Fade(FADE::OUT);
        co_return;
    }
    load->allowSceneActivation = false;
    co_await engine::WaitWhile([this] { return IsFading(); });
    // The waits capture plain pointers: GCC 12 destroys a co_await operand's temporaries twice, so a
    // captured shared_ptr would be released once too often. `load` keeps the operation alive.
    engine::AsyncOperation* operation = load.get();
    co_await engine::WaitWhile([operation] { return operation->progress() < 0.9f && !operation->isDone(); });
    ReturnPooledObjects();
    load->allowSceneActivation = true;
    Fade(FADE::OUT);
}

void GameManager::Fade(FADE fadeType) {
    FadeImage* overlay = fadeImage.get();
    if (!overlay) return;
    overlay->gameObject()->SetActive(true);
    overlay->Set(fadeType);
}

bool GameManager::IsFading() const {
    FadeImage* overlay = fadeImage.get();
    return overlay && overlay->isPlaying;
}

// ---------------------------------------------------------------- back key

void GameManager::UpdateBackKey(engine::GameObject* popup, const char* funcName) {
    if (!BackKeyPlatform()) return;
    auto& state = State();
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) {
        state.isBackKey = true;
        if (popup)
            state.backPopups.push_back(
                {popup, funcName ? std::optional<std::string>(funcName) : std::nullopt, DrawLayer(*popup)});
    }
    if (!engine::Input::GetKeyUp(engine::KeyCode::Escape) || !state.isBackKey) return;
    state.isBackKey = false;
    if (state.backPopups.empty()) {
        if (PopupManager* quit = state.quitPopup.get()) quit->OnOpen();
    } else {
        // The order of the calls is the order the windows were made in, not the one they are drawn in: a
        // window made late can lie under one made early (a menu window under the reward popup).
        // An entry whose window was destroyed before the release has nothing left to close.
        BACKPOPUP top = Topmost(state.backPopups);
        state.backPopups.clear();
        if (engine::GameObject* window = top.obj.get(); window && !window->IsDestroying()) {
            if (top.func)
                window->SendMessage(*top.func);
            else
                window->SetActive(false);
        }
    }
    if (SoundManager* sound = SoundManager::instance()) sound->PlayClose();
}

bool GameManager::IsBackKey() {
    if (!BackKeyPlatform()) return false;
    auto& state = State();
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) state.isBackKey = true;
    if (engine::Input::GetKeyUp(engine::KeyCode::Escape) && state.isBackKey) {
        state.isBackKey = false;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- clock

int GameManager::GetCurrentTime() {
    return ToInt32(SecondsSinceLocalEpoch(0));
}

double GameManager::GetCurrentTimeSec() {
    return static_cast<double>(GetCurrentTime());
}

int GameManager::GetVersionTime() {
    return ToInt32(SecondsSinceLocalEpoch(engine::Clock::DaysFromCivil(2020, 1, 1) * 86400));
}

// A countdown whose time is due (a refill or a lock past its end) shows zero, never a negative time.
std::string GameManager::GetTimeString(int timeSec) {
    timeSec = std::max(0, timeSec);
    return TwoDigits(timeSec / 3600) + ":" + TwoDigits(timeSec % 3600 / 60) + ":" + TwoDigits(timeSec % 60);
}

std::string GameManager::GetTimeStringDay(int timeSec) {
    if (timeSec >= 86400) return "D-" + std::to_string(timeSec / 86400);
    return GetTimeString(timeSec);
}

std::string GameManager::GetTimeStringMin(int timeSec) {
    timeSec = std::max(0, timeSec);
    return TwoDigits(timeSec / 60) + ":" + TwoDigits(timeSec % 60);
}

// ---------------------------------------------------------------- platform-services overlay

SDKUserSObj* GameManager::OverlaySettings(const GameManager* app) {
    return app && app->SDKUser ? app->SDKUser : engine::FindData<SDKUserSObj>();
}

void GameManager::LoadOverlayScene() {
    // The engine logs and refuses a scene nothing registers.
    engine::SceneManager::LoadSceneAsync("HalvexSDK_Home", engine::LoadSceneMode::Additive);
}

GlobalDefine::UILanguage GameManager::GetLanguage() const {
    using L = GlobalDefine::UILanguage;
    const Localization* table = localization ? localization : Localization::Instance();
    const SDKUserSObj* settings = OverlaySettings(this);
    const L current = settings ? settings->uILanguage : L::English;
    if (!table) return current;
    switch (table->language) {
        case engine::SystemLanguage::Korean:
            return L::Korean;
        case engine::SystemLanguage::English:
            return L::English;
        case engine::SystemLanguage::Spanish:
            return L::Spanish;
        case engine::SystemLanguage::Portuguese:
            return L::Portuguese;
        case engine::SystemLanguage::Italian:
            return L::Italia;
        case engine::SystemLanguage::French:
            return L::French;
        default:
            return current;
    }
}

void GameManager::OpenHalvex() {
    if (SDKUserSObj* settings = OverlaySettings(this)) {
        settings->uILanguage = GetLanguage();
        settings->RankingKeyword = "Adventure";
        settings->sdkState = GlobalDefine::SDKState::RANKING;
    }
    LoadOverlayScene();
}

void GameManager::SetLog(LOG_ACTION, std::string_view, int, int) {
    GameHooks::Get().platformConnect();
}

// ---------------------------------------------------------------- pictures

std::shared_ptr<engine::Texture2D> GameManager::LoadPNG(std::string_view pictureName) {
    auto path = PicturePath(pictureName);
    if (!path) {
        engine::Log::Error("picture name refused: " + path.error().message);
        return nullptr;
    }
    std::error_code ec;
    if (!std::filesystem::exists(*path, ec)) return nullptr;
    auto bytes = engine::ReadFile(*path);
    if (!bytes) {
        engine::Log::Error("cannot read the picture " + path->string() + ": " + bytes.error().message);
        return nullptr;
    }
    auto texture = std::make_shared<engine::Texture2D>(2, 2);
    std::string error;
    if (!engine::DecodePngInto(*bytes, *texture, &error)) {
        engine::Log::Warning("the picture " + path->string() + " is not a PNG: " + error);
        return nullptr;
    }
    return texture;
}

void GameManager::SaveTextureAsPNG(const engine::Texture2D& texture, std::string_view pictureName) {
    auto path = PicturePath(pictureName);
    if (!path) {
        engine::Log::Error("picture name refused: " + path.error().message);
        return;
    }
    if (engine::Status written = engine::WriteFileAtomic(*path, engine::EncodePng(texture)); !written)
        engine::Log::Error("cannot save the picture " + path->string() + ": " + written.message());
}

void GameManager::DownloadImage(std::string_view url) {
    downloadingTexutureState = 0;
    StartCoroutine(PlayDownloadImage(std::string(url)));
}

engine::Routine GameManager::PlayDownloadImage(std::string url) {
    auto request = engine::Engine::Get().System<engine::HttpClient>().GetPicture(url);
    // Not request->Wait(): its captured shared_ptr is released twice under GCC 12 (see above).
    engine::HttpRequest* pending = request.get();
    co_await engine::WaitUntil([pending] { return pending->isDone(); });
    if (!request->ok()) {
        downloadingTexutureState = -1;
        co_return;
    }
    downloadTexture = request->texture();
    downloadingTexutureState = 1;
}
