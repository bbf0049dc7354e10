/*
 * Shows the result of the time away and carries the return of a run from the offer to the payment
 * and the scene change. Open stops game time, takes the rewards from the stage data into members
 * and lets Set write them. DoReturn and DoDouble only record the choice in `isDouble` and show the
 * confirm panel; DoReturnOK, directly or through DoFeedOK, pays from those same members, so Open
 * has to come first. It then calls IdleBattleManager::Reset, which stores the records, deletes the
 * run and loads the main menu.
 */
#include "modes/idle_return_ui.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "engine/codec/format.h"
#include "engine/storage/preferences.h"
#include "foundation/game_manager.h"
#include "foundation/inven_data.h"
#include "foundation/player_data.h"
#include "foundation/sound_manager.h"
#include "foundation/stage_data.h"
#include "modes/idle_battle_manager.h"
#include "screens/talk_manager.h"
#include "services/facebook_manager.h"

namespace {

// Groups thousands: 1234567 becomes 1,234,567, and 0 still shows as 0.
std::string Number(int n) {
    return engine::FormatNumber(n, "#,##0");
}

// An unset or vanished text is skipped, so a window built without some of its labels still works.
void Write(const engine::Ref<engine::Text>& text, const std::string& value) {
    if (engine::Text* t = text.get()) t->text = value;
}

void Show(const engine::Ref<engine::GameObject>& obj, bool show) {
    if (engine::GameObject* o = obj.get()) o->SetActive(show);
}

}  // namespace

// ---------------------------------------------------------------- the result of the time away

IdleBattleAutoResultUI::IdleBattleAutoResultUI() {
    RegisterMessage("Close", &IdleBattleAutoResultUI::Close);
}

void IdleBattleAutoResultUI::Open(int lastStage, int stage, int gold) {
    Write(lastStageText, Number(lastStage));
    Write(stageText, Number(stage));
    Write(rewardGoldText, Number(gold));
    gameObject()->SetActive(true);
}

void IdleBattleAutoResultUI::Close() {
    if (SoundManager* sound = SoundManager::instance()) {
        sound->PlayButton();
        sound->PlayCoins();
    }
    gameObject()->SetActive(false);
}

// ---------------------------------------------------------------- the return window

IdleBattleReturnUI::IdleBattleReturnUI() {
    // These names are the strings the scene's buttons send; renaming one here without the button's
    // string leaves that button without its handler.
    RegisterMessage("Open", &IdleBattleReturnUI::Open);
    RegisterMessage("Close", &IdleBattleReturnUI::Close);
    RegisterMessage("DoAD", &IdleBattleReturnUI::DoAD);
    RegisterMessage("DoReturn", &IdleBattleReturnUI::DoReturn);
    RegisterMessage("DoDouble", &IdleBattleReturnUI::DoDouble);
    RegisterMessage("DoReturnOK", &IdleBattleReturnUI::DoReturnOK);
    RegisterMessage("DoFeedOK", &IdleBattleReturnUI::DoFeedOK);
}

void IdleBattleReturnUI::Awake() {
    // Fills in only what is still null, so references assigned beforehand are kept.
    if (!stageData) stageData = StageData::Instance();
    if (!playerData) playerData = PlayerData::Instance();
    if (!manager) manager = IdleBattleManager::instance();
    Show(windowUI, false);
    Show(feedUI, false);
}

void IdleBattleReturnUI::Open() {
    // Stops scaled time while the player decides; Close and DoReturnOK set it back to 1.
    engine::Time::SetTimeScale(0);
    Show(windowUI, true);
    // Taken once at opening, so the amounts shown and the amount paid come from the same numbers.
    // Without stage data they are 0.
    rewardStageCube = stageData ? stageData->GetReturnStageBonus() : 0;
    rewardTierLevelCube = stageData ? stageData->GetReturnTierBonus() : 0;
    rewardTotal = stageData ? stageData->GetReturnTotal() : 0;
    // Doubled in 64 bits and capped: 1,500,000,000 would give 3,000,000,000, which an int cannot
    // hold, so 2,147,483,647 is shown. This value is for display; the payment adds `rewardTotal`
    // twice.
    doubleTotal = static_cast<int>(std::min<int64_t>(int64_t{rewardTotal} * 2, INT_MAX));
    doubleTotalCost = kDoubleCost;
    Set();
}

