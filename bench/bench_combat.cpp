// Battle units in the headless harness: one frame of 20 units a side, each taking a scripted hit every
// 0.1 s; DamageHit calls per second on one unit; one frame of a battle of 20 units a side fighting on
// their own (target searches, walks, attacks, projectiles, hits); and target searches per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/frame_ratio.h"
#include "combat/bullet_controll.h"
#include "foundation/sound_manager.h"
#include "tests/support/battle/battle_harness.h"

namespace {

const char* const kPlayers[] = {"SheepFarmer", "SheepMilita", "SheepPike", "WizardSheep", "TideSheep"};
const char* const kEnemies[] = {"Skull", "SkullArcher", "SkullShaman", "EmberSheep", "ShadeSheep"};

struct Field {
    testsupport::BattleHarness h{[] {
        testsupport::BattleOptions o;
        o.trace = false;
        return o;
    }()};
    std::vector<HeroControll*> units;
    std::vector<HeroStat> attackers;
    Field() {
        for (int i = 0; i < 20; ++i) {
            const float x = 0.3f * static_cast<float>(i % 10), y = 0.5f * static_cast<float>(i / 10);
            units.push_back(h.Spawn(Whos::Player, kPlayers[i % 5], 3, {-4 + x, y, 0}, {4, y, 0}));
            units.push_back(h.Spawn(Whos::Enemy, kEnemies[i % 5], 3, {4 - x, y, 0}, {-4, y, 0}));
        }
        for (HeroControll* u : units)
            attackers.push_back(h.Stat(u->whos == Whos::Player ? "SkullKnight" : "SheepKnight", 3));
        h.StepSeconds(0.5);
    }
    // Every unit is hit once in six frames (0.1 s), a sixth of them each frame; health is topped up so
    // the field stays as it is.
    void Frame(uint64_t n) {
        for (size_t i = n % 6; i < units.size(); i += 6) {
            HeroControll* u = units[i];
            u->health = u->stat.maxHealth;
            h.Hit(u, attackers[i]);
        }
        h.Step();
    }
};

void BM_FrameOf20UnitsASideUnderHits(benchmark::State& state) {
    Field field;
    uint64_t n = 0;
    for (auto _ : state)
        field.Frame(n++);
    state.SetLabel("one frame, 40 units");
    benchframe::ReportFrameRatio(state);
}
BENCHMARK(BM_FrameOf20UnitsASideUnderHits)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// No frame runs between the calls, so their sound effects would pile up on the effect source: the calls are
// measured with effects muted (the frame above plays them).
void BM_DamageHitCalls(benchmark::State& state) {
    Field field;
    SoundManager::instance()->SetSfxMute(true);
    HeroControll* unit = field.units[0];
    const HeroStat att = field.attackers[0];
    for (auto _ : state) {
        unit->health = unit->stat.maxHealth;
        unit->noDamageFrame = 0;
        unit->DamageHit(att);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DamageHitCalls);

// Melee and ranged units of both sides facing each other, their health topped up so the fight goes on as it
// is; the frames measured are those of the engaged battle.
const char* const kFighters[] = {"SheepKnight", "WizardSheep", "SheepMilita", "TideSheep", "FlyingSheep"};
const char* const kFoes[] = {"SkullKnight", "SkullArcher", "Skull", "SkullShaman", "SkullRhino"};

struct Battle {
    testsupport::BattleHarness h{[] {
        testsupport::BattleOptions o;
        o.trace = false;
        return o;
    }()};
    std::vector<HeroControll*> units;
    Battle() {
        for (int i = 0; i < 20; ++i) {
            const float y = -1.0f + 0.1f * static_cast<float>(i);
            units.push_back(h.Spawn(Whos::Player, kFighters[i % 5], 3, {-5.0f - 0.1f * i, y, 0}, {5, y, 0}));
            units.push_back(h.Spawn(Whos::Enemy, kFoes[i % 5], 3, {5.0f + 0.1f * i, y, 0}, {-5, y, 0}));
        }
        for (int s = 0; s < 240; ++s)
            Frame();
    }
    void Frame() {
        for (HeroControll* u : units)
            u->health = u->stat.maxHealth;
        h.Step();
    }
};

void BM_FrameOfABattleOf20ASide(benchmark::State& state) {
    Battle battle;
    for (auto _ : state)
        battle.Frame();
    int shots = 0;
    for (BulletControll* b : engine::FindObjectsOfType<BulletControll>())
        if (b->moveSpeed > 0) ++shots;
    state.counters["shots_in_flight"] = shots;
    state.SetLabel("one frame, 40 units fighting");
    benchframe::ReportFrameRatio(state);
}
BENCHMARK(BM_FrameOfABattleOf20ASide)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_TargetSearches(benchmark::State& state) {
    Battle battle;
    HeroControll* unit = battle.units[0];
    for (auto _ : state)
        benchmark::DoNotOptimize(unit->FindTarget());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TargetSearches);

}  // namespace

BENCHMARK_MAIN();
