// The idle controller's life: set-up, the run's keys (save, load, erase), the resume of the field, the stage
// load, the battle routine with its speed, the unit upkeep and the one-second timer.
#include "modes/idle_battle_manager.h"

#include <algorithm>

#include "board/block_manager.h"
#include "combat/camera_manager.h"
#include "combat/hero_controll.h"
#include "engine/storage/preferences.h"
#include "foundation/game_manager.h"
#include "foundation/heros_data.h"
#include "foundation/inven_data.h"
#include "foundation/object_pooler.h"
#include "foundation/player_data.h"
#include "foundation/save_together.h"
#include "foundation/stage_data.h"
#include "kits/services.h"
#include "modes/idle_battle_ui.h"
#include "modes/idle_return_ui.h"
#include "modes/research_select_manager.h"
#include "screens/screen_entries.h"
#include "screens/talk_manager.h"
#include "services/ad_manager.h"

namespace {

// Kept through PerEngine and empty until Awake fills it, so instance() can give null before then.
struct IdleState {
    engine::Ref<IdleBattleManager> instance;
};

engine::PreferenceStore& Store() {
    return engine::Prefs::Encrypted();
}

// The keys `Delete` removes from the store.
constexpr const char* kRunKeys[] = {"IdleStageIndex",
                                    "IdleWaveIndex",
                                    "IdleholyLevel",
                                    "IdlePlayerTier",
                                    "IdlePlayerMaxTier",
                                    "IdleEnemyLevel",
                                    "IdlePlayTimeSec",
                                    "IdleBossTimeSec",
                                    "IdleBossTimeMaxSec",
                                    "IdleIsBossWave",
                                    "IdlePlayerUnits",
                                    "IdleEnemyUnits",
                                    "IdleClearDelayTime",
                                    "IdleClearCount",
                                    "Timer",
                                    "Healer",
                                    "Power"};

}  // namespace

// Messages are matched by name: Update has the back key send "DoClose", so changing a string here
// cuts off its sender without a compile error.
IdleBattleManager::IdleBattleManager() {
    RegisterMessage("DoClose", &IdleBattleManager::DoClose);
    RegisterMessage("DoFightBoss", &IdleBattleManager::DoFightBoss);
    RegisterMessage("DoLeaveBoss", &IdleBattleManager::DoLeaveBoss);
    RegisterMessage("ClearBlockAll", &IdleBattleManager::ClearBlockAll);
    RegisterMessage("DoNext", &IdleBattleManager::DoNext);
    RegisterMessage("DoFastPlay", &IdleBattleManager::DoFastPlay);
}

IdleBattleManager* IdleBattleManager::instance() {
    return PerEngine<IdleState>().instance.get();
}

// Data pointers that are already set are kept; the others fall back to the shared instances. The
// state is Wait before Start runs, and PlayBattle moves it on from there.
void IdleBattleManager::Awake() {
    PerEngine<IdleState>().instance = this;
    if (!playerData) playerData = PlayerData::Instance();
    if (!herosData) herosData = HerosData::Instance();
    if (!stageData) stageData = StageData::Instance();
    kits::Services::Get().realtime().SetOfflineMode(true);
    if (stageData) {
        stageData->SetStageMode(StageMode::IdleBattle);
        stageData->state = BattleState::Wait;
    }
}

// Stage and player data are loaded before the routine starts, because the run's own load builds on
// them. The fade set here lasts until PlayBattle turns it round once the pool is ready.
void IdleBattleManager::Start() {
    ADManager::Instance()->HideBanner();
    if (BoxInfoManager* box = boxInfoManager.get()) box->gameObject()->SetActive(false);
    if (stageData) stageData->Load();
    if (playerData) playerData->Load();
    if (GameManager* app = GameManager::instance()) app->Fade(FADE::ON);
    StartCoroutine(PlayBattle());
}

void IdleBattleManager::Update() {
    GameManager::UpdateBackKey(gameObject(), "DoClose");
}

// PlayBattle resets the time scale only when its own loop ends, so leaving in the middle of fast
// play would carry the speed into the next scene without this. isMagicTimer is what turns fast
// play on, so it is cleared with the other two flags.
void IdleBattleManager::OnDisable() {
    PlayBattleManager::OnDisable();
    engine::Time::SetTimeScale(1.0f);
    if (playerData) {
        playerData->isMagicTimer = false;
        playerData->isMagicHealer = false;
        playerData->isMagicPower = false;
    }
}

