// Board saves in the encrypted store, undo files, and the undo step.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/storage/preferences.h"
#include "foundation/game_manager.h"
#include "foundation/player_data.h"
#include "tests/board/board_fixture.h"

using namespace boardtest;

namespace {

// A key in the encrypted preferences, whereas the undo name below is a file in the data folder.
constexpr const char* kKey = "idlebattle.blocks";
constexpr const char* kUndo = "idlebattle.backup";

// Reads the store directly, so the checks do not depend on the board's own loading.
std::string Stored(const char* key) {
    return engine::Prefs::Encrypted().GetString(key);
}

// Compared character by character with what the board writes, so the order of the fields and the
// lack of spaces matter.
std::string SnapshotText(const BoardValues& values, const std::array<int, 16>& levels) {
    std::string s = "{\"blocks\":[";
    for (int i = 0; i < kBoardCells; ++i)
        s += std::string(i ? "," : "") + "{\"value\":" + std::to_string(values[static_cast<size_t>(i)]) +
             ",\"level\":" + std::to_string(levels[static_cast<size_t>(i)]) + "}";
    return s + "]}";
}

// A save text as the board writes it, with its inner texts escaped.
std::string SaveText(const std::string& record, const std::string& snapshot) {
    // Only quotes are escaped. That is enough because the inner texts hold no backslashes or
    // control characters.
    auto quote = [](const std::string& s) {
        std::string out = "\"";
        for (char c : s)
            out += c == '"' ? std::string("\\\"") : std::string(1, c);
        return out + "\"";
    };
    return "{\"items\":[" + quote(record) + "," + quote(snapshot) + ",\"\"]}";
}

}  // namespace

// The save holds the score record and the 16 cells, each as JSON text inside a JSON list, which is
// why the inner quotes are escaped.
TEST(Saves, TheSaveText) {
    BoardHarness h;
    BlockManager& board = h.board();
    h.Play();
    h.Fill(Rows({{3}, {0, 102}, {}, {0, 0, 0, 1003}}));
    h.cell(5).hero->level = 4;
    board.data = {40, 3, 1234, 1};
    board.SaveBlocks(kKey);
    BoardValues values = Rows({{3}, {0, 102}, {}, {0, 0, 0, 1003}});
    // Empty cells are saved with level 0, figures with 1 unless set otherwise, as on cell 5.
    std::array<int, 16> levels{};
    levels[0] = 1;
    levels[5] = 4;
    levels[15] = 1;
    const std::string want =
        SaveText("{\"score\":40,\"moveCount\":3,\"playStartTime\":1234,\"boxMergeCount\":1}",
                 SnapshotText(values, levels));
    EXPECT_EQ(Stored(kKey), want);
    EXPECT_EQ(board.saveFileName, kKey);
    // Written through the save functions: the save file gets it too.
    ASSERT_NE(PlayerData::saveString().Find(kKey), nullptr);
    EXPECT_EQ(*PlayerData::saveString().Find(kKey), want);
}

// Loading puts the tiles down as if they were new, so each hero counts once more: 40 + 3 + 5 = 48.
// The box adds nothing and does not raise highValue.
TEST(Saves, LoadingAddsTheHeroTilesAgain) {
    BoardHarness h;
    BlockManager& board = h.board();
    h.Play();
    h.Fill(Rows({{3, 0, 5}, {0, 101}}));
    board.data.score = 40;
    board.SaveBlocks(kKey);
    // With the board emptied, the tiles found below can only come from the save.
    board.ClearAll();
    // Under the names they keep (the raise and the mode controllers save so).
    ASSERT_TRUE(board.LoadBlocks(board.saveFileName));
    EXPECT_EQ(board.saveFileName, kKey);
    EXPECT_TRUE(board.isPlay);
    EXPECT_EQ(board.data.score, 48);
    EXPECT_EQ(board.highValue, 5);
    EXPECT_EQ(Grid(h.Values()), Grid(Rows({{3, 0, 5}, {0, 101}})));
    EXPECT_EQ(h.cell(5).GetLevel(), 1);
    EXPECT_GT(board.data.playStartTime, 0);  // a stored 0 becomes now
}

