#include "board/slide_rule.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "board/slide_table.h"
#include "board/tile_value.h"

MergeRise MergeResult(int value, int maxValue, const RiseRule& rise) {
    MergeRise m;
    m.reached = rise.Rises(value, maxValue) ? value + 1 : value;
    m.tile = std::min(m.reached, maxValue);
    return m;
}

namespace {

void Add(SlideResult& out, const SlideStep& step) {
    out.steps[static_cast<size_t>(out.stepCount++)] = step;
}

using LineCells = std::array<std::array<int, kBoardSide>, kBoardSide>;

constexpr LineCells CellsOf(SlideDirection d) {
    LineCells cells{};
    for (int line = 0; line < kBoardSide; ++line)
        for (int p = 0; p < kBoardSide; ++p)
            cells[static_cast<size_t>(line)][static_cast<size_t>(p)] = LineCell(d, line, p);
    return cells;
}

constexpr std::array<LineCells, 4> kCells = {CellsOf(SlideDirection::Up), CellsOf(SlideDirection::Down),
                                             CellsOf(SlideDirection::Left), CellsOf(SlideDirection::Right)};

// The first filled position after `after`, or -1.
int NextFilled(const int* v, int after) {
    for (int p = after + 1; p < kBoardSide; ++p)
        if (v[p] != 0) return p;
    return -1;
}

// Tile by tile: any line, whatever it holds.
void WalkLine(const int* v, const std::array<int, kBoardSide>& cells, int maxValue, const RiseRule& rise,
              SlideResult& out) {
    int to = 0;
    int cur = NextFilled(v, -1);
    while (cur >= 0) {
        const int curCell = cells[static_cast<size_t>(cur)];
        const int toCell = cells[static_cast<size_t>(to)];
        const int c = v[cur];
        const int next = NextFilled(v, cur);
        if (next < 0) {
            out.grid[static_cast<size_t>(toCell)] = c;
            Add(out, {SlideStep::Kind::Move, c, curCell, -1, toCell, c});
            ++out.moves;
            break;
        }
        const int nextCell = cells[static_cast<size_t>(next)];
        const int n = v[next];
        if (c == n && c <= maxValue) {
            const MergeRise m = MergeResult(c, maxValue, rise);
            out.grid[static_cast<size_t>(toCell)] = m.tile;
            Add(out, {SlideStep::Kind::Merge, c, curCell, nextCell, toCell, m.tile});
            ++out.merges;
            out.mergeValue = std::max(out.mergeValue, m.reached);
            out.scoreGain += m.tile;
            cur = NextFilled(v, next);
        } else if (c == n && c >= tile::kBoxFirst && c <= tile::kBoxMergeLast) {
            out.grid[static_cast<size_t>(toCell)] = c + 1;
            Add(out, {SlideStep::Kind::BoxMerge, c, curCell, nextCell, toCell, c + 1});
            ++out.boxMerges;
            cur = NextFilled(v, next);
        } else {
            if ((tile::IsEnemy(c) && n < tile::kEnemyFirst) || (c < tile::kBoxFirst && tile::IsEnemy(n))) {
                Add(out, {SlideStep::Kind::Bump, 0, curCell, nextCell, -1, 0});
                ++out.bumps;
            }
            out.grid[static_cast<size_t>(toCell)] = c;
            Add(out, {SlideStep::Kind::Move, c, curCell, -1, toCell, c});
            ++out.moves;
            cur = next;
        }
        ++to;
    }
}

// Steps a table line may write past the list's end: the other three lines walked give at most two a tile.
static_assert(2 * (kBoardCells - kBoardSide) + kBoardSide <= SlideResult::kMaxSteps);

// A step goes out as three 64-bit words: kind and value, index and from, to and result.
static_assert(sizeof(SlideStep) == 24 && offsetof(SlideStep, value) == 4 && offsetof(SlideStep, index) == 8 &&
              offsetof(SlideStep, from) == 12 && offsetof(SlideStep, to) == 16 &&
              offsetof(SlideStep, result) == 20);
static_assert(static_cast<int>(SlideStep::Kind::Move) == 0 && static_cast<int>(SlideStep::Kind::Merge) == 1);

constexpr uint64_t Words(int low, int high) {
    return static_cast<uint32_t>(low) | static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32;
}

// A step's index and from words by slot, for each line of a direction.
using SlotWords = std::array<std::array<uint64_t, slide_table::kSlotKinds>, kBoardSide>;

constexpr SlotWords IndexFromWords(SlideDirection d) {
    using namespace slide_table;
    SlotWords words{};
    for (int line = 0; line < kBoardSide; ++line)
        for (unsigned slot = 0; slot < kSlotKinds; ++slot) {
            const bool merge = (slot >> kMergeShift) != 0;
            const int from = merge ? LineCell(d, line, static_cast<int>(slot >> kJoinShift & 3)) : -1;
            words[static_cast<size_t>(line)][slot] =
                Words(LineCell(d, line, static_cast<int>(slot & 7)), from);
        }
    return words;
}

constexpr std::array<SlotWords, 4> kIndexFrom = {
    IndexFromWords(SlideDirection::Up), IndexFromWords(SlideDirection::Down),
    IndexFromWords(SlideDirection::Left), IndexFromWords(SlideDirection::Right)};

// What the table lines gather before it goes into the result.
struct TableTotals {
    int steps = 0;
    int moves = 0;
    int merges = 0;
    int scoreGain = 0;
    int mergeValue = 0;
    bool changed = false;
};

// A line of plain tiles by its plan. No jump depends on the tiles, the cost of a random board: all four
// slots are written, and those past the plan's count read the empty fifth position, leave their cell empty
// and write a step past the list's end.
template <SlideDirection D, int kLine>
__attribute__((always_inline)) inline void TableLine(const int (&v)[kBoardSide + 1],
                                                     const slide_table::Plans& plans, int maxValue,
                                                     SlideResult& out, TableTotals& totals) {
    using namespace slide_table;
    const Plan plan =
        plans.plans[plans.byLine[Key(static_cast<unsigned>(v[0]), static_cast<unsigned>(v[1]),
                                     static_cast<unsigned>(v[2]), static_cast<unsigned>(v[3]))]];
    const auto& indexFrom = kIndexFrom[static_cast<size_t>(D)][kLine];
    SlideStep* steps = out.steps.data() + totals.steps;
    for (int to = 0; to < kBoardSide; ++to) {
        const unsigned slot = plan.slot[static_cast<size_t>(to)];
        const int merge = static_cast<int>(slot >> kMergeShift);
        const int c = v[slot & 7];
        // A pair rises one tier, capped at the top (MergeResult outside the idle mode); a lone tile is at
        // most the top already.
        const int reached = c + merge;
        const int result = std::min(reached, maxValue);
        const int toCell = LineCell(D, kLine, to);
        out.grid[static_cast<size_t>(toCell)] = result;
        const uint64_t words[3] = {Words(merge, c), indexFrom[slot], Words(toCell, result)};
        std::memcpy(static_cast<void*>(steps + to), words, sizeof(words));
        totals.scoreGain += result & -merge;
        totals.mergeValue = std::max(totals.mergeValue, reached & -merge);
    }
    totals.steps += plan.count;
    totals.moves += plan.count - plan.merges;
    totals.merges += plan.merges;
    totals.changed |= plan.changed;
}

template <SlideDirection D, bool kUseTable>
void SlideLines(const BoardValues& values, int maxValue, const RiseRule& rise, SlideResult& out) {
    // Plain tiles merge with an equal one whenever they meet, and rise one tier.
    const bool table = kUseTable && !rise.idle;
    const slide_table::Plans* plans = table ? &slide_table::LinePlans() : nullptr;
    // A top tier below the highest plain tile leaves the tiles above it to the walk.
    const bool lowTop = maxValue < slide_table::kTopPlain;
    bool walked = false;
    TableTotals totals;
    // Line by line, written out: the compiler keeps the table lines free of jumps outside a loop.
    [&]<int... kLine>(std::integer_sequence<int, kLine...>) {
        (
            [&]() __attribute__((always_inline)) {
                int v[kBoardSide + 1];
                for (int p = 0; p < kBoardSide; ++p)
                    v[p] = values[static_cast<size_t>(LineCell(D, kLine, p))];
                v[kBoardSide] = 0;
                // Unsigned, so a negative value (a damaged board) is above any top as well.
                const unsigned any = static_cast<unsigned>(v[0]) | static_cast<unsigned>(v[1]) |
                                     static_cast<unsigned>(v[2]) | static_cast<unsigned>(v[3]);
                const bool plain =
                    any <= static_cast<unsigned>(slide_table::kTopPlain) &&
                    (!lowTop || std::max(std::max(v[0], v[1]), std::max(v[2], v[3])) <= maxValue);
                if (table && plain) return TableLine<D, kLine>(v, *plans, maxValue, out, totals);
                // The walk counts into the result itself, so the table lines' totals go in first.
                out.stepCount = totals.steps;
                WalkLine(v, kCells[static_cast<size_t>(D)][kLine], maxValue, rise, out);
                totals.steps = out.stepCount;
                walked = true;
            }(),
            ...);
    }
    (std::make_integer_sequence<int, kBoardSide>{});
    out.stepCount = totals.steps;
    out.moves += totals.moves;
    out.merges += totals.merges;
    out.scoreGain += totals.scoreGain;
    out.mergeValue = std::max(out.mergeValue, totals.mergeValue);
    out.changed = out.merges > 0 || out.boxMerges > 0 || (walked ? out.grid != values : totals.changed);
}

template <bool kUseTable>
SlideResult SlideBoard(const BoardValues& values, SlideDirection d, int maxValue, const RiseRule& rise) {
    SlideResult out;
    switch (d) {
        case SlideDirection::Up:
            SlideLines<SlideDirection::Up, kUseTable>(values, maxValue, rise, out);
            break;
        case SlideDirection::Down:
            SlideLines<SlideDirection::Down, kUseTable>(values, maxValue, rise, out);
            break;
        case SlideDirection::Left:
            SlideLines<SlideDirection::Left, kUseTable>(values, maxValue, rise, out);
            break;
        case SlideDirection::Right:
            SlideLines<SlideDirection::Right, kUseTable>(values, maxValue, rise, out);
            break;
    }
    return out;
}

}  // namespace

SlideResult Slide(const BoardValues& values, SlideDirection d, int maxValue, const RiseRule& rise) {
    return SlideBoard<true>(values, d, maxValue, rise);
}

SlideResult SlideWalked(const BoardValues& values, SlideDirection d, int maxValue, const RiseRule& rise) {
    return SlideBoard<false>(values, d, maxValue, rise);
}

int FindNewTileCell(const BoardValues& values, int start, bool forward, int avoid) {
    int cell = ((start % kBoardCells) + kBoardCells) % kBoardCells;
    for (int i = 0; i < kBoardCells; ++i) {
        if (values[static_cast<size_t>(cell)] == 0 && cell != avoid) return cell;
        cell = forward ? (cell + 1) % kBoardCells : (cell + kBoardCells - 1) % kBoardCells;
    }
    return -1;
}
