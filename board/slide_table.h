#pragma once
// Lines of plain hero tiles (0 to 15, outside the idle mode) by table, so that they cost no walk. A line's
// four values, four bits each, pick one of a few plans: which tile, or which pair, ends on each cell of the
// packed line. The plans are the walk's own answers for every such line with every equal pair merging.
// Each plan keeps its four steps laid out as the result's step list holds them, for every direction and
// line, so that a line's steps go out as a block with only the tile values filled in.
#include <array>
#include <cstdint>
#include <vector>

#include "board/slide_rule.h"

namespace slide_table {

inline constexpr int kTopPlain = 15;
inline constexpr int kLines = 1 << 16;

// A slot's bits: 0-2 the position the tile comes from (kEmpty for a slot no tile ends on, which reads 0),
// 3-4 the position of the tile that joins it, 5 whether one joins it (a merge) or not (a move).
inline constexpr uint8_t kEmpty = 4;
inline constexpr uint8_t kJoinShift = 3;
inline constexpr uint8_t kMergeShift = 5;

// A plan's four steps on one line of one direction, every slot's step written (past the plan's count a
// move of nothing); value and result are 0, for the line's tiles to fill in.
struct alignas(16) StepBlock {
    std::array<SlideStep, 4> steps;
};

struct alignas(16) Plan {
    // Which position's tile each slot takes (the front one of a pair), as 16-bit factors: for slot k,
    // words 2k and 2k + 1 of fromFront weigh positions 0 and 1, those of fromBack positions 2 and 3.
    std::array<int16_t, 8> fromFront;
    std::array<int16_t, 8> fromBack;
    std::array<int32_t, 4> rise;   // 1 on a slot a pair ends on, else 0
    std::array<int32_t, 4> pairs;  // all ones on a slot a pair ends on, else 0
    std::array<uint8_t, 4> slot;   // front first
    uint8_t count;                 // tiles that end in the line
    uint8_t merges;
    bool changed;  // a tile moves off its cell, or two merge
    // count, merges and changed, a byte each from the lowest: four lines' tallies add up without a carry.
    uint32_t tally;
    // By direction (as SlideDirection counts) times four plus line.
    std::array<StepBlock, 16> blocks;
};

struct Plans {
    std::array<uint8_t, kLines> byLine;  // a line's plan
    std::vector<Plan> plans;
};

// Position p of a line in bits 4p to 4p + 3.
constexpr unsigned Key(unsigned a, unsigned b, unsigned c, unsigned d) {
    return a | b << 4 | c << 8 | d << 12;
}

const Plans& BuildLinePlans();

// Built on first use.
inline const Plans& LinePlans() {
    static const Plans& plans = BuildLinePlans();
    return plans;
}

}  // namespace slide_table
