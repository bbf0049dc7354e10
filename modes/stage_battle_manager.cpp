// The stage controller's life: set-up, the battle routine with its 1/30-s loop, the per-frame SP step,
// win, defeat and the exits.
#include "modes/stage_battle_manager.h"

#include <cmath>

#include "board/block_manager.h"
#include "combat/camera_manager.h"
#include "combat/hero_controll.h"
#include "combat/sp_manager.h"
#include "engine/storage/preferences.h"
#include "foundation/engine_local.h"
#include "foundation/game_manager.h"
#include "foundation/heros_data.h"
#include "foundation/inven_data.h"
#include "foundation/object_pooler.h"
#include "foundation/player_data.h"
#include "foundation/save_together.h"
#include "foundation/stage_data.h"
#include "kits/services.h"
#include "modes/field_sp.h"
#include "modes/stage_battle_ui.h"
#include "modes/win_ui.h"
#include "screens/talk_manager.h"
#include "services/ad_manager.h"

namespace {

// Drives one stage battle from scene load to result, with StageData's state as the switch the
// routines and the frame step obey. Awake finds the shared data, Start fixes the squad and
// launches PlayBattle, which waits for the unit pool, starts the camera, timer and wave routines
// beside itself and moves the state from Wait through Ready to Play. From then on Tick looks for a
// fallen castle or boss and hands over to PlayWin or PlayDefeat, while Update handles input and SP
// each frame as long as the state is Play.
struct StageControllerState {
    engine::Ref<StageBattleManager> instance;
};

// Sends the stage index as text and the wave index as a number, both read at the moment of the
// call: stage 3, wave 7 goes out as "3" and 7. Call it before the indices move on, or the event
// names the wrong battle.
void LogStage(const char* event, StageData& stages) {
    kits::Services::Get().pushAnalytics().LogEvent(event, std::to_string(stages.StageIndex()),
                                                   static_cast<int64_t>(stages.WaveIndex()));
}

}  // namespace

// Buttons and the back key reach these methods by text, for example the pause button of the battle
// screen with "DoPause". A renamed message has to change at its senders too, since the compiler
// does not check the match.
StageBattleManager::StageBattleManager() {
    RegisterMessage("Restart", &StageBattleManager::Restart);
    RegisterMessage("Close", &StageBattleManager::Close);
    RegisterMessage("Next", &StageBattleManager::Next);
    RegisterMessage("DoPause", &StageBattleManager::DoPause);
}

// Null until a controller has run Awake in this engine; a later scene's controller replaces the
// earlier one.
StageBattleManager* StageBattleManager::instance() {
    return PerEngine<StageControllerState>().instance.get();
}

void StageBattleManager::Awake() {
    PerEngine<StageControllerState>().instance = this;
    // Data pointers that were set beforehand are kept; the singletons fill just the empty ones.
    if (!playerData) playerData = PlayerData::Instance();
    if (!herosData) herosData = HerosData::Instance();
    if (!stageData) stageData = StageData::Instance();
    kits::Services::Get().realtime().SetOfflineMode(true);
    if (stageData) stageData->SetStageMode(StageMode::StageBattle);
    if (playerData) playerData->Load();
    InvenData::Add("TowerUp", 0, "default");
    InvenData::Add("LevelUp", 0, "default");
}

void StageBattleManager::Start() {
    ADManager::Instance()->HideBanner();
    InitData();
    if (!playerData || !herosData) return;
    // The stage battle always fights with squad 1, whatever the editor had selected.
    playerData->selectedHeroDecIndex = 1;
    const PlayerDec* dec = playerData->GetDec(1);
    // The squad goes in behind "Soul", which takes slot 0, so a squad of A and B becomes Soul, A,
    // B and the hero of tier t sits in slot t. The hero cards of the battle screen count on this
    // shift. With no squad record the list is "Soul" alone.
    if (isSoul) {
        std::vector<std::string> keys{"Soul"};
        if (dec)
            for (const PlayerSlot& slot : dec->slots)
                keys.push_back(slot.key);
        herosData->SetHeroSlot(keys);
    } else if (dec) {
        herosData->SetHeroSlot(dec->slots);
    }
    if (BlockManager* board = blockManager.get()) board->maxValue = herosData->GetHeroSlotMaxTier() + 1;
    StartCoroutine(PlayBattle());
}

