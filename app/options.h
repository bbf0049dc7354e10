#pragma once
// Command line of the game binary.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace app {

struct Options {
    bool headless = false;
    std::optional<long long> frames;  // stop after this many frames
    std::optional<uint64_t> seed;     // of the gameplay random numbers; none: drawn from the system
    std::string dataDir;              // saves; empty: the per-user default
    std::string inputFile;            // timed pointer and key events to replay
    std::string screenshotFile;       // the last frame is saved here as PNG
    std::string pushFile;             // push messages the in-process push service delivers at start
    // --set KEY=VALUE, in order: this run's settings in place of settings.json's
    std::vector<std::pair<std::string, std::string>> settingOverrides;
    bool realtime = false;  // headless frames keep real time also with --frames
    bool help = false;
};

struct ParseResult {
    Options options;
    std::string error;  // set when the command line is wrong
};

ParseResult ParseOptions(const std::vector<std::string>& args);
std::string Usage(const std::string& program);

}  // namespace app
