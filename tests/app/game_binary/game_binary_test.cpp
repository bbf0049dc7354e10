// The game binary as a player or a script starts it: exit codes, messages, and what it leaves in its folders.
// Every test runs the game in a folder of its own, with fixed seeds.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/png.h"
#include "engine/storage/app_folders.h"
#include "engine/storage/preference_store.h"
#include "tests/support/temp_dir.h"

// POSIX leaves it to the program to declare this variable. Game copies it as the base of the
// child's environment.
extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A game that could not be started keeps these defaults, so its code of -1 fails a check for any
// real exit code.
struct Ended {
    bool exited = false;
    int code = -1;    // when exited
    int signal = 0;   // when killed
    std::string err;  // what the game wrote to stderr
};

// One run of the game binary, its output kept in files of the test's folder.
class Game {
  public:
    // `env` changes the test's environment: a value sets a variable, nullopt removes it.
    Game(const fs::path& dir, std::vector<std::string> args,
         const std::map<std::string, std::optional<std::string>>& env = {}) {
        // Each run gets files of its own, because several games can run in one test folder at the
        // same time.
        errFile_ = UniqueFile(dir, ".err");
        const fs::path outFile = UniqueFile(dir, ".out");

        // Kept by name, so that a later assignment replaces a variable and nullopt can erase it.
        std::map<std::string, std::string> vars;
        for (char** e = environ; *e; ++e) {
            std::string kv = *e;
            // Split at the first '=' only, since a value may contain more of them: "A=b=c" becomes
            // A with "b=c". An entry without one is dropped.
            size_t eq = kv.find('=');
            if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        // Never the user's folders, even where a test gives no --data-dir.
        vars["XDG_DATA_HOME"] = (dir / "xdg-data").string();
        vars["XDG_CACHE_HOME"] = (dir / "xdg-cache").string();
        vars["XDG_PICTURES_DIR"] = (dir / "xdg-pictures").string();
        // Applied last, so a test can override both the inherited variables and the folders set
        // above.
        for (const auto& [name, value] : env)
            if (value)
                vars[name] = *value;
            else
                vars.erase(name);
        std::vector<std::string> envText;
        for (const auto& [name, value] : vars)
            envText.push_back(name + "=" + value);

        std::vector<std::string> argText{GAME_BINARY};
        argText.insert(argText.end(), args.begin(), args.end());
        // The pointers are taken only now that both string vectors are complete; adding a string
        // later could move the others and leave the pointers dangling. Both arrays must end with a
        // null pointer.
        std::vector<char*> argv, envp;
        for (std::string& a : argText)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : envText)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        // Whatever the test was started with (a background job ignores SIGINT), the game gets the defaults.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGTERM);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        // Without this flag the set of default signals is ignored.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The game reads nothing from the test's terminal. Its output goes to files and not to
        // pipes, so it cannot block on a full pipe while the test only waits for its end.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int rc = posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        // After a failed spawn the pid is unspecified. With -1, Signal, Wait and the destructor
        // leave it alone, so no foreign process can be hit.
        if (rc != 0) pid_ = -1;
        EXPECT_EQ(rc, 0) << "cannot start " << GAME_BINARY;
    }
    // Ends a game that nobody waited for, for instance when a failed ASSERT leaves the test early,
    // and reaps it so that no zombie stays. After Wait there is nothing left to do.
    ~Game() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // Two copies would both kill and reap the same process.
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    void Signal(int sig) const {
        if (pid_ > 0) kill(pid_, sig);
    }

    // Waits for the end, killing a game that outlives `limit` (a test failure).
    Ended Wait(std::chrono::seconds limit = 120s) {
        Ended out;
        if (pid_ <= 0) return out;
        const auto until = std::chrono::steady_clock::now() + limit;
        int status = 0;
        pid_t done = 0;
        // With WNOHANG waitpid gives 0 while the game still runs, so the loop can watch the time
        // limit between looks 10 ms apart.
        while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(10ms);
        if (done == 0) {
            ADD_FAILURE() << "the game did not end in time";
            kill(pid_, SIGKILL);
            // Blocks, but only briefly, as SIGKILL cannot be caught; the status then shows the
            // kill and not an exit.
            waitpid(pid_, &status, 0);
        }
        // The process has been reaped and the system may give its number to another one, so it
        // must not be signalled again.
        pid_ = -1;
        out.exited = WIFEXITED(status);
        // The exit code has a meaning only for a normal exit; a killed game gets -1 here and its
        // signal in the next field.
        out.code = out.exited ? WEXITSTATUS(status) : -1;
        out.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        // Read after the end, when the file holds all that the game wrote.
        auto err = engine::ReadTextFile(errFile_);
        out.err = err ? *err : std::string();
        return out;
    }

