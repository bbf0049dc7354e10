// The wave controller: set-up, the battle routine, the SP step, win, defeat and the exits; the unit spawns,
// the castles, the field watch; the three-level schedule with its level timer; the tap gate.
#include "modes/wave_battle_manager.h"

#include <algorithm>
#include <numeric>

#include "board/block_manager.h"
#include "combat/camera_manager.h"
#include "combat/hero_controll.h"
#include "combat/sp_manager.h"
#include "foundation/fade_image.h"
#include "foundation/game_manager.h"
#include "foundation/heros_data.h"
#include "foundation/inven_data.h"
#include "foundation/object_pooler.h"
#include "foundation/player_data.h"
#include "kits/services.h"
#include "modes/field_sp.h"
#include "modes/wave_data.h"
#include "modes/win_ui.h"

namespace {

// A pool that does not exist yet counts as not loaded, so the routines that wait on this keep
// waiting.
bool PoolLoaded() {
    const ObjectPooler* pool = ObjectPooler::Instance();
    return pool && pool->isLoadComplete;
}

// Leaves z out, so depth has no say in who leads. Neither pointer may be null.
float PlaneDistance(const engine::Transform* a, const engine::Transform* b) {
    return engine::Vector2::Distance(a->position().xy(), b->position().xy());
}

}  // namespace

// A sender has to use exactly these strings; renaming a method does not affect it, changing a
// string does.
WaveBattleManager::WaveBattleManager() {
    RegisterMessage("Restart", &WaveBattleManager::Restart);
    RegisterMessage("Close", &WaveBattleManager::Close);
    RegisterMessage("Next", &WaveBattleManager::Next);
}

// Fills in only the references that are still empty, so one assigned beforehand is kept.
void WaveBattleManager::Awake() {
    if (!playerData) playerData = PlayerData::Instance();
    if (!herosData) herosData = HerosData::Instance();
    if (!stageData) stageData = StageData::Instance();
    if (!waveData) waveData = WaveData::Instance();
    kits::Services::Get().realtime().SetOfflineMode(true);
    // Not saved: the wave mode leaves the saved mode as the scene before it left it.
    if (stageData) stageData->mode = StageMode::StageBattle;
    if (FadeImage* overlay = fade.get()) overlay->Set(FADE::OUT);
}

// The squad has to be in place before the routines start: SetCastles looks up the castle's key in
// these slots, and the board's limit comes from their highest tier.
void WaveBattleManager::Start() {
    InitData();
    if (playerData && herosData) {
        // The squad selected before the scene, without a leading figure: tile value n shows slot n - 1.
        if (const PlayerDec* dec = playerData->GetDec(playerData->selectedHeroDecIndex))
            herosData->SetHeroSlot(dec->slots);
        else
            herosData->SetHeroSlot(std::vector<PlayerSlot>{});
        // Read after SetHeroSlot, since the highest tier is that of the slots just set.
        if (BlockManager* board = blockManager.get()) board->maxValue = herosData->GetHeroSlotMaxTier();
    }
    // The two routines run side by side and meet through stageData->state: PlayBlock holds the
    // board back until PlayBattle moves on from Wait.
    StartCoroutine(PlayBlock());
    StartCoroutine(PlayBattle());
}

// Null when a table is absent or has no row for the current position; PlayWave reports that case
// and PlayWaveTimer simply ends.
const WaveDBData* WaveBattleManager::CurrentWave() const {
    if (!waveData || !stageData) return nullptr;
    return waveData->FindWave(stageData->StageIndex(), stageData->WaveIndex());
}

// Accepts null, so a result of SpawnUnit can be passed straight in. A Boss row is registered
// inside SpawnUnit and then offered again by the caller; the comparison keeps it from going
// through AddCastle twice.
void WaveBattleManager::RegisterCastle(Whos whos, HeroControll* unit) {
    if (!unit || !stageData || Castle(whos) == unit) return;
    stageData->AddCastle(whos, unit);
}

// ---------------------------------------------------------------- the battle routine

engine::Routine WaveBattleManager::PlayBlock() {
    co_await engine::WaitUntil(PoolLoaded);
    // Missing stage data ends the wait as well, since no state would ever change to release it.
    co_await engine::WaitUntil([this] { return !stageData || stageData->state != BattleState::Wait; });
    if (BlockManager* board = blockManager.get()) board->OnStart(3);
}

