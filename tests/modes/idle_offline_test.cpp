// The offline result as a calculation over records: how long a bout lasts, how damage is spread, what a
// defeat pays, how the waves, the boss wave and the stages follow one another.
#include <gtest/gtest.h>

#include <climits>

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
    return [wave, boss](int, int w) { return w >= 10 && !boss.empty() ? boss : wave; };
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
        // Both sides fall within the 1-s minimum: nothing is won, nothing paid, again and again.
        {"both swept", {F(5, 100)}, {F(5, 100)}, 60, 1, none, true, 1, 1, 0, 60, false},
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

TEST(IdleOffline, GoldIsHeldAtTheLargestInt) {
    OfflineRun run;
    run.players = {F(1e9, 1e12)};
    run.enemies = {};
    run.secondsAway = 3600;
    const OfflineResult r = IdleOffline::Calculate(run, Waves({F(1, 0, 100000, 100000)}));
    EXPECT_EQ(r.gold, INT_MAX);
}

}  // namespace