TEST(Saves, AnAllZeroSaveStartsOneTile) {
    BoardHarness h;
    BlockManager& board = h.board();
    h.Play();
    board.SaveBlocks(kKey);
    // Turned off so that the check below shows the load itself starting play.
    board.isPlay = false;
    ASSERT_TRUE(board.LoadBlocks(kKey));
    EXPECT_TRUE(board.isPlay);
    h.Settle();
    h.Step(5);
    EXPECT_EQ(board.GetHeroActiveCount(), 1);
}

TEST(Saves, ALoadedLockedHeroUnlocks) {
    BoardHarness h;
    BlockManager& board = h.board();
    h.Play();
    h.Fill(Rows({{1004}}));
    board.SaveBlocks(kKey);
    ASSERT_TRUE(board.LoadBlocks(kKey));
    EXPECT_EQ(h.cell(0).value, 1004);
    h.StepSeconds(14);
    EXPECT_EQ(h.cell(0).value, 1004);
    h.StepSeconds(1.5);
    EXPECT_EQ(h.cell(0).value, 4);
}

// The texts break at different depths: no JSON, no items, cut short, a wrong type in the record, a
// snapshot without cells, one cell too few, and a list in place of the record. Each must leave the
// board cleared and stopped and the stored text as it was.
TEST(Saves, AnUnreadableSaveWritesNothing) {
    const std::string goodRecord = "{\"score\":1,\"moveCount\":0,\"playStartTime\":0,\"boxMergeCount\":0}";
    BoardValues values{};
    values[0] = 3;
    const std::string goodSnapshot = SnapshotText(values, {});
    std::string fifteen = goodSnapshot;
    // The pattern is 22 characters long, comma included, so exactly one empty cell goes and 15
    // remain.
    fifteen.replace(fifteen.find("{\"value\":0,\"level\":0},"), 22, "");
    const std::string cases[] = {
        "not json",
        "{\"items\":[]}",
        SaveText(goodRecord, "").substr(0, 20),
        "{\"items\":[" + std::string("\"{\\\"score\\\":\\\"many\\\"}\"") + ",\"{}\",\"\"]}",
        SaveText(goodRecord, "{}"),
        SaveText(goodRecord, fifteen),
        SaveText("[1]", goodSnapshot),
    };
    BoardHarness h;
    BlockManager& board = h.board();
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        // A failed load stops play and clears the board, so each text needs a new start, with
        // tiles whose clearing can be seen.
        h.Play();
        h.Fill(Rows({{2, 2}}));
        engine::Prefs::Encrypted().SetString(kKey, text);
        EXPECT_FALSE(board.LoadBlocks(kKey));
        EXPECT_FALSE(board.isPlay);
        EXPECT_EQ(board.GetHeroActiveCount(), 0);
        EXPECT_EQ(board.data.score, 0);
        EXPECT_EQ(Stored(kKey), text);
    }
    // The good pair reads.
    engine::Prefs::Encrypted().SetString(kKey, SaveText(goodRecord, goodSnapshot));
    EXPECT_TRUE(board.LoadBlocks(kKey));
    // The stored score of 1 plus the loaded hero 3.
    EXPECT_EQ(board.data.score, 4);
}

TEST(Saves, DeleteBlock) {
    BoardHarness h;
    BlockManager& board = h.board();
    h.Play();
    h.Fill(Rows({{3}}));
    board.SaveBlocks(kKey);
    EXPECT_TRUE(board.IsLoadBlocksFile(kKey));
    // Values other than zero, so that the resets below can be seen.
    board.data = {9, 9, 9, 9};
    board.DeleteBlock(kKey);
    EXPECT_FALSE(board.IsLoadBlocksFile(kKey));
    EXPECT_EQ(board.data.score, 0);
    EXPECT_EQ(board.data.moveCount, 0);
    EXPECT_EQ(board.data.boxMergeCount, 0);
    EXPECT_EQ(board.GetHeroActiveCount(), 0);
    EXPECT_FALSE(board.LoadBlocks(kKey));
}

