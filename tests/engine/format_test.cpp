/*
 * Pins down how numbers and dates become text and how dates are read back. Number patterns are run
 * from a table, followed by the limits of the integer types and values where a float and a double
 * would read differently. Shortest formatting is checked by parsing the text again, and date
 * parsing by undoing FormatDate. Dates are counts of seconds since the start of 1970, negative
 * ones included.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/codec/format.h"

namespace {

struct NumberCase {
    double value;
    const char* pattern;
    const char* expected;
};

}  // namespace

TEST(FormatNumber, PatternsTheGameUses) {
    // '0' always prints a digit and '#' drops leading or trailing zeros, so 0 is "0" under "#,##0"
    // but empty under "#,###". Rounding works on the decimal text of the value: 1.005 is stored
    // slightly below that, yet gives "1.01". The sign is decided after rounding: -0.5 under "00"
    // becomes "-01", while -0.4 under "#,##0" loses its sign.
    const NumberCase cases[] = {
        {0, "#,##0", "0"},
        {999, "#,##0", "999"},
        {1000, "#,##0", "1,000"},
        {1234567, "#,##0", "1,234,567"},
        {-1234567, "#,##0", "-1,234,567"},
        {1234.5, "#,##0", "1,235"},
        {-0.4, "#,##0", "0"},  // nothing but zeros: no sign
        {0, "#,###", ""},
        {0.4, "#,###", ""},
        {7, "#,###", "7"},
        {12345, "#,###", "12,345"},
        {1234.5, "#,##0.##", "1,234.5"},
        {1234.567, "#,##0.##", "1,234.57"},
        {1234, "#,##0.##", "1,234"},
        {0.005, "#,##0.##", "0.01"},
        {0.5, "0.##", "0.5"},
        {2.675, "0.##", "2.68"},  // rounds as it reads, though the double lies just below
        {1.005, "0.##", "1.01"},
        {-1.005, "0.##", "-1.01"},
        {99.999, "0.##", "100"},
        {12345.678, "0.##", "12345.68"},
        {0.04, "0.#", "0"},
        {0.05, "0.#", "0.1"},
        {1.25, "0.#", "1.3"},
        {-1.25, "0.#", "-1.3"},
        {3, "0.#", "3"},
        {1234.56, "N1", "1,234.6"},
        {0, "N1", "0.0"},
        {-0.04, "N1", "0.0"},
        {1e6, "N1", "1,000,000.0"},
        {1234.5, "N", "1,234.50"},
        {5, "00", "05"},
        {-5, "00", "-05"},
        {123, "00", "123"},
        {0.5, "00", "01"},
        {-0.5, "00", "-01"},
        {2.5, "#,##0", "3"},  // half away from zero, not to even
        {-2.5, "#,##0", "-3"},
        {7, "D2", "07"},
        {-7, "D2", "-07"},
        {123, "D2", "123"},
        {0, "D2", "00"},
        {59.6, "D2", "60"},
        {1e21, "#,##0", "1,000,000,000,000,000,000,000"},
        {0.000001, "0.##", "0"},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(engine::FormatNumber(c.value, c.pattern), c.expected) << c.value << " as " << c.pattern;
}

TEST(FormatNumber, IntegersAndFloatsKeepTheirOwnPrecision) {
    EXPECT_EQ(engine::FormatNumber(2147483647, "#,##0"), "2,147,483,647");
    // Written as a subtraction to stay an int: 2147483648 does not fit one, so -2147483648 would
    // have a wider type.
    EXPECT_EQ(engine::FormatNumber(-2147483647 - 1, "#,##0"), "-2,147,483,648");
    // The lowest int64_t has no positive counterpart in its own type, so formatting cannot simply
    // negate it.
    EXPECT_EQ(engine::FormatNumber(std::numeric_limits<int64_t>::min(), "D2"), "-9223372036854775808");
    // This is 2^53 + 1, which a double cannot hold; it would come out ending in 992.
    EXPECT_EQ(engine::FormatNumber(9007199254740993LL, "#,##0"),
              "9,007,199,254,740,993");  // no trip through double
    EXPECT_EQ(engine::FormatNumber(18446744073709551615ULL, "0"), "18446744073709551615");
    EXPECT_EQ(engine::FormatNumber(0, "#,###"), "");
    EXPECT_EQ(engine::FormatNumber(-5, "00"), "-05");
    EXPECT_EQ(engine::FormatNumber(4, "0.##"), "4");
    // A float rounds as the float reads: 2.675f is "2.675", not the double 2.67499995...
    EXPECT_EQ(engine::FormatNumber(2.675f, "0.##"), "2.68");
    // Widened to double, 0.1f is about 0.1000000015 and nine places would show the tail.
    EXPECT_EQ(engine::FormatNumber(0.1f, "0.#########"), "0.1");
    EXPECT_EQ(engine::FormatNumber(std::nan(""), "#,##0"), "NaN");
    EXPECT_EQ(engine::FormatNumber(-std::numeric_limits<double>::infinity(), "0.##"), "-Infinity");
}

TEST(FormatShortest, ReadsBackAsTheSameValue) {
    const std::pair<float, const char*> floats[] = {
        {0.1f, "0.1"},
        {1.0f / 3.0f, "0.33333334"},
        {100.0f, "100"},
        {-2.5f, "-2.5"},
        {0.0f, "0"},
        {-0.0f, "-0"},
        {16777216.0f, "16777216"},
        {1e7f, "10000000"},
        {1e-5f, "1E-05"},
        {1e-4f, "0.0001"},
        {3.4028235e38f, "3.4028235E+38"},
    };
    for (auto [v, text] : floats) {
        EXPECT_EQ(engine::FormatShortest(v), text);
        // Equality treats -0 and 0 as the same, so the sign of zero is checked by the text
        // comparison above.
        EXPECT_EQ(std::stof(engine::FormatShortest(v)), v) << text;
    }
    EXPECT_EQ(engine::FormatShortest(0.1), "0.1");
    // All 17 digits are needed here, as a shorter text would read back as a different double.
    EXPECT_EQ(engine::FormatShortest(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(engine::FormatShortest(123456789012345.0), "123456789012345");
    // The switch to an exponent comes at 1e15; the 15-digit number above is still written out.
    // Exponents have a sign and at least two digits.
    EXPECT_EQ(engine::FormatShortest(1e15), "1E+15");
    EXPECT_EQ(engine::FormatShortest(1.5e-7), "1.5E-07");
    EXPECT_EQ(engine::FormatShortest(std::numeric_limits<double>::quiet_NaN()), "NaN");
    EXPECT_EQ(engine::FormatShortest(std::numeric_limits<float>::infinity()), "Infinity");
}

TEST(FormatDate, FieldsAndLiterals) {
    // The first number is midnight UTC, and the rest adds the time of day.
    const int64_t t = 1583020800 + 13 * 3600 + 5 * 60 + 9;  // 2020-03-01 13:05:09
    const std::pair<const char*, const char*> cases[] = {
        {"yyyy-MM-dd", "2020-03-01"},
        {"yyyy_MM_dd_HHmmss", "2020_03_01_130509"},
        {"yyyyMMddHHmmss", "20200301130509"},
        {"yyyy-MM-dd_HH-mm-ss", "2020-03-01_13-05-09"},
        {"HH:mm", "13:05"},
        {"", ""},
    };
    for (auto [pattern, expected] : cases)
        EXPECT_EQ(engine::FormatDate(t, pattern), expected) << pattern;
    EXPECT_EQ(engine::FormatDate(0, "yyyy-MM-dd HH:mm:ss"), "1970-01-01 00:00:00");
    // One second before the epoch needs division that rounds down: -1 belongs to day -1 at second
    // 86399, where plain integer division would give day 0.
    EXPECT_EQ(engine::FormatDate(-1, "yyyy-MM-dd HH:mm:ss"), "1969-12-31 23:59:59");
    // 2000 is divisible by 400 and therefore a leap year, unlike most century years.
    EXPECT_EQ(engine::FormatDate(951782400, "yyyy-MM-dd"), "2000-02-29");
    EXPECT_EQ(engine::FormatDate(4102444799, "yyyy-MM-dd HH:mm:ss"), "2099-12-31 23:59:59");
    EXPECT_EQ(engine::FormatDate(t, "yy-M-d"), "");  // other runs of the field letters are refused
}

TEST(ParseDate, ReadsBackWhatFormatDateWrites) {
    // A pattern without time fields yields midnight of that day.
    EXPECT_EQ(engine::ParseDate("2020-03-01", "yyyy-MM-dd"), 1583020800);
    EXPECT_EQ(engine::ParseDate("2000-02-29", "yyyy-MM-dd"), 951782400);
    const int64_t t = 1700000000;
    EXPECT_EQ(engine::ParseDate(engine::FormatDate(t, "yyyy_MM_dd_HHmmss"), "yyyy_MM_dd_HHmmss"), t);
    // Every field needs its full width, the text must end where the pattern does, and the day must
    // exist in that month and year: February 29 is fine in 2000 but not in 2019.
    for (const char* bad : {"2020-3-01", "2020-02-30", "2019-02-29", "2020-13-01", "2020-03-01 ", "20200301",
                            "", "2020-03-0x", "2020/03/01"})
        EXPECT_FALSE(engine::ParseDate(bad, "yyyy-MM-dd")) << bad;
    // Hours stop at 23, so this is refused rather than carried into the next day.
    EXPECT_FALSE(engine::ParseDate("2020-01-01 24:00:00", "yyyy-MM-dd HH:mm:ss"));
}