// The table row of the selected stage and wave, looked up afresh on each call; null when there is
// no stage data or no such row.
const StageDBData* StageBattleManager::CurrentWave() const {
    return stageData ? stageData->FindWave(stageData->StageIndex(), stageData->WaveIndex()) : nullptr;
}

// ---------------------------------------------------------------- the battle routine

engine::Routine StageBattleManager::PlayBattle() {
    // Both result panels start hidden, and PlayWin and PlayDefeat bring them up again at the end.
    if (WinUI* win = winUI.get()) win->gameObject()->SetActive(false);
    if (engine::GameObject* defeat = defeatUI.get()) defeat->SetActive(false);
    if (CameraManager* camera = cameraManager.get()) camera->FocusCamera(CameraFocus::Wide);
    // Nothing of the battle starts before the pool reports its load complete, because the wave
    // routine started further down needs units from it.
    co_await engine::WaitUntil([] {
        const ObjectPooler* pool = ObjectPooler::Instance();
        return pool && pool->isLoadComplete;
    });
    const StageDBData* row = CurrentWave();
    if (!row) {
        // The table check at start makes every clamped stage and wave name a row.
        engine::Log::Error("stage battle: no stage-table row for stage " +
                           std::to_string(stageData->StageIndex()) + " wave " +
                           std::to_string(stageData->WaveIndex()));
        co_return;
    }
    LoadStageBG(row->key);
    // These routines run beside this one and are not awaited, so the camera and the timer go on
    // while the steps below wait.
    StartCoroutine(FollowCamera());
    StartCoroutine(PlayTimer());
    LogIfNotStored(engine::Prefs::Encrypted().SetInt("StageModeCurrentIndex", row->index),
                   "StageModeCurrentIndex");
    // The state stays Wait while the wave routine gets its first frame. Update returns early in
    // Wait and Ready, so neither taps nor SP count until Play is set below.
    stageData->state = BattleState::Wait;
    if (SPManager* gauge = SPManager::instance()) gauge->Refresh();
    StartCoroutine(PlayWave());
    co_await engine::NextFrame();
    stageData->state = BattleState::Ready;
    if (BlockManager* board = blockManager.get()) board->OnStart(3);
    co_await engine::WaitForSeconds(1.0);
    TalkManager::Instance()->DoEvent(10, false);
    stageData->state = BattleState::Play;
    askedForTalk11_ = false;
    // The state is tested before each wait and again inside Tick, since another routine or a
    // button can change it during the pause. Restart, for example, sets Wait, and the loop then
    // ends without a result.
    while (stageData->state == BattleState::Play) {
        co_await engine::WaitForSeconds(1.0 / 30.0);
        if (!Tick()) break;
    }
}

