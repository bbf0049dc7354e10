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

namespace {

// The enemies of the stage table at a stage's level, computed once a stage: a stage's level and rows do
// not change between its waves.
class OfflineWaveTable {
  public:
    OfflineWaveTable(const StageData& stages, const HerosData& heroes) : stages_(stages), heroes_(heroes) {}

    std::vector<OfflineFighter> Wave(int stage, int wave) {
        const Stage& s = At(stage);
        std::vector<OfflineFighter> out;
        if (wave >= IdleOffline::kBossWave && s.boss) out.push_back(*s.boss);
        const int n = IdleBattleManager::GetWaveEnemyCount(static_cast<int>(s.units.size()), stage, wave);
        for (int i = 0; i < n; ++i)
            if (const auto& f = s.units[static_cast<size_t>(i)]) out.push_back(*f);
        return out;
    }

    // The enemies the run left on the field: position i of the wave's list stood at slot i.
    std::vector<OfflineFighter> Left(int stage, int wave,
                                     const std::array<float, StageData::kIdleUnits>& health) {
        const Stage& s = At(stage);
        std::vector<OfflineFighter> out;
        if (wave >= IdleOffline::kBossWave && s.boss) out.push_back(*s.boss);
        for (size_t i = 0; i < health.size() && i < s.units.size(); ++i)
            if (health[i] > 0 && s.units[i]) out.push_back(*s.units[i]);
        return out;
    }

  private:
    struct Stage {
        int stage = 0;
        std::vector<std::optional<OfflineFighter>> units;  // by position of the row's list
        std::optional<OfflineFighter> boss;
    };

    const Stage& At(int stage) {
        if (cached_.stage == stage) return cached_;
        cached_ = Stage{};
        cached_.stage = stage;
        const StageDBData* row = stages_.FindIdleWave(stage);
        if (!row) return cached_;
        const int level = IdleBattleManager::GetEnemyLevel(stage);
        for (size_t i = 0; i < row->units.size() && i < IdleBattleManager::kSquadSlots; ++i)
            cached_.units.push_back(Fighter(row->units[i], static_cast<int>(i), level, false, stage));
        cached_.boss = Fighter(row->boss, 6, level, true, stage);
        return cached_;
    }

    std::optional<OfflineFighter> Fighter(const std::string& key, int slot, int level, bool isBoss,
                                          int stage) const {
        const SHeroDB* hero = heroes_.FindByKey(key);
        // A skill acts at once and never stands on the field.
        if (!hero || hero->Category == "Skill") return std::nullopt;
        const HeroStat stat = HerosData::GetStat(*hero, level);
        OfflineFighter f;
        f.key = key;
        f.slot = slot;
        f.h = isBoss ? IdleBattleManager::GetEnemyBossHealth(stage, stat.maxHealth) : stat.maxHealth;
        f.dps = stat.dps;
        f.tier = stat.tier;
        f.level = stat.level;
        f.isBoss = isBoss;
        return f;
    }

    const StageData& stages_;
    const HerosData& heroes_;
    Stage cached_;
};

}  // namespace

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
