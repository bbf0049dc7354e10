// The top bar's own work in a frame, as a share of a 16.7-ms frame: the currency counters, the ticket
// countdown and refill step, the player panel and the soul gauge, once with nothing changed (no text is
// written) and once with every counter redrawn.
#include <benchmark/benchmark.h>

#include "bench/bench_game.h"
#include "bench/frame_ratio.h"
#include "foundation/player_data.h"
#include "screens/screens.h"
#include "screens/top_bar.h"

namespace {

struct BarWorld {
    benchgame::BenchGame game{"bench-top-bar"};
    TopBar bar;

    BarWorld() {
        PlayerData* player = PlayerData::Instance();
        player->SetGold(123456);
        player->SetCristal(789);
        player->SetSoulStone(4321);
        player->SetTicket(5);
        bar = BuildTopBar(screen_order::kTopBar, screen_order::kLevelUp);
        for (int i = 0; i < 3; ++i)
            game.engine->Step();
    }

    void Frame() {
        bar.resources->Update();
        bar.playerInfo->Update();
        bar.soulBall->Update();
    }
};

void BM_TopBarFrameUnchanged(benchmark::State& state) {
    BarWorld world;
    for (auto _ : state)
        world.Frame();
    benchframe::ReportFrameRatio(state);
}
BENCHMARK(BM_TopBarFrameUnchanged)->Unit(benchmark::kMicrosecond);

// The same frame after every counter changed: the four counters' texts are built and written.
void BM_TopBarFrameRedrawn(benchmark::State& state) {
    BarWorld world;
    ResourceUI& r = *world.bar.resources;
    for (auto _ : state) {
        r.cristalValue = r.goldValue = r.cubeValue = r.ticketValue = r.ticketMaxValue = -1;
        world.Frame();
    }
    benchframe::ReportFrameRatio(state);
}
BENCHMARK(BM_TopBarFrameRedrawn)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
