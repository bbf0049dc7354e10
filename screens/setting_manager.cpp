/*
 * Runs the settings window: button messages arrive by name, change a mute, the language pick or a
 * service connection, and most then redraw the widgets through Refresh. Two languages are kept
 * apart: curLanguage, held outside the instance, and nextLanguage, this window's pick, which
 * becomes current only in SelectLanguageOK. Start fills both before its Refresh, since their
 * difference decides whether the Apply button shows. Work that spans frames, such as waiting for a
 * picture or capturing the screen, runs as routines of this object, not of the canvas it hides.
 */
#include "screens/setting_manager.h"

#include "engine/net/open_url.h"
#include "engine/render/draw_list.h"
#include "engine/storage/app_folders.h"
#include "engine/storage/preferences.h"
#include "engine/storage/settings.h"
#include "foundation/game_hooks.h"
#include "foundation/game_manager.h"
#include "foundation/level_data.h"
#include "foundation/local_time.h"
#include "foundation/player_data.h"
#include "foundation/ref_widgets.h"
#include "foundation/sdk_user_sobj.h"
#include "foundation/sound_manager.h"
#include "kits/services.h"
#include "screens/talk_manager.h"

using ref_widgets::SetText;
using ref_widgets::Show;

namespace {
// Kept outside the component because curLanguage() is static and hands out a reference to it.
struct SettingState {
    engine::SystemLanguage curLanguage = engine::SystemLanguage::English;
};

using L = engine::SystemLanguage;
// The order the arrows walk through. kRingSize must equal the number of entries: a smaller one
// leaves languages out of reach, a larger one makes Step read past the end.
constexpr L kRing[] = {L::English, L::Spanish, L::French, L::Korean, L::Portuguese};
constexpr int kRingSize = 5;

constexpr int kCloudSavePrompt = 31;
constexpr int kSoundOn = 1;

// Adding kRingSize before the remainder keeps the index from going negative: from English, (0 - 1
// + 5) % 5 = 4 gives Portuguese; from Portuguese, (4 + 1 + 5) % 5 = 0 gives English.
L Step(L from, int direction) {
    for (int i = 0; i < kRingSize; ++i)
        if (kRing[i] == from) return kRing[(i + direction + kRingSize) % kRingSize];
    // A language off the ring, such as Unknown, steps as if from English, which is also the name
    // LanguageName shows for it.
    return direction > 0 ? L::Spanish : L::Portuguese;
}

void Apply(L language) {
    if (Localization* table = Localization::Instance()) table->SetLanguage(language);
}

// An empty reference counts as hidden, and so does an active object under an inactive parent.
bool Shown(const engine::Ref<engine::GameObject>& go) {
    return go && go->activeInHierarchy();
}
}  // namespace

engine::SystemLanguage& SettingManager::curLanguage() {
    return PerEngine<SettingState>().curLanguage;
}

// These strings are what the buttons built in setting_window.cpp send, so a renamed message must
// change in both places.
SettingManager::SettingManager() {
    RegisterMessage("Open", &SettingManager::Open);
    RegisterMessage("Close", &SettingManager::Close);
    RegisterMessage("Refresh", &SettingManager::Refresh);
    RegisterMessage("DoSoundOn", &SettingManager::DoSoundOn);
    RegisterMessage("DoMusicOn", &SettingManager::DoMusicOn);
    RegisterMessage("SelectLanguageNext", &SettingManager::SelectLanguageNext);
    RegisterMessage("SelectLanguagePrev", &SettingManager::SelectLanguagePrev);
    RegisterMessage("SelectLanguageOK", &SettingManager::SelectLanguageOK);
    RegisterMessage("CloudLogin", &SettingManager::CloudLogin);
    RegisterMessage("CloudLogout", &SettingManager::CloudLogout);
    RegisterMessage("SaveCloud", &SettingManager::SaveCloud);
    RegisterMessage("LoadCloud", &SettingManager::LoadCloud);
    RegisterMessage("ShowRankingWindow", &SettingManager::ShowRankingWindow);
    RegisterMessage("ShowPrivacyPolicy", &SettingManager::ShowPrivacyPolicy);
    RegisterMessage("FacebookConnect", &SettingManager::FacebookConnect);
    RegisterMessage("FacebookDisconnect", &SettingManager::FacebookDisconnect);
    RegisterMessage("DoScreenShare", &SettingManager::DoScreenShare);
    RegisterRoutine("waitScreen", &SettingManager::waitScreen);
}