// Carries one battle from clearing up to its result. Start runs it for the first wave and PlayNext
// for those that follow in the same scene, so whatever an earlier battle left behind has to be
// reset here.
engine::Routine WaveBattleManager::PlayBattle() {
    if (WinUI* win = winUI.get()) win->gameObject()->SetActive(false);
    if (engine::GameObject* defeat = defeatUI.get()) defeat->SetActive(false);
    if (CameraManager* camera = cameraManager.get()) camera->FocusCamera(CameraFocus::Wide);
    co_await engine::WaitUntil(PoolLoaded);
    if (!stageData) co_return;
    LoadStageBG();
    StartCoroutine(FollowCamera());
    // Wait holds until the field is built; the change to Ready lets PlayBlock open the board, and
    // Play releases the enemy schedule and the SP step.
    stageData->state = BattleState::Wait;
    if (SPManager* gauge = SPManager::instance()) gauge->Refresh();
    // The castles of an earlier battle (the pools keep their objects) must not decide this one, nor add
    // their health to this battle's maximum.
    for (auto& castle : stageData->castles)
        castle = nullptr;
    // Has to come before SetCastles and PlayWave, which register the new castles.
    stageData->playerMaxHealth = stageData->enemyMaxHealth = 0;
    SetCastles();
    StartCoroutine(PlayWave());
    // Gives PlayWave a frame to put up the enemy castle before the state moves on.
    co_await engine::NextFrame();
    stageData->state = BattleState::Ready;
    co_await engine::WaitForSeconds(kStartSeconds);
    stageData->state = BattleState::Play;
    while (stageData->state == BattleState::Play) {
        UpdateTouch();
        // The player's castle is tested first, so if both fall in the same frame the battle is
        // lost. A side with no registered castle decides nothing.
        if (HeroControll* own = Castle(Whos::Player); own && own->health <= 0) {
            // Set before the result routine starts, so PlayWave stops sending and Update stops the
            // SP step while the result is pending.
            stageData->state = BattleState::Defeat;
            StartCoroutine(PlayDefeat());
            co_return;
        }
        if (HeroControll* enemy = Castle(Whos::Enemy); enemy && enemy->health <= 0) {
            stageData->state = BattleState::Win;
            StartCoroutine(PlayWin());
            co_return;
        }
        co_await engine::NextFrame();
    }
}

// The stage mode's SP step: the cap follows the board up, the castle earns SP, the board shows it.
void WaveBattleManager::Update() {
    // No SP is earned during set-up, the start delay or the result screens.
    if (!stageData || !playerData || stageData->state != BattleState::Play) return;
    StepFieldSP(*playerData, *stageData, blockManager.get(), Castle(Whos::Player) != nullptr);
}

// ---------------------------------------------------------------- results and exits

bool WaveBattleManager::NextWave(int& stage, int& wave) const {
    // From stage 3 wave 5 this tries wave 6, then stage 4 wave 1; if neither exists, both
    // arguments keep their values. It asks the stage table, whereas CurrentWave reads the wave
    // table, so a position needs a row in both to be fought.
    if (stageData->FindWave(stage, wave + 1)) {
        ++wave;
        return true;
    }
    if (stageData->FindWave(stage + 1, 1)) {
        ++stage;
        wave = 1;
        return true;
    }
    return false;
}

// Opens the next position and saves, but leaves the current indexes alone; PlayNext is what moves
// them. The progress is therefore kept even if the player closes instead of going on.
engine::Routine WaveBattleManager::PlayWin() {
    if (CameraManager* camera = cameraManager.get()) camera->ChangeCamera(3);
    co_await engine::WaitForSeconds(kResultSeconds);
    if (WinUI* win = winUI.get()) win->SetStage();
    // Local copies, because NextWave advances its arguments.
    int stage = stageData->StageIndex(), wave = stageData->WaveIndex();
    if (NextWave(stage, wave)) {
        stageData->OpenStage(stage, wave);
        stageData->Save();
    }
}

// Opens and saves nothing, so a lost battle leaves the progress as it was.
engine::Routine WaveBattleManager::PlayDefeat() {
    if (CameraManager* camera = cameraManager.get()) camera->ChangeCamera(3);
    co_await engine::WaitForSeconds(kResultSeconds);
    if (engine::GameObject* defeat = defeatUI.get()) defeat->SetActive(true);
}

