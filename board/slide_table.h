#pragma once
// Lines of plain hero tiles (0 to 15, outside the idle mode) by table, so that they cost no walk. A line's
// four values, four bits each, pick one of a few plans: which tile, or which pair, ends on each cell of the
// packed line. The plans are the walk's own answers for every such line with every equal pair merging.
#include <array>
#include <cstdint>

namespace slide_table {

inline constexpr int kTopPlain = 15;
inline constexpr int kLines = 1 << 16;

// A slot's bits: 0-2 the position the tile comes from (kEmpty for a slot no tile ends on, which reads 0),
// 3-4 the position of the tile that joins it, 5 whether one joins it (a merge) or not (a move).
inline constexpr uint8_t kEmpty = 4;
inline constexpr uint8_t kJoinShift = 3;
inline constexpr uint8_t kMergeShift = 5;
inline constexpr int kSlotKinds = 1 << 6;

struct alignas(8) Plan {
    std::array<uint8_t, 4> slot;  // front first
    uint8_t count;                // tiles that end in the line
    uint8_t merges;
    bool changed;  // a tile moves off its cell, or two merge
};

struct Plans {
    std::array<uint8_t, kLines> byLine;  // a line's plan
    std::array<Plan, 256> plans;
};

// Position p of a line in bits 4p to 4p + 3.
constexpr unsigned Key(unsigned a, unsigned b, unsigned c, unsigned d) {
    return a | b << 4 | c << 8 | d << 12;
}

// Built on first use.
const Plans& LinePlans();

}  // namespace slide_table
