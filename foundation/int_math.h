#pragma once
// Counters and prices are 32-bit; sums and products that could pass the range stop at its ends instead of
// wrapping round (a wrapped price or currency would be a plainly wrong, often negative, amount).
#include <algorithm>
#include <cstdint>
#include <limits>

inline int32_t ClampToInt(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

inline int32_t SaturatingAdd(int32_t a, int32_t b) {
    return ClampToInt(static_cast<int64_t>(a) + b);
}