// Undo brings back the heroes of the snapshot but keeps the present boxes. Box 102 has level 4 and
// moves to cell 9, where the snapshot had a box of that level; the heroes 4 and 1005 disappear.
TEST(Saves, UndoBringsHeroesBackAndKeepsBoxes) {
    BoardHarness h;
    BlockManager& board = h.board();
    h.Play();
    // The previous state: heroes, and a box of level 4 at cell 9.
    h.Fill(Rows({{3, 2}, {}, {0, 101}}));
    h.cell(9).hero->level = 4;
    board.AddBackUpCurrentBlocks();
    // Now: other heroes, a box 102 of level 4 and a locked hero.
    h.Fill(Rows({{0, 0, 0, 4}, {102, 1005}}));
    h.cell(4).hero->level = 4;
    board.UnDoBlock();
    EXPECT_EQ(Grid(h.Values()), Grid(Rows({{3, 2}, {}, {0, 102}})));
    EXPECT_EQ(h.cell(9).GetLevel(), 4);
    // An undo uses up its snapshot.
    EXPECT_EQ(board.GetBackUpCount(), 0);
    EXPECT_EQ(board.data.score, 5);  // the restored hero tiles count again
    EXPECT_FALSE(board.isUndoing);
}

TEST(Saves, UndoLeftoversFindFreeCells) {
    BoardHarness h;
    BlockManager& board = h.board();
    h.Play();
    // The previous state had a locked hero and no tile of level 4 or 2 in the box and enemy ranges.
    h.Fill(Rows({{1003, 2}}));
    board.AddBackUpCurrentBlocks();
    h.Fill(Rows({{0, 0, 103}, {202}}));
    h.cell(2).hero->level = 4;
    board.UnDoBlock();
    // Right after the undo only the snapshot's tiles are there. Box 103 and enemy 202 found no
    // place in it and are put back by searches over the next frames.
    EXPECT_EQ(Grid(h.Values()), Grid(Rows({{1003, 2}})));
    h.Settle(200);
    std::multiset<int> rest;
    for (int v : h.Values())
        if (v >= 100 && v < 1000) rest.insert(v);
    EXPECT_EQ(rest, (std::multiset<int>{103, 202}));  // the enemy stays an enemy
    EXPECT_NE(board.GetBlock("SkullKnight"), nullptr);
    // Putting back box 103 leaves the requested kind and level at 100 and 1.
    EXPECT_EQ(board.boxId, 100);
    EXPECT_EQ(board.boxLevel, 1);
    // The restored locked hero unlocks 15 s later.
    h.StepSeconds(15.5);
    EXPECT_EQ(h.cell(0).value, 3);
}

