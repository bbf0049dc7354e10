/*
 * Converts civil dates to day numbers and back, turns POSIX zone rules into UTC offsets, and keeps
 * the game's current instant. A parsed zone holds two offsets and two yearly transitions, which
 * OffsetAt turns into UTC instants for the year being asked about. ClockService holds the instant,
 * real or simulated, and one offset function that each zone setter replaces. The static time
 * queries forward to the current engine's service and so need an engine; the date conversions do
 * not.
 */
#include "engine/core/clock.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "engine/core/engine.h"

namespace engine {

// Years are counted from 1 March, so a leap day is the last day of its year, and grouped into
// 400-year eras of 146097 days. 1970-01-01 becomes year 1969, era 4, yoe 369, doy 306, doe 135080;
// 584388 + 135080 - 719468 gives 0.
int64_t Clock::DaysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down: -1 gives
    // era -1 and yoe 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void Clock::CivilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Taking out the leap days lets a plain division by 365 find the year. The last day of an era,
    // 146096, becomes 145999 and gives 399, not 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close a year that began in March, so they belong to the next civil
    // year.
    year = static_cast<int>(y + (month <= 2));
}

// ---- TimeZone ----

TimeZone TimeZone::Fixed(int offsetSeconds) {
    TimeZone z;
    z.stdOffset_ = offsetSeconds;
    z.dstOffset_ = offsetSeconds;
    return z;
}

namespace {

// Skips the zone's abbreviation without keeping it: bracketed text, or at least three letters. On
// failure the view is left as it was.
bool ParseName(std::string_view& s) {
    size_t n = 0;
    if (!s.empty() && s[0] == '<') {
        size_t close = s.find('>');
        if (close == std::string_view::npos) return false;
        s.remove_prefix(close + 1);
        return true;
    }
    while (n < s.size() && ((s[n] >= 'A' && s[n] <= 'Z') || (s[n] >= 'a' && s[n] <= 'z')))
        ++n;
    if (n < 3) return false;
    s.remove_prefix(n);
    return true;
}

// The digit limit also keeps the value from overflowing; further digits stay in the view for the
// caller to deal with.
bool ParseNumber(std::string_view& s, int& out, int maxDigits = 3) {
    int n = 0, v = 0;
    while (n < static_cast<int>(s.size()) && n < maxDigits && s[n] >= '0' && s[n] <= '9')
        v = v * 10 + (s[n++] - '0');
    if (n == 0) return false;
    s.remove_prefix(n);
    out = v;
    return true;
}

// [+-]hh[:mm[:ss]] as seconds.
bool ParseTime(std::string_view& s, int& seconds) {
    int sign = 1;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        sign = s[0] == '-' ? -1 : 1;
        s.remove_prefix(1);
    }
    int h = 0, m = 0, sec = 0;
    if (!ParseNumber(s, h, 3)) return false;
    if (!s.empty() && s[0] == ':') {
        s.remove_prefix(1);
        if (!ParseNumber(s, m, 2)) return false;
        if (!s.empty() && s[0] == ':') {
            s.remove_prefix(1);
            if (!ParseNumber(s, sec, 2)) return false;
        }
    }
    // The sign covers the whole time, so "-3:30" is -12600 seconds.
    seconds = sign * (h * 3600 + m * 60 + sec);
    return true;
}

}  // namespace

// "CET-1CEST,M3.5.0,M10.5.0/3" gives a standard offset of 3600, a summer offset of 7200, a start
// at 02:00 and an end at 03:00.
std::optional<TimeZone> TimeZone::Parse(std::string_view s) {
    TimeZone z;
    if (!ParseName(s)) return std::nullopt;
    int posixOffset = 0;
    if (!ParseTime(s, posixOffset)) return std::nullopt;
    z.stdOffset_ = -posixOffset;  // POSIX counts west of UTC as positive
    z.dstOffset_ = z.stdOffset_;
    if (s.empty()) return z;
    if (!ParseName(s)) return std::nullopt;
    z.hasDst_ = true;
    // One hour ahead of standard time, unless an offset of its own follows the summer name.
    z.dstOffset_ = z.stdOffset_ + 3600;
    if (!s.empty() && s[0] != ',') {
        int dst = 0;
        if (!ParseTime(s, dst)) return std::nullopt;
        z.dstOffset_ = -dst;
    }
    auto parseRule = [&](Transition& t) {
        if (s.empty() || s[0] != ',') return false;
        s.remove_prefix(1);
        if (s.empty() || s[0] != 'M') return false;
        s.remove_prefix(1);
        if (!ParseNumber(s, t.month, 2) || s.empty() || s[0] != '.') return false;
        s.remove_prefix(1);
        if (!ParseNumber(s, t.week, 1) || s.empty() || s[0] != '.') return false;
        s.remove_prefix(1);
        if (!ParseNumber(s, t.weekday, 1)) return false;
        if (t.month < 1 || t.month > 12 || t.week < 1 || t.week > 5 || t.weekday > 6) return false;
        if (!s.empty() && s[0] == '/') {
            s.remove_prefix(1);
            if (!ParseTime(s, t.secondsOfDay)) return false;
        }
        return true;
    };
    // A summer name needs both rules, and text left over after them rejects the whole zone.
    if (!parseRule(z.start_) || !parseRule(z.end_) || !s.empty()) return std::nullopt;
    return z;
}

