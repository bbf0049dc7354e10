#pragma once
// What a falling unit scatters: gold coins (how many, and gold per coin), soul tokens and a reward box.
#include <cstdint>

#include "foundation/game_types.h"
#include "foundation/heros_data.h"

struct DeathRewards {
    int goldCount = 0;
    int goldValue = 0;  // per coin; the remainder of the division is not paid
    int soulValue = 0;  // soul tokens
    bool box = false;

    // An enemy's rewards in `mode`; other sides drop nothing. A boss's gold is reckoned in 64 bits and
    // held at the largest 32-bit value, since idle boss levels run high.
    static DeathRewards For(Whos whos, Category category, bool isBoss, int tier, int level, StageMode mode);
};
