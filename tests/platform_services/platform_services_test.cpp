#include <gtest/gtest.h>

#include "platform_services/halvex_rank_manager.h"
#include "platform_services/vex_connector.h"
#include "tests/foundation/game_fixture.h"

TEST(VexConnector, IsMadeOnFirstUseAndKeptAcrossSceneChanges) {
    testgame::Game game;
    game.driver.RegisterScene("Other", [](engine::Scene) {});
    game.StartWithAppManager();
    VexConnector* connector = VexConnector::Instance();
    ASSERT_NE(connector, nullptr);
    EXPECT_EQ(VexConnector::Instance(), connector);
    EXPECT_EQ(connector->UniqID(), "");
    GameManager::instance()->SetLog(LOG_ACTION::PLAY, "x", 1, 2);
    EXPECT_EQ(engine::FindObjectsOfType<VexConnector>().size(), 1u);
    engine::Ref<VexConnector> kept(connector);
    engine::SceneManager::LoadScene("Other");
    game.driver.StepFrames(1);
    EXPECT_TRUE(kept);
    EXPECT_EQ(VexConnector::Instance(), connector);
}

TEST(HalvexRankManager, RecordsTheScoreInTheSharedSettings) {
    testgame::Game game;
    game.StartWithAppManager();
    HalvexRankManager* ranks = HalvexRankManager::Instance();
    ranks->photoURL = "https://example.com/me.png";
    ranks->SetScore("Adventure", 42, 7);
    auto* settings = engine::FindData<SDKUserSObj>();
    EXPECT_EQ(settings->RankingKeyword, "Adventure");
    EXPECT_EQ(settings->RankPoint, 42);
    EXPECT_EQ(settings->RankLevel, 7);
    EXPECT_EQ(settings->RankPhotoURL, "https://example.com/me.png");
}