// The handler returns at once; the fade and the scene load go on in the routine.
void WaveBattleManager::Restart() {
    StartCoroutine(PlayRestart());
}

void WaveBattleManager::Close() {
    StartCoroutine(PlayClose());
}

// Goes on without a fade, as the next wave normally stays in this scene.
void WaveBattleManager::Next() {
    StartCoroutine(PlayNext());
}

namespace {

// Without an overlay the caller goes on at once, so a scene can change even where no fade is set
// up.
engine::Routine DarkenScreen(FadeImage* overlay) {
    if (!overlay) co_return;
    overlay->Set(FADE::IN);
    // The wait keeps a reference and tests it on every check, so it also ends if the overlay goes
    // away during the fade.
    engine::Ref<FadeImage> held = overlay;
    co_await engine::WaitWhile([held] { return held && held->isPlaying; });
}

}  // namespace

engine::Routine WaveBattleManager::PlayRestart() {
    co_await DarkenScreen(fade.get());
    // PlayBlock opens the board as soon as the state is not Wait, so a leftover Play or Defeat
    // must not remain for the battle that follows.
    if (stageData) stageData->state = BattleState::Wait;
    // Ends the field watch and the wave timer, whose loops have no end of their own.
    StopAllCoroutines();
    GameManager::LoadScene("StageBattleScene");
}

engine::Routine WaveBattleManager::PlayClose() {
    // The load comes after the fade has finished, so the change of scene is hidden by the dark
    // screen.
    co_await DarkenScreen(fade.get());
    GameManager::LoadScene("MainMenuScene");
}

// Moves on inside the running scene. The field is emptied first, since pooled units left standing
// would be counted and fought in the next battle.
engine::Routine WaveBattleManager::PlayNext() {
    DespawnUnitAll();
    if (!stageData) co_return;
    int stage = stageData->StageIndex(), wave = stageData->WaveIndex();
    // Reached after the last wave of the last stage: there is nothing left to play, and the
    // indexes stay as they are.
    if (!NextWave(stage, wave)) {
        GameManager::LoadScene("MainMenuScene");
        co_return;
    }
    if (stage != stageData->StageIndex()) stageData->SetStageIndex(stage);
    stageData->SetWaveIndex(wave);
    stageData->Save();
    // Has to precede the start below, which it would otherwise stop too. Without it, the finished
    // battle's field watch and wave timer would run on beside the new ones, and two timers would
    // advance the same clock.
    StopAllCoroutines();
    // The board keeps its tiles and goes on playing.
    StartCoroutine(PlayBattle());
}

// Covers both sides by tag. Each tag's objects are gathered into a list first, so handing them
// back does not disturb the search.
void WaveBattleManager::DespawnUnitAll() {
    if (ObjectFastPooler* effects = ObjectFastPooler::Instance()) effects->DespawnAll();
    ObjectPooler* units = ObjectPooler::Instance();
    if (!units) return;
    for (const char* tag : {"Player", "Enemy"})
        for (engine::GameObject* obj : engine::GameObject::FindGameObjectsWithTag(tag))
            units->Despawn(obj);
}

void WaveBattleManager::LoadStageBG() {
    // The background belongs to the stage, not the wave: wave 4 takes its name from the wave 1 row
    // too. Without that row the name is empty.
    const StageDBData* first = stageData ? stageData->FindWave(stageData->StageIndex(), 1) : nullptr;
    stageName = first ? first->key : std::string();
    SwapStageBG(stages, stageName);
}

// ---------------------------------------------------------------- units

