/*
 * Turns the argument list into an Options value or the first error met, left to right.
 * ParseOptions takes names and values in pairs, and numbers go through range-checking helpers, so
 * an accepted number is already in bounds when it is stored. Only the form of an address is
 * checked here; no connection is opened. An option given twice keeps its last value.
 */
#include "servers/relay/options.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace relay {

namespace {

// Eighteen characters cannot overflow a long long, which holds any 18-digit number. The end check
// refuses trailing text: "80x" stops at the x.
std::optional<long long> Whole(const std::string& text, long long lo, long long hi) {
    if (text.empty() || text.size() > 18) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return std::nullopt;
    return v;
}

// strtod also reads "nan" and "inf"; nan would slip through both range comparisons, since each is
// false for it, hence isfinite.
std::optional<double> Real(const std::string& text, double lo, double hi) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < lo || v > hi) return std::nullopt;
    return v;
}

// HOST:PORT with a port of 1 to 65535.
bool HostPort(const std::string& text) {
    // The last colon splits off the port; a colon at 0 means an empty host.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    return Whole(text.substr(colon + 1), 1, 65535).has_value();
}

}  // namespace

engine::Result<Options> ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--help") {
            o.help = true;
            continue;
        }
        // --help is handled above because it alone takes no value; parsing goes on after it, so a
        // later bad option is still an error.
        if (i + 1 >= argc) return engine::Error{name == "" ? "an empty option" : name + " needs a value"};
        const std::string value = argv[++i];
        auto bad = [&] { return engine::Error{"bad value for " + name + ": " + value}; };
        if (name == "--bind") {
            in_addr parsed{};
            if (inet_pton(AF_INET, value.c_str(), &parsed) != 1) return bad();
            o.bind = value;
        } else if (name == "--port") {
            auto v = Whole(value, 0, 65535);
            if (!v) return bad();
            o.port = static_cast<int>(*v);
        } else if (name == "--public") {
            if (!HostPort(value)) return bad();
            o.publicAddress = value;
        } else if (name == "--directory") {
            if (value != "memory") {
                auto redis = ParseRedisAddress(value);
                if (!redis.ok()) return bad();
                o.redis = *redis;
            } else {
                // Undoes an earlier --directory that named a Redis, so that o.redis and
                // o.directory agree.
                o.redis.reset();
            }
            o.directory = value;
        } else if (name == "--max-peers") {
            auto v = Whole(value, 1, 4095);  // ENet's most peers a host
            if (!v) return bad();
            o.maxPeers = static_cast<size_t>(*v);
        } else if (name == "--max-message") {
            auto v = Whole(value, 64, 64 * 1024);
            if (!v) return bad();
            o.config.maxMessage = static_cast<size_t>(*v);
        } else if (name == "--rate") {
            auto v = Real(value, 0.001, 1e6);
            if (!v) return bad();
            o.config.rate = *v;
        } else if (name == "--burst") {
            auto v = Real(value, 1.0, 1e6);
            if (!v) return bad();
            o.config.burst = *v;
        } else if (name == "--peer-timeout-ms") {
            auto v = Whole(value, 100, 600000);
            if (!v) return bad();
            o.peerTimeoutMs = static_cast<int>(*v);
        } else {
            return engine::Error{"unknown option " + name};
        }
    }
    return o;
}

}  // namespace relay
