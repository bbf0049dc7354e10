// The slide rule on its own: lines in every direction, merges at the top tier, the idle rise, boxes, bumps
// and locked tiles, and the new tile's cell.
#include <gtest/gtest.h>

#include "board/slide_rule.h"
#include "tests/board/board_fixture.h"

using boardtest::Grid;
using boardtest::Rows;

namespace {

constexpr SlideDirection kAll[] = {SlideDirection::Up, SlideDirection::Down, SlideDirection::Left,
                                   SlideDirection::Right};

const char* Name(SlideDirection d) {
    switch (d) {
        case SlideDirection::Up:
            return "up";
        case SlideDirection::Down:
            return "down";
        case SlideDirection::Left:
            return "left";
        case SlideDirection::Right:
            return "right";
    }
    return "?";
}

// A line written front first along line 1 of a direction (the rest of the board empty).
BoardValues Along(SlideDirection d, std::array<int, 4> line) {
    BoardValues v{};
    for (int p = 0; p < 4; ++p)
        v[static_cast<size_t>(LineCell(d, 1, p))] = line[static_cast<size_t>(p)];
    return v;
}

struct LineCase {
    const char* what;
    std::array<int, 4> line;  // front first
    std::array<int, 4> after;
    int scoreGain;
    int mergeValue;
    int boxMerges;
    int bumps;
    bool changed;
};

const LineCase kLines[] = {
    {"four equal", {2, 2, 2, 2}, {3, 3, 0, 0}, 6, 3, 0, 0, true},
    {"three equal", {2, 2, 2, 0}, {3, 2, 0, 0}, 3, 3, 0, 0, true},
    {"three equal from behind", {0, 2, 2, 2}, {3, 2, 0, 0}, 3, 3, 0, 0, true},
    {"a gap closes", {0, 4, 4, 0}, {5, 0, 0, 0}, 5, 5, 0, 0, true},
    {"unequal stack", {3, 0, 2, 0}, {3, 2, 0, 0}, 0, 0, 0, 0, true},
    {"packed unequal", {1, 2, 3, 4}, {1, 2, 3, 4}, 0, 0, 0, 0, false},
    {"top tier", {12, 12, 0, 0}, {12, 0, 0, 0}, 12, 13, 0, 0, true},
    {"boxes", {104, 104, 0, 0}, {105, 0, 0, 0}, 0, 0, 1, 0, true},
    {"highest boxes stay", {105, 105, 0, 0}, {105, 105, 0, 0}, 0, 0, 0, 0, false},
    {"enemy before hero", {201, 3, 0, 0}, {201, 3, 0, 0}, 0, 0, 0, 1, false},
    {"hero before enemy", {3, 201, 0, 0}, {3, 201, 0, 0}, 0, 0, 0, 1, false},
    {"enemy before box", {201, 103, 0, 0}, {201, 103, 0, 0}, 0, 0, 0, 1, false},
    {"box before enemy", {103, 201, 0, 0}, {103, 201, 0, 0}, 0, 0, 0, 0, false},
    {"enemies merge nothing", {201, 201, 0, 0}, {201, 201, 0, 0}, 0, 0, 0, 0, false},
    {"locked pair stacks", {0, 1003, 1003, 0}, {1003, 1003, 0, 0}, 0, 0, 0, 0, true},
    {"hero never bumps a locked enemy", {3, 1201, 0, 0}, {3, 1201, 0, 0}, 0, 0, 0, 0, false},
};

}  // namespace

TEST(SlideRule, LinesInEveryDirection) {
    for (const LineCase& c : kLines)
        for (SlideDirection d : kAll) {
            SCOPED_TRACE(std::string(c.what) + " " + Name(d));
            const SlideResult r = Slide(Along(d, c.line), d, 12, {});
            EXPECT_EQ(Grid(r.grid), Grid(Along(d, c.after)));
            EXPECT_EQ(r.scoreGain, c.scoreGain);
            EXPECT_EQ(r.mergeValue, c.mergeValue);
            EXPECT_EQ(r.boxMerges, c.boxMerges);
            EXPECT_EQ(r.bumps, c.bumps);
            EXPECT_EQ(r.changed, c.changed);
        }
}

