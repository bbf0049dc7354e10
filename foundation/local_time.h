#pragma once
// The engine clock's local time as text, for the file names and descriptions the game writes.
#include <string>
#include <string_view>

#include "engine/codec/format.h"
#include "engine/core/clock.h"

inline std::string LocalTimeText(std::string_view pattern) {
    const int64_t utc = engine::Clock::UtcNowMicros() / 1000000;
    return engine::FormatDate(utc + engine::Clock::LocalOffsetSeconds(utc), pattern);
}
