// The offline result over made-up squads and waves drawn from a fixed seed, against a recorded trace:
// healths and damages that divide nothing evenly, lists of enemies that change every few waves or never,
// squads that tie with their waves, deal no damage or meet no enemy, and absences from a minute to a week.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "modes/idle_offline.h"
#include "tests/modes/offline_fixture.h"
#include "tests/support/golden.h"

namespace {

class Draw {
  public:
    explicit Draw(uint64_t seed) : rng_(seed) {}
    // Uniform in [0, 1), from the generator's bits alone so that every library draws the same.
    double Unit() { return static_cast<double>(rng_() >> 11) * 0x1p-53; }
    int Below(int n) { return static_cast<int>(rng_() % static_cast<uint64_t>(n)); }
    // Spread over the orders of magnitude from 10^lo to 10^hi.
    double Magnitude(double lo, double hi) { return std::pow(10.0, lo + (hi - lo) * Unit()); }

  private:
    std::mt19937_64 rng_;
};

using offlinetest::Fighter;

struct Mixed {
    std::string name;
    OfflineRun run;
    std::vector<std::vector<OfflineFighter>>
        lists;             // three for waves 1-3, 4-6, 7-9 by stage; the boss wave's
    bool oneList = false;  // every wave brings lists[0]
};

Mixed Make(int index, Draw& draw) {
    Mixed m;
    m.name = "mixed " + std::to_string(index);
    const int kind = draw.Below(8);
    const int players = 1 + draw.Below(6);
    for (int i = 0; i < players; ++i)
        m.run.players.push_back(
            Fighter("P" + std::to_string(i), i, draw.Magnitude(2, 6), draw.Magnitude(0, 3), 0, 0));
    for (int l = 0; l < 4; ++l) {
        std::vector<OfflineFighter> list;
        const int n = draw.Below(6);
        for (int i = 0; i < n; ++i)
            list.push_back(Fighter("E" + std::to_string(l) + std::to_string(i), i, draw.Magnitude(1, 5),
                                   draw.Magnitude(-1, 2.5), 1 + draw.Below(5), 1 + draw.Below(30)));
        m.lists.push_back(list);
    }
    if (kind == 0) {
        // A tie: each side needs the same whole number of seconds for the other.
        const double t = 2 + draw.Below(19);
        m.run.players.resize(1);
        const OfflineFighter& p = m.run.players[0];
        m.lists = {{Fighter("Tie", 0, p.dps * t, p.h / t, 2, 7)}};
        m.oneList = true;
    } else if (kind == 1) {
        for (OfflineFighter& p : m.run.players)
            p.dps = 0;
    } else if (kind == 2) {
        for (auto& list : m.lists)
            for (OfflineFighter& e : list)
                e.dps = 0;
    } else if (kind == 3) {
        m.oneList = true;
    }
    m.run.stage = 1 + draw.Below(50);
    m.run.wave = 1 + draw.Below(10);
    m.run.enemies = m.lists[static_cast<size_t>(draw.Below(static_cast<int>(m.lists.size())))];
    for (OfflineFighter& e : m.run.enemies)
        e.h *= draw.Unit();
    const int64_t away[] = {60, 3600, 8 * 3600, 24 * 3600, 7 * 24 * 3600};
    m.run.secondsAway = draw.Below(2) ? away[draw.Below(5)] : 60 + draw.Below(7 * 24 * 3600);
    return m;
}

TEST(IdleOfflineMixed, DrawnRunsPayAndMoveAsRecorded) {
    Draw draw(20261228);
    std::string trace;
    for (int i = 0; i < 48; ++i) {
        const Mixed m = Make(i, draw);
        const auto& lists = m.lists;
        const bool one = m.oneList;
        const OfflineWaveLookup waves = [&lists, one](int stage, int wave) {
            if (one) return OfflineWaves{&lists[0], INT64_MAX};
            if (wave >= IdleOffline::kBossWave) return OfflineWaves{&lists[3], 1};
            if (wave < 1) return OfflineWaves{&lists[0], 1};
            return OfflineWaves{&lists[static_cast<size_t>((stage + (wave - 1) / 3) % 3)],
                                3 - (wave - 1) % 3};
        };
        trace += offlinetest::Trace(m.name, m.run.secondsAway, IdleOffline::Calculate(m.run, waves));
    }
    testsupport::ExpectGolden("modes", "idle_offline_mixed", trace);
}

}  // namespace
