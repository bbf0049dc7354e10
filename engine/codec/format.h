#pragma once
// Number and date texts in the forms the game shows and saves, in the invariant culture: "," between digit
// groups, "." before decimals, "-" for negatives.
//
// Number patterns:
//   custom, of '#', '0', ',' and '.': "#,##0", "#,###" (0 gives ""), "#,##0.##", "0.##", "0.#", "00" (-5
//   gives
//   "-05"). A '0' is a digit always written, a '#' one written only when it carries something, a ',' inside
//   the whole part turns on groups of three.
//   "N<d>": groups and exactly d decimals ("N1": 1234.56 gives "1,234.6"); "N" alone is "N2".
//   "D<d>": a whole number of at least d digits ("D2": 7 gives "07"); a fraction is rounded first.
// Rounding is half away from zero, applied to the shortest decimal text that reads back as the value, so the
// value rounds as it reads: 2.675 with two decimals gives "2.68", 0.5 with none gives "1", -0.5 gives "-1".
// A result that shows only zeros carries no minus sign. An unknown pattern is logged and gives the shortest
// text.
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

namespace format_detail {
std::string FormatInteger(bool negative, uint64_t magnitude, std::string_view pattern);
std::string FormatFloating(double value, bool isFloat, std::string_view pattern);
}  // namespace format_detail

template <class N>
requires std::is_arithmetic_v<N> &&(!std::is_same_v<N, bool>)std::string
    FormatNumber(N value, std::string_view pattern) {
    if constexpr (std::is_integral_v<N>) {
        if constexpr (std::is_signed_v<N>) {
            const bool negative = value < 0;
            const uint64_t magnitude =
                negative ? uint64_t(0) - static_cast<uint64_t>(static_cast<int64_t>(value)) : uint64_t(value);
            return format_detail::FormatInteger(negative, magnitude, pattern);
        } else {
            return format_detail::FormatInteger(false, static_cast<uint64_t>(value), pattern);
        }
    } else {
        return format_detail::FormatFloating(static_cast<double>(value), std::is_same_v<N, float>, pattern);
    }
}

// The shortest text that reads back as exactly the same value: plain digits for magnitudes from 1e-4 up to
// below 1e15 ("0.1", "1234567", "0.0001"), an exponent outside that ("1E+15", "1E-05", "1.5E-07"); "NaN",
// "Infinity", "-Infinity".
std::string FormatShortest(float value);
std::string FormatShortest(double value);

// Date and time patterns of the fields yyyy, MM, dd, HH (00-23), mm and ss; any other character is copied
// ("yyyy-MM-dd", "yyyy_MM_dd_HHmmss", "yyyyMMddHHmmss"). Another run of y, M, d, H, m or s is refused
// (logged, and the text is empty). `seconds` count from 1970-01-01 00:00:00 of the calendar to show: add the
// local offset for local time.
std::string FormatDate(int64_t seconds, std::string_view pattern);
// The reverse for texts of exactly the pattern's shape (fields missing from the pattern count as the start
// of their range); nothing for any other text or an impossible date.
std::optional<int64_t> ParseDate(std::string_view text, std::string_view pattern);

}  // namespace engine
