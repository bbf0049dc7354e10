// The offline result as a calculation over records: how long a bout lasts, how damage is spread, what a
// defeat pays, how the waves, the boss wave and the stages follow one another.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "modes/idle_offline.h"

namespace {

OfflineFighter F(double h, double dps, int tier = 1, int level = 1) {
    OfflineFighter f;
    f.key = "k";
    f.h = h;
    f.dps = dps;
    f.tier = tier;
    f.level = level;
    return f;
}

// Every wave brings `wave`; the boss wave `boss` when given.
OfflineWaveLookup Waves(std::vector<OfflineFighter> wave, std::vector<OfflineFighter> boss = {}) {
    return [wave, boss](int, int w) {
        if (boss.empty()) return OfflineWaves{&wave, INT64_MAX};
        if (w >= 10) return OfflineWaves{&boss, 1};
        return OfflineWaves{&wave, 10 - std::max(w, 1)};
    };
}

struct Case {
    const char* name;
    std::vector<OfflineFighter> players;
    std::vector<OfflineFighter> enemies;
    int64_t seconds;
    int wave;
    OfflineWaveLookup waves;
    // Expected:
    bool ran;
    int stage;
    int endWave;
    int gold;
    int64_t bouts;
    bool bossPending;
};

TEST(IdleOffline, BoutsWavesStagesAndGold) {
    const OfflineWaveLookup none = Waves({});
    // Beats a wave of one 100-health enemy in 10 s, while the enemy would need 10^9 s.
    const OfflineFighter strong = F(1e9, 10);
    const Case cases[] = {
        {"59 s away", {strong}, {F(100, 1)}, 59, 1, none, false, 1, 1, 0, 0, false},
        {"an hour back", {strong}, {F(100, 1)}, -3600, 1, none, false, 1, 1, 0, 0, false},
        {"60 s away", {strong}, {F(100, 1)}, 60, 1, Waves({F(100, 1)}), true, 1, 7, 60, 6, false},
        // 360 waves of 10 s: 36 stages of ten, the boss wave being one of them.
        {"an hour of 10-s waves",
         {strong},
         {F(100, 1)},
         3600,
         1,
         Waves({F(100, 1)}),
         true,
         37,
         1,
         3600,
         360,
         false},
        // A swept wave pays its two enemies: 1 x 1 x 10 and 2 x 2 x 10.
        {"a sweep pays",
         {F(100, 1000)},
         {F(10, 0), F(10, 0, 2, 2)},
         60,
         1,
         Waves({F(1e12, 0)}),
         true,
         1,
         2,
         50,
         2,
         false},
        // Both sides fall within the 1-s minimum: the enemy pays, the squad comes back and wins the wave in
        // the next bout, then stands 58 s before a wave it cannot beat.
        {"both swept", {F(5, 100)}, {F(5, 100)}, 60, 1, Waves({F(1e12, 0)}), true, 1, 2, 10, 3, false},
        {"no enemies: a wave a second", {strong}, {}, 60, 1, none, true, 7, 1, 0, 60, false},
        {"no squad", {}, {F(100, 1)}, 3600, 1, none, false, 1, 1, 0, 0, false},
        // A squad without damage against no enemy: beaten at once, in the 1-s minimum.
        {"0 / 0 bout", {F(10, 0)}, {}, 60, 1, none, true, 7, 1, 0, 60, false},
        {"wave 9, boss won",
         {strong},
         {F(100, 1)},
         60,
         9,
         Waves({F(100, 1)}, {F(100, 1, 5, 5)}),
         true,
         2,
         5,
         10 + 250 + 40,
         6,
         false},
        {"wave 9, boss not won",
         {strong},
         {F(100, 1)},
         60,
         9,
         Waves({F(100, 1)}, {F(1e12, 1)}),
         true,
         1,
         1,
         10,
         2,
         true},
        {"left in the boss wave", {strong}, {F(1e12, 1)}, 600, 10, none, true, 1, 1, 0, 1, true},
    };
    for (const Case& c : cases) {
        OfflineRun run;
        run.players = c.players;
        run.enemies = c.enemies;
        run.secondsAway = c.seconds;
        run.wave = c.wave;
        const OfflineResult r = IdleOffline::Calculate(run, c.waves);
        EXPECT_EQ(r.ran, c.ran) << c.name;
        EXPECT_EQ(r.stage, c.stage) << c.name;
        EXPECT_EQ(r.wave, c.endWave) << c.name;
        EXPECT_EQ(r.gold, c.gold) << c.name;
        EXPECT_EQ(r.bouts, c.bouts) << c.name;
        EXPECT_EQ(r.bossPending, c.bossPending) << c.name;
        if (c.bossPending) EXPECT_TRUE(r.enemies.empty()) << c.name;
    }
}

TEST(IdleOffline, AnEnemyPaysOnceAndASquadBeatenComesBackUnchanged) {
    // The squad falls every 100 s to the 10-dps enemy; meanwhile its 1,000 damage a bout, spread over two,
    // brings the tier-3 enemy of level 21 down in the first bout.
    OfflineRun run;
    run.players = {F(500, 5), F(500, 5)};
    run.enemies = {F(50, 0, 3, 21), F(1e12, 10)};
    run.secondsAway = 300;
    const OfflineResult r = IdleOffline::Calculate(run, Waves({}));
    EXPECT_EQ(r.bouts, 3);
    EXPECT_EQ(r.gold, 630);
    EXPECT_EQ(r.wave, 1);
    EXPECT_EQ(r.players[0].h, 500);
    EXPECT_EQ(r.players[1].h, 500);
    EXPECT_EQ(r.enemies[0].h, 0);
    EXPECT_DOUBLE_EQ(r.enemies[1].h, 1e12 - 500 - 1000 - 1000);
}

TEST(IdleOffline, DamageIsSpreadEvenlyAndTheFallenStayDown) {
    // 60 s of 2 dps against three players: 40 each; the 30-health one falls, the others keep 60 and 10.
    OfflineRun run;
    run.players = {F(100, 1e-9), F(30, 1e-9), F(50, 1e-9)};
    run.enemies = {F(1e12, 2)};
    run.secondsAway = 60;
    const OfflineResult r = IdleOffline::Calculate(run, Waves({}));
    ASSERT_EQ(r.players.size(), 3u);
    EXPECT_DOUBLE_EQ(r.players[0].h, 60);
    EXPECT_EQ(r.players[1].h, 0);
    EXPECT_DOUBLE_EQ(r.players[2].h, 10);
}

// Healths and damages whose time to beat, multiplied back by the damage, falls short of the health:
// (h / dps) * dps < h in doubles.
struct Rounded {
    double h, dps;
};
const Rounded kRoundedShort[] = {{120, 11}, {120, 13}, {500, 19}, {1000, 99}, {500, 99}};

TEST(IdleOffline, ABoutAsLongAsTheEnemiesTimeToBeatTheSquadBeatsItWhateverTheRounding) {
    for (const Rounded& c : kRoundedShort) {
        SCOPED_TRACE(c.h);
        SCOPED_TRACE(c.dps);
        ASSERT_LT((c.h / c.dps) * c.dps, c.h);
        // Bout 1 lasts the enemy's h / dps: the squad is beaten and comes back whole. Bout 2 lasts half of
        // that, for the squad's 1 dps to finish the enemy: half the squad's health is spread over two, the
        // smaller record falls and the wave is won.
        const double t1 = c.h / c.dps;
        OfflineRun run;
        run.players = {F(0.2 * c.h, 0.5), F(0.8 * c.h, 0.5)};
        run.enemies = {F(1.5 * t1, c.dps)};
        run.secondsAway = 60;
        const OfflineResult r = IdleOffline::Calculate(run, Waves({F(1e12, 0)}));
        EXPECT_EQ(r.bouts, 3);
        EXPECT_EQ(r.wave, 2);
        EXPECT_EQ(r.gold, 10);
        ASSERT_EQ(r.players.size(), 2u);
        EXPECT_EQ(r.players[0].h, 0);
        EXPECT_NEAR(r.players[1].h, 0.55 * c.h, 1e-9 * c.h);
    }
}

TEST(IdleOffline, ABoutAsLongAsTheSquadsTimeToSweepTheWaveWinsItWhateverTheRounding) {
    for (const Rounded& c : kRoundedShort) {
        SCOPED_TRACE(c.h);
        SCOPED_TRACE(c.dps);
        // The wave falls in its first bout, at h / dps: no enemy is left with a rounding's worth of health
        // for a second bout; the rest of the time goes on the next wave.
        const double t1 = c.h / c.dps;
        OfflineRun run;
        run.players = {F(1e12, c.dps)};
        run.enemies = {F(0.5 * c.h, 0), F(0.5 * c.h, 0)};
        run.secondsAway = 60;
        const OfflineResult r = IdleOffline::Calculate(run, Waves({F(1e12, 0)}));
        EXPECT_EQ(r.bouts, 2);
        EXPECT_EQ(r.wave, 2);
        EXPECT_EQ(r.gold, 20);
        ASSERT_EQ(r.enemies.size(), 1u);
        EXPECT_NEAR(r.enemies[0].h, 1e12 - c.dps * (60 - t1), 1e-3);
    }
}

TEST(IdleOffline, AMutualSweepPaysEachEnemyOnceLeavesItDownAndTheNextBoutWinsTheWave) {
    // Each side needs 10 s for the other: the tier-3 enemy of level 21 pays 630 in that bout, the squad
    // comes back whole and takes the wave in the 1-s bout after it.
    {
        OfflineRun run;
        run.players = {F(100, 5)};
        run.enemies = {F(50, 10, 3, 21)};
        run.secondsAway = 60;
        const OfflineResult r = IdleOffline::Calculate(run, Waves({F(1e12, 0)}));
        EXPECT_EQ(r.bouts, 3);
        EXPECT_EQ(r.wave, 2);
        EXPECT_EQ(r.gold, 630);
        EXPECT_EQ(r.players[0].h, 100);
    }
    // The time runs out with the sweep: the enemy is paid and stays at 0, the squad is whole, and the wave
    // is left for the field to count as won.
    {
        OfflineRun run;
        run.players = {F(600, 1)};
        run.enemies = {F(60, 10)};
        run.secondsAway = 60;
        const OfflineResult r = IdleOffline::Calculate(run, Waves({}));
        EXPECT_EQ(r.bouts, 1);
        EXPECT_EQ(r.wave, 1);
        EXPECT_EQ(r.gold, 10);
        ASSERT_EQ(r.enemies.size(), 1u);
        EXPECT_EQ(r.enemies[0].h, 0);
        EXPECT_EQ(r.players[0].h, 600);
    }
    // Waves that fall with the squad in every first bout are won every 2 s.
    {
        OfflineRun run;
        run.players = {F(5, 100)};
        run.enemies = {F(5, 100)};
        run.secondsAway = 60;
        const OfflineResult r = IdleOffline::Calculate(run, Waves({F(5, 100)}, {F(5, 100)}));
        EXPECT_EQ(r.bouts, 60);
        EXPECT_EQ(r.gold, 300);
        EXPECT_EQ(r.stage, 4);
        EXPECT_EQ(r.wave, 1);
        EXPECT_FALSE(r.bossPending);
    }
}

TEST(IdleOffline, GoldIsHeldAtTheLargestInt) {
    OfflineRun run;
    run.players = {F(1e9, 1e12)};
    run.enemies = {};
    run.secondsAway = 3600;
    const OfflineResult r = IdleOffline::Calculate(run, Waves({F(1, 0, 100000, 100000)}));
    EXPECT_EQ(r.gold, INT_MAX);
}

// The same rounds taken one by one: the reference for the quick ones.
double SubtractOneByOne(double x, const std::vector<double>& steps, int64_t rounds) {
    for (int64_t r = 0; r < rounds && x > 0; ++r)
        for (const double s : steps)
            x -= s;
    return x;
}

TEST(IdleOffline, RoundsOfSubtractionsTakenAtOnceEndWhereTheyEndOneByOne) {
    struct Rounds {
        double x;
        std::vector<double> steps;
        int64_t rounds;
    };
    const double ulp52 = 1;  // the unit of [2^52, 2^53)
    std::vector<Rounds> cases = {
        {1e9, {2}, 1000000},
        {604800, {1}, 604800},  // down to 0 exactly
        {604800, {1}, 900000},  // and past it: the rounds end at 0
        {1000.3, {0.7}, 1400},  // across ten orders of magnitude
        {123456.789, {0.1, 0.2, 3.3}, 30000},
        {7777.77, {1, 1e-3, 0.25}, 2500},
        {1e12, {1e-5}, 100000},  // too small to move x at all
        {5, {0}, 100000},
        {0x1p52 + 1, {0.5 * ulp52}, 100000},  // halves of a unit, rounded to even
        {0x1p52 + 3, {1.5 * ulp52}, 100000},
        {0x1p53 - 1, {2.5 * ulp52, 0.5 * ulp52}, 100000},
        {0x1.8p52 + 1, {0.5 * ulp52, 1.5 * ulp52}, 100000},
        // Landing on the lower edge of an order of magnitude, under which 0.6 of a unit
        // round otherwise.
        {0x1p52 + 6, {0.6 * ulp52}, 20},
        {0x1p30 + 100 * 0x1p-22, {0.6 * 0x1p-22}, 300},
        {1e-310, {3e-320}, 5000},  // below the smallest normal double
        {3e-308, {1e-310}, 400},
        {0x1p-1022, {0x1p-1074}, 100000},
    };
    // Drawn ones, with steps of a few units of x and some of half units.
    std::mt19937_64 rng(7);
    auto unit = [&rng] { return static_cast<double>(rng() >> 11) * 0x1p-53; };
    for (int i = 0; i < 60; ++i) {
        const double x = std::ldexp(1 + unit(), static_cast<int>(rng() % 120) - 40);
        const int64_t rounds = 1 + static_cast<int64_t>(rng() % 60000);
        std::vector<double> steps;
        for (int n = 1 + static_cast<int>(rng() % 3); n > 0; --n) {
            const double ulp = std::nextafter(x, 0) - x;
            const double s = i % 2 ? -ulp * (0.5 + static_cast<double>(rng() % 9)) : x * unit() / rounds;
            steps.push_back(s);
        }
        cases.push_back({x, steps, rounds});
    }
    for (const Rounds& c : cases) {
        SCOPED_TRACE(c.x);
        SCOPED_TRACE(c.rounds);
        const double want = SubtractOneByOne(c.x, c.steps, c.rounds);
        const double got = IdleOffline::SubtractRounds(c.x, c.steps, c.rounds);
        EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want)) << got << " vs " << want;
    }
}

// Counts the look-ups of a list that holds for `count` waves at a time.
struct CountedWaves {
    std::vector<OfflineFighter> wave;
    int64_t count;
    int lookups = 0;
    OfflineWaveLookup Lookup() {
        return [this](int, int) {
            ++lookups;
            return OfflineWaves{&wave, count};
        };
    }
};

TEST(IdleOffline, AListOfEnemiesIsLookedUpOnceForTheWavesItHolds) {
    // 3,600 waves of one bout each.
    const struct {
        int64_t count;
        int lookups;
    } cases[] = {{INT64_MAX, 1}, {1000, 4}, {3, 1200}, {1, 3600}};
    for (const auto& c : cases) {
        CountedWaves waves{{F(100, 1)}, c.count};
        OfflineRun run;
        run.players = {F(1e9, 10)};
        run.enemies = {F(100, 1)};
        run.secondsAway = 36000;
        const OfflineResult r = IdleOffline::Calculate(run, waves.Lookup());
        EXPECT_EQ(r.bouts, 3600) << c.count;
        EXPECT_EQ(r.stage, 361) << c.count;
        EXPECT_EQ(waves.lookups, c.lookups) << c.count;
    }
}

}  // namespace