// Without stage data nothing counts as paused, so a routine waiting on this does not hang.
bool IdleBattleManager::IsPaused() const {
    return stageData && stageData->IsPause();
}

// ---------------------------------------------------------------- the run's keys

void IdleBattleManager::Save() {
    // A run's stages count from 1. A 0 here means that no run is loaded, and writing it would
    // replace the saved one.
    if (stageIndex() == 0) return;
    // The run's keys and its board go in as one change: a stage from one save and a wave from another would
    // skip or repeat waves at the next start.
    SaveTogether([this] {
        // The offline result measures the time away from this stamp, so each save also starts that
        // count anew.
        PlayerData::SaveInt("IdleSaveTime", GameManager::GetVersionTime());
        PlayerData::SaveInt("IdleStageIndex", stageIndex());
        PlayerData::SaveInt("IdleWaveIndex", waveIndex());
        PlayerData::SaveInt("IdleholyLevel", holyLevel);
        PlayerData::SaveInt("IdlePlayerTier", playerTier());
        PlayerData::SaveInt("IdlePlayerMaxTier", playerMaxTier());
        PlayerData::SaveInt("IdleEnemyLevel", stageData ? stageData->enemyLevel : 1);
        PlayerData::SaveInt("IdlePlayTimeSec", playTimeSec());
        PlayerData::SaveInt("IdleDefeatCount", defeatCount);
        if (stageData) stageData->Save();
        SaveBattle();
        SaveBlocks();
    });
}

void IdleBattleManager::SaveBattle() {
    PlayerData::SaveInt("IdleBossTimeSec", bossTimeSec);
    PlayerData::SaveInt("IdleBossTimeMaxSec", bossTimeMaxSec);
    PlayerData::SaveBool("IdleIsBossWave", isBossWave);
}

// The board and its undo record are written as a pair, from the full save and from the timer
// alike, so the undo that comes back belongs to the board that comes back.
void IdleBattleManager::SaveBlocks() {
    if (BlockManager* board = blockManager.get()) {
        board->SaveBlocks(blockSaveFileName);
        board->SaveBackUp(backupSaveFileName);
    }
}

// The defaults make up a new run: stage 1, wave 1, tier 0, maximum tier 12. The result tells
// whether a board was saved; PlayBattle leaves it aside and goes by LoadBlocks, which reads the
// board.
bool IdleBattleManager::Load() {
    BlockManager* board = blockManager.get();
    if (board) board->mainCamera = blockCamera;
    const engine::PreferenceStore& store = Store();
    stageIndex() = store.GetInt("IdleStageIndex", 1);
    waveIndex() = store.GetInt("IdleWaveIndex", 1);
    holyLevel = store.GetInt("IdleholyLevel", 1);
    playerTier() = store.GetInt("IdlePlayerTier", 0);
    playerMaxTier() = store.GetInt("IdlePlayerMaxTier", 12);
    if (stageData) stageData->enemyLevel = store.GetInt("IdleEnemyLevel", 1);
    playTimeSec() = store.GetInt("IdlePlayTimeSec", 0);
    playCount = store.GetInt("IdlePlayCount", 0);
    defeatCount = store.GetInt("IdleDefeatCount", 0);
    bossTimeSec = store.GetInt("IdleBossTimeSec", 0);
    bossTimeMaxSec = store.GetInt("IdleBossTimeMaxSec", 0);
    // Time left on the boss clock counts as a boss wave too: a saved 12 seconds with the flag off
    // still gives true.
    isBossWave = store.GetBool("IdleIsBossWave", false) || bossTimeSec > 0;
    if (herosData) herosData->newAddHeroSlotIndex = 0;
    return board && board->IsLoadBlocksFile(blockSaveFileName);
}

