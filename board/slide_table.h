#pragma once
// Lines of plain hero tiles (0 to 15, outside the idle mode) by table, so that they cost no walk. Which of a
// line's cells are empty and which of its tiles are equal (its shape, ten bits) pick one of a few plans:
// which tile, or which pair, ends on each cell of the packed line. The plans are the walk's own answers for
// every such line with every equal pair merging. Each plan keeps its four steps' kinds and cells for
// every direction and line, so that a line's steps go out with only the tile values to add.
#include <array>
#include <cstdint>

#include "board/slide_rule.h"

namespace slide_table {

inline constexpr int kTopPlain = 15;
inline constexpr int kLines = 1 << 16;  // lines of tiles 0 to 15
inline constexpr int kShapes = 1 << 10;
// Four cells make far fewer plans than this.
inline constexpr int kMaxPlans = 64;

// A slot's byte in a plan's slot word, front first: where the tile that ends there (the front one of a
// pair) sits among the board's sixteen values taken line by line (4 x line + position), with kMerge set
// when a pair ends there; kEmpty when no tile does. A byte shuffle reads the low four bits and the top
// one, and leaves kMerge to tell pairs apart.
inline constexpr uint8_t kEmpty = 0x80;
inline constexpr uint8_t kMerge = 0x40;

// What a line's shape tells: its plan's slot word for line 0 (another line's positions are 4 x line
// further), the tiles that end in the line, and the plan.
struct alignas(8) Shape {
    uint32_t slots;
    uint8_t count;
    uint8_t plan;
};

// Bits 0 to 3: position 0 empty, equal to 1, to 2, to 3; 4 to 6: position 1 empty, equal to 2, to 3; 7
// and 8: position 2 empty, equal to 3; 9: position 3 empty.
constexpr unsigned ShapeOf(const std::array<int, kBoardSide>& v) {
    unsigned shape = 0;
    int bit = 0;
    for (int p = 0; p < kBoardSide; ++p) {
        shape |= (v[static_cast<size_t>(p)] == 0 ? 1u : 0u) << bit++;
        for (int q = p + 1; q < kBoardSide; ++q)
            shape |= (v[static_cast<size_t>(p)] == v[static_cast<size_t>(q)] ? 1u : 0u) << bit++;
    }
    return shape;
}

// A plan's four steps on one line of one direction as the step list lays out their first words: the kind
// and the cells, every slot's written (past the plan's count a move of nothing). The line's tiles give
// the values and results.
struct alignas(16) StepWords {
    std::array<uint32_t, 4> words;
};

struct Plans {
    std::array<Shape, kShapes> shapes;
    // By direction (as SlideDirection counts) times four plus line, then by plan.
    std::array<StepWords, 4 * kBoardSide * kMaxPlans> steps;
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
