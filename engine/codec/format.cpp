/*
 * Turns numbers and dates into text, and date texts back into seconds. Numbers are rounded as
 * decimal digits, not as binary fractions: FormatInteger and FormatFloating read the pattern into
 * a NumberShape and the value into a Decimal, and Render rounds, pads and groups the two into
 * text. Shortest takes the same path with a shape that rounds nothing away, or writes the exponent
 * form itself. FormatDate and ParseDate both follow their pattern through WalkPattern and convert
 * between calendar dates and day counts. No state is kept between calls.
 */
#include "engine/codec/format.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/core/log.h"

namespace engine {

namespace {

// value = 0.d1 d2 d3 ... x 10^point; `digits` has no leading or trailing zeros, empty for zero.
struct Decimal {
    bool negative = false;
    std::string digits;
    // The point may lie outside the digits: 1200 is "12" with point 4, and 0.05 is "5" with point
    // -1.
    int point = 0;
};

// What a number pattern asks for. Zeros fill up to the two minimums, and decimals beyond
// maxFraction are rounded off; the defaults give a plain whole number.
struct NumberShape {
    bool groups = false;
    int minWhole = 1;
    int minFraction = 0;
    int maxFraction = 0;
};

// Restores the Decimal form after digits were loaded or rounded. Each leading zero removed moves
// the point down by one, while trailing zeros go without touching it. All zeros become the empty
// string, which Render and Shortest test for to recognise zero.
void Trim(Decimal& d) {
    size_t lead = d.digits.find_first_not_of('0');
    if (lead == std::string::npos) {
        d.digits.clear();
        d.point = 0;
        return;
    }
    d.digits.erase(0, lead);
    d.point -= static_cast<int>(lead);
    d.digits.erase(d.digits.find_last_not_of('0') + 1);
}

// Takes the digits from to_chars without a precision, which writes the fewest that read back as
// the same F. The type matters: 0.1f gives "1" here, but widened to double first it would give a
// long tail. The value must be finite, as the text of infinity or NaN has no exponent to find.
template <class F>
Decimal ShortestDecimal(F value) {
    Decimal d;
    d.negative = std::signbit(value);
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    if (ec != std::errc()) return d;
    std::string_view text(buf, static_cast<size_t>(end - buf));
    const size_t e = text.find('e');
    for (char c : text.substr(0, e))
        if (c != '.') d.digits += c;
    int exponent = 0;
    // from_chars refuses a leading '+', so it is stepped over; a '-' is read as part of the
    // number.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
    // Scientific form has one digit before its point and Decimal has none: 2.675e+00 becomes
    // "2675" with point 1.
    d.point = exponent + 1;
    Trim(d);
    return d;
}

// Half away from zero at `fraction` decimals.
void Round(Decimal& d, int fraction) {
    // The count of leading digits that survive. 2.675 at two decimals keeps 1 + 2 = 3, and the '5'
    // after them lifts "267" to "268". A negative count means that even the first digit lies below
    // the rounding place, so the result is zero.
    const long keep = static_cast<long>(d.point) + fraction;
    if (keep >= static_cast<long>(d.digits.size())) return;
    if (keep < 0) {
        d.digits.clear();
        d.point = 0;
        return;
    }
    const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    if (up) {
        // Carries through nines. When all kept digits were nines, or none were kept, a new '1'
        // goes in front and the point moves: 9.99 at one decimal turns "99" into "100" with point
        // 2, which is 10.
        long i = keep - 1;
        while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9')
            d.digits[static_cast<size_t>(i--)] = '0';
        if (i >= 0) {
            ++d.digits[static_cast<size_t>(i)];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.point;
        }
    }
    Trim(d);
}

// Rounds first, since a carry can lengthen the whole part, then lays the digits out on both sides
// of the point, with '0' for places the digits don't reach. With minWhole 0 the whole part may
// stay empty, so 0.5 under "#.##" gives ".5".
std::string Render(Decimal d, const NumberShape& shape) {
    Round(d, shape.maxFraction);
    std::string whole, fraction;
    const int n = static_cast<int>(d.digits.size());
    for (int i = 0; i < d.point; ++i)
        whole += i < n ? d.digits[static_cast<size_t>(i)] : '0';
    for (int i = d.point; i < n; ++i)
        fraction += i < 0 ? '0' : d.digits[static_cast<size_t>(i)];
    if (static_cast<int>(whole.size()) < shape.minWhole)
        whole.insert(0, static_cast<size_t>(shape.minWhole) - whole.size(), '0');
    if (static_cast<int>(fraction.size()) < shape.minFraction)
        fraction.append(static_cast<size_t>(shape.minFraction) - fraction.size(), '0');
    // Runs after the zero padding, so filled zeros are grouped too: 7 under "0,000" gives "0,007".
    // Going from right to left keeps the positions still to come valid.
    if (shape.groups)
        for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3)
            whole.insert(static_cast<size_t>(i), 1, ',');
    // Tested after rounding, so -0.001 at two decimals has no digits left and loses its sign.
    std::string out = d.negative && !d.digits.empty() ? "-" : "";
    out += whole;
    if (!fraction.empty()) out += "." + fraction;
    return out;
}

// Tries the "N" and "D" forms first and reads everything else as a custom pattern; nullopt means
// the pattern is not understood.
std::optional<NumberShape> ParsePattern(std::string_view p, bool& integerOnly) {
    integerOnly = false;
    if (p.empty()) return std::nullopt;
    const char kind = p[0];
    if (kind == 'N' || kind == 'n' || kind == 'D' || kind == 'd') {
        int count = (kind == 'N' || kind == 'n') ? 2 : 1;
        if (p.size() > 1) {
            auto [end, ec] = std::from_chars(p.data() + 1, p.data() + p.size(), count);
            // The whole rest must be a number from 0 to 40, so "N2x" and "D-1" are refused.
            if (ec != std::errc() || end != p.data() + p.size() || count < 0 || count > 40)
                return std::nullopt;
        }
        NumberShape s;
        if (kind == 'N' || kind == 'n') {
            s.groups = true;
            s.minFraction = s.maxFraction = count;
        } else {
            integerOnly = true;
            s.minWhole = count;
        }
        return s;
    }
    NumberShape s;
    // Only the '0' characters in a custom pattern force digits, so the count starts below the
    // default of 1.
    s.minWhole = 0;
    const size_t dot = p.find('.');
    const std::string_view whole = p.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : p.substr(dot + 1);
    if (whole.empty() && fraction.empty()) return std::nullopt;
    for (char c : whole) {
        if (c == '0')
            ++s.minWhole;
        else if (c == ',')
            s.groups = true;
        else if (c != '#')
            return std::nullopt;
    }
    // A trailing ',' would scale by thousands; no text of the game uses that.
    if (!whole.empty() && whole.back() == ',') return std::nullopt;
    // A second '.' ends up in this part and is refused here.
    for (char c : fraction) {
        if (c == '0')
            ++s.minFraction, ++s.maxFraction;
        else if (c == '#')
            ++s.maxFraction;
        else
            return std::nullopt;
    }
    return s;
}

}  // namespace

