/*
 * Runs the panel that leads into the idle battle scene and builds its widgets. The builder hands
 * the widgets to the component, Start fills in title, quest progress and gold, and Update then
 * keeps the gold current. Pressing the button sends a message that either loads the scene or opens
 * the squad editor first.
 */
#include "modes/idle_mode_manager.h"

#include "engine/codec/format.h"
#include "foundation/game_manager.h"
#include "foundation/localization.h"
#include "foundation/player_data.h"
#include "foundation/sound_manager.h"
#include "foundation/stage_data.h"
#include "foundation/ui_parts.h"
#include "modes/mode_widgets.h"
#include "screens/heros_dec.h"
#include "services/ad_manager.h"

IdleModeManager::IdleModeManager() {
    // The button made in BuildIdleModePanel sends "IdleStage" by name, so the two strings must
    // stay equal.
    RegisterMessage("Refresh", &IdleModeManager::Refresh);
    RegisterMessage("IdleStage", &IdleModeManager::IdleStage);
}

// References set beforehand are kept; the rest are looked up here, ahead of the Refresh in Start
// that needs the stage data.
void IdleModeManager::Awake() {
    if (!stageData) stageData = StageData::Instance();
    if (!herosDec) herosDec = engine::FindObjectOfType<HerosDecManager>();
    if (HerosDecManager* editor = herosDec.get())
        if (engine::GameObject* window = editor->window.get()) window->SetActive(false);
}

void IdleModeManager::Refresh() {
    if (engine::Text* t = titleText.get()) t->text = ToUpperInvariant(mode_widgets::Row(18));
    const int c = stageData ? stageData->GetIdleQuestCompleteCount() : 0;
    const int n = stageData ? stageData->GetIdleaQuestCount() : 0;
    if (engine::Text* t = progressText.get())
        t->text = ToUpperInvariant(mode_widgets::Row(33)) + " " + std::to_string(c) + "/" + std::to_string(n);
    // With 3 of 12 quests done the bar fills to 0.25. The casts keep the division from being cut
    // to 0, and no quests at all gives an empty bar.
    if (engine::Image* bar = progressBar.get())
        bar->SetFillAmount(n > 0 ? static_cast<float>(c) / static_cast<float>(n) : 0.0f);
    ShowGold();
}

void IdleModeManager::ShowGold() {
    const PlayerData* player = PlayerData::Instance();
    if (engine::Text* t = rewardText.get())
        t->text = engine::FormatNumber(player ? player->gold : 0, "#,##0");
}

void IdleModeManager::IdleStage() {
    if (SoundManager* sound = SoundManager::instance()) sound->PlayOpen();
    PlayerData* player = PlayerData::Instance();
    if (!player) return;
    // Any gold, or an empty key in this slot, leads straight to the scene. The editor is reached
    // with no gold and a filled slot.
    if (player->gold != 0 || player->GetDecSlotKey(0, 1).empty()) {
        ADManager::Instance()->HideBanner();
        GameManager::LoadSceneAsync("IdleBattleScene");
        return;
    }
    // Reset before the editor opens, so that it opens on the squad with its levels already reset.
    player->ResetDecLevel(0);
    if (HerosDecManager* editor = herosDec.get()) editor->Open(StageMode::IdleBattle, 0, 0);
}

IdleModeManager* BuildIdleModePanel(engine::GameObject* parent, engine::Vector2 at) {
    using namespace ui_parts;
    using mode_widgets::Caption;
    engine::GameObject* root = Box("IdleMode", parent, at, {640, 200});
    Picture(root, "panel_idle_mode");
    auto* idle = root->AddComponent<IdleModeManager>();
    idle->titleText = Caption(root, "Title", {0, 70}, {600, 44}, "", 34);
    idle->titleText->color = {1.0f, 0.85f, 0.35f, 1};
    engine::GameObject* progress = Box("Progress", root, {-100, 20}, {380, 34});
    Picture(progress, "bar_progress_back");
    // The fill is 8 smaller than its back both ways, which leaves a rim of 4 on each side.
    engine::Image* fill = Picture(Box("Fill", progress, {0, 0}, {372, 26}), "bar_progress");
    // SetFillAmount needs the filled type to cut the picture; horizontal makes it grow sideways.
    fill->type = engine::Image::Type::Filled;
    fill->fillMethod = engine::FillMethod::Horizontal;
    idle->progressBar = fill;
    idle->progressText = Caption(progress, "Text", {0, 0}, {380, 34}, "", 22);
    // Inside this box the icon spans -93 to -57 and the amount -55 to 95, so long numbers have 150
    // before they reach the icon.
    engine::GameObject* gold = Box("Gold", root, {200, 20}, {200, 40});
    Picture(Box("Icon", gold, {-75, 0}, {36, 36}), "icon_gold");
    idle->rewardText = Caption(gold, "Amount", {20, 0}, {150, 40}, "", 28);
    // The message goes to root because the component that registered it sits there.
    Button("IdleStageButton", root, {0, -52}, {360, 84}, "button_orange", root, "IdleStage",
           mode_widgets::Word("Play"), 36);
    return idle;
}
