#pragma once
// Fighters made up for the offline result, and the result as text: healths in hexadecimal floating
// point, so that a recorded trace holds them to the last bit.
#include <cstdio>
#include <string>

#include "modes/idle_offline.h"

namespace offlinetest {

inline OfflineFighter Fighter(const std::string& key, int slot, double h, double dps, int tier, int level) {
    OfflineFighter f;
    f.key = key;
    f.slot = slot;
    f.h = h;
    f.dps = dps;
    f.tier = tier;
    f.level = level;
    return f;
}

inline std::string Trace(const std::string& name, int64_t seconds, const OfflineResult& r) {
    char line[256];
    std::snprintf(line, sizeof line, "%s, %lld s: ran %d stage %d wave %d gold %d bouts %lld boss %d\n",
                  name.c_str(), static_cast<long long>(seconds), r.ran, r.stage, r.wave, r.gold,
                  static_cast<long long>(r.bouts), r.bossPending);
    std::string out = line;
    for (const auto* side : {&r.players, &r.enemies})
        for (const OfflineFighter& f : *side) {
            std::snprintf(line, sizeof line, "  %s %s %d %a\n", side == &r.players ? "player" : "enemy",
                          f.key.c_str(), f.slot, f.h);
            out += line;
        }
    return out;
}

}  // namespace offlinetest