namespace format_detail {

// Sign and magnitude come apart so that the full ranges of int64_t and uint64_t fit.
std::string FormatInteger(bool negative, uint64_t magnitude, std::string_view pattern) {
    bool integerOnly = false;
    auto shape = ParsePattern(pattern, integerOnly);
    Decimal d;
    d.negative = negative;
    d.digits = std::to_string(magnitude);
    d.point = static_cast<int>(d.digits.size());
    Trim(d);
    if (!shape) {
        Log::Error("unknown number pattern \"" + std::string(pattern) + "\"");
        return (negative ? "-" : "") + std::to_string(magnitude);
    }
    return Render(d, *shape);
}

// `isFloat` says that the value began as a float; casting it back is exact and recovers the
// float's own shortest digits.
std::string FormatFloating(double value, bool isFloat, std::string_view pattern) {
    bool integerOnly = false;
    auto shape = ParsePattern(pattern, integerOnly);
    if (!shape) {
        Log::Error("unknown number pattern \"" + std::string(pattern) + "\"");
        return isFloat ? FormatShortest(static_cast<float>(value)) : FormatShortest(value);
    }
    // Infinity and NaN have no digits to lay out, so they get their names whatever the pattern.
    if (!std::isfinite(value))
        return isFloat ? FormatShortest(static_cast<float>(value)) : FormatShortest(value);
    Decimal d = isFloat ? ShortestDecimal(static_cast<float>(value)) : ShortestDecimal(value);
    return Render(d, *shape);
}

}  // namespace format_detail

