// The offline result in the scene: the records are taken from the field and the stage table, played by
// IdleOffline, and the field, the stage, the quests and the gold are brought up to what they give.
#include <array>
#include <optional>

#include "combat/hero_controll.h"
#include "engine/storage/preferences.h"
#include "foundation/game_manager.h"
#include "foundation/heros_data.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "modes/idle_battle_manager.h"
#include "modes/idle_offline.h"
#include "modes/idle_quests.h"
#include "modes/idle_return_ui.h"

void IdleBattleManager::CalculateAutoBattleResult() {
    if (!stageData || !herosData) return;
    const int now = GameManager::GetVersionTime();
    OfflineRun run;
    run.secondsAway = int64_t{now} - engine::Prefs::Encrypted().GetInt("IdleSaveTime", now);
    if (run.secondsAway < IdleOffline::kMinimumSeconds) return;
    run.stage = stageIndex();
    run.wave = waveIndex();
    std::vector<engine::Ref<HeroControll>> units;
    for (engine::GameObject* obj : engine::GameObject::FindGameObjectsWithTag("Player")) {
        HeroControll* unit = obj->GetComponent<HeroControll>();
        if (!unit || unit->health <= 0) continue;
        OfflineFighter f;
        f.key = unit->key;
        f.slot = unit->squadIndex;
        f.h = unit->stat.maxHealth;
        f.dps = unit->stat.dps;
        run.players.push_back(f);
        units.emplace_back(unit);
    }
    if (run.players.empty()) return;
    // Quests passed while away are paid, so the next one is found from the saved stage first.
    nextIdleQuest = stageData->FindNextIdleQuest(stageIndex());

    OfflineWaveTable table(*stageData, *herosData);
    run.enemies = table.Left(run.stage, run.wave, stageData->idleEnemyUnitsHealth);
    const OfflineResult r = IdleOffline::Calculate(
        std::move(run), [&table](int stage, int wave) { return table.Wave(stage, wave); });
    if (!r.ran) return;

    const int s0 = stageIndex();
    // Only the last stage's background is loaded: nothing sees the ones between.
    for (int s = s0 + 1; s <= r.stage; ++s) {
        SetStageWave(s, s == r.stage ? r.wave : 1);
        if (nextIdleQuest && nextIdleQuest->stage < s) {
            QuestRewardUI::SetReward(*nextIdleQuest);
            nextIdleQuest = stageData->FindNextIdleQuest(s);
        }
    }
    waveIndex() = r.wave;
    if (r.stage > s0) {
        if (waveData) LoadStageBG(waveData->key);
        isBossWave = false;
        bossTimeSec = 0;
        bossTimeMaxSec = 0;
    }
    if (r.bossPending) {
        // Waiting, with no fight running: the screen offers the boss again.
        isBossWave = true;
        bossTimeSec = 0;
        bossTimeMaxSec = 0;
        stageData->idleEnemyUnitsHealth.fill(0);
    }

    for (size_t i = 0; i < r.players.size() && i < units.size(); ++i)
        if (HeroControll* unit = units[i].get()) unit->SetHealth(static_cast<float>(r.players[i].h));
    totalEnemyHealth = 0;
    totalEnemyMaxHealth = 0;
    // Enemies already defeated are paid and stay away: spawned again they would fall and drop their gold
    // a second time.
    for (const OfflineFighter& f : r.enemies) {
        if (f.h <= 0) continue;
        HeroControll* unit = SpawnEnemy(f.slot, herosData->FindByKey(f.key), false);
        if (!unit) continue;
        unit->SetHealth(static_cast<float>(f.h));
        totalEnemyMaxHealth += unit->stat.maxHealth;
        totalEnemyHealth += unit->health;
    }

    if (r.gold > 0 && playerData) playerData->AddGold(r.gold);
    // Saved at once, so the same time away is never paid twice.
    Save();
    if (r.gold > 0 || r.stage > s0)
        if (IdleBattleAutoResultUI* panel = autoResultUI.get()) panel->Open(s0, stageIndex(), r.gold);
}
