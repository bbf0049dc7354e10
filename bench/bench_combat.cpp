// Battle units in the headless harness: one frame of 20 units a side, each taking a scripted hit every
// 0.1 s; and DamageHit calls per second on one unit.
#include <benchmark/benchmark.h>

#include <vector>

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

}  // namespace

BENCHMARK_MAIN();
