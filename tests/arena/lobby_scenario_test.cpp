// From the league card through the practice, the lobby and a ranked start back to the lobby, where the rank
// the duel earned shows its popup and its box once.
#include <gtest/gtest.h>

#include "arena/photon_launcher.h"
#include "screens/talk_manager.h"
#include "tests/arena/lobby_fixture.h"

using lobbytest::LobbyGame;

namespace {

bool InScene(const char* name) {
    return engine::SceneManager::GetActiveScene().name() == name;
}

// In the scene, its fade cleared (the fade takes the touches while it covers the screen).
bool Arrived(const char* name) {
    return InScene(name) && !GameManager::instance()->IsFading();
}

}  // namespace

TEST(LobbyScenario, PracticeLobbyRankedStartAndBackWithARankUpBoxOnce) {
    testsupport::TempDir dir;
    LobbyGame game(dir.path(), [](LobbyGame& g) {
        g.store().DeleteKey("IsPractics");
        g.store().DeleteKey("ArenaIsFirst");
        g.FillArenaSquad();
        g.SetRank(3, 298, 3);
        g.player().SetUserID("12");  // the waiting room needs a player id to stay
    });
    const int tickets = game.player().Ticket();
    ASSERT_GE(tickets, 1);

    // The card's entry leads to the practice, whose last step leaves for the menu.
    game.EnterLobby();
    ASSERT_TRUE(
        game.driver.StepUntil([] { return InScene("ArenaBattleScene") && TalkManager::isPlay(); }, 600));
    ASSERT_TRUE(game.driver.StepUntil(
        [] {
            if (TalkManager* talk = engine::FindObjectOfType<TalkManager>(); talk && TalkManager::isPlay())
                talk->DoNext();
            return Arrived("MainMenuScene");
        },
        600));
    game.driver.StepFrames(3);
    // Back from an arena scene: the lobby, in place of the battle tab.
    EXPECT_TRUE(game.LobbyShown());
    EXPECT_FALSE(game.driver.Find("MainMenuCanvas/Menu/Pages/BattlePage")->activeSelf());
    EXPECT_FALSE(game.PopupShown());
    ASSERT_TRUE(game.driver.Find(std::string(lobbytest::kLobby) + "/Window/StartButton")->activeSelf());

    // The ranked start: to the waiting room, the ticket kept for the duel.
    game.Click(std::string(lobbytest::kLobby) + "/Window/StartButton");
    ASSERT_TRUE(game.driver.StepUntil([] { return Arrived("RoomScene"); }, 600));
    EXPECT_EQ(game.player().Ticket(), tickets);
    // The duel's result pays the points that cross rank 3's threshold.
    game.driver.StepFrames(30);
    ASSERT_TRUE(InScene("RoomScene"));
    game.levels().SetArenaRankPoint(game.levels().ArenaRankPoint() + 3);
    ASSERT_EQ(game.levels().ArenaRankLevel(), 4);
    game.Click("RoomCanvas/CancelButton");
    ASSERT_TRUE(game.driver.StepUntil([] { return Arrived("MainMenuScene"); }, 600));
    game.driver.StepFrames(3);

    // Back through "IsArena": the lobby with the rank-up popup and its box.
    EXPECT_FALSE(game.store().GetBool("IsArena", true));
    ASSERT_TRUE(game.LobbyShown());
    ASSERT_TRUE(game.PopupShown());
    EXPECT_EQ(game.popup().rewardName, "Box2");
    // The queued box waits for the popup: the menu's own start leaves the queue alone while it shows.
    game.driver.StepSeconds(0.5);
    EXPECT_FALSE(OpenBoxManager::isPlay());
    EXPECT_EQ(game.boxes().RewardList().size(), 1u);
    // Closing the popup reveals it, once.
    game.ClosePopup();
    EXPECT_FALSE(game.PopupShown());
    ASSERT_TRUE(game.driver.StepUntil([] { return OpenBoxManager::isPlay(); }, 10));
    EXPECT_EQ(OpenBoxUI::Instance()->manager->key, "Box2");
    EXPECT_TRUE(game.boxes().RewardList().empty());
    OpenBoxUI::Instance()->manager->Close();
    game.driver.StepFrames(2);
    // A spell the box gave for the first time is introduced over the menu.
    for (int taps = 0; TalkManager::isPlay(); ++taps) {
        ASSERT_LT(taps, 10);
        game.Click("TalkCanvas/TalkManager/TalkUI/InfoPanel/OkButton");
        game.driver.StepFrames(2);
    }
    EXPECT_FALSE(OpenBoxManager::isPlay());

    // Once: the menu again shows neither.
    game.OpenMenu();
    game.driver.StepFrames(5);
    EXPECT_FALSE(OpenBoxManager::isPlay());
    game.EnterLobby();
    EXPECT_TRUE(game.LobbyShown());
    EXPECT_FALSE(game.PopupShown());
    EXPECT_TRUE(game.errors.empty()) << game.errors.front();
}
