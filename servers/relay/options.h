#pragma once
// The relay-server command line.
#include <optional>
#include <string>

#include "engine/core/result.h"
#include "servers/relay/relay.h"

namespace relay {

inline constexpr const char* kUsage =
    "usage: relay-server [--bind 127.0.0.1] [--port 8640] [--public HOST:PORT]\n"
    "                    [--directory memory | redis://HOST:PORT/DB | unix:PATH]\n"
    "                    [--max-peers 1024] [--max-message 16384] [--rate 60] [--burst 120]\n"
    "                    [--peer-timeout-ms 5000]\n";

struct Options {
    std::string bind = "127.0.0.1";  // an IPv4 address
    int port = 8640;                 // 0: a free one
    std::string publicAddress;       // HOST:PORT other relays send clients to; empty: the bound address
    std::string directory = "memory";
    std::optional<RedisAddress> redis;  // set when the directory is a Redis
    size_t maxPeers = 1024;
    int peerTimeoutMs = 5000;
    RelayConfig config;
    bool help = false;
};

// An error names the option and its bad value.
engine::Result<Options> ParseOptions(int argc, char** argv);

}  // namespace relay
