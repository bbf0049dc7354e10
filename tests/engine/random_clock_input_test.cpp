/*
 * Pins down the engine's sources of randomness, time and input. Random tests seed a stream or
 * replace its source with scripted raw words, which makes exact results checkable. Clock tests run
 * a simulated clock that advances with stepped frames, and check UTC offsets around summer time
 * switches. Input tests queue events between frames, step the driver, and compare what a probe
 * component recorded in its Update calls.
 */
#include <gtest/gtest.h>

#include "tests/support/driver.h"

using engine::RandomStream;
using testsupport::Driver;

TEST(Random, FixedSeedGivesAFixedSequence) {
    Driver a, b;
    a.engine().gameplayRandom().Seed(1234);
    b.engine().gameplayRandom().Seed(1234);
    std::vector<int> sa, sb;
    for (int i = 0; i < 20; ++i)
        sa.push_back(a.engine().gameplayRandom().Range(0, 1000));
    for (int i = 0; i < 20; ++i)
        sb.push_back(b.engine().gameplayRandom().Range(0, 1000));
    EXPECT_EQ(sa, sb);
    // Our own generator: the sequence is pinned, whatever the library.
    engine::Pcg32 pcg(42, 54);
    EXPECT_EQ(pcg.NextU32(), 0xa15c02b7u);
    EXPECT_EQ(pcg.NextU32(), 0x7b47f409u);
    // The cosmetic stream is separate: drawing from it leaves gameplay alone.
    Driver c;
    c.engine().gameplayRandom().Seed(1234);
    c.engine().cosmeticRandom().value();
    // Had the cosmetic draw come from the same stream, this would be the second number of the
    // sequence, sa[1], instead of the first.
    EXPECT_EQ(c.engine().gameplayRandom().Range(0, 1000), sa[0]);
}

TEST(Random, RangeRulesAtTheirEnds) {
    // The raw word picks a place in the range from a up to, but not including, b. 0x80000000 is
    // half of the 32-bit span, so a width of 2 gives 1; the largest word over 3 to 7 gives 6.
    struct IntCase {
        uint32_t raw;
        int a, b, expected;
    } ints[] = {
        {0u, 3, 7, 3},          {0xFFFFFFFFu, 3, 7, 6},  // b is never reached
        {0x80000000u, 0, 2, 1}, {0xFFFFFFFFu, -5, -4, -5},
        {0xFFFFFFFFu, 5, 5, 5}, {0xFFFFFFFFu, 9, 2, 9},  // b <= a gives a
    };
    for (const auto& c : ints)
        EXPECT_EQ(RandomStream::MapRange(c.raw, c.a, c.b), c.expected) << c.raw;

    Driver d;
    auto& r = d.engine().gameplayRandom();
    // Four words for the four float draws below, one each: 0 gives the low end and 0xFFFFFFFF the
    // high end.
    r.SetSource(
        std::make_unique<engine::ScriptedRandom>(std::vector<uint32_t>{0u, 0xFFFFFFFFu, 0u, 0xFFFFFFFFu}));
    EXPECT_EQ(r.Range(2.5f, 7.5f), 2.5f);  // both float ends are reachable
    EXPECT_EQ(r.Range(2.5f, 7.5f), 7.5f);
    EXPECT_EQ(r.value(), 0.0f);
    EXPECT_EQ(r.value(), 1.0f);
    // The script is used up by now, so a draw here would throw. Returning 4 proves that none was
    // made, and the next line shows the throw.
    EXPECT_EQ(r.Range(4, 4), 4);  // an empty range draws nothing
    EXPECT_THROW(r.value(), std::out_of_range);
    // Drops the exhausted script, so that later draws do not run into its end.
    r.SetSource(nullptr);
    for (int i = 0; i < 1000; ++i) {
        int n = engine::Random::Range(0, 3);
        EXPECT_TRUE(n >= 0 && n < 3);
    }
}

