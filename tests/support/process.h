#pragma once
// Child processes for tests: started with posix_spawn, their output in files or read from a pipe, waited
// for with a deadline.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A fresh folder under the system's temporary folder, named PREFIX-XXXXXX.
std::filesystem::path MakeTempDir(const char* prefix);
std::string ReadAll(const std::filesystem::path& file);
std::vector<char*> Argv(std::vector<std::string>& args);
// Starts `args` with stdout on `outFd` (or into `outFile` when outFd < 0) and stderr into `errFile`.
pid_t Spawn(std::vector<std::string> args, int outFd, const std::filesystem::path& outFile,
            const std::filesystem::path& errFile);
// True once the unix socket `socket` that `pid` serves takes a connection; false when `pid` ended first or
// `timeout` passed.
bool AwaitUnixSocket(const std::filesystem::path& socket, pid_t pid, std::chrono::milliseconds timeout);
// The exit code, -1 for a signal or when `timeout` passed (the process is then killed).
int WaitFor(pid_t pid, std::chrono::milliseconds timeout);
// Starts `args` with stdout on a pipe and reads it until `done` holds for what came, the pipe closes or
// `timeout` passes.
std::pair<pid_t, std::string> SpawnAndRead(const std::vector<std::string>& args,
                                           const std::filesystem::path& errFile,
                                           const std::function<bool(const std::string&)>& done,
                                           std::chrono::seconds timeout);

}  // namespace testsupport
