// The calls of the lower libraries up into the higher ones: an unanswered one is harmless and said once;
// the whole game answers every one.
#include <gtest/gtest.h>

#include "foundation/game_hooks.h"
#include "tests/foundation/game_fixture.h"

namespace {

TEST(GameHooks, AnUnansweredCallGivesTheDefaultAndIsLoggedOnceAnAnsweredOneIsNot) {
    // The engine gets its log sink before the first call through a hook, so the lines collected
    // below include the very first one.
    testsupport::Driver driver(testsupport::DefaultTestConfig());
    std::vector<std::string> logged;
    driver.engine().SetLogSink([&](engine::LogLevel, std::string_view m) { logged.emplace_back(m); });
    GameHooks& hooks = GameHooks::Of(driver.engine());
    EXPECT_FALSE(hooks.talkPlaying());
    // The repeat gives the same default but adds no line, which is why five calls leave four lines
    // in the log.
    EXPECT_FALSE(hooks.talkPlaying());
    EXPECT_EQ(hooks.platformUniqId(), "");
    EXPECT_EQ(hooks.idleBoardHighValue(), 0);
    hooks.spawnIdleUnit(Whos::Player, "Knight", 1);
    // Comparing the whole list checks the wording, the order of the first calls and the absence of
    // a second "talkPlaying" line at once.
    EXPECT_EQ(logged, (std::vector<std::string>{"nothing answers the question whether a dialogue event plays",
                                                "nothing answers the platform services' player id",
                                                "nothing answers the idle board's highest tile",
                                                "nothing answers the idle run's unit spawn"}));
    logged.clear();
    int asked = 0;
    // Assigning a callable is how a hook is answered. The counter starts at 0, so one call makes
    // it 1 and returns true, which the default could not.
    hooks.talkPlaying = [&] { return ++asked > 0; };
    EXPECT_TRUE(hooks.talkPlaying());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(logged.empty());
    // Each engine has its own.
    testsupport::Driver other(testsupport::DefaultTestConfig());
    // The hook is converted to bool instead of being called: a call would return false from the
    // default as well as from an answer of false.
    EXPECT_FALSE(static_cast<bool>(GameHooks::Of(other.engine()).talkPlaying));
}

TEST(GameHooks, TheWholeGameAnswersEveryCall) {
    testgame::Game game;
    GameHooks& h = GameHooks::Of(game.engine());
    // The bools are read while the array is built, after the game has set itself up. The list is
    // written by hand, so a new hook is checked here once it has its own line, and the name tells
    // which slot failed.
    const std::pair<const char*, bool> slots[] = {
        {"talkPlaying", bool(h.talkPlaying)},
        {"talkCompleted", bool(h.talkCompleted)},
        {"doTalkEvent", bool(h.doTalkEvent)},
        {"boxRevealPlaying", bool(h.boxRevealPlaying)},
        {"fillAppManager", bool(h.fillAppManager)},
        {"openSpellShop", bool(h.openSpellShop)},
        {"leaveDuelRoom", bool(h.leaveDuelRoom)},
        {"spawnIdleUnit", bool(h.spawnIdleUnit)},
        {"idleBoardHighValue", bool(h.idleBoardHighValue)},
        {"makeAds", bool(h.makeAds)},
        {"hideBanner", bool(h.hideBanner)},
        {"rewardVideoLoaded", bool(h.rewardVideoLoaded)},
        {"showRewardVideo", bool(h.showRewardVideo)},
        {"gamesSignedIn", bool(h.gamesSignedIn)},
        {"gamesUserName", bool(h.gamesUserName)},
        {"platformUniqId", bool(h.platformUniqId)},
        {"platformCurrencyLog", bool(h.platformCurrencyLog)},
        {"platformConnect", bool(h.platformConnect)},
    };
    for (const auto& [name, set] : slots)
        EXPECT_TRUE(set) << name;
}

}  // namespace