TEST(Clock, SimulatedClockMovesWithFramesAndJumps) {
    Driver d;
    auto& clock = d.engine().clock();
    // Days to seconds to microseconds; the LL factors keep the product in 64 bits.
    int64_t start = engine::Clock::DaysFromCivil(2026, 3, 1) * 86400LL * 1000000LL;
    clock.UseSimulatedClock(start);
    d.StepFrames(60);
    // 60 frames at the driver's default step of 1/60 s make one second; the tolerance is one
    // microsecond.
    EXPECT_NEAR(static_cast<double>(engine::Clock::UtcNowMicros() - start), 1e6, 1.0);
    clock.Jump(3600);
    // Jump takes seconds and adds to the time already stepped: 1 + 3600 = 3601.
    EXPECT_NEAR(engine::Clock::UtcNowSeconds() - static_cast<double>(start) / 1e6, 3601.0, 1e-3);
}

TEST(Clock, TimeZonesWithAndWithoutSummerTime) {
    auto utc = [](int y, int m, int d, int h, int min = 0) {
        return engine::Clock::DaysFromCivil(y, m, d) * 86400 + h * 3600 + min * 60;
    };
    // The sign in such a string counts west of Greenwich, so CET-1 is one hour ahead of UTC.
    // M3.5.0 is the last Sunday of March, at 02:00 local time by default, which is 01:00 UTC. The
    // end at 03:00 summer time, two hours ahead, is also 01:00 UTC.
    auto cet = engine::TimeZone::Parse("CET-1CEST,M3.5.0,M10.5.0/3");
    ASSERT_TRUE(cet);
    // Both switches are tested a minute before and exactly on the change, so the new offset must
    // already hold at the switching second itself.
    struct Case {
        int64_t at;
        int offset;
    } cases[] = {
        {utc(2026, 1, 15, 12), 3600},
        {utc(2026, 3, 29, 0, 59), 3600},  // summer time starts 01:00 UTC on
                                          // the last Sunday of March
        {utc(2026, 3, 29, 1, 0), 7200},
        {utc(2026, 10, 25, 0, 59), 7200},  // and ends 01:00 UTC on the last
                                           // Sunday of October
        {utc(2026, 10, 25, 1, 0), 3600},
        {utc(1970, 1, 1, 0), 3600},
        {utc(2020, 7, 1, 0), 7200},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cet->OffsetAt(c.at), c.offset) << c.at;

    auto kst = engine::TimeZone::Parse("KST-9");
    ASSERT_TRUE(kst);
    EXPECT_EQ(kst->OffsetAt(utc(2026, 7, 1, 0)), 9 * 3600);
    EXPECT_FALSE(kst->hasSummerTime());
    // Southern hemisphere: summer spans the new year.
    auto aest = engine::TimeZone::Parse("AEST-10AEDT,M10.1.0,M4.1.0/3");
    ASSERT_TRUE(aest);
    // The start month lies after the end month, so summer is the time before the end or after the
    // start. 10 January comes before the April end and gets 11 hours; 10 July lies between the two
    // and gets 10.
    EXPECT_EQ(aest->OffsetAt(utc(2026, 1, 10, 0)), 11 * 3600);
    EXPECT_EQ(aest->OffsetAt(utc(2026, 7, 10, 0)), 10 * 3600);
    // Among these are a name without an offset, a start rule without an end rule, month 13, and
    // text left over after a valid zone.
    for (const char* bad : {"", "X", "CET", "CET-1CEST,M3.5.0", "CET-1CEST,M13.5.0,M10.5.0", "UTC0junk"})
        EXPECT_FALSE(engine::TimeZone::Parse(bad)) << bad;

    int y, m, dd;
    // A round trip through the day count on a leap day.
    engine::Clock::CivilFromDays(engine::Clock::DaysFromCivil(2024, 2, 29), y, m, dd);
    EXPECT_EQ((std::vector<int>{y, m, dd}), (std::vector<int>{2024, 2, 29}));
}