void IdleBattleReturnUI::Set() {
    const IdleBattleManager* idle = manager.get();
    const int holyLevel = idle ? idle->holyLevel : 1;
    Write(playTimeText, GameManager::GetTimeString(IdleBattleManager::playTimeSec()));
    Write(stageText, std::to_string(IdleBattleManager::stageIndex()));
    Write(tierLevelText, std::to_string(holyLevel));
    Write(rewardStageBonusText, Number(rewardStageCube));
    Write(rewardTierLevelText, Number(rewardTierLevelCube));
    Write(returnDoubleText, "+" + Number(doubleTotal));
    Write(returnDoubleCostText, Number(doubleTotalCost));
    // With the cost of 25, a balance of 24 turns the price red and 25 leaves it white.
    if (engine::Text* t = returnDoubleCostText.get())
        t->color = playerData && playerData->Cristal() < doubleTotalCost ? engine::Color::red()
                                                                         : engine::Color::white();
    Write(returnText, "+" + Number(rewardTotal));
    const engine::PreferenceStore& store = engine::Prefs::Encrypted();
    // The fallbacks, 0 seconds and stage 1, are the ones Reset compares against when no record is
    // stored.
    Write(historyTimeText, GameManager::GetTimeString(store.GetInt("IdleLastPlayTime", 0)));
    Write(historyStageText, Number(store.GetInt("IdleLastStage", 1)));
}

void IdleBattleReturnUI::Close() {
    engine::Time::SetTimeScale(1);
    Show(windowUI, false);
}

void IdleBattleReturnUI::DoReturn() {
    isDouble = false;
    Write(rewardText, "+" + Number(rewardTotal));
    Show(feedUI, true);
}

void IdleBattleReturnUI::DoDouble() {
    isDouble = true;
    Write(rewardText, "+" + Number(doubleTotal));
    Show(feedUI, true);
}

void IdleBattleReturnUI::DoReturnOK() {
    if (isReturned_ || !playerData) return;
    if (isDouble && playerData->Cristal() < doubleTotalCost) {
        gameObject()->SetActive(false);
        TalkManager::Instance()->Talk(kNoCrystals);
        return;
    }
    // Set only after the crystal check, so a refusal does not use up the one return. From here on
    // a second tap pays nothing.
    isReturned_ = true;
    if (isDouble) {
        playerData->AddCristal(-doubleTotalCost, "모험 돌아가기 2배 보상비용");
        // The first half of a doubled reward; the other half is the payment below, shared with the
        // plain return. With a total of 120 the player gives 25 crystals and gets 120 + 120 = 240
        // stones.
        playerData->AddSoulStone(rewardTotal, "모험 돌아가기 2배 보상");
    }
    InvenData::Add("HomeMenu", 0, "default");
    engine::Time::SetTimeScale(1);
    playerData->AddSoulStone(rewardTotal, "모험 돌아가기 보상");
    playerData->gold = 0;
    // Saved after the last balance change and before Reset starts leaving the scene.
    playerData->SaveRes();
    if (IdleBattleManager* idle = manager.get()) idle->Reset();
}

std::string IdleBattleReturnUI::FeedText(int stage, int holyLevel) {
    return "My Stage : " + std::to_string(stage) + " & " + "High Tier : " + std::to_string(holyLevel);
}

void IdleBattleReturnUI::DoFeedOK() {
    // Checked here as well as in DoReturnOK, so that a finished return is not shared again.
    if (isReturned_) return;
    const IdleBattleManager* idle = manager.get();
    const int holyLevel = idle ? idle->holyLevel : 1;
    Write(tierLevelText, std::to_string(holyLevel));
    if (FacebookManager* social = FacebookManager::instance())
        social->FeedShare("My Best Record", FeedText(IdleBattleManager::stageIndex(), holyLevel));
    DoReturnOK();
}

// ---------------------------------------------------------------- the end of the run

void IdleBattleManager::Reset() {
    StopAllCoroutines();
    // Nothing may write the run again while the scene is left: not even a back key during the fade.
    isClose = true;
    if (stageData) stageData->state = BattleState::End;
    const engine::PreferenceStore& store = engine::Prefs::Encrypted();
    PlayerData::SaveInt("IdlePlayCount", store.GetInt("IdlePlayCount", 0) + 1);
    // Each record is raised on its own, so the two may stem from different runs: with 600 seconds
    // and stage 12 stored, a run of 500 seconds to stage 15 changes only the stage.
    if (store.GetInt("IdleLastPlayTime", 0) < playTimeSec())
        PlayerData::SaveInt("IdleLastPlayTime", playTimeSec());
    if (store.GetInt("IdleLastStage", 1) < stageIndex()) PlayerData::SaveInt("IdleLastStage", stageIndex());
    // Comes after the records, which still need the run's play time and stage.
    Delete();
    GameManager::LoadSceneAsync("MainMenuScene");
}