// The order matters. The squad has to be set before units are looked up by slot, the board's
// restore has to be over before its units are removed, and the offline result comes last because
// it reads the living units tagged "Player". The result is the board's alone: false tells
// PlayBattle to start a new one.
bool IdleBattleManager::LoadBlocks() {
    SetMySquad();
    SetStageWave(stageIndex(), waveIndex());
    if (waveData) LoadStageBG(waveData->key);
    bool ok = false;
    if (BlockManager* board = blockManager.get()) {
        board->LoadBackUp(backupSaveFileName);
        ok = board->LoadBlocks(blockSaveFileName);
    }
    // The health records live in StageData and Delete does not clear them, so without this a run
    // begun again would put the earlier run's units on the field.
    if (stageData && stageIndex() == 1 && waveIndex() == 1) {
        stageData->idlePlayerUnitsHealth.fill(0);
        stageData->idleEnemyUnitsHealth.fill(0);
    }
    // The board's restore has just sent a unit for every hero tile; the field comes back from the health
    // records instead, which are empty after the app has been started anew.
    if (ObjectPooler* pool = ObjectPooler::Instance())
        for (engine::GameObject* obj : engine::GameObject::FindGameObjectsWithTag("Player"))
            if (obj->GetComponent<HeroControll>()) pool->Despawn(obj);
    if (stageData) {
        // A copy, because the units spawned in the loop may write to the live records while it is
        // still reading.
        const auto records = stageData->idlePlayerUnitsHealth;
        for (size_t i = 0; i < records.size(); ++i) {
            // Zero is a fallen unit or an empty slot; neither is brought back.
            if (records[i] <= 0) continue;
            const std::string key = GetSquadKey(Whos::Player, static_cast<int>(i));
            if (key.empty()) continue;
            if (HeroControll* unit = SpawnUnit(Whos::Player, key, 0, false)) unit->SetHealth(records[i]);
        }
    }
    CalculateAutoBattleResult();
    return ok;
}

// Makes a stage and wave current: looks up the units and the boss, sets the enemy squad and raises
// what the player has reached. The table is searched by stage alone, and a stage that is not found
// leaves waveData null and the enemy squad empty.
void IdleBattleManager::SetStageWave(int st, int wv) {
    stageIndex() = st;
    waveIndex() = wv;
    waveData = stageData ? stageData->FindIdleWave(stageIndex()) : nullptr;
    // Cleared first, so a stage with fewer units keeps no pointer from the one before.
    waveUnitsDB.fill(nullptr);
    waveBossDB = nullptr;
    waveUnits.clear();
    if (waveData && herosData) {
        for (size_t i = 0; i < waveData->units.size() && i < waveUnitsDB.size(); ++i) {
            waveUnitsDB[i] = herosData->FindByKey(waveData->units[i]);
            if (stageIndex() > 20) InvenData::Add(waveData->units[i], 0, "default");
        }
        waveBossDB = herosData->FindByKey(waveData->boss);
        waveUnits = waveData->units;
    }
    SetSquad(Whos::Enemy, waveUnits);
    if (playerData && waveData && playerData->Book() < waveData->stage) playerData->SetBook(waveData->stage);
    if (stageData) stageData->SetIdleStageIndex(stageIndex());
    if (playerData) {
        // This mark only rises here: going back to stage 5 after reaching 9 leaves it at 9 and
        // writes nothing.
        if (playerData->highStage < stageIndex()) {
            playerData->highStage = stageIndex();
            playerData->SaveRes();
        }
        if (stageIndex() > 3) playerData->SetPlaySwitch(PLAYSWITCH::ShopMenu, 1);
        if (stageIndex() > 2) playerData->SetPlaySwitch(PLAYSWITCH::HomeMenu, 1);
        // The badge needs stage 20 itself, while the switches above hold for the later stages too.
        // The offline result calls this for one stage after another, so going from 18 to 22 still
        // passes 20.
        if (stageIndex() == 20) playerData->SetBadge(CHECKBADGE::idleQuestMenu);
    }
    kits::Services::Get().pushAnalytics().LogEvent("Adventure", "Stage", static_cast<int64_t>(stageIndex()));
}

// Wipes the run but leaves the player's highStage and Book as they are. Stage and wave go to 1,
// not 0, because Save turns away a stage of 0.
void IdleBattleManager::Delete() {
    stageIndex() = 1;
    waveIndex() = 1;
    if (playerData) {
        playerData->gold = 0;
        playerData->SaveRes();
        playerData->ResetDecSlotLevelAll(0);
        playerData->SaveDecs();
    }
    engine::PreferenceStore& store = Store();
    for (const char* key : kRunKeys)
        store.DeleteKey(key);
    for (const char* item : {"Timer", "Healer", "Power"})
        InvenData::Remove(item);
    if (herosData) herosData->newAddHeroSlotIndex = 0;
    if (BlockManager* board = blockManager.get()) {
        board->DeleteBlock(blockSaveFileName);
        board->DeleteBackUp(backupSaveFileName);
    }
}

void IdleBattleManager::SetList() {
    SetMySquad();
    Save();
}

// ---------------------------------------------------------------- the battle routine