// Judges the battle once. A true result keeps the loop going, even on ticks that return early
// without looking at the castles; false ends it, either because the state has already left Play or
// because a result routine has just been started.
bool StageBattleManager::Tick() {
    if (stageData->state != BattleState::Play) return false;
    // During a dialogue the loop stays alive but decides nothing; a castle that is down by then is
    // judged on a later tick.
    if (TalkManager::isPlay()) return true;
    BlockManager* board = blockManager.get();
    if (!askedForTalk11_ && playerData->SP() >= 1 && board && board->spawnAbleHero) {
        if (TalkManager::Instance()->DoEvent(11, false)) askedForTalk11_ = true;
        return true;
    }
    // Copies the board's highest value into the stage data on each tick that gets this far, so it
    // follows merges with a delay of about one tick.
    if (board) stageData->playerLevel = board->highValue;
    // The player's castle first: a tick that finds both castles down is a defeat.
    if (HeroControll* own = Castle(Whos::Player); own && own->health <= 0) {
        StartCoroutine(PlayDefeat());
        return false;
    }
    // Either fall is enough: on a row with a target boss the win comes from the boss or from the
    // enemy castle, whichever goes first. A missing boss or castle counts as not fallen, so a row
    // without a boss is won through the castle alone.
    if (HeroControll* target = boss.get(); target && target->health <= 0) stageData->state = BattleState::Win;
    if (HeroControll* enemy = Castle(Whos::Enemy); enemy && enemy->health <= 0)
        stageData->state = BattleState::Win;
    if (stageData->state == BattleState::Win) {
        StartCoroutine(PlayWin());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- every frame

void StageBattleManager::Update() {
    // Once the state leaves Play, input and SP stop in the same frame, without waiting for the
    // battle loop to notice.
    if (!stageData || !playerData || stageData->state != BattleState::Play) return;
    UpdateInput();
    StepFieldSP(*playerData, *stageData, blockManager.get(), Castle(Whos::Player) != nullptr);
}

void StageBattleManager::UpdateInput() {
    GameManager::UpdateBackKey(gameObject(), "DoPause");
    UpdateTouch();
}

// ---------------------------------------------------------------- results and exits

engine::Routine StageBattleManager::PlayWin() {
    // Tick has set this already; setting it here keeps the routine correct if it is started from
    // elsewhere.
    stageData->state = BattleState::Win;
    if (CameraManager* camera = cameraManager.get()) camera->ChangeCamera(3);
    // What the win earns is paid and saved at once: a quit or a scene change during the wait keeps it, and
    // the wait only holds the panel back.
    // The stars, the soul stones and the next wave go in as one change, so a kill between them never pays
    // twice or opens nothing.
    SaveTogether([this] {
        if (WinUI* win = winUI.get()) win->SettleStage();
        const int stage = stageData->StageIndex(), wave = stageData->WaveIndex();
        // Opens the next wave of this stage if the table has it, otherwise wave 1 of the next
        // stage. If stage 3 ends at wave 10, winning 3-10 finds no 3-11 and opens 4-1. After the
        // last row of the table nothing is opened.
        if (stageData->FindWave(stage, wave + 1)) {
            stageData->OpenStage(stage, wave + 1);
            stageData->Save();
        } else if (stageData->FindWave(stage + 1, 1)) {
            stageData->OpenStage(stage + 1, 1);
            stageData->Save();
        }
    });
    LogStage("StageBattle Win", *stageData);
    co_await engine::WaitForSeconds(3.0);
    if (WinUI* win = winUI.get()) win->ShowStage();
}

engine::Routine StageBattleManager::PlayDefeat() {
    // Set before the pause, so the battle loop and Update stand still during the three seconds
    // before the panel. Unlike a win, a defeat settles and opens nothing.
    stageData->state = BattleState::Defeat;
    if (CameraManager* camera = cameraManager.get()) camera->ChangeCamera(3);
    co_await engine::WaitForSeconds(3.0);
    if (engine::GameObject* defeat = defeatUI.get()) defeat->SetActive(true);
    LogStage("StageBattle Defeat", *stageData);
}

// Leaves the stage and wave indices alone, so the reloaded scene plays the same wave again.
// Leaving Play first stops the battle loop and the frame step while the scene loads.
void StageBattleManager::Restart() {
    if (stageData) stageData->state = BattleState::Wait;
    GameManager::LoadSceneAsync("StageBattleScene");
}

// The flag goes into the encrypted preferences before the load starts; the menu opens whether or
// not it could be stored.
void StageBattleManager::Close() {
    LogIfNotStored(engine::Prefs::Encrypted().SetBool("IsMenuOpenAD", true), "IsMenuOpenAD");
    GameManager::LoadSceneAsync("MainMenuScene");
}

void StageBattleManager::Next() {
    if (!stageData) return;
    const int stage = stageData->StageIndex(), wave = stageData->WaveIndex();
    // Uses the same two lookups as PlayWin, so the player moves on to the wave that the win has
    // opened. From 3-10 with no 3-11 this selects 4-1; with neither row the table is finished and
    // the main menu loads, leaving the indices unchanged.
    const bool nextWave = stageData->FindWave(stage, wave + 1);
    if (!nextWave && !stageData->FindWave(stage + 1, 1)) {
        GameManager::LoadSceneAsync("MainMenuScene");
        return;
    }
    // A new stage with the old wave would skip waves at the next start: both go in as one change.
    SaveTogether([&] {
        if (nextWave) {
            stageData->SetWaveIndex(wave + 1);
        } else {
            stageData->SetStageIndex(stage + 1);
            stageData->SetWaveIndex(1);
        }
        stageData->Save();
    });
    GameManager::LoadSceneAsync("StageBattleScene");
}

void StageBattleManager::DoPause() {
    // Only a battle in play pauses: a decided one would stand still before its panel.
    if (!stageData || stageData->state != BattleState::Play) return;
    if (PauseManager* panel = pause.get()) panel->DoPause();
}

// Clears the effects pool and then the unit pool; a pool that does not exist is skipped.
void StageBattleManager::DespawnUnitAll() {
    if (ObjectFastPooler* effects = ObjectFastPooler::Instance()) effects->DespawnAll();
    if (ObjectPooler* units = ObjectPooler::Instance()) units->DespawnAll();
}