// The rule's time of day is read on the clock in force before the change, hence offsetBefore.
int64_t TimeZone::TransitionUtc(int year, const Transition& t, int offsetBefore) const {
    int64_t first = Clock::DaysFromCivil(year, t.month, 1);
    // The remainder may be as low as -6; adding 11 keeps the sum positive and is the same as
    // adding 4 modulo 7.
    int firstWeekday = static_cast<int>(((first % 7) + 11) % 7);  // 1970-01-01 was a Thursday (4)
    int day = 1 + (t.weekday - firstWeekday + 7) % 7 + (t.week - 1) * 7;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int monthDays = kDays[t.month - 1];
    if (t.month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) monthDays = 29;
    // Week 5 can run past the month. For Sunday in October 2026 the day comes out as 32 and steps
    // back to 25.
    while (day > monthDays)
        day -= 7;
    int64_t localSeconds = (first + day - 1) * 86400 + t.secondsOfDay;
    return localSeconds - offsetBefore;
}

int TimeZone::OffsetAt(int64_t utcSeconds) const {
    if (!hasDst_) return stdOffset_;
    // Rounds down before 1970 too: second -1 belongs to day -1, not day 0.
    int64_t days = utcSeconds >= 0 ? utcSeconds / 86400 : -((-utcSeconds + 86399) / 86400);
    int y, m, d;
    Clock::CivilFromDays(days, y, m, d);
    int64_t start = TransitionUtc(y, start_, stdOffset_);
    int64_t end = TransitionUtc(y, end_, dstOffset_);
    // Where summer spans the new year, start comes after end, and summer is whatever lies outside
    // end to start. The start instant counts as summer, the end instant does not.
    bool summer =
        start < end ? (utcSeconds >= start && utcSeconds < end) : !(utcSeconds >= end && utcSeconds < start);
    return summer ? dstOffset_ : stdOffset_;
}

// ---- ClockService ----

ClockService::ClockService() {
    simMicros_ = Clock::DaysFromCivil(2026, 1, 1) * 86400LL * 1000000LL;
    SetTimeZone(TimeZone::Utc());
}

void ClockService::UseSystemClock() {
    simulated_ = false;
}

void ClockService::UseSimulatedClock(int64_t startUtcMicros) {
    simulated_ = true;
    simMicros_ = startUtcMicros;
    // A remainder from earlier advances must not shift the new start.
    fraction_ = 0.0;
}

void ClockService::Advance(double seconds) {
    if (!simulated_) return;
    // Carrying the remainder stops short frames from losing time: two advances of 1.5 microseconds
    // add 1, then 2.
    double micros = seconds * 1e6 + fraction_;
    double whole = std::floor(micros);
    fraction_ = micros - whole;
    simMicros_ += static_cast<int64_t>(whole);
}

void ClockService::UseSystemZone() {
    // Asks the C library for each instant, so the offset follows the system zone's own summer time
    // changes.
    offset_ = [](int64_t utcSeconds) {
        std::time_t t = static_cast<std::time_t>(utcSeconds);
        std::tm local{};
        localtime_r(&t, &local);
        return static_cast<int>(local.tm_gmtoff);
    };
}

void ClockService::SetTimeZone(const TimeZone& zone) {
    // The lambda keeps its own copy, so the caller's zone need not outlive this call.
    offset_ = [zone](int64_t utcSeconds) { return zone.OffsetAt(utcSeconds); };
}

void ClockService::SetOffsetFunction(std::function<int(int64_t)> offset) {
    offset_ = std::move(offset);
}

int64_t ClockService::UtcNowMicros() const {
    if (simulated_) return simMicros_;
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

int ClockService::LocalOffsetSeconds(int64_t utcSeconds) const {
    // An empty offset function means UTC.
    return offset_ ? offset_(utcSeconds) : 0;
}

// ---- static surface ----

int64_t Clock::UtcNowMicros() {
    return Engine::Get().clock().UtcNowMicros();
}
double Clock::UtcNowSeconds() {
    return static_cast<double>(UtcNowMicros()) / 1e6;
}
int Clock::LocalOffsetSeconds(int64_t utcSeconds) {
    return Engine::Get().clock().LocalOffsetSeconds(utcSeconds);
}

}  // namespace engine