engine::Routine IdleBattleManager::PlayBattle() {
    // Takes the state from Wait through Ready to Play, then handles input and speed once a frame
    // until something else moves the state off Play.
    if (!stageData) co_return;
    stageData->state = BattleState::Wait;
    if (IdleBattleReturnUI* window = returnUI.get())
        if (engine::GameObject* panel = window->windowUI.get()) panel->SetActive(false);
    if (CameraManager* camera = cameraManager.get()) camera->FocusCamera(CameraFocus::Unit);
    // LoadBlocks hands units back to the pool and spawns others, so the pool has to be complete
    // before it runs.
    co_await engine::WaitUntil([] {
        const ObjectPooler* pool = ObjectPooler::Instance();
        return pool && pool->isLoadComplete;
    });
    stageData->state = BattleState::Ready;
    if (IdleBattleUI* screen = IdleBattleUI::instance()) screen->ShowStageUI();
    if (GameManager* app = GameManager::instance()) app->Fade(FADE::OUT);
    Load();
    stageData->enemysCount = 0;
    BlockManager* board = blockManager.get();
    if (LoadBlocks()) {
        if (board) board->StartAnim();
    } else {
        // Rewards still queued would be handed to the new board by UnitsTick, so they are dropped
        // before it starts.
        stageData->RemoveRewardItemAll();
        if (board) board->OnStart(0);
    }
    // The offline result returns before its own quest search when the absence was short or no unit
    // stands, so the search is made here for those cases too.
    nextIdleQuest = stageData->FindNextIdleQuest(stageIndex());
    if (CameraManager* camera = cameraManager.get())
        if (StageManager* background = stageManager.get()) {
            std::vector<engine::Transform*> anchors;
            for (const auto& t : background->squadGroupPos)
                if (engine::Transform* p = t.get()) anchors.push_back(p);
            camera->SetSpawnPoints(anchors);
        }
    StartCoroutine(PlayWave());
    StartCoroutine(PlayUnits());
    StartCoroutine(PlayTimer());
    // PlayUnits and PlayTimer are already started but wait for this state, so their ticks do not
    // begin while the field is being set up.
    stageData->state = BattleState::Play;
    TalkManager::Instance()->DoEvent(1, false);
    while (stageData->state == BattleState::Play) {
        co_await engine::NextFrame();
        // A pause holds back input and leaves the time scale as it was last set.
        co_await engine::WaitWhile([this] { return IsPaused(); });
        UpdateInput();
        isFastPlay = playerData && playerData->isMagicTimer;
        // Set anew on each pass, so the speed goes back to 1 as soon as the loop sees isMagicTimer
        // off.
        engine::Time::SetTimeScale(isFastPlay ? fastPlaySpeed : 1.0f);
    }
    engine::Time::SetTimeScale(1.0f);
}

// ---------------------------------------------------------------- the unit upkeep

engine::Routine IdleBattleManager::PlayUnits() {
    co_await engine::WaitUntil([this] { return stageData->state == BattleState::Play; });
    while (true) {
        co_await engine::WaitForSeconds(kTickSeconds);
        // Checked after the wait, so a tick that falls due during a pause is held until the pause
        // ends.
        co_await engine::WaitWhile([this] { return IsPaused(); });
        UnitsTick();
    }
}

