// The idle run's waves: ten a stage, growing in number; the banded enemy level and boss health; the
// weakening of the first two runs; the boss wave with its 30-s countdown and the scripted event boss; and
// the holy level that follows the board's highest tile.
#include "board/block_controll.h"
#include "board/block_manager.h"
#include "combat/camera_manager.h"
#include "combat/hero_controll.h"
#include "foundation/heros_data.h"
#include "foundation/object_pooler.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "modes/idle_battle_manager.h"
#include "modes/idle_battle_ui.h"
#include "modes/idle_popups.h"
#include "screens/talk_manager.h"

// Runs for as long as the battle does, looking every 0.1 s and stopping at Win or Defeat. Each
// pass spawns the wave if one is due, then checks the boss clock, then the boss's health, and only
// without a boss the field's total health. The order matters: an expired clock skips the rest of
// the pass.
engine::Routine IdleBattleManager::PlayWave() {
    co_await engine::WaitUntil([this] { return stageData->state == BattleState::Play; });
    if (CameraManager* camera = cameraManager.get()) camera->FocusCamera(CameraFocus::Unit);
    // Enemies already counted on the field are fought first; spawning at once would double the
    // wave.
    bool isNewWave = totalEnemyHealth <= 0;
    while (true) {
        if (stageData->state == BattleState::Win || stageData->state == BattleState::Defeat) co_return;
        co_await engine::WaitForSeconds(0.1);
        co_await engine::WaitWhile([this] { return IsPaused(); });
        // PlayStageClear is in its 3 s wait. Going on here could count the emptied field as one
        // more cleared wave before GoToStage has run.
        if (isBossWaveClear) continue;
        if (isNewWave) {
            totalEnemyMaxHealth = 0;
            const int n = GetWaveEnemyCount();
            for (int i = 0; i < n; ++i) {
                if (HeroControll* unit = SpawnEnemy(i, waveUnitsDB[static_cast<size_t>(i)], false)) {
                    totalEnemyMaxHealth += unit->stat.maxHealth;
                    totalEnemyHealth = totalEnemyMaxHealth;
                }
                co_await engine::WaitForSeconds(0.1);
            }
            totalEnemyHealth = totalEnemyMaxHealth;
            // Skills and failed spawns add no health, so a wave made only of them totals 0 and
            // stays due. With no boss and with waveData set, the branch below counts it as cleared
            // in this same pass.
            isNewWave = !(totalEnemyMaxHealth > 0);
        }
        // A clock at 0 with its maximum still set means expiry, whether PlayBossTimer ran it down
        // or DoLeaveBoss zeroed it. LeaveBossWave clears both, so one fight fails once. The 5 s
        // outlast the 2 s after which PlayLeaveBossWave sets wave 1.
        if (bossTimeMaxSec >= 1 && bossTimeSec <= 0) {
            LeaveBossWave();
            co_await engine::WaitForSeconds(5.0);
            // The failure emptied the field and sent the run back to wave 1, which is fought again.
            isNewWave = true;
            continue;
        }
        if (HeroControll* b = boss.get()) {
            // The maximum is zeroed inside, so a fallen boss that is still referenced is not
            // settled again on a later pass.
            if (b->health <= 0 && bossTimeMaxSec >= 1) {
                bossTimeMaxSec = 0;
                bossTimeSec = 0;
                isBossWave = false;
                isBossWaveClear = true;
                prevStageGold() = stageData->rewardGold;
                StartCoroutine(PlayStageClear());
            }
        } else if (totalEnemyMaxHealth >= 0 && totalEnemyHealth <= 0 && waveData) {
            waveIndex() += 1;
            // Clearing wave 9 of ten steps to 10 and starts the boss. A run already at the last
            // wave is held there instead of reaching 11.
            if (waveIndex() >= kWaves) {
                waveIndex() = kWaves;
                StartBossWave();
            }
            if (stageIndex() == 1 && waveIndex() == 5) {
                playerData->SetPlaySwitch(PLAYSWITCH::HeroMenu, 1);
                TalkManager::Instance()->DoEvent(4, false);
            }
            // The talks form a chain: 4 must be completed before 27 is asked for, from wave 7 of
            // stage 2 on, and StartBossWave needs 27 for the event boss.
            if (stageIndex() == 2 && waveIndex() > 6 && TalkManager::Instance()->IsCompleted(4)) {
                playerData->SetPlaySwitch(PLAYSWITCH::QuestMenu, 1);
                TalkManager::Instance()->DoEvent(27, false);
            }
            isNewWave = true;
            Save();
        }
    }
}

