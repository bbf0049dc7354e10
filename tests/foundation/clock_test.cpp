/*
 * Checks the seconds the game reads from the engine's clock and the texts it makes of a countdown.
 * The first test sets a simulated UTC time and a time zone on a new driver, then reads the
 * GameManager counts, so each case starts from its own clock state. The second needs no engine and
 * passes plain seconds to three formatters, which differ in their largest unit.
 */
#include <gtest/gtest.h>

#include <climits>

#include "foundation/game_manager.h"
#include "tests/support/driver.h"

namespace {

// Civil UTC time as seconds since 1970, with no zone applied, so the zone under test is the only
// source of an offset.
int64_t Utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return engine::Clock::DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

}  // namespace

TEST(GameClock, CountsLocalSecondsSinceTheEpochsTakenAsLocalTime) {
    struct Case {
        const char* what;
        // POSIX zone text, where the sign is reversed: "KST-9" is nine hours ahead of UTC.
        const char* zone;
        int64_t utc;
        int64_t micros;  // extra fraction of a second
        int64_t since1970, since2020;
    };
    const int64_t v2020 = Utc(2020, 1, 1);
    const Case cases[] = {
        {"UTC", "UTC0", Utc(2026, 1, 1), 0, 1767225600, 1767225600 - v2020},
        {"UTC, the fraction dropped", "UTC0", Utc(2026, 1, 1), 999999, 1767225600, 1767225600 - v2020},
        // A fixed zone moves now and the epoch alike.
        {"KST", "KST-9", Utc(2026, 1, 1), 0, 1767225600, 1767225600 - v2020},
        // Both epochs fall in winter: in summer the count runs an hour ahead of UTC.
        {"CET winter", "CET-1CEST,M3.5.0,M10.5.0/3", Utc(2026, 1, 15, 12), 0, Utc(2026, 1, 15, 12),
         Utc(2026, 1, 15, 12) - v2020},
        {"CEST summer", "CET-1CEST,M3.5.0,M10.5.0/3", Utc(2026, 7, 1, 12), 0, Utc(2026, 7, 1, 12) + 3600,
         Utc(2026, 7, 1, 12) + 3600 - v2020},
        {"past 2038", "UTC0", Utc(2040, 1, 1), 0, INT_MAX, Utc(2040, 1, 1) - v2020},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::Driver d;
        d.engine().clock().UseSimulatedClock(c.utc * 1000000 + c.micros);
        d.engine().clock().SetTimeZone(*engine::TimeZone::Parse(c.zone));
        // The count since 1970 stops at INT_MAX, while the one since 2020 still fits: 2040 gives
        // 2208988800 - 1577836800 = 631152000.
        EXPECT_EQ(GameManager::GetCurrentTime(), c.since1970);
        EXPECT_EQ(GameManager::GetCurrentTimeSec(), static_cast<double>(c.since1970));
        EXPECT_EQ(GameManager::GetVersionTime(), c.since2020);
    }
}

TEST(GameClock, CountdownTexts) {
    struct Case {
        int seconds;
        const char *full, *day, *minutes;
    };
    // The day form changes at 86400 seconds and then drops the rest, so 172799 is still D-1. The
    // minute form never carries into hours: 3661 is 61:01.
    const Case cases[] = {
        {0, "00:00:00", "00:00:00", "00:00"},
        {59, "00:00:59", "00:00:59", "00:59"},
        {3600, "01:00:00", "01:00:00", "60:00"},
        {3661, "01:01:01", "01:01:01", "61:01"},
        {86399, "23:59:59", "23:59:59", "1439:59"},
        {86400, "24:00:00", "D-1", "1440:00"},
        {172799, "47:59:59", "D-1", "2879:59"},
        {172800, "48:00:00", "D-2", "2880:00"},
        {360000, "100:00:00", "D-4", "6000:00"},
        // A countdown past its end (a refill that is due) shows zero.
        {-1, "00:00:00", "00:00:00", "00:00"},
        {-5, "00:00:00", "00:00:00", "00:00"},
        {-3661, "00:00:00", "00:00:00", "00:00"},
        {INT_MIN, "00:00:00", "00:00:00", "00:00"},
        {INT_MAX, "596523:14:07", "D-24855", "35791394:07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(GameManager::GetTimeString(c.seconds), c.full);
        EXPECT_EQ(GameManager::GetTimeStringDay(c.seconds), c.day);
        EXPECT_EQ(GameManager::GetTimeStringMin(c.seconds), c.minutes);
    }
}
