// Lines of plain tiles go by table; every slide must come out as the tile-by-tile walk makes it: the grid,
// the counts and the whole step list, in order, on random boards of every kind and in every direction.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "board/slide_rule.h"
#include "board/slide_table.h"
#include "tests/board/board_fixture.h"

using boardtest::Grid;

namespace {

constexpr SlideDirection kAll[] = {SlideDirection::Up, SlideDirection::Down, SlideDirection::Left,
                                   SlideDirection::Right};

std::string Describe(const SlideStep& s) {
    return std::to_string(static_cast<int>(s.kind)) + " v" + std::to_string(s.value) + " i" +
           std::to_string(s.index) + " f" + std::to_string(s.from) + " t" + std::to_string(s.to) + " r" +
           std::to_string(s.result);
}

bool SameSteps(const SlideResult& a, const SlideResult& b) {
    if (a.stepCount != b.stepCount) return false;
    for (int i = 0; i < a.stepCount; ++i) {
        const SlideStep& x = a.steps[static_cast<size_t>(i)];
        const SlideStep& y = b.steps[static_cast<size_t>(i)];
        if (x.kind != y.kind || x.value != y.value || x.index != y.index || x.from != y.from ||
            x.to != y.to || x.result != y.result)
            return false;
    }
    return true;
}

void ExpectAsWalked(const BoardValues& values, SlideDirection d, int maxValue, const RiseRule& rise) {
    const SlideResult got = Slide(values, d, maxValue, rise);
    const SlideResult want = SlideWalked(values, d, maxValue, rise);
    // Compared whole first, and field by field only when they differ: tens of thousands of slides run.
    if (got.grid == want.grid && SameSteps(got, want) && got.moves == want.moves &&
        got.merges == want.merges && got.boxMerges == want.boxMerges && got.bumps == want.bumps &&
        got.mergeValue == want.mergeValue && got.scoreGain == want.scoreGain && got.changed == want.changed)
        return;
    SCOPED_TRACE(Grid(values) + " direction " + std::to_string(static_cast<int>(d)) + " top " +
                 std::to_string(maxValue) + (rise.idle ? " idle" : ""));
    EXPECT_EQ(Grid(got.grid), Grid(want.grid));
    ASSERT_EQ(got.stepCount, want.stepCount);
    for (int i = 0; i < want.stepCount; ++i)
        EXPECT_EQ(Describe(got.steps[static_cast<size_t>(i)]), Describe(want.steps[static_cast<size_t>(i)]))
            << "step " << i;
    EXPECT_EQ(got.moves, want.moves);
    EXPECT_EQ(got.merges, want.merges);
    EXPECT_EQ(got.boxMerges, want.boxMerges);
    EXPECT_EQ(got.bumps, want.bumps);
    EXPECT_EQ(got.mergeValue, want.mergeValue);
    EXPECT_EQ(got.scoreGain, want.scoreGain);
    EXPECT_EQ(got.changed, want.changed);
}

// Tile values a board is drawn from, each as likely as the next; a third empty in each.
struct Mix {
    const char* what;
    std::vector<int> tiles;
    std::vector<int> tops;  // the board's top tier, one per board in turn
};

const Mix kMixes[] = {
    {"plain", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {15, 12, 16, 99, 3, 0, 1, 14, 1 << 30}},
    {"few plain values, many pairs", {1, 1, 2, 2, 3, 12}, {12, 2, 15}},
    {"plain and above 15", {1, 2, 14, 15, 16, 17, 40, 99}, {17, 15, 99}},
    {"boxes", {1, 2, 3, 100, 101, 103, 104, 104, 105, 199}, {12, 15}},
    {"enemies", {1, 2, 3, 3, 200, 201, 250, 299}, {12, 15}},
    {"locked", {1, 2, 3, 1001, 1003, 1003, 1201, 1104}, {12, 15}},
    {"everything", {1, 2, 12, 15, 16, 105, 104, 201, 1003, -1, 300, 1000}, {12, 15, 0, -2}},
    // A damaged board: values whose low bits alone would read as plain tiles.
    {"damaged",
     {1, 2, 3, 3, 16 + 3, 256 + 3, 65536 + 3, -65536 + 3, -(1 << 20) + 3, 32768, -32768, -3, INT_MAX},
     {15, 12, 16}},
};

}  // namespace

TEST(SlideTable, RandomBoardsComeOutAsWalked) {
    std::mt19937 rng(20261228);
    for (const Mix& mix : kMixes) {
        SCOPED_TRACE(mix.what);
        std::uniform_int_distribution<size_t> pick(0, mix.tiles.size() - 1);
        std::uniform_int_distribution<int> empty(0, 2);
        for (int board = 0; board < 600; ++board) {
            BoardValues values{};
            for (int& v : values)
                v = empty(rng) == 0 ? 0 : mix.tiles[pick(rng)];
            const int top = mix.tops[static_cast<size_t>(board) % mix.tops.size()];
            RiseRule idle;
            idle.idle = true;
            for (int tier = 0; tier < 100; ++tier)
                idle.ownedTiers.set(static_cast<size_t>(tier), rng() % 2 == 0);
            for (SlideDirection d : kAll) {
                ExpectAsWalked(values, d, top, {});
                ExpectAsWalked(values, d, top, idle);
            }
            if (HasFailure()) return;
        }
    }
}

TEST(SlideTable, EveryPlainLineComesOutAsWalked) {
    // Each line of tiles 0 to 15 once, on a line of a plain board, the direction and top taking turns.
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> plain(0, 15);
    const int tops[] = {15, 12, 16};
    for (unsigned key = 0; key < slide_table::kLines; ++key) {
        BoardValues values{};
        for (int& v : values)
            v = plain(rng);
        const SlideDirection d = kAll[key % 4];
        const int line = static_cast<int>(key / 4 % 4);
        for (int p = 0; p < kBoardSide; ++p)
            values[static_cast<size_t>(LineCell(d, line, p))] = static_cast<int>(key >> (4 * p) & 0xF);
        ExpectAsWalked(values, d, tops[key % 3], {});
        if (HasFailure()) return;
    }
}

TEST(SlideTable, AnUnknownDirectionComesOutAsWalked) {
    BoardValues values{};
    for (int i = 0; i < kBoardCells; ++i)
        values[static_cast<size_t>(i)] = i % 3 == 0 ? 0 : i % 5 + 1;
    for (const int d : {4, 7, 255})
        ExpectAsWalked(values, static_cast<SlideDirection>(d), 15, {});
}
