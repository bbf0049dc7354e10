#pragma once
// The slide-and-merge rule of the 4 x 4 board as a pure function of the 16 tile values: what one swipe
// makes of them (the grid after the slide), and the steps that take the figures there, in the order the
// board applies them: tiles moved, hero tiles merged, boxes merged, and bumps (an enemy tile against a hero
// tile, where the front figure takes a hit instead of merging). The board object applies the steps to its
// cells and figures; nothing here touches an object.
#include <array>
#include <bitset>
#include <cstdint>
#include <span>

inline constexpr int kBoardSide = 4;
inline constexpr int kBoardCells = kBoardSide * kBoardSide;

using BoardValues = std::array<int, kBoardCells>;

// Up packs toward row 0, left toward column 0.
enum class SlideDirection : uint8_t { Up, Down, Left, Right };

// Whether two equal hero tiles rise one tier. Outside the idle mode they always do; in the idle mode only
// while the player owns a hero of that tier and the tiles are below the board's top tier.
struct RiseRule {
    bool idle = false;
    std::bitset<100> ownedTiers;  // idle mode: tiers of which the player owns a hero

    bool Rises(int value, int maxValue) const {
        if (!idle) return true;
        return value >= 0 && value < 100 && ownedTiers.test(static_cast<size_t>(value)) && value != maxValue;
    }
};

// The tile two equal hero tiles of `value` make: r, the value reached (maxValue + 1 for two maxValue tiles
// outside the idle mode), and t, the tile written (never above maxValue), which is also the score gained.
struct MergeRise {
    int reached = 0;
    int tile = 0;
};
MergeRise MergeResult(int value, int maxValue, const RiseRule& rise);

// Plain fields: a slide fills only the steps it counts, so the list costs nothing to set up. A cell fits a
// byte, so a step is three 32-bit words: the kind and the cells, the value, the result.
struct SlideStep {
    enum class Kind : uint8_t { Move, Merge, BoxMerge, Bump };
    Kind kind;
    int8_t index;  // Move: the cell moved from; Merge, BoxMerge: the front tile; Bump: the cell hit
    int8_t from;  // Merge, BoxMerge: the tile behind it that joins; Bump: the cell whose figure hits; else -1
    int8_t to;    // the cell the tile ends on (Bump: -1)
    int value;    // the tile value moved, or merged (each of the pair)
    int result;   // the tile value written on `to`
};

struct SlideResult {
    // Every tile gives at most two steps (a bump and its move).
    static constexpr int kMaxSteps = 2 * kBoardCells;

    BoardValues grid{};
    std::array<SlideStep, kMaxSteps> steps;  // the first `stepCount` are set
    int stepCount = 0;
    int moves = 0;
    int merges = 0;     // hero tiles
    int boxMerges = 0;  // box tiles
    int bumps = 0;
    int mergeValue = 0;  // the highest value reached by a hero merge; 0 when none merged
    int scoreGain = 0;   // the tiles written by hero merges, summed
    // A cell differs from its value before the slide, or something merged. (A figure killed by a bump is
    // the board's to find out: its cell then counts as no change.)
    bool changed = false;

    std::span<const SlideStep> Steps() const { return {steps.data(), static_cast<size_t>(stepCount)}; }
};

// The cell at position `position` (0 at the packing edge) of line `line` (a column for up and down, a row
// for left and right, 0 first).
constexpr int LineCell(SlideDirection direction, int line, int position) {
    switch (direction) {
        case SlideDirection::Up:
            return line + kBoardSide * position;
        case SlideDirection::Down:
            return line + kBoardSide * (kBoardSide - 1 - position);
        case SlideDirection::Left:
            return position + kBoardSide * line;
        case SlideDirection::Right:
            return (kBoardSide - 1 - position) + kBoardSide * line;
    }
    return 0;
}

SlideResult Slide(const BoardValues& values, SlideDirection direction, int maxValue, const RiseRule& rise);
// The same slide with every line walked tile by tile, as Slide walks lines with boxes, enemies, locked
// tiles, tiles above 15 or the top tier, and every line in the idle mode or on a processor without AVX;
// its table lines must come out the same.
SlideResult SlideWalked(const BoardValues& values, SlideDirection direction, int maxValue,
                        const RiseRule& rise);

// A new tile's cell: from `start`, stepping one cell at a time forward (or backward), wrapping, the first
// empty cell other than `avoid` (-1: none); -1 when there is none.
int FindNewTileCell(const BoardValues& values, int start, bool forward, int avoid);
