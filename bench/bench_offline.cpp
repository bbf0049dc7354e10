// The offline result as a calculation alone, for a day and for a week away, against its budget of 2 ms:
// the counter `ratio` is the time of one calculation over 2 ms (at most 1 is within budget; the library
// prints it with the unit of an inverted rate, "ms" standing for thousandths). Read the median of the
// repetitions.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_game.h"
#include "foundation/heros_data.h"
#include "modes/idle_offline.h"

namespace {

constexpr int64_t kDay = 24 * 3600;
constexpr double kBudgetSeconds = 0.002;

void ReportRatio(benchmark::State& state, const OfflineResult& r) {
    // Iteration-invariant rate, inverted: seconds per calculation over the budget.
    state.counters["ratio"] = benchmark::Counter(
        kBudgetSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["bouts"] = static_cast<double>(r.bouts);
    state.counters["stages"] = r.stage;
}

OfflineFighter Fighter(double h, double dps) {
    OfflineFighter f;
    f.key = "Skull";
    f.h = h;
    f.dps = dps;
    f.tier = 2;
    f.level = 5;
    return f;
}

// The most a day can cost bout by bout: a squad that sweeps every wave of twelve in the 1-s minimum.
void BM_OfflineWaveASecond(benchmark::State& state) {
    const std::vector<OfflineFighter> wave(12, Fighter(100, 1));
    const OfflineWaveLookup waves = [&wave](int, int) { return OfflineWaves{&wave, INT64_MAX}; };
    OfflineResult r;
    for (auto _ : state) {
        OfflineRun run;
        run.players = std::vector<OfflineFighter>(6, Fighter(1e9, 1e6));
        run.enemies = wave;
        run.secondsAway = state.range(0) * kDay;
        r = IdleOffline::Calculate(std::move(run), waves);
        benchmark::DoNotOptimize(r.gold);
    }
    ReportRatio(state, r);
}
BENCHMARK(BM_OfflineWaveASecond)->ArgName("days")->Arg(1)->Arg(7)->Unit(benchmark::kMillisecond);

// The game's own stage table: a squad of level 600 left at stage 2 wins wave after wave up to stage 201,
// where the enemies' level doubles, and is beaten there bout after bout for the rest of the time.
void BM_OfflineStageTable(benchmark::State& state) {
    benchgame::BenchGame game("bench-offline");
    const char* squad[] = {"SheepFarmer", "SheepMilita", "SheepFootman",
                           "SheepKnight", "SheepPike",   "FlyingSheep"};
    std::vector<OfflineFighter> players;
    for (int i = 0; i < 6; ++i)
        if (const auto stat = HerosData::Instance()->GetStat(squad[i], 600)) {
            OfflineFighter f;
            f.key = squad[i];
            f.slot = i;
            f.h = stat->maxHealth;
            f.dps = stat->dps;
            players.push_back(f);
        }
    OfflineResult r;
    for (auto _ : state) {
        OfflineWaveTable table(*StageData::Instance(), *HerosData::Instance());
        OfflineRun run;
        run.players = players;
        run.stage = 2;
        run.wave = 2;
        run.secondsAway = state.range(0) * kDay;
        const float left[] = {1, 1};
        run.enemies = table.Left(run.stage, run.wave, left);
        r = IdleOffline::Calculate(std::move(run),
                                   [&table](int stage, int wave) { return table.Wave(stage, wave); });
        benchmark::DoNotOptimize(r.gold);
    }
    ReportRatio(state, r);
}
BENCHMARK(BM_OfflineStageTable)->ArgName("days")->Arg(1)->Arg(7)->Unit(benchmark::kMillisecond);

// Squad and wave fall together every 10 s, wave after wave.
void BM_OfflineTieEveryWave(benchmark::State& state) {
    const std::vector<OfflineFighter> wave{Fighter(100, 10)};
    const OfflineWaveLookup waves = [&wave](int, int) { return OfflineWaves{&wave, INT64_MAX}; };
    OfflineResult r;
    for (auto _ : state) {
        OfflineRun run;
        run.players = {Fighter(100, 10)};
        run.enemies = wave;
        run.secondsAway = state.range(0) * kDay;
        r = IdleOffline::Calculate(std::move(run), waves);
        benchmark::DoNotOptimize(r.gold);
    }
    ReportRatio(state, r);
}
BENCHMARK(BM_OfflineTieEveryWave)->ArgName("days")->Arg(1)->Arg(7)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