void SettingManager::Start() {
    if (GameManager* app = GameManager::instance()) playerData = app->playerData;
    if (!playerData) playerData = PlayerData::Instance();
    if (!sound) sound = SoundManager::instance();
    if (sound) {
        // The stored flags mean "muted", not "on"; the default of false lets a new player hear
        // everything.
        sound->SetBgmMute(engine::Prefs::Encrypted().GetBool("Setting_Bgm", false));
        sound->SetSfxMute(engine::Prefs::Encrypted().GetBool("Setting_Sfx", false));
    }
    // GetLanguage can give Unknown. Both values start equal, so the Apply button stays hidden
    // until an arrow is used.
    curLanguage() = GetLanguage();
    nextLanguage = curLanguage();
    if (!localText) localText = GetComponent<LocalText>();
    Refresh();
}

void SettingManager::Update() {
    GameHooks& hooks = GameHooks::Get();
    // Only a visible window asks for the back key, so a hidden one does not take it from the
    // screen underneath.
    if (Shown(canvas)) GameManager::UpdateBackKey(gameObject(), "Close");
    if (!hooks.gamesServicePresent()) return;
    Show(cloudLogOut, Shown(canvas) && hooks.gamesSignedIn());
    // Set again every frame, so the cover goes away by itself once the save ends.
    Show(waitUI, hooks.cloudSaving());
}

void SettingManager::Open() {
    // Each opening starts from the language in use, so the row and the Apply button show no
    // leftover pick.
    nextLanguage = curLanguage();
    Refresh();
    Show(canvas, true);
    if (sound) sound->PlayOpen();
}

void SettingManager::Close() {
    if (sound) sound->PlayClose();
    Show(canvas, false);
    if (nextLanguage != curLanguage()) SelectLanguageOK();
}

void SettingManager::Refresh() {
    // These objects are the "off" marks, hence shown when muted; with no sound service both stay
    // hidden.
    Show(soundOff, sound && sound->isSfxMute);
    Show(musicOff, sound && sound->isBgmMute);
    SetText(langText, LanguageName(nextLanguage));
    Show(langOKBtn, nextLanguage != curLanguage());
    if (playerData) {
        SetText(userNameText, playerData->NickName());
        SetText(userIDText, playerData->PhotonUserID());
    }
    RefreshFacebook();
    // Looks the fixed captions up again, which is why a language has to be applied before Refresh
    // is called.
    if (LocalText* texts = localText.get()) texts->Refresh();
    Show(goggleIcon, true);
    Show(gamecenterIcon, false);
    Show(cloudUI, true);
}

void SettingManager::DoSoundOn() {
    if (!sound) return;
    sound->SetSfxMute(!sound->isSfxMute);
    // Played after the flip, so the sound confirms switching on and is skipped when switching off.
    if (!sound->isSfxMute) sound->PlaySfx(kSoundOn);
    PlayerData::SaveBool("Setting_Sfx", sound->isSfxMute);
    Refresh();
}

void SettingManager::DoMusicOn() {
    if (!sound) return;
    sound->SetBgmMute(!sound->isBgmMute);
    PlayerData::SaveBool("Setting_Bgm", sound->isBgmMute);
    Refresh();
}

void SettingManager::SelectLanguageNext() {
    nextLanguage = Step(nextLanguage, 1);
    // Apply comes before Refresh so the captions are redrawn in the new pick as a preview;
    // curLanguage stays as it was until SelectLanguageOK.
    Apply(nextLanguage);
    if (sound) sound->PlayButton();
    Refresh();
}

void SettingManager::SelectLanguagePrev() {
    nextLanguage = Step(nextLanguage, -1);
    Apply(nextLanguage);
    if (sound) sound->PlayButton();
    Refresh();
}

void SettingManager::SelectLanguageOK() {
    // Set before the scene loads: the two languages are then equal, so a later Close does not
    // restart a second time.
    curLanguage() = nextLanguage;
    Apply(curLanguage());
    Show(waitUI, true);
    GameManager::LoadSceneAsync("TitleScene");
}

engine::SystemLanguage SettingManager::GetLanguage() {
    if (SettingData* data = SettingData::Instance()) return data->GetLanguage();
    // Unknown is not on the ring, and LanguageName shows it as English.
    return engine::SystemLanguage::Unknown;
}

std::string SettingManager::LanguageName(engine::SystemLanguage language) {
    // Each language is named in its own words, so players can find theirs whatever the interface
    // shows.
    switch (language) {
        case L::French:
            return "Français";
        case L::Korean:
            return "한국어";
        case L::Portuguese:
            return "Português";
        case L::Spanish:
            return "Español";
        default:
            return "English";
    }
}

