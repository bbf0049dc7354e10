// A game of swipes from a fixed seed against its recorded trace (tests/board/golden). Run with
// UPDATE_GOLDEN=1 to record it again after a change that is meant to alter it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/board/board_fixture.h"
#include "tests/support/golden.h"

using namespace boardtest;

namespace {

const char* kNames[] = {"up", "down", "left", "right"};

}  // namespace

TEST(Golden, AGameOfSwipes) {
    BoardOptions options;
    options.seed = 20240611;
    BoardHarness h(options);
    BlockManager& board = h.board();
    MessageRecorder& sent = h.Record();
    board.maxValue = 7;
    board.OnStart(0);
    h.StepUntil([&] { return board.isPlay; });
    h.Settle();
    h.Step(3);
    std::ostringstream trace;
    trace << "start " << Grid(h.Values()) << "\n";
    std::mt19937 swipes(7);
    for (int n = 1; n <= 80; ++n) {
        const auto d = static_cast<SlideDirection>(swipes() % 4);
        sent.sent.clear();
        h.Swipe(d);
        const bool moved = board.isMoveBlock;
        h.Settle();
        h.Step(12);  // figures arrive; a pass counts
        trace << n << " " << kNames[static_cast<int>(d)] << (moved ? " moved" : " stays")
              << (board.isNoMoreMove ? " no-more-moves" : "") << " score=" << board.data.score
              << " moves=" << board.data.moveCount << " high=" << board.highValue
              << " combo=" << board.mergeCombo << " undo=" << board.GetBackUpCount()
              << " figures=" << board.GetHeroActiveCount() << "\n  " << Grid(h.Values()) << "\n";
        for (const std::string& line : sent.Lines())
            trace << "  > " << line << "\n";
    }
    EXPECT_TRUE(h.errors().empty()) << h.errors().front();
    testsupport::ExpectGolden("board", "swipes", trace.str());
}
