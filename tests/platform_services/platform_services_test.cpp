/*
 * Checks the connector singleton, the rank manager and the user record, each inside a Game of its
 * own. The connector holds the record that UserData::Instance() returns, and the rank manager
 * writes to a settings object that is looked up with FindData, so the tests read results through a
 * different door than the one used for writing.
 */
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
    // Logging through the game manager must not make a second connector, which the count below
    // confirms.
    GameManager::instance()->SetLog(LOG_ACTION::PLAY, "x", 1, 2);
    EXPECT_EQ(engine::FindObjectsOfType<VexConnector>().size(), 1u);
    // The Ref turns false if the scene change destroys the connector, which a raw pointer could
    // not tell.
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

TEST(UserData, ChoosesTheNameAndPhotoOfTheServiceSignedIn) {
    testgame::Game game;
    using S = VexDefine::CONNECTED_LOGIN_SERVICE;
    UserData& u = *UserData::Instance();
    EXPECT_EQ(&u, &VexConnector::Instance()->userData());
    u.m_UserName = "own";
    u.m_FB_UserName = "fb";
    u.m_GP_UserName = "gp";
    u.m_GP_UserPhoto = "gp.png";
    u.setConnectionLogginService(S::GOOGLE_PLUS);
    EXPECT_EQ(u.getUserName(), "gp");
    EXPECT_EQ(u.getUserPhoto(), "gp.png");
    // Signing in to a second service keeps the first flag set, but the name now comes from the
    // latest one. GUEST clears both flags and falls back to m_UserName.
    u.setConnectionLogginService(S::FACEBOOK);
    EXPECT_TRUE(u.m_GP_IsLogin && u.m_FB_IsLogin);
    EXPECT_EQ(u.getUserName(), "fb");
    u.setConnectionLogginService(S::GUEST);
    EXPECT_FALSE(u.m_GP_IsLogin || u.m_FB_IsLogin);
    EXPECT_EQ(u.getUserName(), "own");
}
