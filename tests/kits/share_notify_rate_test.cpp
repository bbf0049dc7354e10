// The three small device kits: the share sheet, local notifications and the rate prompt.
#include <cmath>
#include <limits>

#include "engine/storage/app_folders.h"
#include "tests/kits/kit_fixture.h"
#include "tests/support/temp_dir.h"

using kits::LocalNotification;

namespace {

// An empty fixture over KitTest. The tests reach a kit in two ways through services(): by the
// interface the game calls, such as shareSheet(), and by its local implementation, such as
// localShareSheet(), which keeps a record to check.
class DeviceKitsTest : public kittest::KitTest {};

// ---------------------------------------------------------------- share sheet

TEST_F(DeviceKitsTest, TheShareSheetKeepsTheFilesAsTheyWereWhenShared) {
    testsupport::TempDir dir;
    const auto picture = dir / "sharedImage.png";
    ASSERT_TRUE(engine::WriteFileAtomic(picture, std::string_view("first")));
    auto& sheet = services().shareSheet();
    ASSERT_TRUE(sheet.Share({{picture}, "My Best Shot!", "https://store.example/game", ""}));
    ASSERT_TRUE(engine::WriteFileAtomic(picture, std::string_view("second")));  // each share overwrites it
    ASSERT_TRUE(sheet.Share({{picture}, "Subject goes here", "Hello world!", ""}));

    // Both entries are read after the file was overwritten, so "first" in entry 0 can only come
    // from bytes copied during Share. Had the sheet kept just the path, both entries would read
    // "second".
    const auto& shared = services().localShareSheet()->shared();
    ASSERT_EQ(shared.size(), 2u);
    EXPECT_EQ(shared[0].request.subject, "My Best Shot!");
    EXPECT_EQ(shared[0].request.text, "https://store.example/game");
    EXPECT_EQ(engine::AsText(shared[0].files.at(0)), "first");
    EXPECT_EQ(engine::AsText(shared[1].files.at(0)), "second");
}

TEST_F(DeviceKitsTest, SharingAFileThatIsNotThereIsAnErrorAndSharesNothing) {
    testsupport::TempDir dir;
    // Two paths that are no readable file: a name with nothing behind it, and the temporary
    // directory itself.
    for (const std::filesystem::path& bad : {dir / "missing.png", dir.path()}) {
        engine::Status s = services().shareSheet().Share({{bad}, "s", "t", ""});
        EXPECT_FALSE(s);
        EXPECT_NE(s.message().find("share sheet"), std::string::npos);
    }
    EXPECT_TRUE(services().localShareSheet()->shared().empty());
    // No files at all is a valid request, unlike a bad path. It runs after the check for an empty
    // record because a successful share adds an entry.
    EXPECT_TRUE(services().shareSheet().Share({{}, "text only", "t", ""}));
}

// ---------------------------------------------------------------- local notifications

TEST_F(DeviceKitsTest, NotificationsAreDueOnTheEngineClock) {
    auto& n = services().notifications();
    // The exact comparisons below rely on the clock standing still, so nothing in this test may
    // step the engine between here and the checks.
    const int64_t now = engine().clock().UtcNowMicros();
    struct Case {
        double delay;
        int64_t dueAfterMicros;
    };
    // Seconds become whole microseconds, so 0.5 gives 500,000. Negative and NaN delays count as
    // due at once. 1e300 seconds would not fit in an int64_t, so the delay is held at 10^15
    // microseconds, which is 10^9 seconds.
    const Case cases[] = {
        {3600.0, 3600'000'000},
        {0.5, 500'000},
        {0.0, 0},
        {-10.0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {1e300, 1'000'000'000'000'000},  // capped, never an overflow
    };
    std::vector<int> ids;
    for (const Case& c : cases) {
        LocalNotification note;
        note.title = "Tickets";
        note.body = "Your tickets are full";
        note.delaySeconds = c.delay;
        note.accentColor = engine::Color(0, 0.6f, 1, 1);
        ids.push_back(n.Schedule(note));
    }
    // The list keeps the order of scheduling, which is what lets entry i be paired with ids[i] and
    // cases[i].
    const auto& scheduled = services().localNotifications()->scheduled();
    ASSERT_EQ(scheduled.size(), std::size(cases));
    for (size_t i = 0; i < scheduled.size(); ++i) {
        EXPECT_EQ(scheduled[i].id, ids[i]);
        EXPECT_EQ(scheduled[i].dueUtcMicros - now, cases[i].dueAfterMicros) << "delay " << cases[i].delay;
    }
    EXPECT_EQ(scheduled[0].notification.accentColor, engine::Color(0, 0.6f, 1, 1));
}

TEST_F(DeviceKitsTest, NotificationsAreCancelledByTheirServiceIdOrAllAtOnce) {
    auto& n = services().notifications();
    LocalNotification note;
    note.delaySeconds = 60;
    const int a = n.Schedule(note);
    const int b = n.Schedule(note);  // the same content twice: two notifications
    const int c = n.Schedule(note);
    EXPECT_NE(a, b);
    n.Cancel(b);
    n.Cancel(12345);  // unknown ids change nothing
    // Taken by reference, so the check after CancelAll sees the emptied list without asking for it
    // again.
    const auto& scheduled = services().localNotifications()->scheduled();
    ASSERT_EQ(scheduled.size(), 2u);
    EXPECT_EQ(scheduled[0].id, a);
    EXPECT_EQ(scheduled[1].id, c);
    n.CancelAll();
    EXPECT_TRUE(scheduled.empty());
    EXPECT_GT(n.Schedule(note), c);  // ids are not reused
}

// ---------------------------------------------------------------- rate prompt

TEST_F(DeviceKitsTest, TheRatePromptShowsOnceEnoughEventsWereCounted) {
    auto& prompt = services().ratePrompt();
    auto* local = services().localRatePrompt();
    // With a threshold of 2 the prompt refuses at zero and one counted events and shows at two.
    // ShowIfDue does not just ask: when it returns true the prompt has been shown and its count
    // starts again.
    local->SetEventsNeeded(2);
    EXPECT_FALSE(prompt.ShowIfDue());
    prompt.CountCustomEvent();
    EXPECT_FALSE(prompt.ShowIfDue());
    prompt.CountCustomEvent();
    EXPECT_TRUE(prompt.ShowIfDue());
    EXPECT_FALSE(prompt.ShowIfDue());  // counted afresh after it showed
    EXPECT_EQ(local->timesShown(), 1);
    local->SetEventsNeeded(0);  // at least one event is always needed
    EXPECT_FALSE(prompt.ShowIfDue());
    prompt.CountCustomEvent();
    EXPECT_TRUE(prompt.ShowIfDue());
}

}  // namespace