  private:
    static fs::path UniqueFile(const fs::path& dir, const std::string& suffix) {
        std::string pattern = (dir / ("run-XXXXXX" + suffix)).string();
        // mkstemps replaces the six X in place, so pattern holds the real name afterwards; the
        // suffix length (4 for ".err") tells it where they end. It also creates the file, which
        // reserves the name until the game opens it again.
        const int fd = mkstemps(pattern.data(), static_cast<int>(suffix.size()));
        EXPECT_GE(fd, 0);
        if (fd >= 0) close(fd);
        return pattern;
    }

    // Above 0 only while a started game has not been reaped.
    pid_t pid_ = -1;
    fs::path errFile_;
};

Ended RunToEnd(const fs::path& dir, std::vector<std::string> args,
               const std::map<std::string, std::optional<std::string>>& env = {}) {
    // The temporary Game lives until Wait has returned, so nothing of the run is left when the
    // caller gets the result.
    return Game(dir, std::move(args), env).Wait();
}

// True once `file` exists; the game makes its plain store after it holds its lock and opened the other store.
bool AppearsInTime(const fs::path& file) {
    // A generous limit for slow machines; a run that goes well leaves the loop as soon as the file
    // is there.
    const auto until = std::chrono::steady_clock::now() + 120s;
    while (!fs::exists(file)) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// True once a process holds an flock on `file` (from the kernel's table of locks); a game takes its lock
// before it touches anything else of its data folder.
bool LockedInTime(const fs::path& file) {
    struct stat st {};
    // The file must exist already, as its inode is what identifies it in the table; a missing file
    // gives false at once, without waiting.
    if (stat(file.c_str(), &st) != 0) return false;
    // The table writes a file as major:minor:inode. The colon in front keeps inode 23 from
    // matching an entry that ends in 123.
    const std::string inode = ":" + std::to_string(st.st_ino);
    const auto until = std::chrono::steady_clock::now() + 120s;
    for (;;) {
        // Opened anew on each pass to get the table as it is now.
        std::ifstream locks("/proc/locks");
        for (std::string line; std::getline(locks, line);) {
            std::istringstream fields(line);
            std::string field;
            bool flock = false;
            while (fields >> field) {
                // Stays set for the rest of the line, so the file's field counts only when it
                // comes after the word FLOCK; locks of other kinds on the same file are passed
                // over.
                flock = flock || field == "FLOCK";
                // The size is compared first because the subtraction below would wrap round for a
                // shorter field.
                if (flock && field.size() > inode.size() &&
                    field.compare(field.size() - inode.size(), inode.size(), inode) == 0)
                    return true;
            }
        }
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(10ms);
    }
}

// Names, sizes and change times of everything in a folder.
std::map<std::string, std::pair<uintmax_t, int64_t>> Snapshot(const fs::path& folder) {
    // Sorted by name, so two snapshots compare equal whatever order the folder is listed in. The
    // times are in nanoseconds, which shows even a rewrite with the same size: 2 s and 5 ns become
    // 2000000005.
    std::map<std::string, std::pair<uintmax_t, int64_t>> out;
    for (const auto& entry : fs::directory_iterator(folder)) {
        struct stat st {};
        // lstat describes a link itself and not the file it points to.
        lstat(entry.path().c_str(), &st);
        out[entry.path().filename().string()] = {
            static_cast<uintmax_t>(st.st_size), int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
    }
    return out;
}

// False as well for a file that is missing or does not decode, so one check covers the whole way
// to a usable picture.
bool IsPngOfTheScreen(const fs::path& file) {
    auto bytes = engine::ReadFile(file);
    if (!bytes) return false;
    auto picture = engine::DecodePng(*bytes);
    return picture && picture->width() == 720 && picture->height() == 1280;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST(GameBinary, AHeadlessRunKeepsItsSavesInTheDataFolderAndSavesItsScreenshot) {
    testsupport::TempDir dir;
    // No --data-dir here: the game has to find its folder through XDG_DATA_HOME, which Game points
    // into the test's folder.
    Ended run = RunToEnd(dir.path(), {"--headless", "--frames", "60", "--seed", "1"});
    EXPECT_EQ(run.code, 0) << run.err;
    for (const char* file : {"prefs.db", "prefs_plain.db", "game.lock"})
        EXPECT_TRUE(fs::exists(dir / "xdg-data" / "HeroMerge" / file)) << file;

    // The lock went with the first run.
    run = RunToEnd(dir.path(), {"--headless", "--frames", "3", "--seed", "1", "--screenshot",
                                (dir / "shot.png").string()});
    // This run uses the same data folder, so it could not succeed if the first had left its lock
    // held.
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(IsPngOfTheScreen(dir / "shot.png"));
}

// The loader's own account of the libraries a run opened (LD_DEBUG=files), all of its files read together.
std::string LibrariesOpened(const fs::path& dir, std::vector<std::string> args) {
    const fs::path log = dir / "loader";
    // The loader does not make folders, so this one has to exist before the game starts.
    fs::create_directories(log);
    Ended run =
        RunToEnd(dir, std::move(args), {{"LD_DEBUG", "files"}, {"LD_DEBUG_OUTPUT", (log / "ld").string()}});
    EXPECT_EQ(run.code, 0) << run.err;
    // The loader adds the process id to the name it is given and so writes one file per process;
    // reading them all also covers a child process.
    std::string all;
    for (const auto& entry : fs::directory_iterator(log)) {
        auto text = engine::ReadTextFile(entry.path());
        if (text) all += *text;
    }
    // Cleared so that the next call does not read this run's account again.
    fs::remove_all(log);
    return all;
}

TEST(GameBinary, AHeadlessRunThatDrawsNothingNeverLoadsTheWindowLibraries) {
    testsupport::TempDir dir;
    const std::string plain = LibrariesOpened(dir.path(), {"--headless", "--frames", "2", "--seed", "1"});
    // A check on the method itself: with an empty account, the checks below for missing libraries
    // would pass without proving anything.
    EXPECT_TRUE(Contains(plain, "libsqlite3")) << "the loader's account is missing";
    for (const char* library : {"libSDL2-2.0", "libSDL2_ttf", "libX11", "libpulse"})
        EXPECT_FALSE(Contains(plain, library)) << library;
    // A frame drawn for the screenshot loads them.
    const std::string drawn = LibrariesOpened(dir.path(), {"--headless", "--frames", "2", "--seed", "1",
                                                           "--screenshot", (dir / "shot.png").string()});
    // The counterpart of the checks above: it shows that these names do turn up in the account
    // when the libraries are loaded.
    EXPECT_TRUE(Contains(drawn, "libSDL2-2.0"));
    EXPECT_TRUE(Contains(drawn, "libSDL2_ttf"));
    EXPECT_TRUE(IsPngOfTheScreen(dir / "shot.png"));
}

TEST(GameBinary, ABadCommandLineIsAUsageErrorThatTouchesNothing) {
    testsupport::TempDir dir;
    // Covers an unknown option, a missing value, values that are no number, a negative one, one
    // too large for 64 bits (the largest is 18446744073709551615) and a setting without '='.
    const std::vector<std::string> lines[] = {
        {"--no-such-option"},
        {"--seed"},
        {"--seed", "x"},
        {"--seed", "-1"},
        {"--seed", "99999999999999999999"},
        {"--frames", "ten"},
        {"--set", "firstScene"},
    };
    for (const auto& line : lines) {
        std::vector<std::string> args = line;
        // The good options go in front so that the bad one stays last; after a bare "--seed" any
        // further option could be taken for its value.
        args.insert(args.begin(), {"--headless", "--data-dir", (dir / "data").string()});
        Ended run = RunToEnd(dir.path(), args);
        EXPECT_EQ(run.code, 2) << line[0] << ": " << run.err;
        EXPECT_TRUE(Contains(run.err, "usage:")) << run.err;
    }
    EXPECT_FALSE(fs::exists(dir / "data"));
    // The default folder is checked too, in case the game fell back to it before it had read
    // --data-dir.
    EXPECT_FALSE(fs::exists(dir / "xdg-data"));
}

TEST(GameBinary, ASettingOfTheCommandLineReplacesTheFilesAndAnUnknownOrWrongOneTouchesNothing) {
    testsupport::TempDir dir;
    // The first three name something settings.json does not have, one of them a member below a
    // plain value; the last two give an existing setting a value it does not take.
    const struct {
        std::string set;
        std::string message;
    } refused[] = {
        {"noSuchSetting=1", "no setting \"noSuchSetting\" in settings.json"},
        {"realtime.noSuchMember=1", "no setting \"realtime.noSuchMember\""},
        {"firstScene.member=1", "no setting \"firstScene.member\""},
        {"screenDpi=high", "the setting \"screenDpi\" is"},
        {"gamesServicePresent=1", "the setting \"gamesServicePresent\" is"},
    };
    for (const auto& c : refused) {
        Ended run = RunToEnd(dir.path(), {"--headless", "--frames", "1", "--data-dir",
                                          (dir / "data").string(), "--set", c.set});
        EXPECT_EQ(run.code, 2) << c.set << ": " << run.err;
        EXPECT_TRUE(Contains(run.err, c.message)) << run.err;
    }
    // Checked before the runs below, which are allowed to get as far as making the folder.
    EXPECT_FALSE(fs::exists(dir / "data"));
    // The first scene is read through the setting: a scene nobody registers stops the start.
    Ended run = RunToEnd(dir.path(), {"--headless", "--frames", "1", "--data-dir", (dir / "data").string(),
                                      "--set", "firstScene=NoSuchScene"});
    // Code 1 and not 2: the command line itself is accepted, and the start fails later on the
    // value.
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_TRUE(Contains(run.err, "names the first scene 'NoSuchScene'")) << run.err;
    // --set may be given more than once, and a text value may carry its quotes, where the scene
    // name above had none.
    run = RunToEnd(dir.path(),
                   {"--headless", "--frames", "3", "--realtime", "--data-dir", (dir / "data").string(),
                    "--set", "screenDpi=320", "--set", "appTitle=\"Merge\""});
    EXPECT_EQ(run.code, 0) << run.err;
}

TEST(GameBinary, WithoutADisplayTheWindowIsAClearErrorAndNeverAnInvisibleOne) {
    testsupport::TempDir dir;
    // A display number no server serves: no socket of that number exists.
    const std::string dead = ":4873";
    // The cases below depend on this; with a server on that number the game would open a real
    // window.
    ASSERT_FALSE(fs::exists("/tmp/.X11-unix/X4873"));
    using Env = std::map<std::string, std::optional<std::string>>;
    // Removes the variable from the child, which matters when the tests themselves run on a
    // desktop.
    const std::optional<std::string> unset;
    const std::string runtime = dir.path().string();  // holds no Wayland socket
    // The last two ask SDL for drivers that need no display. The game could run on those without
    // anyone seeing it, so it must refuse them in the same way.
    const Env cases[] = {
        {{"DISPLAY", unset}, {"WAYLAND_DISPLAY", unset}},
        {{"DISPLAY", dead}, {"WAYLAND_DISPLAY", unset}, {"XDG_RUNTIME_DIR", runtime}},
        {{"DISPLAY", unset}, {"WAYLAND_DISPLAY", "no-such-compositor"}, {"XDG_RUNTIME_DIR", runtime}},
        {{"DISPLAY", dead}, {"WAYLAND_DISPLAY", unset}, {"SDL_VIDEODRIVER", "offscreen"}},
        {{"DISPLAY", dead}, {"WAYLAND_DISPLAY", unset}, {"SDL_VIDEODRIVER", "dummy"}},
    };
    for (const Env& env : cases) {
        std::string shown;
        // Spells out the environment, so that a failure names its case.
        for (const auto& [name, value] : env)
            shown += name + "=" + value.value_or("(unset)") + " ";
        Ended run = RunToEnd(dir.path(),
                             {"--frames", "3", "--seed", "1", "--data-dir", (dir / "data").string()}, env);
        EXPECT_EQ(run.code, 2) << shown << run.err;
        EXPECT_TRUE(Contains(run.err, "no display: run with --headless, or under xvfb-run"))
            << shown << run.err;
    }
}

TEST(GameBinary, ADamagedStoreStopsTheGameAndIsLeftAsItWas) {
    testsupport::TempDir dir;
    fs::create_directories(dir / "data");
    // A store that cannot be opened; the game must neither replace it with a new one nor go on
    // without it.
    ASSERT_TRUE(engine::WriteFileAtomic(dir / "data" / "prefs.db", std::string_view("damaged")));
    Ended run = RunToEnd(
        dir.path(), {"--headless", "--frames", "1", "--seed", "1", "--data-dir", (dir / "data").string()});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(Contains(run.err, "cannot open the preference store")) << run.err;
    // The same bytes as before: whatever could still be rescued from the file is left to the
    // player.
    EXPECT_EQ(*engine::ReadTextFile(dir / "data" / "prefs.db"), "damaged");
}

TEST(GameBinary, OneGamePerDataFolder) {
    testsupport::TempDir dir;
    const std::string data = (dir / "data").string();
    const std::vector<std::string> oneFrame = {"--headless", "--frames",   "1", "--seed",
                                               "2",          "--data-dir", data};
    // Makes the folder with its stores and its lock file, which the steps below need: LockedInTime
    // looks at an existing file, and the snapshot should hold a complete folder.
    Ended made = RunToEnd(dir.path(), oneFrame);
    ASSERT_EQ(made.code, 0) << made.err;

    // A copy that finds the folder locked goes without touching a file of it.
    {
        // The test takes the lock in the game's place, so no second process has to be timed. The
        // block's end gives it back for the games that follow.
        auto held = engine::FileLock::Acquire(dir / "data" / "game.lock");
        ASSERT_TRUE(held) << held.error().message;
        // Taken after the lock, so that whatever taking it does to the folder is not blamed on the
        // refused copy.
        const auto before = Snapshot(data);
        Ended refused = RunToEnd(dir.path(), oneFrame);
        EXPECT_EQ(refused.code, 1);
        EXPECT_TRUE(Contains(refused.err, "error: the game is already running with the data folder " + data))
            << refused.err;
        EXPECT_EQ(Snapshot(data), before) << "the refused copy changed the folder";
    }

    // Two games. Without --frames a headless run goes on in real time until it is stopped.
    Game first(dir.path(), {"--headless", "--seed", "1", "--data-dir", data});
    // Without this wait the second game could get the lock first, and the wrong one would be
    // refused.
    ASSERT_TRUE(LockedInTime(dir / "data" / "game.lock"));
    Ended second = RunToEnd(dir.path(), oneFrame);
    EXPECT_EQ(second.code, 1);
    EXPECT_TRUE(Contains(second.err, "already running")) << second.err;

    // Another folder is another game.
    Ended elsewhere = RunToEnd(
        dir.path(), {"--headless", "--frames", "1", "--seed", "3", "--data-dir", (dir / "other").string()});
    EXPECT_EQ(elsewhere.code, 0) << elsewhere.err;

    // A copy that is killed leaves no lock behind.
    first.Signal(SIGKILL);
    // Wait also makes sure that the process is gone; the kernel drops its flock at that point,
    // before the next game asks for it.
    EXPECT_EQ(first.Wait().signal, SIGKILL);
    Ended next = RunToEnd(dir.path(), oneFrame);
    EXPECT_EQ(next.code, 0) << next.err;
}

TEST(GameBinary, SigintOrSigtermEndsAHeadlessRunAsClosingTheWindowDoes) {
    // Each signal gets a fresh folder, so the second round does not build on the first one's
    // stores.
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        testsupport::TempDir dir;
        Game game(dir.path(), {"--headless", "--seed", "1", "--data-dir", (dir / "data").string(),
                               "--screenshot", (dir / "shot.png").string()});
        // The signal is sent only once the stores are open, because their orderly closing is what
        // the rest of the test checks.
        ASSERT_TRUE(AppearsInTime(dir / "data" / "prefs_plain.db"));
        std::this_thread::sleep_for(200ms);  // some frames
        game.Signal(sig);
        Ended run = game.Wait();
        // A game that died of the signal would not count as exited; it has to catch it and leave
        // its loop by itself.
        EXPECT_TRUE(run.exited) << "killed by " << run.signal;
        EXPECT_EQ(run.code, 0) << run.err;
        // The screenshot is written at the end of the run, so it shows that the normal way out was
        // taken.
        EXPECT_TRUE(IsPngOfTheScreen(dir / "shot.png"));
        // The stores were closed: the next run opens them, the lock is free, and nothing needs mending.
        Ended next = RunToEnd(dir.path(), {"--headless", "--frames", "1", "--seed", "1", "--data-dir",
                                           (dir / "data").string()});
        EXPECT_EQ(next.code, 0) << next.err;
        // An empty stderr is the stricter check: a store that had to be recovered could still end
        // with code 0 but leave a message.
        EXPECT_EQ(next.err, "");
    }
}

TEST(GameBinary, ScreenshotTargetsThatCannotBeWrittenStopTheGameBeforeItStarts) {
    testsupport::TempDir dir;
    // The target of the link below; its text shows later whether anything was written through the
    // link.
    ASSERT_TRUE(engine::WriteFileAtomic(dir / "outside.txt", std::string_view("keep me")));
    fs::create_symlink(dir / "outside.txt", dir / "link.png");
    ASSERT_EQ(mkfifo((dir / "fifo.png").c_str(), 0600), 0);
    fs::create_directories(dir / "folder.png");
    // Each target goes with the part of the message that tells its case from the others. None of
    // them may be opened for writing as a trial, since opening a FIFO can block and a link would
    // change another file.
    const std::pair<std::string, const char*> cases[] = {
        {(dir / "link.png").string(), "is a link"},
        {"/dev/null", "is a device"},
        {(dir / "fifo.png").string(), "is a FIFO"},
        {(dir / "folder.png").string(), "is a folder"},
        {(dir / "missing" / "shot.png").string(), "no folder"},
        {"/proc/shot.png", "no file can be made in /proc"},
    };
    for (const auto& [target, says] : cases) {
        Ended run = RunToEnd(dir.path(), {"--headless", "--frames", "2", "--seed", "1", "--data-dir",
                                          (dir / "data").string(), "--screenshot", target});
        // Code 2 marks a fault of the command line, found before the game starts, as for a bad
        // option.
        EXPECT_EQ(run.code, 2) << target << ": " << run.err;
        EXPECT_TRUE(Contains(run.err, "--screenshot: ")) << run.err;
        EXPECT_TRUE(Contains(run.err, target)) << run.err;
        EXPECT_TRUE(Contains(run.err, says)) << run.err;
    }
    EXPECT_FALSE(fs::exists(dir / "data")) << "a store was opened";
    EXPECT_EQ(*engine::ReadTextFile(dir / "outside.txt"), "keep me");
    // The targets must still be what they were; a picture moved over them by a rename would leave
    // a plain file instead.
    EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
    EXPECT_TRUE(fs::is_fifo(dir / "fifo.png"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(GameBinary, InputFilesAreCheckedBeforeAnyStoreIsOpened) {
    testsupport::TempDir dir;
    fs::create_directories(dir / "folder");
    ASSERT_TRUE(engine::WriteFileAtomic(dir / "binary", engine::Bytes{0x7f, 'E', 'L', 'F', 2, 1, 1, 0, 0}));
    // The second line holds a terminal escape sequence, which would act on the player's terminal
    // if the error quoted it as it is.
    ASSERT_TRUE(engine::WriteFileAtomic(dir / "escape.txt", std::string_view("1 down 1 2\n2 \x1b[2J 3 4\n")));
    ASSERT_TRUE(
        engine::WriteFileAtomic(dir / "long.txt", "1 down 1 2\n2 " + std::string(5000, 'W') + " 3 4\n"));
    const std::pair<std::string, const char*> cases[] = {
        {"folder", "is not a file"},
        {"binary", "is not a text file"},
        {"escape.txt", "is not a text file"},
        {"long.txt", "line 2: 'WWWWWWWWWWWWWWWWWWWWWWWW...' is not an event"},
    };
    for (const auto& [file, says] : cases) {
        Ended run = RunToEnd(dir.path(), {"--headless", "--frames", "2", "--seed", "1", "--data-dir",
                                          (dir / "data").string(), "--input", (dir / file).string()});
        EXPECT_EQ(run.code, 2) << file << ": " << run.err;
        EXPECT_TRUE(Contains(run.err, says)) << run.err;
        EXPECT_LT(run.err.size(), 400u) << "the error quotes too much";
        int unprintable = 0;
        // Newlines are allowed. The cast is needed because char may be signed: a byte of 0x80 or
        // more would then be negative and be counted as a control character.
        for (char c : run.err)
            if (c != '\n' && (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)) ++unprintable;
        EXPECT_EQ(unprintable, 0) << "control characters in the error";
    }
    EXPECT_FALSE(fs::exists(dir / "data")) << "a store was opened";
}

TEST(GameBinary, PushMessagesOfTheCommandLineReachTheInbox) {
    testsupport::TempDir dir;
    ASSERT_TRUE(engine::WriteFileAtomic(
        dir / "push.json",
        std::string_view(R"([{"id": "g-1", "data": {"Title": "Welcome", "Gem": "100"}}])")));
    // The gift button (orange) stands on the menu's social tab while a gift waits: a player past the first
    // stage, whose menu tutorial is done, opens that tab.
    std::ofstream(dir / "social.txt") << "280 down 648 165\n282 up 648 165\n";
    // Each of the two runs has a data folder of its own; in a shared one, a gift stored by the
    // first run could still be there in the second.
    auto giftButtonShown = [&](bool withPush) {
        const fs::path data = dir / (withPush ? "with" : "without");
        {
            // The store is encrypted, so it is written with the secret from the game's own
            // settings; with another one the game could not open it.
            auto secret = engine::ReadPreferenceSecret(fs::path(GAME_CONTENT_DIR) / "settings.json");
            EXPECT_TRUE(secret.ok());
            if (!secret.ok()) return false;
            fs::create_directories(data);
            auto store = engine::SqlitePreferenceStore::Open(
                data / "prefs.db", engine::PreferenceStoreOptions::Encrypted(*secret));
            // The chain stops at the first failure, so a store that did not open is not
            // dereferenced. The surrounding block closes the store before the game starts.
            EXPECT_TRUE(store.ok() && (*store)->SetInt("PlayerHighStage", 2) &&
                        (*store)->SetString("TalkStats", R"({"items":[30]})"));
        }
        std::vector<std::string> args = {"--headless",
                                         "--frames",
                                         "360",
                                         "--seed",
                                         "1",
                                         "--data-dir",
                                         data.string(),
                                         "--input",
                                         (dir / "social.txt").string(),
                                         "--screenshot",
                                         (dir / "shot.png").string()};
        // The only difference between the two runs apart from the folder, so a difference in the
        // picture comes from the push file.
        if (withPush) args.insert(args.end(), {"--push", (dir / "push.json").string()});
        Ended run = RunToEnd(dir.path(), args);
        EXPECT_EQ(run.code, 0) << run.err;
        auto bytes = engine::ReadFile(dir / "shot.png");
        auto picture = bytes ? engine::DecodePng(*bytes) : nullptr;
        if (!picture) return false;
        // One point inside the button decides. The bounds accept an orange such as (1.0, 0.5, 0.0)
        // and refuse white, whose green and blue are too high.
        const engine::Color c = picture->GetPixel(180, 495);
        return c.r > 0.8f && c.g > 0.4f && c.g < 0.6f && c.b < 0.3f;
    };
    EXPECT_TRUE(giftButtonShown(true));
    // Shows that the point is not orange anyway, without which the check above would prove little.
    EXPECT_FALSE(giftButtonShown(false));

    // A file that is no list of messages stops the game before it touches its data folder.
    ASSERT_TRUE(engine::WriteFileAtomic(dir / "bad.json", std::string_view(R"([{"data": {"Gem": 100}}])")));
    Ended run = RunToEnd(dir.path(), {"--headless", "--frames", "2", "--data-dir", (dir / "data").string(),
                                      "--push", (dir / "bad.json").string()});
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(Contains(run.err, "--push")) << run.err;
    EXPECT_FALSE(fs::exists(dir / "data"));
}

TEST(GameBinary, TheDeviceIdAndThePushFileAreReadOnlyFromFiles) {
    testsupport::TempDir dir;
    // A short run whose data folder and extra options are chosen by the caller; the options go
    // last.
    const auto start = [&](const fs::path& data, std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"--headless", "--frames",   "2",          "--seed",
                                         "1",          "--data-dir", data.string()};
        args.insert(args.end(), more.begin(), more.end());
        return RunToEnd(dir.path(), args, {});
    };
    // In the device id's place: a FIFO would hang the start, a link to the zero device would fill memory.
    fs::create_directories(dir / "fifo");
    ASSERT_EQ(mkfifo((dir / "fifo" / "device_id").c_str(), 0600), 0);
    fs::create_directories(dir / "zero");
    fs::create_symlink("/dev/zero", dir / "zero" / "device_id");
    for (const char* data : {"fifo", "zero"}) {
        SCOPED_TRACE(data);
        Ended run = start(dir / data);
        // Code 1 here and 2 for the push file below: the first is a fault found in the data
        // folder, the second one in the command line.
        EXPECT_EQ(run.code, 1) << run.err;
        EXPECT_TRUE(Contains(run.err, "device_id is not a file")) << run.err;
        // The device id is read before the store is made, so a missing store shows that the start
        // stopped there.
        EXPECT_FALSE(fs::exists(dir / data / "prefs.db")) << "the game went on";
    }
    // The game must not clear the way by deleting or replacing what it found.
    EXPECT_TRUE(fs::is_fifo(dir / "fifo" / "device_id"));
    EXPECT_TRUE(fs::is_symlink(dir / "zero" / "device_id"));

    ASSERT_EQ(mkfifo((dir / "push.fifo").c_str(), 0600), 0);
    // The same two dangers as above, now named on the command line: a FIFO without a writer and a
    // device without an end.
    for (const std::string& push : {(dir / "push.fifo").string(), std::string("/dev/zero")}) {
        SCOPED_TRACE(push);
        Ended run = start(dir / "data", {"--push", push});
        EXPECT_EQ(run.code, 2) << run.err;
        EXPECT_TRUE(Contains(run.err, "--push")) << run.err;
        EXPECT_TRUE(Contains(run.err, "not a file")) << run.err;
    }
    EXPECT_FALSE(fs::exists(dir / "data"));
}

TEST(GameBinary, AnInputFileWithAByteOrderMarkAndAScreenshotNameOfAnyLengthTheFileSystemTakes) {
    testsupport::TempDir dir;
    // The three bytes are the UTF-8 byte order mark. The '#' after them is no hex digit, so it
    // ends the last escape; the events that follow must still be read.
    ASSERT_TRUE(engine::WriteFileAtomic(dir / "bom.txt",
                                        std::string_view("\xEF\xBB\xBF# taps\n1 down 1 2\n2 up 1 2\n")));
    // The lengths count the whole name with its ".png". 255 is the usual limit for one name on
    // Linux, so at that length a temporary file named by adding anything to the target's name
    // could not be made.
    for (size_t length : {240u, 251u, 255u}) {
        SCOPED_TRACE(length);
        const fs::path shot = dir / (std::string(length - 4, 's') + ".png");
        Ended run = RunToEnd(
            dir.path(), {"--headless", "--frames", "3", "--seed", "1", "--data-dir", (dir / "data").string(),
                         "--input", (dir / "bom.txt").string(), "--screenshot", shot.string()});
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_TRUE(IsPngOfTheScreen(shot));
    }
}
