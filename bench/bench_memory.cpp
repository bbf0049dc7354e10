// Resident memory of the game binary: headless, two seconds of the first screens with one frame drawn (the
// last, for its screenshot; bound 40 MB), and in a window on a virtual X server of its own (the game shows
// nothing through SDL's offscreen or dummy drivers, so it refuses them) for the same two seconds and for the
// idle run's replay (1,400 frames, some 23 seconds), every frame drawn (bound 60 MB each). The figure is the
// process's peak resident set (the kernel's maxrss on its exit), as a ratio to its bound. BENCH_GAME names
// another game binary to measure (an older build, say) in place of this build's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/game_binary.h"
#include "engine/storage/preference_store.h"

namespace {

namespace fs = std::filesystem;

constexpr double kMB = 1000.0 * 1000.0;

// Starts `args` with `display` as DISPLAY (none: no display at all), its output dropped.
pid_t Start(const std::vector<std::string>& args, const std::string& display) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    unsetenv("WAYLAND_DISPLAY");
    if (display.empty())
        unsetenv("DISPLAY");
    else
        setenv("DISPLAY", display.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// A player whose saved mode is the idle run, so the title opens it, and who has seen its tutorials, so the
// replayed drags play the run.
bool SeedIdlePlayer(const fs::path& data) {
    auto secret = engine::ReadPreferenceSecret(fs::path(GAME_CONTENT_DIR) / "settings.json");
    if (!secret) return false;
    std::error_code ec;
    fs::create_directories(data, ec);
    auto store = engine::SqlitePreferenceStore::Open(data / "prefs.db",
                                                     engine::PreferenceStoreOptions::Encrypted(*secret));
    return store && (*store)->SetString("StageMode", "IdleBattle") &&
           (*store)->SetString("TalkStats", R"({"items":[1,2,4,5,6,7,8,27,28,29]})");
}

// Runs the game with `options` in a data folder of its own (a player in the idle run when `idle`); its peak
// resident bytes, 0 when it failed.
double GamePeakBytes(std::vector<std::string> options, const std::string& display, bool idle = false) {
    char tmpl[] = "/tmp/bench_memory_XXXXXX";
    if (!mkdtemp(tmpl)) return 0;
    const fs::path dir = tmpl;
    if (idle && !SeedIdlePlayer(dir / "data")) {
        std::error_code ec;
        fs::remove_all(dir, ec);
        return 0;
    }
    std::vector<std::string> args = {benchgame::GameBinary(), "--seed", "1", "--data-dir",
                                     (dir / "data").string()};
    for (std::string& o : options)
        if (o == "@shot") o = (dir / "shot.png").string();
    args.insert(args.end(), options.begin(), options.end());
    const pid_t pid = Start(args, display);
    int status = 0;
    rusage usage{};
    const bool ran =
        pid > 0 && wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::error_code ec;
    fs::remove_all(dir, ec);
    return ran ? static_cast<double>(usage.ru_maxrss) * 1024.0 : 0;
}

void Report(benchmark::State& state, double bytes, double bound) {
    if (bytes <= 0) {
        state.SkipWithError("the game did not run to its end");
        return;
    }
    state.counters["rss_mb"] = bytes / kMB;
    state.counters["ratio"] = bytes / bound;
}

void BM_HeadlessOneFrame(benchmark::State& state) {
    double bytes = 0;
    for (auto _ : state)
        bytes = GamePeakBytes({"--headless", "--frames", "120", "--screenshot", "@shot"}, "");
    Report(state, bytes, 40 * kMB);
}
BENCHMARK(BM_HeadlessOneFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

// A virtual X server on a display it picks itself; stopped with the object.
struct VirtualDisplay {
    pid_t pid = -1;
    std::string name;
    VirtualDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        pid = child;
        char buf[32] = {};
        const ssize_t n = child > 0 ? read(fds[0], buf, sizeof buf - 1) : -1;
        close(fds[0]);
        if (n > 0) name = ":" + std::string(buf, static_cast<size_t>(n - (buf[n - 1] == '\n' ? 1 : 0)));
    }
    ~VirtualDisplay() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// The game in a window on a virtual display of its own (a player in the idle run when `idle`); bound 60 MB.
void InWindow(benchmark::State& state, const std::vector<std::string>& options, bool idle) {
    VirtualDisplay display;
    if (display.name.empty()) {
        state.SkipWithError("no Xvfb to open a window on");
        for (auto _ : state) {
        }
        return;
    }
    double bytes = 0;
    for (auto _ : state)
        bytes = GamePeakBytes(options, display.name, idle);
    Report(state, bytes, 60 * kMB);
}

void BM_WindowFirstScreens(benchmark::State& state) {
    InWindow(state, {"--frames", "120"}, false);
}
BENCHMARK(BM_WindowFirstScreens)->Iterations(1)->Unit(benchmark::kMillisecond);

// The idle run in the window: the squad fights its waves while a replay drags the board and takes the cards.
void BM_WindowIdleRun(benchmark::State& state) {
    InWindow(state, {"--frames", "1400", "--input", IDLE_RUN_INPUT}, true);
}
BENCHMARK(BM_WindowIdleRun)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
