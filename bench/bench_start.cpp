// The game's start: the whole game binary, headless for one frame, on a fresh data folder and on one an
// earlier run made, from the spawn to the process's end. The "ratio" counters set the mean run against the
// start the game aims for: 40 ms on a fresh folder, 30 ms on an existing one. BENCH_GAME names another
// game binary to measure (an older build, say) in place of this build's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/game_binary.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs the game for one headless frame with its saves in `data`; false unless it ended with code 0.
bool RunOneFrame(const std::string& game, const fs::path& data) {
    const std::string dataDir = data.string();
    std::vector<char*> argv = {
        const_cast<char*>(game.c_str()), const_cast<char*>("--headless"),    const_cast<char*>("--frames"),
        const_cast<char*>("1"),          const_cast<char*>("--seed"),        const_cast<char*>("1"),
        const_cast<char*>("--data-dir"), const_cast<char*>(dataDir.c_str()), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, game.c_str(), &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (rc != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class BenchFolder {
  public:
    BenchFolder() {
        std::string pattern = (fs::temp_directory_path() / "bench-start-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~BenchFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

void Start(benchmark::State& state, bool fresh, double aimSeconds) {
    const std::string game = benchgame::GameBinary();
    BenchFolder folder;
    if (folder.path().empty()) {
        state.SkipWithError("no folder for the runs");
        return;
    }
    const fs::path existing = folder.path() / "existing";
    if (!fresh && !RunOneFrame(game, existing)) {
        state.SkipWithError("the game did not run");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const fs::path data = fresh ? folder.path() / ("fresh" + std::to_string(runs)) : existing;
        const auto t0 = Clock::now();
        const bool ok = RunOneFrame(game, data);
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        if (!ok) {
            state.SkipWithError("the game did not run");
            break;
        }
        state.SetIterationTime(seconds);
        total += seconds;
        ++runs;
        if (fresh) {
            std::error_code ec;
            fs::remove_all(data, ec);
        }
    }
    if (runs > 0) state.counters["ratio"] = total / runs / aimSeconds;
}

void BM_StartFreshFolder(benchmark::State& state) {
    Start(state, true, 0.040);
}
void BM_StartExistingFolder(benchmark::State& state) {
    Start(state, false, 0.030);
}
BENCHMARK(BM_StartFreshFolder)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartExistingFolder)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
