#include "board/slide_table.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "board/slide_rule.h"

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

}  // namespace

const Plans& LinePlans() {
    static const std::unique_ptr<const Plans> plans = [] {
        auto built = std::make_unique<Plans>();
        int kinds = 0;
        for (unsigned key = 0; key < kLines; ++key) {
            const Plan plan = Walked(key);
            const auto end = built->plans.begin() + kinds;
            auto found =
                std::find_if(built->plans.begin(), end, [&](const Plan& p) { return Same(p, plan); });
            if (found == end) {
                // Four cells make far fewer plans than a byte holds.
                if (kinds == static_cast<int>(built->plans.size())) std::abort();
                *found = plan;
                ++kinds;
            }
            built->byLine[key] = static_cast<uint8_t>(found - built->plans.begin());
        }
        return built;
    }();
    return *plans;
}

}  // namespace slide_table