TEST(SlideRule, StepsNameTheCellsTheFiguresTravel) {
    // Column 0 [0, 4, 4, 0] up: the result is made on row 0 from row 1's tile, row 2's joins it.
    SlideResult r = Slide(Rows({{0}, {4}, {4}, {0}}), SlideDirection::Up, 12, {});
    ASSERT_EQ(r.stepCount, 1);
    EXPECT_EQ(r.steps[0].kind, SlideStep::Kind::Merge);
    EXPECT_EQ(r.steps[0].index, 4);
    EXPECT_EQ(r.steps[0].from, 8);
    EXPECT_EQ(r.steps[0].to, 0);
    EXPECT_EQ(r.steps[0].result, 5);

    // Row [2, 2, 2, 0] right: the front is column 2, so the pair of columns 2 and 1 merges on column 3 and
    // column 0's tile moves to column 2.
    r = Slide(Rows({{2, 2, 2, 0}}), SlideDirection::Right, 12, {});
    ASSERT_EQ(r.stepCount, 2);
    EXPECT_EQ(r.steps[0].kind, SlideStep::Kind::Merge);
    EXPECT_EQ(r.steps[0].index, 2);
    EXPECT_EQ(r.steps[0].from, 1);
    EXPECT_EQ(r.steps[0].to, 3);
    EXPECT_EQ(r.steps[1].kind, SlideStep::Kind::Move);
    EXPECT_EQ(r.steps[1].index, 0);
    EXPECT_EQ(r.steps[1].to, 2);

    // A bump comes before the move of the tile it hit, and names the hitter.
    r = Slide(Rows({{0}, {201}, {3}}), SlideDirection::Up, 12, {});
    ASSERT_EQ(r.stepCount, 3);
    EXPECT_EQ(r.steps[0].kind, SlideStep::Kind::Bump);
    EXPECT_EQ(r.steps[0].index, 4);
    EXPECT_EQ(r.steps[0].from, 8);
    EXPECT_EQ(r.steps[1].kind, SlideStep::Kind::Move);
    EXPECT_EQ(r.steps[1].to, 0);
    EXPECT_EQ(r.steps[2].to, 4);
}

TEST(SlideRule, IdleRise) {
    RiseRule idle;
    idle.idle = true;
    idle.ownedTiers.set(3);
    idle.ownedTiers.set(17);
    struct Case {
        int value;
        int reached;
    } cases[] = {{5, 5}, {3, 4}, {17, 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const SlideResult r = Slide(Rows({{c.value, c.value}}), SlideDirection::Left, 17, idle);
        EXPECT_EQ(r.grid[0], c.reached);
        EXPECT_EQ(r.scoreGain, c.reached);
        EXPECT_EQ(r.mergeValue, c.reached);
        // An idle merge without rise still changes the board.
        EXPECT_TRUE(r.changed);
    }
}

TEST(SlideRule, FullBoardWithoutPairsStays) {
    const BoardValues full = Rows({{1, 2, 1, 2}, {2, 1, 2, 1}, {1, 2, 1, 2}, {2, 1, 2, 1}});
    for (SlideDirection d : kAll) {
        const SlideResult r = Slide(full, d, 12, {});
        EXPECT_FALSE(r.changed) << Name(d);
        EXPECT_EQ(r.grid, full);
    }
}

TEST(SlideRule, NewTileCell) {
    BoardValues v{};
    v.fill(1);
    EXPECT_EQ(FindNewTileCell(v, 0, true, -1), -1);
    v[9] = 0;
    EXPECT_EQ(FindNewTileCell(v, 3, true, -1), 9);
    EXPECT_EQ(FindNewTileCell(v, 3, false, -1), 9);
    EXPECT_EQ(FindNewTileCell(v, 3, true, 9), -1);  // the only blank is the cell to avoid
    v[2] = 0;
    EXPECT_EQ(FindNewTileCell(v, 3, true, -1), 9);
    EXPECT_EQ(FindNewTileCell(v, 3, false, -1), 2);
    EXPECT_EQ(FindNewTileCell(v, 15, true, 2), 9);  // wraps from 15 to 0
}
