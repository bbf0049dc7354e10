#include "board/slide_table.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace slide_table {
namespace {

// The walk's answer for row 0 sliding left, with each equal pair merging (a top tier above every plain
// tile), put into slots.
Plan Walked(unsigned key) {
    BoardValues values{};
    for (int p = 0; p < 4; ++p)
        values[static_cast<size_t>(p)] = static_cast<int>(key >> (4 * p) & 0xF);
    const SlideResult walked = SlideWalked(values, SlideDirection::Left, kTopPlain + 1, {});
    Plan plan{};
    plan.slot.fill(kEmpty);
    for (const SlideStep& step : walked.Steps()) {
        // Left along row 0: a cell is its position.
        const bool merge = step.kind == SlideStep::Kind::Merge;
        plan.slot[static_cast<size_t>(step.to)] =
            static_cast<uint8_t>(step.index | (merge ? step.from << kJoinShift | 1 << kMergeShift : 0));
    }
    plan.count = static_cast<uint8_t>(walked.stepCount);
    plan.merges = static_cast<uint8_t>(walked.merges);
    plan.changed = walked.changed;
    return plan;
}

bool Same(const Plan& a, const Plan& b) {
    return a.slot == b.slot && a.count == b.count && a.merges == b.merges && a.changed == b.changed;
}

StepBlock Block(const Plan& plan, SlideDirection d, int line) {
    StepBlock block{};
    for (int to = 0; to < 4; ++to) {
        const unsigned slot = plan.slot[static_cast<size_t>(to)];
        const bool merge = (slot >> kMergeShift) != 0;
        const unsigned from = slot & 7u;
        SlideStep& step = block.steps[static_cast<size_t>(to)];
        step.kind = merge ? SlideStep::Kind::Merge : SlideStep::Kind::Move;
        // An empty slot's step lies past the line's count: the next line writes over it.
        step.index = static_cast<int8_t>(from == kEmpty ? -1 : LineCell(d, line, static_cast<int>(from)));
        step.from =
            static_cast<int8_t>(merge ? LineCell(d, line, static_cast<int>(slot >> kJoinShift & 3)) : -1);
        step.to = static_cast<int8_t>(LineCell(d, line, to));
        step.value = 0;
        step.result = 0;
    }
    return block;
}

// What the slide reads of a plan besides its slots.
void Complete(Plan& plan) {
    for (int to = 0; to < 4; ++to) {
        const unsigned slot = plan.slot[static_cast<size_t>(to)];
        const unsigned from = slot & 7u;
        const bool merge = (slot >> kMergeShift) != 0;
        if (from != kEmpty)
            (from < 2 ? plan.fromFront : plan.fromBack)[static_cast<size_t>(2 * to + from % 2)] = 1;
        plan.rise[static_cast<size_t>(to)] = merge ? 1 : 0;
        plan.pairs[static_cast<size_t>(to)] = merge ? -1 : 0;
    }
    plan.tally = plan.count | plan.merges << 8 | (plan.changed ? 1u : 0u) << 16;
    for (int d = 0; d < 4; ++d)
        for (int line = 0; line < 4; ++line)
            plan.blocks[static_cast<size_t>(d * 4 + line)] =
                Block(plan, static_cast<SlideDirection>(d), line);
}

}  // namespace

const Plans& BuildLinePlans() {
    static const std::unique_ptr<const Plans> plans = [] {
        auto built = std::make_unique<Plans>();
        for (unsigned key = 0; key < kLines; ++key) {
            const Plan plan = Walked(key);
            auto found = std::find_if(built->plans.begin(), built->plans.end(),
                                      [&](const Plan& p) { return Same(p, plan); });
            if (found == built->plans.end()) {
                // Four cells make far fewer plans than a byte tells apart.
                if (built->plans.size() == 256) std::abort();
                built->plans.push_back(plan);
                found = built->plans.end() - 1;
            }
            built->byLine[key] = static_cast<uint8_t>(found - built->plans.begin());
        }
        for (Plan& plan : built->plans)
            Complete(plan);
        return built;
    }();
    return *plans;
}

}  // namespace slide_table
