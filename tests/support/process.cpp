/*
 * Spawn starts a child and returns a pid that still has to be reaped. WaitFor reaps it, polling up
 * to a deadline, while SpawnAndRead puts a pipe around Spawn and leaves the reaping to its caller.
 * AwaitUnixSocket belongs between start and wait; it reaps a child it finds ended, so a later
 * WaitFor on that pid gives -1. Deadlines use the steady clock, so a change of system time does
 * not move them.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testsupport {

std::filesystem::path MakeTempDir(const char* prefix) {
    // mkdtemp overwrites the six X characters in place, so it needs a writable string.
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error(std::string("mkdtemp failed: ") + std::strerror(errno));
    return pattern;
}

bool AwaitUnixSocket(const std::filesystem::path& socket, pid_t pid, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        // Each try takes a new socket, because the state of one whose connect failed is
        // unspecified.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
        const bool up = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        if (up) return true;
        if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The pointers lead into the strings of `args`, which must outlive the result unchanged. Two
// arguments give three entries, the last being the null that ends an argv.
std::vector<char*> Argv(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// Starts `args` with stdout and stderr going to the given descriptors or files.
pid_t Spawn(std::vector<std::string> args, int outFd, const std::filesystem::path& outFile,
            const std::filesystem::path& errFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The duplicate on descriptor 1 has no close-on-exec flag, so it survives the exec even when
    // `outFd` itself is O_CLOEXEC.
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    auto argv = Argv(args);
    pid_t pid = -1;
    // posix_spawn returns the error number, hence strerror(rc) below, and takes argv[0] as a path
    // without searching PATH.
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(rc));
    return pid;
}

// The exit code, -1 for a signal or when `timeout` passed (the process is then killed).
int WaitFor(pid_t pid, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        // An exit with code 3 gives 3; an end by SIGTERM gives -1.
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r < 0 && errno != EINTR) return -1;
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            // This wait may block, since SIGKILL cannot be caught, and it keeps the child from
            // staying a zombie.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Starts `args` with stdout on a pipe and reads it until `done` holds for what came, the pipe closes or
// `timeout` passes.
std::pair<pid_t, std::string> SpawnAndRead(const std::vector<std::string>& args,
                                           const std::filesystem::path& errFile,
                                           const std::function<bool(const std::string&)>& done,
                                           std::chrono::seconds timeout) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = -1;
    try {
        pid = Spawn(args, fds[1], {}, errFile);
    } catch (...) {
        close(fds[0]);
        close(fds[1]);
        throw;
    }
    // The parent's copy of the write end has to go, or read would never report the end of the
    // output.
    close(fds[1]);
    std::string text;
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!done(text) && std::chrono::steady_clock::now() < until) {
        pollfd p{fds[0], POLLIN, 0};
        // Waiting at most 100 ms at a time lets the loop check the deadline even when the child is
        // silent.
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[512];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    // The child may still be running here; with no reader left, its next write to the pipe raises
    // SIGPIPE.
    close(fds[0]);
    return {pid, text};
}

}  // namespace testsupport
