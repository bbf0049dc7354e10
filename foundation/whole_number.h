#pragma once
// A whole decimal number read from text that holds nothing else, as tables and peer lines spell one.
#include <charconv>
#include <optional>
#include <string_view>

inline std::optional<int> WholeNumber(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end) return std::nullopt;
    return value;
}