namespace {

template <class F>
std::string Shortest(F value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    Decimal d = ShortestDecimal(value);
    std::string sign = d.negative ? "-" : "";
    // Negative zero keeps its sign here, unlike in Render.
    if (d.digits.empty()) return sign + "0";
    const int exponent = d.point - 1;
    if (exponent >= -4 && exponent < 15) {
        NumberShape plain;
        // Far more decimals than a value in this range can have, so Render's rounding changes
        // nothing.
        plain.maxFraction = 1000;
        return Render(d, plain);
    }
    std::string out = sign + d.digits.substr(0, 1);
    if (d.digits.size() > 1) out += "." + d.digits.substr(1);
    char e[16];
    // At least two exponent digits: 1.5e-7 has digits "15" and point -6, giving "1.5E-07".
    std::snprintf(e, sizeof e, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return out + e;
}

// Days from 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // Years are counted from March, which puts the leap day at the end; January and February
    // belong to the year before.
    y -= m <= 2;
    // Rounds down for negative years too, so the year within the 400-year era stays in 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days. 1970-01-01 is era 4 with day 135080, and 584388 + 135080 - 719468 =
    // 0.
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

// The run length a field letter must have, which is also the digits ParseDate reads for it; 0
// marks a literal.
int FieldWidth(char c) {
    switch (c) {
        case 'y':
            return 4;
        case 'M':
        case 'd':
        case 'H':
        case 'm':
        case 's':
            return 2;
        default:
            return 0;
    }
}

// Splits the pattern into fields and literal characters; false for an unsupported run.
template <class OnField, class OnLiteral>
bool WalkPattern(std::string_view pattern, OnField field, OnLiteral literal) {
    for (size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        const int width = FieldWidth(c);
        if (!width) {
            literal(c);
            ++i;
            continue;
        }
        size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        // Earlier fields have already reached the callbacks by now, so on false the callers
        // discard what they gathered.
        if (static_cast<int>(run) != width) return false;
        field(c);
        i += run;
    }
    return true;
}

}  // namespace

std::string FormatShortest(float value) {
    return Shortest(value);
}
std::string FormatShortest(double value) {
    return Shortest(value);
}

std::string FormatDate(int64_t seconds, std::string_view pattern) {
    // Rounds down before 1970 as well: -1 gives day -1 and second 86399, which is 1969-12-31
    // 23:59:59.
    const int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    const int64_t secs = seconds - days * 86400;
    int64_t y;
    int m, d;
    CivilFromDays(days, y, m, d);
    std::string out;
    auto put = [&](int64_t v, int width) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(v));
        out += buf;
    };
    bool ok = WalkPattern(
        pattern,
        [&](char c) {
            switch (c) {
                case 'y':
                    put(y, 4);
                    break;
                case 'M':
                    put(m, 2);
                    break;
                case 'd':
                    put(d, 2);
                    break;
                case 'H':
                    put(secs / 3600, 2);
                    break;
                case 'm':
                    put(secs / 60 % 60, 2);
                    break;
                default:
                    put(secs % 60, 2);
                    break;
            }
        },
        [&](char c) { out += c; });
    if (!ok) {
        Log::Error("unsupported date pattern \"" + std::string(pattern) + "\"");
        return {};
    }
    return out;
}

// Moves through text and pattern in step, then checks the ranges. The starting values stand for
// absent fields, so "01:30" under "HH:mm" gives 5400.
std::optional<int64_t> ParseDate(std::string_view text, std::string_view pattern) {
    int64_t y = 1970;
    int mo = 1, d = 1, h = 0, mi = 0, s = 0;
    size_t at = 0;
    bool ok = true;
    const bool shaped = WalkPattern(
        pattern,
        [&](char c) {
            const size_t width = static_cast<size_t>(FieldWidth(c));
            int v = 0;
            // Checked before any digit is read, so a short text is never read past its end.
            if (!ok || at + width > text.size()) {
                ok = false;
                return;
            }
            for (size_t k = 0; k < width; ++k) {
                const char ch = text[at + k];
                if (ch < '0' || ch > '9') ok = false;
                v = v * 10 + (ch - '0');
            }
            at += width;
            switch (c) {
                case 'y':
                    y = v;
                    break;
                case 'M':
                    mo = v;
                    break;
                case 'd':
                    d = v;
                    break;
                case 'H':
                    h = v;
                    break;
                case 'm':
                    mi = v;
                    break;
                default:
                    s = v;
                    break;
            }
        },
        [&](char c) {
            if (at >= text.size() || text[at] != c) ok = false;
            ++at;
        });
    // The last test refuses text left over after the pattern ends.
    if (!shaped || !ok || at != text.size()) return std::nullopt;
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The month is tested first because it indexes kDays. February has 29 there, so common years
    // need their own test. No field can be negative, as only digits were accepted.
    if (mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] || (mo == 2 && d == 29 && !leap) || h > 23 ||
        mi > 59 || s > 59)
        return std::nullopt;
    return DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
}

}  // namespace engine
