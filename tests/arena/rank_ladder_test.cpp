// The arena rank ladder: points that move the rank one step up or down, the flags for the lobby, the best
// rank, seasons, a level without a row, and the content check of the rank rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/engine.h"
#include "engine/storage/preferences.h"
#include "foundation/level_data.h"
#include "tests/support/duel/duel_scene.h"

namespace {

// Rank rows 1 to `levels`: row n's threshold is 30 x n + 10 (row 3's is 100), its width 30.
LevelDB Ladder(int levels, std::vector<int> leaveOut = {}) {
    // A level in `leaveOut` gets no row at all, so with a gap the index in dataArray is no longer
    // the level minus 1.
    LevelDB db;
    for (int level = 1; level <= levels; ++level) {
        if (std::find(leaveOut.begin(), leaveOut.end(), level) != leaveOut.end()) continue;
        LevelDBData row;
        row.level = level;
        row.rank = 30 * level + 10;
        row.rankexp = 30;
        row.trophy = "Trophy" + std::to_string(level);
        db.dataArray.push_back(row);
    }
    return db;
}

// The member order matters: the engine is built first, then made current, then given the ladder in
// its data. `ladder` points into that engine and must not outlive it.
struct Ranks {
    engine::Engine e;
    engine::Engine::CurrentScope current{e};
    LevelData* ladder;
    explicit Ranks(LevelDB db = Ladder(20)) : ladder(e.data().Emplace<LevelData>(std::move(db))) {}
    engine::PreferenceStore& prefs() { return engine::Prefs::Encrypted(); }
    // Sets the fields directly and writes nothing to the store, so what a test later finds there
    // comes from the call under test.
    void At(int level, int points) {
        ladder->_arenaRankLevel = level;
        ladder->_arenaRankPoint = points;
    }
};

TEST(RankLadder, PointsMoveTheRankOneStepAtATime) {
    struct Case {
        const char* name;
        int level, points;
        std::vector<int> changes;
        int endLevel, endPoints;
        int levelUp, levelDown;  // the lobby's flags, 0 when not written
    };
    // In the loss case, 100 points still hold rank 4, since row 3's threshold is 100; 99 is below
    // it, so the rank drops to 3 and the points land half of row 3's width under the threshold,
    // 100 - 15 = 85. At rank 2, 60 + 100 = 160 passes rows 2 and 3 (70 and 100), yet one call
    // climbs to rank 3 and no further; the next call goes on to 4.
    const Case cases[] = {
        {"a gain below the threshold, then past it", 3, 95, {+3, +3}, 4, 101, 4, 0},
        {"a loss inside the band, then below it", 4, 101, {-1, -1}, 3, 85, 0, 3},
        {"level 1 never drops; 0 stays 0", 1, 0, {-1}, 1, 0, 0, 0},
        {"level 20 never rises", 20, 5000, {+3}, 20, 5003, 0, 0},
        {"two thresholds at once: one rank", 2, 60, {+100}, 3, 160, 3, 0},
        {"the next gain moves on", 2, 60, {+100, +3}, 4, 163, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ranks r;
        r.At(c.level, c.points);
        for (int change : c.changes)
            r.ladder->SetArenaRankPoint(r.ladder->ArenaRankPoint() + change);
        EXPECT_EQ(r.ladder->ArenaRankLevel(), c.endLevel);
        EXPECT_EQ(r.ladder->ArenaRankPoint(), c.endPoints);
        EXPECT_EQ(r.prefs().GetInt("ArenaLevelUp", 0), c.levelUp);
        EXPECT_EQ(r.prefs().GetInt("ArenaLevelDown", 0), c.levelDown);
        // The default of -1 tells a missing key from a stored 0, so the level 1 case proves that
        // points are stored even when the rank stays.
        EXPECT_EQ(r.prefs().GetInt("ArenaRankPoint", -1), c.endPoints);
        if (c.endLevel != c.level) {
            EXPECT_EQ(r.prefs().GetInt("ArenaRankLevel", 0), c.endLevel);
            EXPECT_EQ(r.ladder->rankTrophy, "Trophy" + std::to_string(c.endLevel));
        }
    }
}

TEST(RankLadder, TheRewardFlagIsSetOnlyForANewBestRank) {
    Ranks r;
    r.At(5, 150);
    r.ladder->highArenaRank = 5;
    r.ladder->SetArenaRankPoint(163);
    EXPECT_EQ(r.ladder->ArenaRankLevel(), 6);
    EXPECT_TRUE(r.prefs().GetBool("ArenaLevelUpReward", false));
    EXPECT_EQ(r.prefs().GetInt("ArenaHighRank", 0), 6);
    r.ladder->SetArenaRankPoint(150);  // below row 5's threshold: back to 5
    EXPECT_EQ(r.ladder->ArenaRankLevel(), 5);
    // A drop does not keep the 150 passed in: the points become row 5's threshold of 160 less half
    // its width of 30.
    EXPECT_EQ(r.ladder->ArenaRankPoint(), 160 - 15);
    r.ladder->SetArenaRankPoint(170);
    EXPECT_EQ(r.ladder->ArenaRankLevel(), 6);
    // The default is true here, so this passes only if the second climb to 6 wrote false.
    EXPECT_FALSE(r.prefs().GetBool("ArenaLevelUpReward", true));
    EXPECT_EQ(r.ladder->highArenaRank, 6);
}

TEST(RankLadder, ALevelWithoutARowDoesNotMove) {
    Ranks r(Ladder(20, {3}));
    r.At(3, 90);
    r.ladder->SetArenaRankPoint(200);
    EXPECT_EQ(r.ladder->ArenaRankLevel(), 3);
    EXPECT_EQ(r.ladder->ArenaRankPoint(), 200);
    r.At(4, 110);
    r.ladder->SetArenaRankPoint(50);  // below row 3's threshold, but there is no row 3
    EXPECT_EQ(r.ladder->ArenaRankLevel(), 4);
    r.ladder->SetArenaRank(3);
    EXPECT_EQ(r.ladder->ArenaRankLevel(), 4);
    EXPECT_EQ(r.ladder->GetTrophy(3), "");
    // Level 0 reads as level 1, while the gap at level 3 yields an empty name.
    EXPECT_EQ(r.ladder->GetTrophy(0), "Trophy1");
}

TEST(RankLadder, LoadReadsTheStoreAndASeasonIsStoredOnlyWithARankMove) {
    Ranks r;
    r.prefs().SetInt("ArenaRankLevel", 0);
    r.prefs().SetInt("ArenaRankPoint", 150);
    r.ladder->LoadRank();
    EXPECT_EQ(r.ladder->ArenaRankLevel(), 1);  // a stored 0 reads as 1
    EXPECT_EQ(r.ladder->ArenaRankPoint(), 150);
    EXPECT_EQ(r.ladder->highArenaRank, 0);
    const int first = r.ladder->nextArenaRankTime;
    EXPECT_EQ(first, LevelData::GetRankStartTime());
    // No season is stored yet, so the next LoadRank takes a new start from the clock and the time
    // moves on by the same 10.
    r.e.clock().Advance(10);
    r.ladder->LoadRank();
    EXPECT_EQ(r.ladder->nextArenaRankTime, first + 10);
    EXPECT_FALSE(r.prefs().HasKey("ArenaRankTime"));
    r.ladder->SetArenaRankPoint(203);  // rank 2, saved with the season
    EXPECT_EQ(r.prefs().GetInt("ArenaRankTime", 0), first + 10);
    r.e.clock().Advance(10);
    r.ladder->LoadRank();
    // The stored season now wins over the clock, so this later load keeps the time.
    EXPECT_EQ(r.ladder->nextArenaRankTime, first + 10);
    EXPECT_EQ(r.ladder->ArenaRankLevel(), 2);
}

TEST(RankLadder, TheRankForPointsFollowsTheThresholds) {
    Ranks r;
    struct Case {
        int points, level;
    };
    // A rank begins one point short of the threshold before it: row 1's is 40, so 38 is rank 1 and
    // 39 is rank 2, and 69 reaches rank 3 against row 2's 70. Points past the last threshold give
    // rank 20.
    for (const Case& c : {Case{0, 1}, Case{38, 1}, Case{39, 2}, Case{69, 3}, Case{100000, 20}}) {
        SCOPED_TRACE(c.points);
        EXPECT_EQ(r.ladder->GetArenaRankLevel(c.points), c.level);
    }
    r.At(7, 0);
    EXPECT_EQ(r.ladder->GetNextRankPoint(), 220);
    r.ladder->SetArenaRankLevel(100);  // rows 1 to 3 qualify: rank 4, entered from above
    EXPECT_EQ(r.ladder->ArenaRankLevel(), 4);
    EXPECT_EQ(r.ladder->ArenaRankPoint(), 130 - 15);
}

TEST(RankLadder, TheContentCheckKeepsADropInsideTheRankBelow) {
    EXPECT_EQ(CheckArenaRanks(Ladder(20)), "");
    LevelDB wide = Ladder(20);
    // A drop lands half of rankexp below row 5's threshold of 160. With 60 that is 130, exactly
    // row 4's threshold, and allowed; 61 is more than twice the band.
    wide.dataArray[4].rankexp = 61;  // row 5: band 30
    std::string wrong = CheckArenaRanks(wide);
    EXPECT_NE(wrong.find("level 5"), std::string::npos) << wrong;
    wide.dataArray[4].rankexp = 60;
    EXPECT_EQ(CheckArenaRanks(wide), "");
    // Rows past the top rank are no rank rows.
    LevelDB longer = Ladder(30);
    longer.dataArray[25].rankexp = 1000;
    EXPECT_EQ(CheckArenaRanks(longer), "");
}

TEST(RankLadder, TheGamesLevelTablePassesItsCheck) {
    testsupport::Driver d;
    testsupport::SetUpDuelGame(d);
    d.Start(testsupport::kLobbyScene);
    engine::Engine::CurrentScope current(d.engine());
    ASSERT_NE(LevelData::Instance(), nullptr);
    EXPECT_EQ(CheckArenaRanks(LevelData::Instance()->db), "");
}

}  // namespace
