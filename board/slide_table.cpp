#include "board/slide_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace slide_table {
namespace {

// The walk's answer for row 0 sliding left, with each equal pair merging (a top tier above every plain
// tile): front first, the position each slot's tile comes from, kMerge set for a pair, or kEmpty; and
// the position of the tile that joins a pair.
struct Walk {
    std::array<uint8_t, kBoardSide> slots;
    std::array<int8_t, kBoardSide> joins;
    uint8_t count;
    bool operator==(const Walk&) const = default;
};

Walk Walked(const std::array<int, kBoardSide>& line) {
    BoardValues values{};
    std::copy(line.begin(), line.end(), values.begin());
    const SlideResult walked = SlideWalked(values, SlideDirection::Left, kTopPlain + 1, {});
    Walk walk{};
    walk.slots.fill(kEmpty);
    walk.joins.fill(-1);
    for (const SlideStep& step : walked.Steps()) {
        // Left along row 0: a cell is its position.
        const bool merge = step.kind == SlideStep::Kind::Merge;
        walk.slots[static_cast<size_t>(step.to)] = static_cast<uint8_t>(step.index | (merge ? kMerge : 0));
        walk.joins[static_cast<size_t>(step.to)] = merge ? step.from : int8_t{-1};
    }
    walk.count = static_cast<uint8_t>(walked.stepCount);
    return walk;
}

Shape MakeShape(const Walk& walk, size_t plan) {
    Shape shape{};
    for (int to = 0; to < kBoardSide; ++to)
        shape.slots |= uint32_t{walk.slots[static_cast<size_t>(to)]} << (8 * to);
    shape.count = walk.count;
    shape.plan = static_cast<uint8_t>(plan);
    return shape;
}

StepWords Words(const Walk& walk, SlideDirection d, int line) {
    StepWords words{};
    for (int to = 0; to < kBoardSide; ++to) {
        const uint8_t slot = walk.slots[static_cast<size_t>(to)];
        const bool merge = (slot & kMerge) != 0;
        SlideStep step{};
        step.kind = merge ? SlideStep::Kind::Merge : SlideStep::Kind::Move;
        // An empty slot's step lies past the line's count: the next line writes over it.
        step.index = static_cast<int8_t>(slot == kEmpty ? -1 : LineCell(d, line, slot & 0xF));
        step.from = static_cast<int8_t>(merge ? LineCell(d, line, walk.joins[static_cast<size_t>(to)]) : -1);
        step.to = static_cast<int8_t>(LineCell(d, line, to));
        std::memcpy(&words.words[static_cast<size_t>(to)], &step, sizeof(uint32_t));
    }
    return words;
}

}  // namespace

const Plans& BuildLinePlans() {
    static const std::unique_ptr<const Plans> plans = [] {
        auto built = std::make_unique<Plans>();
        std::array<Walk, kMaxPlans> walks{};
        size_t count = 0;
        // Every line of tiles 0 to 15 once, the empty one first: shapes no line has are left as its.
        const Walk none = Walked({});
        walks[count++] = none;
        built->shapes.fill(MakeShape(none, 0));
        std::array<bool, kShapes> seen{};
        for (unsigned key = 0; key < kLines; ++key) {
            std::array<int, kBoardSide> line;
            for (int p = 0; p < kBoardSide; ++p)
                line[static_cast<size_t>(p)] = static_cast<int>(key >> (4 * p) & 0xF);
            const Walk walk = Walked(line);
            auto found = std::find(walks.begin(), walks.begin() + static_cast<std::ptrdiff_t>(count), walk);
            if (found == walks.begin() + static_cast<std::ptrdiff_t>(count)) {
                if (count == walks.size()) std::abort();
                walks[count++] = walk;
            }
            // A shape names one plan, whichever line has it.
            const unsigned shape = ShapeOf(line);
            const uint8_t plan = static_cast<uint8_t>(found - walks.begin());
            if (seen[shape] && built->shapes[shape].plan != plan) std::abort();
            seen[shape] = true;
            built->shapes[shape] = MakeShape(walk, plan);
        }
        for (size_t i = 0; i < count; ++i) {
            for (int d = 0; d < 4; ++d)
                for (int line = 0; line < kBoardSide; ++line)
                    built->steps[static_cast<size_t>(d * kBoardSide + line) * kMaxPlans + i] =
                        Words(walks[i], static_cast<SlideDirection>(d), line);
        }
        return built;
    }();
    return *plans;
}

}  // namespace slide_table
