// One frame of the idle run with a full board and both squads fighting (the squad's units topped up and
// the enemies brought back to twelve between frames as they fall), from the scene the game loads. Read the
// median of the repetitions.
#include <benchmark/benchmark.h>

#include <string>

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

    static int Living(const char* tag) {
        int n = 0;
        for (engine::GameObject* obj : engine::GameObject::FindGameObjectsWithTag(tag))
            if (const HeroControll* unit = obj->GetComponent<HeroControll>(); unit && unit->health > 0) ++n;
        return n;
    }
    void TopUp() {
        IdleBattleManager* m = IdleBattleManager::instance();
        for (const IdleBattleManager::SquadData& entry : m->playerSquads)
            m->SpawnUnit(Whos::Player, entry.key, 0, false);
        const int keys = static_cast<int>(m->waveUnits.size());
        for (int i = Living("Enemy"); i < kEnemies && keys > 0; ++i)
            m->SpawnEnemy(i, m->waveUnitsDB[static_cast<size_t>(i % keys)], false);
    }
};

void BM_IdleBattleFrame(benchmark::State& state) {
    IdleField field;
    benchgame::StepFieldFrames(state, field);
    state.counters["players"] = IdleField::Living("Player");
    state.counters["enemies"] = IdleField::Living("Enemy");
    state.SetLabel("frames");
}
BENCHMARK(BM_IdleBattleFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