// One pass of upkeep: it records the living units' health by slot, moves both squad anchors behind
// their lines, then carries tiers, rewards and new heroes between the board and the player's data.
// Without a board that last part is left out.
void IdleBattleManager::UnitsTick() {
    if (!stageData) return;
    StageManager* background = stageManager.get();
    // Cleared before it is filled, so a unit that fell since the last pass leaves 0, which
    // LoadBlocks takes as no unit.
    stageData->idlePlayerUnitsHealth.fill(0);
    // Starting from 0 keeps the anchor at -1 or further left: units at -3 and 2 put it at -4,
    // units at 2 and 5 put it at -1.
    float xp = 0;
    for (engine::GameObject* obj : engine::GameObject::FindGameObjectsWithTag("Player")) {
        const HeroControll* unit = obj->GetComponent<HeroControll>();
        if (!unit || unit->health <= 0) continue;
        if (unit->squadIndex >= 0 && unit->squadIndex < StageData::kIdleUnits)
            stageData->idlePlayerUnitsHealth[static_cast<size_t>(unit->squadIndex)] = unit->health;
        xp = std::min(xp, obj->transform()->position().x);
    }
    if (background && !background->squadGroupPos.empty())
        if (engine::Transform* anchor = background->squadGroupPos[0].get()) {
            engine::Vector3 p = anchor->position();
            p.x = xp - 1;
            anchor->SetPosition(p);
        }
    // The records are filled here as well as by the units' own ticks, so leaving the scene between this
    // pass and the units' next ticks never loses them.
    totalEnemyHealth = 0;
    stageData->idleEnemyUnitsHealth.fill(0);
    float xe = 0;
    for (engine::GameObject* obj : engine::GameObject::FindGameObjectsWithTag("Enemy")) {
        const HeroControll* unit = obj->GetComponent<HeroControll>();
        if (!unit) continue;
        xe = std::max(xe, obj->transform()->position().x);
        // A boss still pushes the anchor back, but it stays out of the total and the slot records,
        // so a resume does not bring it back as an ordinary unit.
        if (unit->isBoss) continue;
        totalEnemyHealth += unit->health;
        if (unit->health > 0 && unit->squadIndex >= 0 && unit->squadIndex < StageData::kIdleUnits)
            stageData->idleEnemyUnitsHealth[static_cast<size_t>(unit->squadIndex)] = unit->health;
    }
    if (background && background->squadGroupPos.size() > 1)
        if (engine::Transform* anchor = background->squadGroupPos[1].get()) {
            engine::Vector3 p = anchor->position();
            // If enemySquadMinX were 4, a rearmost enemy at 6 would put the anchor at 7, and an
            // empty field would leave it at 5.
            p.x = std::max(xe, enemySquadMinX) + 1;
            anchor->SetPosition(p);
        }
    BlockManager* board = blockManager.get();
    if (!board) return;
    if (board->maxValue < InvenData::invenHighTier()) board->maxValue = InvenData::invenHighTier();
    // The tier is the highest tile's value less 1, so a highest tile of 8 is tier 7. It is
    // reported when it changes, not on each pass.
    if (playerTier() != board->highValue - 1) {
        kits::Services::Get().pushAnalytics().LogEvent("Adventure", "HighTier",
                                                       static_cast<int64_t>(board->highValue - 1));
        playerTier() = board->highValue - 1;
    }
    if (stageData->GetRewardItemCount() > 0 && board->blankCount > 0) {
        // Copied, because the entry is removed below. One reward is placed per pass and needs a
        // blank cell; the others wait in the queue.
        const RewardItem item = *stageData->GetRewardItem(0);
        board->AddBox(item.id, item.value);
        stageData->RemoveRewardItem(0);
        // Makes the next TimerTick save the board with the new box on it.
        board->isMoveBlock = true;
    }
    // 0 means no new hero. Gaining the hero does not depend on the card: if the window is already
    // open the card is passed over, while the inventory entry and AddDec still go ahead.
    if (herosData && herosData->newAddHeroSlotIndex > 0) {
        const std::string key = herosData->GetHeroSlotKey(herosData->newAddHeroSlotIndex);
        if (!key.empty()) {
            if (ResearchSelectManager* window = selectCardManager.get())
                if (!window->gameObject()->activeSelf()) window->SetCard(0, key, 0);
            if (InvenData::GetAmount(key) <= 0) InvenData::Add(key, 1, "default");
            if (playerData) playerData->AddDec(key, true);
        }
        herosData->newAddHeroSlotIndex = 0;
    }
}

// ---------------------------------------------------------------- the one-second timer

engine::Routine IdleBattleManager::PlayTimer() {
    if (herosData) herosData->ResetSlotDelayTimes();
    co_await engine::WaitUntil([this] { return stageData->state == BattleState::Play; });
    while (true) {
        co_await engine::WaitForSeconds(1.0);
        // Time spent in a pause adds at most the one tick that was already due, so a long pause
        // does not count as play time.
        co_await engine::WaitWhile([this] { return IsPaused(); });
        TimerTick();
    }
}

engine::Routine IdleBattleManager::PlayWin() {
    co_await engine::WaitForSeconds(3.0);
    if (stageData) stageData->Save();
}

// Board changes are gathered here: several moves between two ticks lead to one save. The flag is
// dropped before the save, so a later move sets it again for the next tick.
void IdleBattleManager::TimerTick() {
    playTimeSec() += 1;
    CheckHolyLevel();
    if (BlockManager* board = blockManager.get(); board && board->isMoveBlock) {
        board->isMoveBlock = false;
        SaveBlocks();
    }
}
