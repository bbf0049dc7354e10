#pragma once
// The settings window. Scaffolding: what the game relies on before the window is built — the saved mutes
// applied to the sound service when it starts, and the language steps saved at once; the window's
// switches, texts and service buttons come with the menu screens.
#include "engine/net/device_info.h"
#include "foundation/singletons.h"

class SoundManager;

class SettingManager : public MonoSingleton<SettingManager> {
  public:
    static engine::SystemLanguage& curLanguage();
    engine::SystemLanguage nextLanguage = engine::SystemLanguage::English;
    SoundManager* sound = nullptr;

    // The saved music and effect mutes ("Setting_Bgm", "Setting_Sfx", default off) go to the sound service.
    void Start() override;
    // Shows the window.
    void Open();

    // One step along the language ring (English, Spanish, French, Korean, Portuguese), saved at once.
    void SelectLanguageNext();
    void SelectLanguagePrev();
    // Applies the chosen language and restarts from the title scene behind the fade.
    void SelectLanguageOK();
    // The cloud-save button: the prompt of event 31, whose "CloudSave" step starts the save.
    void SaveCloud();
    // The saved "Language", else the device's language.
    static engine::SystemLanguage GetLanguage();
};

// The settings window on a canvas of its own (`sortingOrder`), hidden; every scene with a top bar has one.
SettingManager* BuildSettingWindow(int sortingOrder);
