// New tiles, created and cloned tiles, named heroes, boxes and enemy tiles, SetNumber, and searches that
// find no cell.
#include <gtest/gtest.h>

#include <set>

#include "foundation/player_data.h"
#include "tests/board/board_fixture.h"

using namespace boardtest;

// The left swipe turns the top row 2 2 3 4 into 3 3 4 and a blank; the other rows have no equal
// neighbours and stay. Cell 3 is then the only place for the new tile.
TEST(NewTiles, TheOnlyBlankGetsATierOneTileWithinSixteenFrames) {
    BoardHarness h;
    h.Play();
    MessageRecorder& sent = h.Record();
    h.Fill(Rows({{2, 2, 3, 4}, {1, 2, 1, 2}, {2, 1, 2, 1}, {1, 2, 1, 2}}));
    h.Swipe(SlideDirection::Left);
    ASSERT_EQ(h.board().GetBlankCount(), 1);
    ASSERT_EQ(h.cell(3).value, 0);
    // The limit of 40 lies well above the 16 checked below, so a slow search fails with its real
    // frame count.
    const int frames = h.StepUntil([&] { return h.cell(3).value != 0; }, 40);
    EXPECT_GE(frames, 1);
    EXPECT_LE(frames, 16);
    EXPECT_EQ(h.cell(3).value, 1);
    EXPECT_EQ(sent.Lines().back(), "AddNew(1, \"Soul\", 3)");
    EXPECT_TRUE(h.board().isMoveBlock);
}

TEST(NewTiles, CreatedTilesStayBelowTheHighestValue) {
    BoardHarness h;
    BlockManager& board = h.board();
    h.Play();
    std::set<int> seen;
    for (int round = 0; round < 40; ++round) {
        board.ClearAll();
        // Set by hand because no pass has counted the cleared board yet, and a search starts only
        // if there are blanks to be had.
        board.blankCount = 16;
        board.highValue = 6;
        board.isCreate = true;
        board.AddNewBlock();
        h.Settle();
        EXPECT_FALSE(board.isCreate);  // used up by the tile
        for (int v : h.Values())
            if (v) seen.insert(v);
    }
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4, 5}));
    board.ClearAll();
    board.blankCount = 16;
    // Nothing lies below 1, so the range would be empty; the tile is a 1 all the same.
    board.highValue = 1;
    board.isCreate = true;
    board.AddNewBlock();
    h.Settle();
    EXPECT_EQ(board.GetHeroActiveCount(), 1);
    EXPECT_EQ(board.GetBlock("Soul")->value, 1);
}

TEST(NewTiles, TheRemovedCellTakesOnlyAClone) {
    BoardHarness h;
    BlockManager& board = h.board();
    h.Play();
    MessageRecorder& sent = h.Record();
    BoardValues full{};
    full.fill(2);
    full[6] = 0;
    h.Fill(full);
    board.removePos = 6;

    // Without clone the only blank is the removed cell: the search ends, placing and paying nothing.
    PlayerData::Instance()->SetSoulStone(100);
    board.isCreate = true;
    // The price of the armed skill, taken from the soul stones when the tile is placed and not
    // when the search starts. A search that finds no cell therefore leaves both the price and the
    // skill armed.
    board.skillResValue = 30;
    board.AddNewBlock();
    h.Step(3);
    EXPECT_EQ(board.GetSearchCount(), 0);
    EXPECT_EQ(h.cell(6).value, 0);
    EXPECT_TRUE(board.isCreate);
    EXPECT_EQ(board.skillResValue, 30);
    EXPECT_EQ(PlayerData::Instance()->SoulStone(), 100);

    board.isCreate = false;
    // A clone is allowed onto the removed cell. Placing it pays 100 - 30 = 70 and resets the whole
    // arming, including removePos, where -1 stands for no cell.
    board.isClone = true;
    board.cloneValue = 7;
    board.AddNewBlock();
    h.Settle();
    EXPECT_EQ(h.cell(6).value, 7);
    EXPECT_EQ(PlayerData::Instance()->SoulStone(), 70);  // the armed price, paid once by the tile
    EXPECT_EQ(board.skillResValue, 0);
    EXPECT_FALSE(board.isClone);
    EXPECT_EQ(board.cloneValue, 0);
    EXPECT_EQ(board.removePos, -1);
    EXPECT_TRUE(sent.sent.empty());  // only a tile of 1 is mirrored
}

