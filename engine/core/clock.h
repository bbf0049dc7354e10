#pragma once
// Wall-clock time of the game: UTC now and the local UTC offset at any instant.
// The app reads the system clock and zone; headless runs and tests use a simulated instant that
// advances with the frames, can jump (time away), and a settable time zone.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// A time zone given as a POSIX TZ rule, e.g. "UTC0", "KST-9" or "CET-1CEST,M3.5.0,M10.5.0/3".
class TimeZone {
  public:
    static TimeZone Utc() { return Fixed(0); }
    static TimeZone Fixed(int offsetSeconds);
    // Nothing for a text that is not a rule of the forms above.
    static std::optional<TimeZone> Parse(std::string_view rule);

    // Local time minus UTC, in seconds, at the UTC instant `utcSeconds`.
    int OffsetAt(int64_t utcSeconds) const;
    bool hasSummerTime() const { return hasDst_; }

  private:
    struct Transition {
        int month = 0, week = 0, weekday = 0;  // Mm.w.d: week 5 means the last
        int secondsOfDay = 7200;               // local time of the change, default 02:00
    };
    int stdOffset_ = 0;  // seconds east of UTC
    int dstOffset_ = 0;
    bool hasDst_ = false;
    Transition start_, end_;
    int64_t TransitionUtc(int year, const Transition& t, int offsetBefore) const;
};

class ClockService {
  public:
    ClockService();  // simulated, starting 2026-01-01 00:00:00 UTC, zone UTC

    void UseSystemClock();
    void UseSimulatedClock(int64_t startUtcMicros);
    bool isSimulated() const { return simulated_; }
    // Frames move a simulated clock by their unscaled dt.
    void Advance(double seconds);
    // Time away: moves a simulated clock at once.
    void Jump(double seconds) { Advance(seconds); }

    void UseSystemZone();
    void SetTimeZone(const TimeZone& zone);
    void SetOffsetFunction(std::function<int(int64_t utcSeconds)> offset);

    int64_t UtcNowMicros() const;
    int LocalOffsetSeconds(int64_t utcSeconds) const;

  private:
    bool simulated_ = true;
    int64_t simMicros_ = 0;
    double fraction_ = 0.0;  // sub-microsecond remainder of advances
    std::function<int(int64_t)> offset_;
};

// The static surface over the current engine's clock.
class Clock {
  public:
    static int64_t UtcNowMicros();
    static double UtcNowSeconds();
    static int LocalOffsetSeconds(int64_t utcSeconds);
    // Days since 1970-01-01 for a civil date, and back (proleptic Gregorian).
    static int64_t DaysFromCivil(int year, int month, int day);
    static void CivilFromDays(int64_t days, int& year, int& month, int& day);
};

}  // namespace engine