TEST(Input, PressAndReleaseInOneFrameAreBothSeen) {
    Driver d;
    // Adds an entry per Update, empty when nothing happened, so an entry's position tells its
    // frame. Five steps give five entries, so Start itself runs no Update here.
    struct Probe : engine::Component {
        std::vector<std::string> seen;
        void Update() override {
            std::string s;
            if (engine::Input::GetMouseButtonDown(0)) s += "down ";
            if (engine::Input::GetMouseButton(0)) s += "held ";
            if (engine::Input::GetMouseButtonUp(0)) s += "up ";
            if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) s += "back-down ";
            if (engine::Input::GetKeyUp(engine::KeyCode::Escape)) s += "back-up ";
            seen.push_back(s);
        }
    };
    d.RegisterScene("S", [](engine::Scene) { engine::GameObject::Create("P")->AddComponent<Probe>(); });
    d.Start("S");
    auto* p = d.Find("P")->GetComponent<Probe>();
    auto& in = d.engine().input();
    in.QueuePointerDown({10, 20});
    d.StepFrames(1);
    d.StepFrames(1);
    in.QueuePointerUp({12, 20});
    d.StepFrames(1);
    // Down and up arrive before the same step. Both edges must show in that frame, while "held"
    // must not, as the button is up again.
    in.QueuePointerDown({5, 5});
    in.QueuePointerUp({5, 5});
    in.QueueKeyDown(engine::KeyCode::Escape);
    in.QueueKeyUp(engine::KeyCode::Escape);
    d.StepFrames(1);
    d.StepFrames(1);
    EXPECT_EQ(p->seen,
              (std::vector<std::string>{"down held ", "held ", "up ", "down up back-down back-up ", ""}));
    // The position stays where the last event put it, even with no button pressed.
    EXPECT_EQ(engine::Input::mousePosition().x, 5.0f);
    EXPECT_EQ(engine::Application::platform(), engine::RuntimePlatform::Android);
}

TEST(Input, TouchShowsOnePhaseAFrameSoATapEndsInTheNext) {
    Driver d;
    struct Probe : engine::Component {
        std::vector<std::string> seen;
        void Update() override {
            if (engine::Input::touchCount() == 0) {
                seen.push_back("-");
                return;
            }
            // Indexed by the numeric value of the phase, so the names must keep the order of the
            // enum.
            static const char* const kNames[] = {"Began", "Moved", "Stationary", "Ended", "Canceled"};
            seen.push_back(kNames[static_cast<int>(engine::Input::GetTouch(0).phase)]);
        }
    };
    d.RegisterScene("S", [](engine::Scene) { engine::GameObject::Create("P")->AddComponent<Probe>(); });
    d.Start("S");
    auto* p = d.Find("P")->GetComponent<Probe>();
    auto& in = d.engine().input();
    // Queues the events in list order, then runs exactly one frame, so each call below adds one
    // entry to seen.
    auto frame = [&](std::initializer_list<std::pair<char, float>> events) {
        for (auto [kind, x] : events) {
            if (kind == 'd') in.QueuePointerDown({x, 0});
            if (kind == 'm') in.QueuePointerMove({x, 0});
            if (kind == 'u') in.QueuePointerUp({x, 0});
        }
        d.StepFrames(1);
    };
    frame({});
    frame({{'d', 1}, {'u', 1}});  // a tap inside one frame
    frame({});
    frame({});
    frame({{'d', 2}});  // a held press that moves
    frame({{'m', 3}});
    frame({});
    frame({{'u', 3}});
    // The new press has to wait until the tap has shown its end: Began, Ended, then Began for the
    // second press and Stationary, one phase in each of four frames.
    frame({{'d', 4}, {'u', 4}, {'d', 5}});  // a tap and a new press in one frame
    frame({});
    frame({});
    frame({});
    EXPECT_EQ(p->seen, (std::vector<std::string>{"-", "Began", "Ended", "-", "Began", "Moved", "Stationary",
                                                 "Ended", "Began", "Ended", "Began", "Stationary"}));
}