TEST(Saves, UndoFileRoundTrip) {
    BoardHarness h;
    BlockManager& board = h.board();
    h.Play();
    const std::filesystem::path file = h.dataDir() / kUndo;
    EXPECT_FALSE(board.LoadBackUp(kUndo));  // no file
    // A different first tile in each snapshot lets the later comparison notice a changed order.
    for (int i = 1; i <= 3; ++i) {
        h.Fill(Rows({{i, 101}}));
        board.AddBackUpCurrentBlocks();
    }
    // A copy, because DeleteBackUp empties the list in memory as well as removing the file.
    const auto history = board.backUpBlocks;
    board.SaveBackUp(kUndo);
    ASSERT_TRUE(std::filesystem::exists(file));
    std::ifstream in(file);
    std::string cipher((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto plain = GameManager::Decrypt(cipher);
    ASSERT_TRUE(plain);
    // The oldest snapshot comes first in the file.
    EXPECT_TRUE(plain->starts_with("{\"items\":[\"{\\\"blocks\\\":[{\\\"value\\\":1,\\\"level\\\":1}"))
        << *plain;

    board.DeleteBackUp(kUndo);
    EXPECT_EQ(board.GetBackUpCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(file));
    board.backUpBlocks = history;
    board.SaveBackUp(kUndo);
    board.backUpBlocks.clear();
    // Were the empty list written, the load below would succeed with 0 snapshots in place of 3.
    board.SaveBackUp(board.saveBackUpName);  // an empty history keeps the file
    ASSERT_TRUE(board.LoadBackUp(board.saveBackUpName));
    EXPECT_EQ(board.saveBackUpName, kUndo);
    ASSERT_EQ(board.GetBackUpCount(), 3);
    for (size_t i = 0; i < history.size(); ++i)
        EXPECT_EQ(board.backUpBlocks[i].blocks, history[i].blocks);

    // A damaged file, or one with a snapshot short of cells, is unreadable: the history stays.
    const std::string damaged[] = {"not a cipher",
                                   *GameManager::Encrypt("{\"items\":[\"{\\\"blocks\\\":[]}\"]}"),
                                   *GameManager::Encrypt("[]")};
    for (const std::string& text : damaged) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the load reads it.
        std::ofstream(file, std::ios::trunc) << text;
        EXPECT_FALSE(board.LoadBackUp(kUndo));
        EXPECT_EQ(board.GetBackUpCount(), 3);
    }
    // An empty list is still well formed, unlike the damaged texts, so it loads and replaces the
    // three snapshots with none.
    std::ofstream(file, std::ios::trunc) << *GameManager::Encrypt("{\"items\":[]}");
    EXPECT_TRUE(board.LoadBackUp(kUndo));
    EXPECT_EQ(board.GetBackUpCount(), 0);
}

// Numbers outside the tile ranges must be refused before any tile is placed. The smallest int is
// written as a subtraction because 2147483648 does not fit an int literal.
TEST(Saves, ACraftedSaveIsRefusedWholeOrAddsUpWithinRange) {
    BoardHarness h;
    BlockManager& board = h.board();
    const std::string record = "{\"score\":1,\"moveCount\":0,\"playStartTime\":0,\"boxMergeCount\":0}";
    // Values no tile has, a negative level: refused as an unreadable save, the board left cleared.
    for (const auto& [value, level] : std::vector<std::pair<int, int>>{{-1, 1},
                                                                       {300, 1},
                                                                       {999, 1},
                                                                       {1300, 1},
                                                                       {2005, 1},
                                                                       {2147483647, 1},
                                                                       {-2147483647 - 1, 1},
                                                                       {5, -1}}) {
        SCOPED_TRACE(testing::Message() << value << " level " << level);
        BoardValues values{};
        std::array<int, 16> levels{};
        values[3] = value;
        levels[3] = level;
        h.Play();
        engine::Prefs::Encrypted().SetString(kKey, SaveText(record, SnapshotText(values, levels)));
        EXPECT_FALSE(board.LoadBlocks(kKey));
        EXPECT_EQ(board.GetHeroActiveCount(), 0);
    }
    // A score at the top of the range stays there as the tiles are added.
    BoardValues values{};
    // Both are accepted hero values, and the locked 1099 counts as 99. Together they would push
    // the score 198 past the largest int, so the sum has to stop there instead of wrapping round.
    values[0] = 99;
    values[1] = 1099;
    engine::Prefs::Encrypted().SetString(
        kKey, SaveText("{\"score\":2147483647,\"moveCount\":0,\"playStartTime\":0,\"boxMergeCount\":0}",
                       SnapshotText(values, {})));
    h.Play();
    ASSERT_TRUE(board.LoadBlocks(kKey));
    EXPECT_EQ(board.data.score, 2147483647);
}
