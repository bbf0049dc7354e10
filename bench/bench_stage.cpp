// One frame of a stage battle with 20 units a side on the field (the enemy countdowns held, the sides
// topped up between frames as units fall), from the scene the game loads. Read the median of the
// repetitions.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_game.h"
#include "combat/hero_controll.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "modes/stage_battle_manager.h"

namespace {

constexpr int kSide = 20;

struct StageField : benchgame::BenchGame {
    StageField() : BenchGame("bench-stage") {
        const char* squad[] = {"SheepFarmer", "SheepMilita", "SheepFootman", "SheepKnight"};
        PlayerData* player = PlayerData::Instance();
        for (int i = 0; i < 4; ++i)
            player->SetDecSlot(1, i, squad[i], 1);
        player->SaveDecs();
        Enter("StageBattleScene", [] { return StageBattleManager::instance() != nullptr; });
        StageBattleManager::instance()->isDebug = true;
        TopUp();
    }

    // Both sides back to 20 units besides their castles; the castles kept standing.
    void TopUp() {
        StageBattleManager* m = StageBattleManager::instance();
        StageData* stages = StageData::Instance();
        for (const auto& castle : stages->castles)
            if (HeroControll* c = castle.get()) c->SetHealth(c->stat.maxHealth);
        for (int i = benchgame::Living("Player"); i <= kSide; ++i) {
            stages->playersCount = 0;
            m->SpawnUnit(Whos::Player, i % 2 ? "SheepKnight" : "SheepMilita", 1, {0.3f * (i % 5), 0, 0},
                         false);
        }
        for (int i = benchgame::Living("Enemy"); i <= kSide; ++i) {
            stages->enemysCount = 0;
            m->SpawnUnit(Whos::Enemy, i % 2 ? "Skull" : "SkullArcher", 0, {-0.3f * (i % 5), 0, 0}, false);
        }
    }
};

void BM_StageBattleFrame(benchmark::State& state) {
    StageField field;
    benchgame::StepFieldFrames(state, field);
    // What stood on the field at the end, castles left out.
    state.counters["players"] = benchgame::Living("Player") - 1;
    state.counters["enemies"] = benchgame::Living("Enemy") - 1;
    state.SetLabel("frames");
}
BENCHMARK(BM_StageBattleFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
