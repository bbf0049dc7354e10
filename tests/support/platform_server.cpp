/*
 * Runs the server program, a cluster script and the PostgreSQL tools as child processes, each with
 * its files in a temporary folder of its own. The two long-running servers are started by reading
 * their output until it announces a port, which is then parsed from the text. An object holds its
 * child's pid while it runs, and a pid of -1 means there is nothing left to signal. Constructors
 * that fail after starting something clean it up themselves, because C++ runs no destructor for an
 * object whose constructor threw.
 */
#include "tests/support/platform_server.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <utility>

#include "tests/support/process.h"

extern char** environ;

namespace testsupport {

std::string PlatformServerPath() {
    return PLATFORM_SERVER_PATH;
}

// Output goes to files rather than pipes, so a talkative program cannot block on a full pipe while
// this waits for it. Both files are read before the folder goes, and a failed removal is ignored
// through the error code.
ProgramRun RunPlatformServer(const std::vector<std::string>& args, std::chrono::seconds timeout) {
    const auto dir = MakeTempDir("heromerge-run");
    std::vector<std::string> all{PlatformServerPath()};
    all.insert(all.end(), args.begin(), args.end());
    ProgramRun run;
    const pid_t pid = Spawn(all, -1, dir / "out", dir / "err");
    run.code = WaitFor(pid, timeout);
    run.out = ReadAll(dir / "out");
    run.err = ReadAll(dir / "err");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return run;
}

// The stream is a temporary, so the seed file is flushed and closed before the program opens it.
// The folder is removed before the exit code is checked, so a failed seeding leaves no files
// behind.
void SeedPlatformStore(const std::string& storage, const std::string& json) {
    const auto dir = MakeTempDir("heromerge-seed");
    { std::ofstream(dir / "seed.json") << json; }
    ProgramRun run = RunPlatformServer({"seed", "--storage", storage, (dir / "seed.json").string()});
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    if (run.code != 0) throw std::runtime_error("seeding failed: " + run.err);
}

// ---------------------------------------------------------------- the server process

PlatformServer::PlatformServer(std::string storage, std::vector<std::string> extra)
    : storage_(std::move(storage)) {
    errFile_ = MakeTempDir("heromerge-server") / "stderr";
    // Port 0 lets the system pick a free port, so several servers can run side by side without
    // agreeing on numbers.
    std::vector<std::string> args{PlatformServerPath(), "serve", "--port", "0", "--storage", storage_};
    args.insert(args.end(), extra.begin(), extra.end());
    // The first line names the port once the server answers.
    std::string line;
    std::tie(pid_, line) = SpawnAndRead(
        args, errFile_, [](const std::string& text) { return text.find('\n') != std::string::npos; },
        std::chrono::seconds(60));
    // Plain or with TLS.
    int port = 0;
    if (std::sscanf(line.c_str(), "listening on http://127.0.0.1:%d/", &port) != 1 &&
        std::sscanf(line.c_str(), "listening on https://127.0.0.1:%d/", &port) != 1) {
        // The destructor will not run after the throw, so the child is ended and reaped here.
        Stop(SIGKILL, std::chrono::seconds(5));
        throw std::runtime_error("platform-server did not start: " + line + ReadAll(errFile_));
    }
    port_ = port;
}

PlatformServer::~PlatformServer() {
    // A test may have stopped the server already; the pid is then -1 and only the folder is left
    // to remove.
    if (pid_ > 0) Stop(SIGTERM, std::chrono::seconds(30));
    std::error_code ec;
    std::filesystem::remove_all(errFile_.parent_path(), ec);
}

std::string PlatformServer::address() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

std::string PlatformServer::stderrText() const {
    return ReadAll(errFile_);
}

int PlatformServer::Stop(int signal, std::chrono::seconds timeout) {
    if (pid_ <= 0) return -1;
    // A paused process would not act on SIGTERM until it is continued, so it is woken first; for a
    // running one this changes nothing.
    kill(pid_, SIGCONT);
    kill(pid_, signal);
    const int code = WaitFor(pid_, timeout);
    // Once reaped, the number can be given to another process, so it is forgotten and a second
    // Stop returns -1 without signalling.
    pid_ = -1;
    return code;
}

namespace {

// True once every thread of `pid` is stopped by a signal ("T" in its stat line).
bool AllThreadsStopped(pid_t pid) {
    std::error_code ec;
    bool any = false;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "stat");
        std::string line;
        // A thread may end between the listing and the read; it is passed over.
        if (!std::getline(in, line)) continue;
        // The name in parentheses may itself hold a parenthesis, so the last one is sought. In
        // "4711 (platform) S 1" it is at index 14 and the state letter at 16.
        const size_t close = line.rfind(')');
        if (close == std::string::npos || close + 2 >= line.size()) return false;
        if (line[close + 2] != 'T') return false;
        any = true;
    }
    // A listing that failed or gave no readable thread does not count as stopped.
    return any && !ec;
}

}  // namespace

