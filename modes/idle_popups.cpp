/*
 * Runs two idle-scene panels that are shown by activating their game objects and hidden by
 * deactivating them. Each registers itself in a shared PopupState on Awake, which the static
 * instance() getters read, so they give nothing before that. The buttons and animations reach the
 * handlers by the names registered in the constructors.
 */
#include "modes/idle_popups.h"

#include "engine/codec/format.h"
#include "foundation/engine_local.h"
#include "foundation/sound_manager.h"
#include "foundation/stage_data.h"
#include "modes/idle_battle_manager.h"
#include "screens/talk_manager.h"

namespace {

struct PopupState {
    engine::Ref<DefeatUI> defeat;
    engine::Ref<LevelUpUI> levelUp;
};

}  // namespace

DefeatUI* DefeatUI::instance() {
    return PerEngine<PopupState>().defeat.get();
}

DefeatUI::DefeatUI() {
    RegisterMessage("DoOK", &DefeatUI::DoOK);
}

void DefeatUI::Awake() {
    PerEngine<PopupState>().defeat = this;
}

void DefeatUI::OnEnable() {
    if (auto* a = GetComponent<engine::Animator>()) a->SetTrigger("Popup");
    if (engine::Text* t = stageText.get())
        t->text = "Stage " + std::to_string(IdleBattleManager::stageIndex());
    if (SoundManager* sound = SoundManager::instance()) sound->PlayGameOver();
}

// Asks for the total anew on each update, so the amount follows any change while the panel is up;
// without a stage table the old text stays.
void DefeatUI::Update() {
    const StageData* stages = StageData::Instance();
    if (engine::Text* t = returnRewardText.get(); t && stages)
        t->text = "+" + engine::FormatNumber(stages->GetReturnTotal(), "#,##0");
}

// Sets no text itself: activation leads to OnEnable, which writes the stage and plays the sound.
void DefeatUI::Popup() {
    gameObject()->SetActive(true);
}

void DefeatUI::DoOK() {
    gameObject()->SetActive(false);
    TalkManager::Instance()->DoEvent(7, false);
}

LevelUpUI* LevelUpUI::instance() {
    return PerEngine<PopupState>().levelUp.get();
}

LevelUpUI::LevelUpUI() {
    RegisterMessage("EndAnimation", &LevelUpUI::EndAnimation);
    RegisterMessage("PlaySound", &LevelUpUI::PlaySound);
}

void LevelUpUI::Awake() {
    PerEngine<PopupState>().levelUp = this;
}

void LevelUpUI::Popup() {
    const IdleBattleManager* idle = IdleBattleManager::instance();
    // With no battle manager the text falls back to "x1"; a holyLevel of 4 gives "x4".
    if (engine::Text* t = levelText.get()) t->text = "x" + std::to_string(idle ? idle->holyLevel : 1);
    if (engine::Animator* a = animator.get()) a->SetTrigger("Popup");
    gameObject()->SetActive(true);
}

void LevelUpUI::EndAnimation() {
    gameObject()->SetActive(false);
}

void LevelUpUI::PlaySound() {
    if (SoundManager* sound = SoundManager::instance()) sound->PlayLevelUp();
}