int IdleBattleManager::GetWaveEnemyCount() const {
    return GetWaveEnemyCount(static_cast<int>(waveUnits.size()), stageIndex(), waveIndex());
}

// Integer division makes the wave grow up to the squad's size. With 6 units, stage 1 gives 1 at
// wave 1 and 6 from wave 6 on; at stage 41 the floor lifts wave 1 to 4. The outer min keeps the
// spawn loops within the squad.
int IdleBattleManager::GetWaveEnemyCount(int n, int s, int wave) {
    const int floor = s <= 20 ? 1 : (s <= 40 ? 2 : 4);
    return std::min(n, std::max(floor, n * wave / 6));
}

int IdleBattleManager::GetEnemyLevel() const {
    return GetEnemyLevel(stageIndex());
}

// A quarter of the stage, rounded down, plus a band's share, so levels jump at band edges: stage
// 40 gives 10 + 1 + 4 = 15, stage 41 gives 10 + 1 + 10 = 21. The tests must run from the highest
// band down.
int IdleBattleManager::GetEnemyLevel(int s) {
    const int x = static_cast<int>(static_cast<float>(s) * 0.25f);
    if (s >= 201) return x + 4 * s - 3;
    if (s >= 101) return x + 2 * s - 1;
    if (s >= 81) return x + s;
    if (s >= 61) return x + 1 + (s - 1) / 2;
    if (s >= 41) return x + 1 + (s - 1) / 4;
    if (s >= 31) return x + 1 + (s - 1) / 8;
    if (s >= 21) return x + 1 + (s - 1) / 10;
    if (s >= 11) return x + 1 + (s - 1) / 20;
    return x + 1;
}

float IdleBattleManager::GetEnemyBossHealth(float maxHealth) const {
    return GetEnemyBossHealth(stageIndex(), maxHealth);
}

float IdleBattleManager::GetEnemyBossHealth(int s, float maxHealth) {
    if (s <= 10) return maxHealth * 2;
    if (s <= 20) return maxHealth * 3;
    if (s <= 60) return maxHealth * 5;
    if (s <= 80) return maxHealth * 8;
    return maxHealth * 10;
}

// Null means no unit to count: missing data, no unit to take, or a skill, which is cast instead of
// standing on the field.
HeroControll* IdleBattleManager::SpawnEnemy(int squadIndex, const SHeroDB* heroData, bool isBoss) {
    if (!heroData || !stageData) return nullptr;
    const int level = GetEnemyLevel();
    stageData->enemyLevel = level;
    if (heroData->Category == "Skill") {
        SpawnSkill(Whos::Enemy, heroData->Key, level);
        return nullptr;
    }
    HeroControll* unit = TakeUnit(*heroData);
    if (!unit) return nullptr;
    // A boss takes slot 6 whatever index is passed; StartBossWave's 3 has no effect.
    const int slot = isBoss ? 6 : squadIndex;
    const engine::Vector2 p = GetSquadPosition(Whos::Enemy, slot);
    unit->SetBattle(Whos::Enemy, *heroData, level, isBoss ? 2 : 1, {p.x + 4, p.y, 0}, {p.x, p.y, 0});
    unit->firstShield = 120;
    unit->squadIndex = slot;
    // The weakening below adds to the current damage level, so it has to start from 0.
    unit->stat.SetDamageLevel(0);
    if (isBoss) {
        unit->isBoss = true;
        unit->stat.maxHealth = GetEnemyBossHealth(unit->stat.maxHealth);
        unit->transform()->SetLocalScale({2, 2, 2});
        boss = unit;
    }
    // A first-runs unit with 1000 health gets about 300 up to stage 10, 500 up to 15 and 800 up to
    // 20. A boss is weakened after its multiplier: at stage 5, 1000 becomes 2000, then 600.
    if (playCount <= 1) {
        const int s = stageIndex();
        float weaker = 0;
        float health = 1;
        if (s <= 10) {
            weaker = -0.4f;
            health = 0.3f;
        } else if (s <= 15) {
            weaker = -0.6f;
            health = 0.5f;
        } else if (s <= 20) {
            weaker = -0.8f;
            health = 0.8f;
        }
        if (weaker != 0) {
            unit->stat.SetDamageLevel(unit->stat.damageLevel() + weaker);
            unit->stat.maxHealth *= health;
        }
    }
    // Last, because the boss multiplier and the weakening both change the maximum.
    unit->SetHealth(unit->stat.maxHealth);
    return unit;
}

