/*
 * Shows the player how far the campaign has come and sends them from there into a battle. A
 * chapter's Setup has each of its icons look up its wave in StageData and set its own lock, then
 * reads those locks back to place the grey and the fog. A tap on an open icon passes its stage and
 * wave to the squad editor. The mode chooser works on the current stage index in StageData,
 * redrawing itself after each successful step. Both ways into the idle run raise the waiting cover
 * and hide the banner before loading the scene.
 */
#include "modes/stage_map.h"
#include "modes/mode_widgets.h"

#include <algorithm>

#include "engine/storage/preferences.h"
#include "foundation/game_manager.h"
#include "foundation/inven_data.h"
#include "foundation/localization.h"
#include "foundation/player_data.h"
#include "foundation/sound_manager.h"
#include "kits/services.h"
#include "screens/heros_dec.h"
#include "services/ad_manager.h"

namespace {

using mode_widgets::Show;
using mode_widgets::Word;

int HighStage() {
    const PlayerData* player = PlayerData::Instance();
    // Without player data the progress is 0, which keeps the chooser's campaign lock up.
    return player ? player->highStage : 0;
}

// A wave is open once its record is not locked and the idle run has come as far as the row's number.
bool IsOpen(const StageData& stages, const StageDBData& row) {
    // Both halves are needed: a row with index 7 stays shut at highStage 6 even if its record is
    // unlocked.
    return stages.GetStageState(row.stage, row.wave).state != STAGESTATE::LOCK && HighStage() >= row.index;
}

}  // namespace

// ---------------------------------------------------------------- icon

StageIcon::StageIcon() {
    RegisterMessage("DoStart", &StageIcon::DoStart);
    RegisterMessage("DoIdle", &StageIcon::DoIdle);
    // DoLock has an empty body: the lock button gets a receiver for its message, and the tap ends
    // there.
    RegisterMessage("DoLock", &StageIcon::DoLock);
}

void StageIcon::Awake() {
    // Locked is the starting look until Set has run.
    Show(lockIcon, true);
    Show(starIcon, false);
}

void StageIcon::Set(int stage, int wave, engine::GameObject* wait) {
    stageIndex = stage;
    waveIndex = wave;
    waitUI = wait;
    StageData* stages = StageData::Instance();
    const StageDBData* row = stages ? stages->FindWave(stage, wave) : nullptr;
    if (!row) {
        // An icon whose wave is not in the table disappears entirely.
        gameObject()->SetActive(false);
        return;
    }
    Show(playIcon, stages->StageIndex() == stage && stages->WaveIndex() == wave);
    gameObject()->SetActive(true);
    if (engine::Text* text = stageText.get()) text->text = std::to_string(stage);
    // The face shows the row's index from the table, not the wave's place within its stage.
    if (engine::Text* text = waveText.get()) text->text = std::to_string(row->index);
    Show(lockIcon, true);
    for (const auto& star : stars)
        Show(star, false);
    const StageState record = stages->GetStageState(stage, wave);
    // This is the record's state alone. It can differ from LOCK while the lock stays up, because
    // IsOpen also weighs the idle run, so lockIcon is the one that tells whether the wave can be
    // played.
    state = record.state;
    // A closed wave leaves with its lock up and its stars hidden, as set just above.
    if (!IsOpen(*stages, *row)) return;
    Show(lockIcon, false);
    for (size_t i = 0; i < stars.size(); ++i)
        Show(stars[i], i < record.stars.size() && record.stars[i] > 0);
}

void StageIcon::DoStart() {
    HerosDecManager* editor = herosDecManager.get();
    if (!editor) editor = HerosDecManager::Instance();
    // The numbers come from the last Set, which must have run before a tap can open the right
    // wave.
    editor->Open(StageMode::StageBattle, stageIndex, waveIndex);
    if (SoundManager* sound = SoundManager::instance()) sound->PlayButton();
}

void StageIcon::DoIdle() {
    if (SoundManager* sound = SoundManager::instance()) sound->PlayStart();
    Show(waitUI, true);
    ADManager::Instance()->HideBanner();
    GameManager::LoadScene("IdleBattleScene");
}

// ---------------------------------------------------------------- chapter

void StageMap::Start() {
    Setup();
}

void StageMap::Setup() {
    float top = 0.0f;
    for (size_t i = 0; i < icons.size(); ++i) {
        StageIcon* icon = icons[i].get();
        if (!icon) continue;
        icon->Set(stageIndex, startWave + static_cast<int>(i), waitUI.get());
        // Set has just decided the lock. The test needs the map window to be active: inside a
        // hidden window activeInHierarchy is false even for a locked icon.
        if (icon->lockIcon && icon->lockIcon->activeInHierarchy()) continue;
        engine::RectTransform* rect = icon->rt.get();
        if (!rect) continue;
        if (i == 0)
            top = rect->offsetMax().y;
        else if (top < icon->transform()->position().y)
            top = rect->offsetMax().y;
    }
    // Raises the grey's lower edge to 40 below the chosen icon's top, so the waves beneath stay
    // bright. An icon top at 250 puts the edge at 210; with no open wave top stays 0 and the whole
    // chapter is greyed.
    if (engine::RectTransform* grey = greyRect.get()) grey->SetOffsetMin({grey->offsetMin().x, top - 40});
    // The fog lifts only when the chapter's first wave is open; missing stage data or a missing
    // row leaves it in place.
    Show(fogs, true);
    const StageData* stages = StageData::Instance();
    const StageDBData* first = stages ? stages->FindWave(stageIndex, startWave) : nullptr;
    if (first && IsOpen(*stages, *first)) Show(fogs, false);
}