HeroControll* WaveBattleManager::SpawnUnit(Whos whos, std::string_view key, int level, engine::Vector3 pos,
                                           bool isBoss) {
    // The refusals down to the unit caps come before the pool is touched, so a caller can simply
    // try again later.
    if (!herosData || !stageData || !playerData) return nullptr;
    const SHeroDB* row = herosData->FindByKey(key);
    if (!row) return nullptr;
    // Skills take no place on the field, so they skip the caps and the pool.
    if (row->Category == "Skill") return playerData->SpawnSkill(whos, key, level, Castle(whos));
    // Compared with the count WatchField last took: with a maximum of 30, a count of 29 lets the
    // unit in and 30 refuses it.
    if (whos == Whos::Player && stageData->playersCount >= stageData->playersMaxCount) return nullptr;
    if (whos == Whos::Enemy && stageData->enemysCount >= stageData->enemysMaxCount) return nullptr;
    ObjectPooler* pool = ObjectPooler::Instance();
    engine::GameObject* obj = pool ? pool->SpawnFromPool("Battle" + row->Prefab) : nullptr;
    HeroControll* unit = obj ? obj->GetComponent<HeroControll>() : nullptr;
    StageManager* background = stageManager.get();
    if (!unit || !background || background->spawnPoints.size() < 2) {
        // The pool has already given the object out, so it goes back before the spawn is refused.
        if (obj && pool) pool->Despawn(obj);
        return nullptr;
    }
    // A player unit goes from point 0 to point 1, an enemy from 1 to 0.
    const engine::Transform* from = background->spawnPoints[whos == Whos::Player ? 0 : 1].get();
    const engine::Transform* to = background->spawnPoints[whos == Whos::Enemy ? 0 : 1].get();
    engine::Vector3 start =
        (from ? from->position() : engine::Vector3::zero()) + engine::Vector3(pos.x, pos.y, 0);
    engine::Vector3 destination = to ? to->position() : engine::Vector3::zero();
    if (row->Category == "Unit") {
        // Six lanes, 0 to 0.5 below the spawn line.
        const engine::Vector3 lane(0, 0.1f * static_cast<float>(engine::Random::Range(0, 6)), 0);
        // Start and destination move down together, so the unit stays in its lane over the whole
        // route.
        start = start - lane;
        destination = destination - lane;
    }
    // Every unit of the wave mode fights at rank 1.
    unit->SetBattle(whos, *row, level, 1, start, destination);
    // The category alone is enough, which matters because PlayWave passes false for the enemy
    // castle. Registering the boss as its side's castle makes its fall decide the battle.
    if (isBoss || row->Category == "Boss") {
        unit->isBoss = true;
        RegisterCastle(whos, unit);
        unit->transform()->SetLocalScale({2, 2, 2});
    } else if (row->Category == "Unit") {
        // Stays quiet while the side has no castle yet.
        if (HeroControll* castle = Castle(whos))
            if (engine::Animator* a = castle->anim.get()) a->SetTrigger("Spawn");
    }
    if (stageData->state == BattleState::Play)
        StartCoroutine(whos == Whos::Player ? SpawnCamera() : SpawnEnemyCamera());
    return unit;
}

// The tap gate receives this as its answer on whether the hero was really sent.
bool WaveBattleManager::SpawnPlayer(std::string_view key, int level, float spawnPosX) {
    return SpawnUnit(Whos::Player, key, level, {spawnPosX, 0, 0}, false) != nullptr;
}

// The squad's slot of tier kCastleTier supplies the castle, at its inventory level or 1 without an
// entry. With that slot empty, "Castle" is used at level 1. Too few spawn points leave the player
// without a castle.
void WaveBattleManager::SetCastles() {
    StageManager* background = stageManager.get();
    if (!background || background->spawnPoints.size() < 2) return;
    playerSpawnPos = background->spawnPoints[0];
    camerTransform = playerSpawnPos;
    enemySpawnPos = background->spawnPoints[1];
    std::string key = herosData ? herosData->GetHeroSlotKeyByTier(kCastleTier) : std::string();
    int level = 1;
    if (key.empty())
        key = "Castle";
    else if (const Inventory* own = InvenData::Find(key))
        level = own->level;
    // SpawnUnit registers just bosses by itself, so an ordinary castle has to be registered here.
    RegisterCastle(Whos::Player, SpawnUnit(Whos::Player, key, level, engine::Vector3::zero(), false));
}

// Loops until StopAllCoroutines; PlayBattle starts a fresh one for each battle.
engine::Routine WaveBattleManager::FollowCamera() {
    while (true) {
        co_await engine::WaitForSeconds(kWatchSeconds);
        WatchField();
    }
}

