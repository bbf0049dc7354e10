/*
 * Checks finding a level's row by its number, its position or its trophy. Two tests build small
 * tables from a list of levels, one without gaps and one with a gap. The last loads the game's own
 * level data and checks the numbering that lookup by level depends on.
 */
#include <gtest/gtest.h>

#include "foundation/level_data.h"
#include "tests/foundation/game_fixture.h"

namespace {

// Level 7 gets exp 70 and trophy "T7", so a result shows which row it came from. The engine's data
// holds the table, and the reference points at it there.
LevelData& Table(engine::Engine& e, std::vector<int> levels) {
    LevelDB db;
    for (int level : levels) {
        LevelDBData row;
        row.level = level;
        row.exp = level * 10;
        row.trophy = "T" + std::to_string(level);
        db.dataArray.push_back(row);
    }
    return *e.data().Emplace<LevelData>(std::move(db));
}

}  // namespace

TEST(LevelData, LookupsByLevelPositionAndTrophy) {
    engine::Engine e;
    std::vector<int> thirty;
    for (int i = 1; i <= 30; ++i)
        thirty.push_back(i);
    LevelData& table = Table(e, thirty);
    EXPECT_EQ(table.Find(31), nullptr);
    ASSERT_NE(table.Find(30), nullptr);
    // Comparing addresses shows that Find returns the row inside the table, not a copy.
    EXPECT_EQ(table.Find(30), &table.db.dataArray.back());
    EXPECT_EQ(table.Find(0), nullptr);
    EXPECT_EQ(table.FindByIndex(0), &table.db.dataArray.front());
    EXPECT_EQ(table.FindByIndex(30), nullptr);
    EXPECT_EQ(table.FindByIndex(-1), nullptr);
    EXPECT_EQ(table.FindByTrophy("T7")->level, 7);
    EXPECT_EQ(table.FindByTrophy("t7"), nullptr);
    // The arena's starting values.
    EXPECT_EQ(table._arenaRankLevel, 1);
    EXPECT_EQ(table.maxArenaRankLevel, 20);
}

TEST(LevelData, AMissingLevelIsNullEvenWhenTheTableIsLongEnough) {
    engine::Engine e;
    // Taking the row at position level - 1 without checking it would return level 4 for 3, and
    // level 5 for 4.
    LevelData& table = Table(e, {1, 2, 4, 5});
    EXPECT_EQ(table.Find(3), nullptr);
    ASSERT_NE(table.Find(4), nullptr);
    EXPECT_EQ(table.Find(4)->exp, 40);
    EXPECT_EQ(table.Find(5), nullptr);  // four rows: level 5 is past the table, though a row has it
}

TEST(LevelData, TheLevelFileHasALevelPerRowInOrder) {
    testgame::Game game;
    game.LoadData();
    const LevelData* table = LevelData::Instance();
    ASSERT_NE(table, nullptr);
    ASSERT_GE(table->db.dataArray.size(), 10u);
    for (size_t i = 0; i < table->db.dataArray.size(); ++i) {
        // Find returns null for a level above the row count, so a gap in the file would make its
        // highest levels unreachable.
        EXPECT_EQ(table->db.dataArray[i].level, static_cast<int>(i) + 1);
        // The first row has no predecessor. From the second on, equal exp fails too.
        if (i > 0) {
            EXPECT_GT(table->db.dataArray[i].exp, table->db.dataArray[i - 1].exp);
        }
    }
}
