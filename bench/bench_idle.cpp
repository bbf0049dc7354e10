// One frame of the idle run with a full board and both squads fighting (the squad's units topped up and
// the enemies brought back to twelve between frames as they fall), from the scene the game loads; the
// whole re-entry into the scene after a day away (the calculation alone is in bench_offline). Read the
// median of the repetitions.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "bench/bench_game.h"
#include "board/block_manager.h"
#include "combat/hero_controll.h"
#include "foundation/heros_data.h"
#include "foundation/player_data.h"
#include "modes/idle_battle_manager.h"

namespace {

constexpr int kEnemies = 12;

struct IdleField : benchgame::BenchGame {
    IdleField() : BenchGame("bench-idle") {
        const char* squad[] = {"SheepFarmer", "SheepMilita", "SheepFootman",
                               "SheepKnight", "SheepPike",   "FlyingSheep"};
        PlayerData* player = PlayerData::Instance();
        for (int i = 0; i < 6; ++i)
            player->SetDecSlot(0, i, squad[i], 1);
        player->SaveDecs();
        Enter("IdleBattleScene", [] { return IdleBattleManager::instance() != nullptr; });
        IdleBattleManager* m = IdleBattleManager::instance();
        BlockManager* board = m->blockManager.get();
        // A full board of the squad's heroes (tile v shows tier v - 1), which holds still.
        board->ClearAll();
        engine->Step();
        for (int i = 0; i < kBoardCells; ++i)
            board->SetNumber(i, 2 + i % 6, 1);
        board->isPlay = false;
        TopUp();
    }

    void TopUp() {
        IdleBattleManager* m = IdleBattleManager::instance();
        for (const IdleBattleManager::SquadData& entry : m->playerSquads)
            m->SpawnUnit(Whos::Player, entry.key, 0, false);
        const int keys = static_cast<int>(m->waveUnits.size());
        for (int i = benchgame::Living("Enemy"); i < kEnemies && keys > 0; ++i)
            m->SpawnEnemy(i, m->waveUnitsDB[static_cast<size_t>(i % keys)], false);
    }
};

void BM_IdleBattleFrame(benchmark::State& state) {
    IdleField field;
    benchgame::StepFieldFrames(state, field);
    state.counters["players"] = benchgame::Living("Player");
    state.counters["enemies"] = benchgame::Living("Enemy");
    state.SetLabel("frames");
}
BENCHMARK(BM_IdleBattleFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

constexpr int kDay = 24 * 3600;

// Entering the idle scene again after a day away: the scene's build, the run's load and the offline
// result, with a squad of level 600 that wins wave after wave through some 200 stages (the enemies' level
// doubles from stage 201 on), up to the frame in which the battle plays. Each repetition starts from the
// same saved run and field.
struct IdleReturnTrip : benchgame::BenchGame {
    static constexpr int kStage = 2;
    static constexpr int kWave = 2;
    int stagesPassed = 0;

    IdleReturnTrip() : BenchGame("bench-idle-away") {
        const char* squad[] = {"SheepFarmer", "SheepMilita", "SheepFootman",
                               "SheepKnight", "SheepPike",   "FlyingSheep"};
        PlayerData* player = PlayerData::Instance();
        for (int i = 0; i < 6; ++i)
            player->SetDecSlot(0, i, squad[i], 600);
        player->SaveDecs();
        Enter("IdleBattleScene", [] { return IdleBattleManager::instance() != nullptr; });
        IdleBattleManager* m = IdleBattleManager::instance();
        for (const IdleBattleManager::SquadData& entry : m->playerSquads)
            m->SpawnUnit(Whos::Player, entry.key, 0, false);
        for (int i = 0; i < 10; ++i)
            engine->Step();
        records = StageData::Instance()->idlePlayerUnitsHealth;
        m->DoClose();
        StepUntil([] { return engine::SceneManager::GetActiveScene().name() == "MainMenuScene"; });
    }
    // The run as it was left, a day ago.
    void Rewind() {
        PlayerData::SaveInt("IdleStageIndex", kStage);
        PlayerData::SaveInt("IdleWaveIndex", kWave);
        PlayerData::SaveInt("IdleSaveTime", GameManager::GetVersionTime() - kDay);
        StageData::Instance()->idlePlayerUnitsHealth = records;
        StageData::Instance()->idleEnemyUnitsHealth.fill(0);
    }
    void Leave() {
        stagesPassed = IdleBattleManager::stageIndex() - kStage;
        IdleBattleManager::instance()->DoClose();
        StepUntil([] { return engine::SceneManager::GetActiveScene().name() == "MainMenuScene"; });
    }

    std::array<float, StageData::kIdleUnits> records{};
};

void BM_IdleReEntryAfterOneDay(benchmark::State& state) {
    IdleReturnTrip trip;
    for (auto _ : state) {
        state.PauseTiming();
        trip.Rewind();
        state.ResumeTiming();
        trip.Enter("IdleBattleScene", [] { return IdleBattleManager::instance() != nullptr; });
        state.PauseTiming();
        trip.Leave();
        state.ResumeTiming();
    }
    state.counters["stages"] = trip.stagesPassed;
}
BENCHMARK(BM_IdleReEntryAfterOneDay)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