// Recounts both sides for the caps in SpawnUnit, then picks what the camera follows. The player's
// leader is the unit farthest from the home point, the enemy's the one nearest to it.
void WaveBattleManager::WatchField() {
    if (!stageData) return;
    const engine::Transform* home = playerSpawnPos.get();
    const std::vector<engine::GameObject*> players = engine::GameObject::FindGameObjectsWithTag("Player");
    // The castle is left out of the count: one castle and three heroes give 3.
    stageData->playersCount = static_cast<int>(players.size()) - 1;
    engine::Transform* frontPlayer = nullptr;
    // A unit still on the home point has distance 0 and must be able to beat this start value.
    float playerDistance = -1;
    for (engine::GameObject* obj : players) {
        if (!home || obj->name() == "BattleTower") continue;
        if (const float d = PlaneDistance(obj->transform(), home); d > playerDistance) {
            playerDistance = d;
            frontPlayer = obj->transform();
        }
    }
    const std::vector<engine::GameObject*> enemies = engine::GameObject::FindGameObjectsWithTag("Enemy");
    stageData->enemysCount = static_cast<int>(enemies.size()) - 1;
    engine::Transform* frontEnemy = nullptr;
    float enemyDistance = 999;
    for (engine::GameObject* obj : enemies) {
        if (!home || obj->name() == "BattleTower") continue;
        if (const float d = PlaneDistance(obj->transform(), home); d <= enemyDistance) {
            enemyDistance = d;
            frontEnemy = obj->transform();
        }
    }
    engine::VirtualCamera* view = virtualCamera.get();
    if (!view) return;
    engine::Transform* follow = playerSpawnPos.get();
    // An enemy that has come past the player's leader takes the view: enemy at 3 and leader at 5
    // shows the enemy, enemy at 8 shows the leader. With no units the view rests on the home
    // point.
    if (frontEnemy && (!frontPlayer || enemyDistance < playerDistance))
        follow = frontEnemy;
    else if (frontPlayer)
        follow = frontPlayer;
    if (view->follow.get() != follow) view->follow = follow;
}

// The manager is looked up anew after the wait, since it may have gone in those two seconds.
engine::Routine WaveBattleManager::SpawnCamera() {
    if (CameraManager* camera = cameraManager.get()) camera->FocusCamera(CameraFocus::PlayerCastle);
    co_await engine::WaitForSeconds(2.0);
    if (CameraManager* camera = cameraManager.get()) camera->FocusCamera(CameraFocus::Unit);
}

// Finishes immediately, so the camera ignores enemy spawns.
engine::Routine WaveBattleManager::SpawnEnemyCamera() {
    co_return;
}

// ---------------------------------------------------------------- schedule

float WaveBattleManager::WaveUnitSec(const WaveDBData& wave, int index) {
    // Any index other than 0 or 1 gives the values of level 2, so no index is out of range.
    return index == 0 ? wave.unitsec0 : index == 1 ? wave.unitsec1 : wave.unitsec2;
}

// Picks by the same rule as WaveUnitSec; the two must stay in step so that a list runs with its
// own interval.
const std::vector<std::string>& WaveBattleManager::WaveUnitList(const WaveDBData& wave, int index) {
    return index == 0 ? wave.units0 : index == 1 ? wave.units1 : wave.units2;
}

