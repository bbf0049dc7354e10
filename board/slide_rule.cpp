#include "board/slide_rule.h"

#include <algorithm>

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
int NextFilled(const int (&v)[kBoardSide], int after) {
    for (int p = after + 1; p < kBoardSide; ++p)
        if (v[p] != 0) return p;
    return -1;
}

}  // namespace

SlideResult Slide(const BoardValues& values, SlideDirection d, int maxValue, const RiseRule& rise) {
    SlideResult out;
    const LineCells& lines = kCells[static_cast<size_t>(d)];
    for (const auto& cells : lines) {
        int v[kBoardSide];
        for (int p = 0; p < kBoardSide; ++p)
            v[p] = values[static_cast<size_t>(cells[static_cast<size_t>(p)])];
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
                if ((tile::IsEnemy(c) && n < tile::kEnemyFirst) ||
                    (c < tile::kBoxFirst && tile::IsEnemy(n))) {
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
    out.changed = out.merges > 0 || out.boxMerges > 0 || out.grid != values;
    return out;
}

int FindNewTileCell(const BoardValues& values, int start, bool forward, int avoid) {
    int cell = ((start % kBoardCells) + kBoardCells) % kBoardCells;
    for (int i = 0; i < kBoardCells; ++i) {
        if (values[static_cast<size_t>(cell)] == 0 && cell != avoid) return cell;
        cell = forward ? (cell + 1) % kBoardCells : (cell + kBoardCells - 1) % kBoardCells;
    }
    return -1;
}