void PlatformServer::Pause() {
    if (pid_ <= 0) return;
    kill(pid_, SIGSTOP);
    // The stop is delivered asynchronously: on a busy machine the server could still answer a request sent
    // right after the signal, so wait until it really stands still.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The wait is bounded: after 5 seconds Pause returns even if some thread has not been seen
    // stopped.
    while (!AllThreadsStopped(pid_) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void PlatformServer::Resume() {
    if (pid_ > 0) kill(pid_, SIGCONT);
}

// ---------------------------------------------------------------- the cluster

PlatformCluster::PlatformCluster(int servers, const std::string& seedJson) {
    dir_ = MakeTempDir("heromerge-cluster-run");
    { std::ofstream(dir_ / "seed.json") << seedJson; }
    // Lines until the front's, which comes last.
    std::string text;
    std::tie(pid_, text) = SpawnAndRead(
        {SERVE_CLUSTER_PATH, std::to_string(servers), "--port", "0", "--seed", (dir_ / "seed.json").string(),
         "--server", PlatformServerPath()},
        dir_ / "stderr",
        [](const std::string& out) {
            // The leading newline keeps the "server N listening on" lines of the members from
            // matching, as there the words follow other text on the line.
            return out.find("\nlistening on http://127.0.0.1:") != std::string::npos;
        },
        std::chrono::seconds(120));
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        int port = 0, pid = 0, k = 0;
        if (line.starts_with("store ")) storage_ = line.substr(6);
        if (std::sscanf(line.c_str(), "server %d listening on http://127.0.0.1:%d/ (pid %d)", &k, &port,
                        &pid) == 3)
            servers_.push_back({port, static_cast<pid_t>(pid)});
        if (std::sscanf(line.c_str(), "listening on http://127.0.0.1:%d/", &port) == 1) front_ = port;
    }
    // Both the front's port and one line per requested server are needed; a partial start is ended
    // and reported with the output so far.
    if (front_ == 0 || static_cast<int>(servers_.size()) != servers) {
        Stop();
        throw std::runtime_error("serve-cluster did not start: " + text + ReadAll(dir_ / "stderr"));
    }
}

PlatformCluster::~PlatformCluster() {
    Stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

int PlatformCluster::Stop() {
    if (pid_ <= 0) return -1;
    // Only the script is signalled; the members' pids are kept for callers and not used here.
    kill(pid_, SIGTERM);
    const int code = WaitFor(pid_, std::chrono::seconds(90));
    pid_ = -1;
    return code;
}

// ---------------------------------------------------------------- PostgreSQL

namespace {

// Runs a PostgreSQL tool to its end, as `user` when one is named (the server refuses to run as root).
void RunTool(std::vector<std::string> args, const std::string& user, const std::filesystem::path& log) {
    uid_t uid = 0;
    gid_t gid = 0;
    if (!user.empty()) {
        passwd* pw = getpwnam(user.c_str());
        // The ids are copied out at once, since getpwnam returns storage that a later call may
        // overwrite.
        if (!pw) throw std::runtime_error("no system user " + user);
        uid = pw->pw_uid;
        gid = pw->pw_gid;
    }
    // Prepared before the fork, because allocating memory in the child could hang on a lock
    // another thread held.
    auto argv = Argv(args);
    const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (logFd < 0) throw std::runtime_error("cannot open " + log.string());
    if (!user.empty()) fchown(logFd, uid, gid);
    const pid_t pid = fork();
    if (pid == 0) {
        // Only calls that are safe after fork in a threaded process, up to exec.
        dup2(logFd, 1);
        dup2(logFd, 2);
        // The order matters: after setuid the process no longer has the right to change its
        // groups. Exit codes 126 here and 127 below are both non-zero, so the parent reports
        // either as a failure.
        if (!user.empty() && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(logFd);
    if (pid < 0) throw std::runtime_error("fork failed");
    if (WaitFor(pid, std::chrono::seconds(120)) != 0)
        throw std::runtime_error(args[0] + " failed: " + ReadAll(log));
}

std::string Tool(const char* name) {
    return std::string(PG_BINDIR) + "/" + name;
}

}  // namespace

PostgresCluster::PostgresCluster() {
    dir_ = MakeTempDir("heromerge-pg");
    if (geteuid() == 0) {
        // An empty user_ means the tools run as the current user; as root, "nobody" stands in
        // where there is no "postgres" account. The folder must belong to that user, who creates
        // the data directory inside it.
        user_ = getpwnam("postgres") ? "postgres" : "nobody";
        passwd* pw = getpwnam(user_.c_str());
        if (!pw || chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
            throw std::runtime_error("cannot hand " + dir_.string() + " to " + user_);
        }
    }
    try {
        const auto log = dir_ / "setup.log";
        RunTool({Tool("initdb"), "-D", (dir_ / "data").string(), "-U", "platform", "-A", "trust", "-N", "-E",
                 "UTF8", "--locale=C", "--no-instructions"},
                user_, log);
        // The -w flag makes pg_ctl wait until the server accepts connections, for up to 60
        // seconds. The empty listen_addresses turns TCP off and -k puts the socket in this folder;
        // -F skips fsync, which is fine for data that is thrown away.
        RunTool({Tool("pg_ctl"), "-D", (dir_ / "data").string(), "-l", (dir_ / "server.log").string(), "-w",
                 "-s", "-t", "60", "-o", "-k " + dir_.string() + " -c listen_addresses='' -F", "start"},
                user_, log);
    } catch (...) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        throw;
    }
}

PostgresCluster::~PostgresCluster() {
    try {
        // Immediate mode skips the orderly shutdown, as the data is deleted next. RunTool throws
        // on failure, and an exception must not leave a destructor.
        RunTool({Tool("pg_ctl"), "-D", (dir_ / "data").string(), "-w", "-s", "-m", "immediate", "stop"},
                user_, dir_ / "setup.log");
    } catch (const std::exception&) {
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string PostgresCluster::CreateDatabase(const std::string& name) {
    RunTool({Tool("createdb"), "-h", dir_.string(), "-U", "platform", name}, "", dir_ / "setup.log");
    return "postgresql:///" + name + "?host=" + dir_.string() + "&user=platform";
}

FreshStore::FreshStore(const std::string& kind, const std::filesystem::path& dir) {
    if (kind == "sqlite") {
        url_ = "sqlite:" + (dir / "platform.db").string();
    } else {
        // Every kind other than "sqlite" comes here. The cluster is a member, so the URL works
        // only as long as this object lives.
        cluster_ = std::make_unique<PostgresCluster>();
        url_ = cluster_->CreateDatabase("platform");
    }
}

}  // namespace testsupport