// Puts up the enemy castle, waits for Play and then sends one key after another. PlayWaveTimer
// runs beside it and changes waveUnits, nextUnitSec and unitIndex, so this loop reads them anew on
// every turn.
engine::Routine WaveBattleManager::PlayWave() {
    if (!stageData) co_return;
    stageData->enemysCount = 0;
    stageData->towerLevel = 1;  // the SP income of the player's castle
    const WaveDBData* row = CurrentWave();
    if (!row) {
        engine::Log::Error("wave battle: no wave-table row for stage " +
                           std::to_string(stageData->StageIndex()) + " wave " +
                           std::to_string(stageData->WaveIndex()));
        co_return;
    }
    // The castle is spawned before Play, so both sides' castles can be in place when PlayBattle
    // starts testing them.
    RegisterCastle(Whos::Enemy, SpawnUnit(Whos::Enemy, row->castle, 1, engine::Vector3::zero(), false));
    if (CameraManager* camera = cameraManager.get()) camera->FocusCamera(CameraFocus::Wide);
    co_await engine::WaitUntil([this] { return stageData->state == BattleState::Play; });

    if (CameraManager* camera = cameraManager.get()) camera->FocusCamera(CameraFocus::EnemyCastle);
    co_await engine::WaitForSeconds(kCastleLookSeconds);
    if (CameraManager* camera = cameraManager.get()) camera->FocusCamera(CameraFocus::Unit);
    // The first entry is a delay before the first enemy, on top of the look at the castle; an
    // empty list means no delay.
    co_await engine::WaitForSeconds(row->startsecs.empty() ? 0.0 : static_cast<double>(row->startsecs[0]));

    // Levels run from 0 to 2, matching the three lists and intervals of a row.
    waveMaxLevel = 2;
    waveLevel = 0;
    nextUnitSec = row->unitsec0;
    waveUnits = row->units0;
    // Each battle starts its list at the first key, whatever the battle before left.
    unitIndex = 0;
    // Started after the delay and after the level fields are set, so the wave clock begins at zero
    // with the first enemy.
    StartCoroutine(PlayWaveTimer());
    auto decided = [this] {
        return stageData->state == BattleState::Win || stageData->state == BattleState::Defeat;
    };
    while (!decided()) {
        // Keeps the index valid for whichever list is in place now. An empty list sends nothing,
        // yet the loop lives on for the next level's list.
        if (unitIndex < 0 || static_cast<size_t>(unitIndex) >= waveUnits.size()) unitIndex = 0;
        // A refused send (a full side, an empty pool) is tried again with the same key next time.
        if (!waveUnits.empty() && SpawnUnit(Whos::Enemy, waveUnits[static_cast<size_t>(unitIndex)], 1,
                                            engine::Vector3::zero(), false))
            unitIndex = (unitIndex + 1) % static_cast<int>(waveUnits.size());
        // A level change does not cut short a wait already running; the new interval applies from
        // the next one.
        co_await engine::WaitForSeconds(nextUnitSec);
    }
}

engine::Routine WaveBattleManager::PlayWaveTimer() {
    const WaveDBData* row = CurrentWave();
    if (!row) co_return;
    // The battle's own copy: the loaded table keeps its values for the next battle of the row.
    startsecs_ = row->startsecs;
    // Summed once, entry 0 included, and not renewed when the thresholds are halved later. Entries
    // 5, 30, 60, 90 give 185, which caps the clock and scales the bar: after 37 seconds it shows 1
    // - 37/185 = 0.8.
    const int total = std::accumulate(startsecs_.begin(), startsecs_.end(), 0);
    waveSeconds_ = 0;
    while (true) {
        co_await engine::WaitForSeconds(1.0);
        waveSeconds_ = std::min(waveSeconds_ + 1, total);
        if (engine::Image* bar = waveTimeBar.get())
            bar->SetFillAmount(total > 0 ? 1.0f - static_cast<float>(waveSeconds_) / static_cast<float>(total)
                                         : 0.0f);
        // Starts at 1, so entry 0 is never a threshold. With 5, 30, 60, 90, level 1 begins at 30
        // and level 2 at 60, and 90 starts the pass over. A list of three entries has no fourth
        // threshold, so level 2 then stays.
        const int next = waveLevel + 1;
        if (static_cast<size_t>(next) >= startsecs_.size() ||
            waveSeconds_ < startsecs_[static_cast<size_t>(next)])
            continue;
        if (waveLevel < waveMaxLevel) {
            waveLevel = next;
            nextUnitSec = WaveUnitSec(*row, next);
            waveUnits = WaveUnitList(*row, next);
        } else {
            // A full pass: again from level 0, every threshold halved but never below one pass of level 0.
            waveLevel = 0;
            waveSeconds_ = 0;
            nextUnitSec = row->unitsec0;
            waveUnits = row->units0;
            // The interval loses its fraction: four keys at 5.5 seconds count as 4 * 5 = 20.
            // Thresholds 5, 30, 60, 90 then become 20, 20, 30, 45.
            const int pass = static_cast<int>(row->units0.size()) * static_cast<int>(row->unitsec0);
            for (int& threshold : startsecs_)
                threshold = std::max(threshold / 2, pass);
        }
        // Both branches have put in another list, so sending begins at its first key.
        unitIndex = 0;
    }
}

// ---------------------------------------------------------------- taps

void WaveBattleManager::TouchSpawnHero(HeroControll* hero) {
    BlockManager* board = blockManager.get();
    if (!board || !playerData) return;
    // The rules of the tap are left to TapFieldHero; the callback gives it this mode's own spawn,
    // without a sideways shift, and tells it whether the unit came.
    TapFieldHero(*board, *playerData, hero,
                 [this](const std::string& key, int level) { return SpawnPlayer(key, level, 0); });
}
