#include "screens/setting_manager.h"

#include "engine/storage/preferences.h"
#include "foundation/game_manager.h"
#include "foundation/level_data.h"
#include "foundation/localization.h"
#include "foundation/sound_manager.h"
#include "foundation/ui_parts.h"
#include "screens/talk_manager.h"

namespace {
struct SettingState {
    engine::SystemLanguage curLanguage = engine::SystemLanguage::English;
};

using L = engine::SystemLanguage;
constexpr L kRing[] = {L::English, L::Spanish, L::French, L::Korean, L::Portuguese};
constexpr int kRingSize = 5;

constexpr int kCloudSavePrompt = 31;

L Step(L from, int direction) {
    for (int i = 0; i < kRingSize; ++i)
        if (kRing[i] == from) return kRing[(i + direction + kRingSize) % kRingSize];
    return direction > 0 ? L::Spanish : L::Portuguese;
}

void Apply(L language) {
    if (Localization* table = Localization::Instance()) table->SetLanguage(language);
}
}  // namespace

engine::SystemLanguage& SettingManager::curLanguage() {
    return PerEngine<SettingState>().curLanguage;
}

void SettingManager::Start() {
    if (!sound) sound = SoundManager::instance();
    if (sound) {
        sound->SetBgmMute(engine::Prefs::Encrypted().GetBool("Setting_Bgm", false));
        sound->SetSfxMute(engine::Prefs::Encrypted().GetBool("Setting_Sfx", false));
    }
    curLanguage() = GetLanguage();
    nextLanguage = curLanguage();
}

void SettingManager::Open() {
    gameObject()->SetActive(true);
}

void SettingManager::SelectLanguageNext() {
    nextLanguage = Step(nextLanguage, 1);
    Apply(nextLanguage);
}

void SettingManager::SelectLanguagePrev() {
    nextLanguage = Step(nextLanguage, -1);
    Apply(nextLanguage);
}

void SettingManager::SelectLanguageOK() {
    curLanguage() = nextLanguage;
    Apply(curLanguage());
    GameManager::LoadSceneAsync("TitleScene");
}

engine::SystemLanguage SettingManager::GetLanguage() {
    if (SettingData* data = SettingData::Instance()) return data->GetLanguage();
    return engine::SystemLanguage::Unknown;
}

void SettingManager::SaveCloud() {
    TalkManager::Instance()->DoPopup(kCloudSavePrompt);
}

SettingManager* BuildSettingWindow(int sortingOrder) {
    // Scaffolding: the window's widgets come with the settings window itself.
    return ui_parts::Canvas("SettingCanvas", sortingOrder)->AddComponent<SettingManager>();
}