// On a full board a search for a new tile or an enemy gives up, while one for a box keeps running
// until a cell is free.
TEST(NewTiles, NoSearchOutlivesAFullBoardButABoxWaits) {
    BoardHarness h;
    BlockManager& board = h.board();
    h.Play();
    BoardValues full{};
    full.fill(3);
    h.Fill(full);
    board.blankCount = 1;  // a stale count: the search starts, then finds no cell
    board.AddNewBlock();
    board.AddEnemy(202);
    board.AddBox(102, 3);
    h.Step(5);
    EXPECT_EQ(board.GetSearchCount(), 1);  // the box
    EXPECT_EQ(board.enemyID, 202);
    // Cell 9 is the only way in, and only the box is still searching, so it must land here with
    // the level it was asked for.
    h.cell(9).Clear();
    h.Settle(200);
    EXPECT_EQ(h.cell(9).value, 102);
    EXPECT_EQ(h.cell(9).GetLevel(), 3);
}

TEST(NewTiles, BoxRequestsKeepTheirOwnKindAndLevel) {
    BoardHarness h;
    BlockManager& board = h.board();
    h.Play();
    // Zeros ask for the default, which comes out as box 100 of level 1.
    board.AddBox(0, 0);
    h.Settle();
    // Two requests are under way at once, while boxId and boxLevel hold just the last one. A
    // search that read them on placing would make two boxes 101.
    board.AddBox(103, 2);
    board.AddBox(101, 1);
    h.Settle();
    std::multiset<std::pair<int, int>> boxes;
    for (int i = 0; i < kBoardCells; ++i)
        if (h.cell(i).value) boxes.insert({h.cell(i).value, h.cell(i).GetLevel()});
    EXPECT_EQ(boxes, (std::multiset<std::pair<int, int>>{{100, 1}, {101, 1}, {103, 2}}));
    EXPECT_EQ(board.boxId, 101);
    EXPECT_EQ(board.boxLevel, 1);
}

// The named hero goes to the cell given; the enemy picks its own, so it is looked up by key.
// Neither adds to the score or sends a message.
TEST(NewTiles, NamedHeroesAndEnemyTiles) {
    BoardHarness h;
    BlockManager& board = h.board();
    h.Play();
    MessageRecorder& sent = h.Record();
    board.AddNewBlock("SheepKnight", 3);
    board.blankCount = 16;
    board.AddEnemy(201);
    h.Settle();
    EXPECT_EQ(h.cell(3).value, 5);  // the hero's tier + 1
    EXPECT_EQ(h.cell(3).hero->key, "SheepKnight");
    BlockControll* enemy = board.GetBlock("SkullArcher");
    ASSERT_NE(enemy, nullptr);
    EXPECT_EQ(enemy->value, 201);
    EXPECT_EQ(enemy->hero->gameObject()->tag(), "EnemyBlock");
    EXPECT_EQ(board.data.score, 0);
    EXPECT_TRUE(sent.sent.empty());
}

TEST(NewTiles, SetNumberDropsTheLockOfEnemiesAndKeepsItOnHeroes) {
    BoardHarness h;
    BlockManager& board = h.board();
    h.Play();
    // The lock adds 1000 to a value. On an enemy it is dropped, 1204 becoming 204; on a hero it
    // stays, but score and highValue count 1004 as 4.
    EXPECT_FALSE(board.SetNumber(5, 1204, 3));
    EXPECT_EQ(h.cell(5).value, 204);
    EXPECT_EQ(h.cell(5).hero->key, "SkullShaman");
    EXPECT_EQ(board.data.score, 0);
    h.cell(5).Clear();
    board.SetNumber(5, 1004, 3);
    EXPECT_EQ(h.cell(5).value, 1004);
    EXPECT_EQ(h.cell(5).hero->blockValue, 1004);
    EXPECT_EQ(board.data.score, 4);
    EXPECT_EQ(board.highValue, 4);
    board.SetNumber(6, 0, 1);
    EXPECT_EQ(h.cell(6).value, 0);
}

// The waiting box counts as the running refill. If the pass began its own search for the emptied
// board, two tiles would stand there.
TEST(NewTiles, OneRefillAtATime) {
    BoardHarness h;
    BlockManager& board = h.board();
    h.Play();
    BoardValues full{};
    full.fill(3);
    h.Fill(full);
    board.AddBox(104, 1);  // waits for a cell
    h.Step(3);
    // The board is emptied under the waiting box: the pass finds it empty and starts no second search.
    for (int i = 0; i < kBoardCells; ++i)
        h.cell(i).Clear();
    h.Settle(100);
    // Further passes get a chance to add a second tile before the count is taken.
    h.Step(10);
    EXPECT_EQ(board.GetHeroActiveCount(), 1);
    int boxes = 0;
    for (int v : h.Values())
        boxes += v == 104 ? 1 : 0;
    EXPECT_EQ(boxes, 1);
}
