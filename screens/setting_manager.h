#pragma once
// The settings window: the sound and music switches and the interface language (each saved at once; an
// applied language restarts from the title, which builds every screen again in it), the player's name and
// arena id, the games service's cloud and leaderboard buttons, the social-network connection with the
// profile picture, the privacy page and a screenshot share.
#include <memory>
#include <string>

#include "engine/net/device_info.h"
#include "engine/render/texture.h"
#include "engine/ui/ui.h"
#include "foundation/localization.h"
#include "foundation/singletons.h"

class PlayerData;
class SoundManager;

// Sits on an object that stays active, so that its routines outlive the hidden window (`canvas`).
class SettingManager : public MonoSingleton<SettingManager> {
  public:
    static constexpr const char* kPrivacyPolicyPath = "zembrix_api/v1.1/app/viewPPolicy";
    static constexpr const char* kShareSubject = "My Best Shot!";

    SettingManager();

    PlayerData* playerData = nullptr;
    engine::Ref<engine::GameObject> canvas;  // the window
    engine::Ref<engine::GameObject> soundOff, musicOff;
    SoundManager* sound = nullptr;
    engine::Ref<engine::Text> userNameText, userIDText;
    engine::Ref<engine::GameObject> goggleIcon, gamecenterIcon;
    engine::Ref<engine::GameObject> cloudUI, cloudLogOut;
    engine::Ref<LocalText> localText;
    engine::Ref<engine::GameObject> waitUI;
    static engine::SystemLanguage& curLanguage();
    engine::SystemLanguage nextLanguage = engine::SystemLanguage::English;
    engine::Ref<engine::Text> langText;
    engine::Ref<engine::GameObject> langOKBtn;
    engine::Ref<engine::GameObject> facebookDisconnect;
    engine::Ref<engine::Image> profilePicture;

    // The saved mutes go to the sound service; the language in use is read once per window.
    void Start() override;
    // While a games-service adapter exists: the sign-out button and the wait cover follow it.
    void Update() override;

    void Open();
    // Applies a language chosen and not yet applied.
    void Close();
    void Refresh();
    void DoSoundOn();
    void DoMusicOn();
    // One step along the language ring (English, Spanish, French, Korean, Portuguese), applied and saved
    // at once; a language off the ring goes to Spanish (Next) or Portuguese (Prev).
    void SelectLanguageNext();
    void SelectLanguagePrev();
    // Applies the chosen language and restarts from the title scene behind the fade.
    void SelectLanguageOK();
    // The saved "Language", else the device's language.
    static engine::SystemLanguage GetLanguage();
    void CloudLogin();
    void CloudLogout();
    // The prompt of event 31 only; its "CloudSave" step starts the save.
    void SaveCloud();
    void LoadCloud();
    void ShowRankingWindow();
    void ShowPrivacyPolicy();
    void FacebookConnect();
    void FacebookDisconnect();
    void RefreshFacebook();
    void DoScreenShare();

    // The privacy page's address for the language in use.
    static std::string PrivacyPolicyUrl();
    // The shared screenshot's file name for the local time now.
    static std::string ShareFileName();
    // The name the language row shows.
    static std::string LanguageName(engine::SystemLanguage language);

    engine::Routine WaitProfilePicture();
    engine::Routine TakeScreenAndShare();
    // The wait cover for 2 s; nothing starts it.
    engine::Routine waitScreen();

  private:
    bool waitingPicture_ = false;
    std::shared_ptr<engine::Texture2D> picture_;  // keeps the shown picture alive
};

// The settings window on a canvas of its own (`sortingOrder`), hidden; every scene with a top bar has one.
SettingManager* BuildSettingWindow(int sortingOrder);