// ---------------------------------------------------------------- map window

StageMapManager::StageMapManager() {
    RegisterMessage("DoClose", &StageMapManager::DoClose);
}

float StageMapManager::ScrollValue(int currentIndex) {
    // Index 1 gives -0.04 and is raised to 0, index 50 gives 0.45, and from 105 upward the result
    // is 1.
    return std::clamp(static_cast<float>(currentIndex) / 100.0f - 0.05f, 0.0f, 1.0f);
}

void StageMapManager::Start() {
    if (engine::Scrollbar* bar = scrollbar.get())
        bar->SetValue(ScrollValue(engine::Prefs::Encrypted().GetInt("StageModeCurrentIndex", 1)));
}

void StageMapManager::DoClose() {
    gameObject()->SetActive(false);
    if (SoundManager* sound = SoundManager::instance()) sound->PlayClose();
}

// ---------------------------------------------------------------- mode chooser

StageModeManager::StageModeManager() {
    RegisterMessage("NextStage", &StageModeManager::NextStage);
    RegisterMessage("PrevStage", &StageModeManager::PrevStage);
    RegisterMessage("IdleStage", &StageModeManager::IdleStage);
    RegisterMessage("DoOpen", &StageModeManager::DoOpen);
}

void StageModeManager::Awake() {
    if (!stageData) stageData = StageData::Instance();
}

void StageModeManager::Start() {
    SetStage();
}

void StageModeManager::SetStage() {
    if (!stageData) return;
    const int stage = stageData->StageIndex();
    // A wave number the chosen stage does not have shows the stage's first wave.
    const StageDBData* row = stageData->FindWave(stage, stageData->WaveIndex());
    if (!row) row = stageData->FindWave(stage, 1);
    if (row)
        for (const std::string& sprite : bgSprites)
            if (sprite == "Stage" + row->key) {
                // If no candidate matches, the previous picture stays.
                if (engine::Image* picture = stageBG.get()) picture->sprite = engine::Sprite(sprite);
                break;
            }
    if (engine::Text* text = stageText.get()) {
        const Localization* texts = Localization::Instance();
        // Stage names sit in the text table from entry 52 for stage 1; BuildChapter uses the same
        // offset and must change with it.
        text->text = texts ? texts->GetString(stage + 51) : std::string();
    }
    SetList();
    InvenData::Add("TowerUp", 0, "default");
    InvenData::Add("LevelUp", 0, "default");
}

void StageModeManager::SetList() {
    if (!stageData) return;
    const int n = stageData->GetActiveStageCount();
    const int m = static_cast<int>(stageData->stageDb.dataArray.size());
    if (engine::Text* text = stageProgressText.get())
        text->text = std::to_string(n) + "/" + std::to_string(m);
    // With 12 of 60 waves active the bar fills to 0.2; an empty table gives 0 instead of a
    // division by zero.
    if (engine::Image* bar = stageProgressBar.get())
        bar->SetFillAmount(m > 0 ? static_cast<float>(n) / static_cast<float>(m) : 0.0f);
    if (engine::Text* text = fullLockText.get()) text->text = Word("Adventure") + " " + Word("Stage") + " 2";
    Show(fullLock, HighStage() < 2);
}

void StageModeManager::Step(int by) {
    if (!stageData) return;
    // The index is moved first and tested afterwards: a stage exists if it has a wave 1. Stepping
    // past the last stage, say from 6 to 7, finds none and goes back to 6 without a redraw. The
    // wave index is left alone, which is why SetStage falls back to the first wave.
    stageData->SetStageIndex(stageData->StageIndex() + by);
    if (stageData->FindWave(stageData->StageIndex(), 1))
        SetStage();
    else
        stageData->SetStageIndex(stageData->StageIndex() - by);
}

void StageModeManager::NextStage() {
    Step(+1);
}

void StageModeManager::PrevStage() {
    Step(-1);
}

void StageModeManager::IdleStage() {
    Show(waitUI, true);
    ADManager::Instance()->HideBanner();
    GameManager::LoadScene("IdleBattleScene");
    kits::Services::Get().pushAnalytics().LogEvent("MainMenu", "BattleMenu", "IdleBattle");
}

void StageModeManager::DoOpen() {
    // Only the sound is played here; the window itself is shown by the click listener that
    // BuildBattlePanel adds to the same button.
    if (SoundManager* sound = SoundManager::instance()) sound->PlayOpen();
}