// Raises the whole wave in one go for GoToStage, without PlayWave's 0.1 s gaps, and sets the
// totals which that routine watches.
void IdleBattleManager::SpawnEnemys() {
    totalEnemyMaxHealth = 0;
    for (int i = 0; i < GetWaveEnemyCount(); ++i)
        if (HeroControll* unit = SpawnEnemy(i, waveUnitsDB[static_cast<size_t>(i)], false))
            totalEnemyMaxHealth += unit->stat.maxHealth;
    totalEnemyHealth = totalEnemyMaxHealth;
}

void IdleBattleManager::StartBossWave() {
    isBossWave = true;
    // Cleared first: below, a null boss is the sign that the golem did not come and the stage's
    // own boss is needed.
    boss = nullptr;
    bossTimeMaxSec = kBossSeconds;
    bossTimeSec = kBossSeconds;
    TalkManager* talk = TalkManager::Instance();
    if (talk->IsCompleted(27) && !talk->IsCompleted(28)) {
        if (HeroControll* golem = SpawnEnemy(3, herosData->FindByKey("SkullGolem"), true)) {
            // On top of the stage's multiplier, so 1000 becomes 200000 at stage 2 before any
            // weakening. Health is set again because SpawnEnemy filled it to the smaller maximum.
            golem->stat.maxHealth *= 100;
            golem->SetHealth(golem->stat.maxHealth);
            golem->stat.damage *= 100;
        }
        talk->DoEvent(28, false);
        isEventBoss = true;
    }
    if (!boss) SpawnEnemy(3, waveBossDB, true);
    if (HeroControll* b = boss.get()) totalEnemyMaxHealth += b->health;
    if (IdleBattleUI* screen = IdleBattleUI::instance()) screen->ShowBossUI();
    PlayBossBGM();
    if (!isEventBoss) talk->DoEvent(6, false);
    // The handle is kept so that LeaveBossWave and DoLeaveBoss can stop the countdown.
    bossTimer_ = StartCoroutine(PlayBossTimer());
}

// Only counts; PlayWave acts on the expiry. A pause holds back the step, not just the next wait.
engine::Routine IdleBattleManager::PlayBossTimer() {
    while (bossTimeSec > 0) {
        co_await engine::WaitForSeconds(1.0);
        co_await engine::WaitWhile([this] { return IsPaused(); });
        bossTimeSec -= 1;
    }
}

// Settles a won boss fight as PlayWave does, but without starting PlayStageClear. PlayWave then
// idles until isBossWaveClear is reset, as ClearStage does.
void IdleBattleManager::ClearBossWave() {
    bossTimeMaxSec = 0;
    bossTimeSec = 0;
    isBossWave = false;
    isBossWaveClear = true;
    if (stageData) prevStageGold() = stageData->rewardGold;
}

// The wave's size comes from waveUnits while the spawn loops index waveUnitsDB unchecked, so that
// list must be at least as long.
void IdleBattleManager::SetWaveEnemySquad(const std::vector<std::string>& units) {
    waveUnits = units;
    SetSquad(Whos::Enemy, units);
}

void IdleBattleManager::CheckHolyLevel() {
    const BlockManager* board = blockManager.get();
    if (!board) return;
    const int h = board->highValue;
    // A highest tile of 12 gives level 2, 13 gives 3. The comparison keeps repeated calls at the
    // same tile from raising the heroes again.
    if (h < 12 || holyLevel == h - 10) return;
    holyLevel = h - 10;
    if (LevelUpUI* popup = levelUpUI.get()) popup->Popup();
    LevelUpPlayerAll();
    Save();
}

void IdleBattleManager::LevelUpPlayerAll() {
    if (BlockManager* board = blockManager.get())
        for (int i = 0; i < kBoardCells; ++i)
            if (BlockControll* cell = board->Cell(i); cell && cell->hero) cell->LevelUpHero();
    if (!playerData) return;
    const PlayerDec* squad = playerData->GetDec(playerData->selectedHeroDecIndex);
    if (!squad) return;
    // A copy, so the loop does not depend on the squad's own list staying unchanged while
    // SpawnUnit runs.
    const std::vector<PlayerSlot> slots = squad->slots;
    for (const PlayerSlot& slot : slots)
        if (!slot.key.empty() && slot.level > 0) SpawnUnit(Whos::Player, slot.key, 0, false);
}