void SettingManager::CloudLogin() {
    GameHooks::Get().gamesSignIn();
}

void SettingManager::CloudLogout() {
    GameHooks::Get().gamesSignOut();
}

void SettingManager::SaveCloud() {
    TalkManager::Instance()->DoPopup(kCloudSavePrompt);
}

void SettingManager::LoadCloud() {
    GameHooks::Get().cloudLoadList();
}

void SettingManager::ShowRankingWindow() {
    GameHooks::Get().showLeaderboard();
}

std::string SettingManager::PrivacyPolicyUrl() {
    std::string base = engine::Settings::Get().GetString("platformWebUrl");
    // The path has no leading slash, so one is added when a non-empty base lacks it.
    if (!base.empty() && base.back() != '/') base += '/';
    const SDKUserSObj* app = GameManager::OverlaySettings(GameManager::instance());
    // Without app settings the id is 0, and every language but Korean gets the English page:
    // French then ends in "?appid=0&language=en".
    const int appId = app ? app->appId : 0;
    return base + kPrivacyPolicyPath + "?appid=" + std::to_string(appId) +
           "&language=" + (curLanguage() == L::Korean ? "ko" : "en");
}

void SettingManager::ShowPrivacyPolicy() {
    const std::string url = PrivacyPolicyUrl();
    if (engine::Status opened = engine::Engine::Get().System<engine::Browser>().Open(url); !opened)
        engine::Log::Warning("the privacy page did not open (" + url + "): " + opened.message());
}

void SettingManager::FacebookConnect() {
    GameHooks::Get().socialLogin(gameObject());
}

void SettingManager::FacebookDisconnect() {
    GameHooks::Get().socialLogout();
    // Redraws at once, so the disconnect button follows the new sign-in state without waiting for
    // the next Refresh.
    RefreshFacebook();
}

void SettingManager::RefreshFacebook() {
    const bool signedIn = GameHooks::Get().socialSignedIn();
    Show(facebookDisconnect, signedIn);
    // One wait at a time, however often the window is redrawn.
    if (signedIn && !waitingPicture_) StartCoroutine(WaitProfilePicture());
}

engine::Routine SettingManager::WaitProfilePicture() {
    waitingPicture_ = true;
    // The test stores the picture it finds, so the one tested is the one shown. The wait has no
    // time limit and ends only when a picture arrives.
    co_await engine::WaitUntil([this] {
        picture_ = GameHooks::Get().socialPicture();
        return picture_ != nullptr;
    });
    waitingPicture_ = false;
    // The image takes a plain pointer, so picture_ must go on holding the texture while it is
    // shown.
    if (engine::Image* image = profilePicture.get()) image->texture = picture_.get();
}

void SettingManager::DoScreenShare() {
    StartCoroutine(TakeScreenAndShare());
}

std::string SettingManager::ShareFileName() {
    return "ss_" + LocalTimeText("yyyy_MM_dd_HHmmss") + ".png";
}

// Hides the window, captures the screen, writes a file and offers it to the share sheet. A failure
// at any step ends in a logged warning, and the window stays closed either way.
engine::Routine SettingManager::TakeScreenAndShare() {
    if (sound) sound->PlayClose();
    Show(canvas, false);
    // Waits until the canvas is really inactive, then for the end of a frame; capturing earlier
    // could put the settings window in the picture.
    co_await engine::WaitWhile([this] { return Shown(canvas); });
    co_await engine::WaitForEndOfFrame();
    engine::Engine& e = engine::Engine::Get();
    const engine::Bytes png = e.System<engine::Graphics>().CaptureFramePng();
    if (png.empty()) {
        engine::Log::Warning("nothing shared: no picture of the screen");
        co_return;
    }
    const std::filesystem::path file =
        engine::AppFolders::ForConfig(e.config()).temporaryCachePath() / ShareFileName();
    // The share request carries a path, not the bytes, so the file must be complete before Share
    // is called.
    if (engine::Status written = engine::WriteFileAtomic(file, png); !written) {
        engine::Log::Warning("nothing shared: " + written.message());
        co_return;
    }
    kits::ShareRequest request;
    request.files = {file};
    request.subject = kShareSubject;
    request.text = engine::Settings::Get().GetString("storePageUrl");
    if (engine::Status shared = kits::Services::Get().shareSheet().Share(request); !shared)
        engine::Log::Warning(shared.message());
}

engine::Routine SettingManager::waitScreen() {
    Show(waitUI, true);
    co_await engine::WaitForSeconds(2.0);
    Show(waitUI, false);
}
