/*
 * Checks the advertising, games-service and social adapters against the in-process kits, each test
 * with a game of its own. A test calls an adapter, steps frames so the kit can answer, then reads
 * the adapter's state or what the kit recorded. Outcomes such as a video closed early or a refused
 * sign-in are set on the kit before the call they should affect. The restart test runs the real
 * scenes, because it is about one adapter outliving them.
 */
#include <gtest/gtest.h>

#include "engine/storage/settings.h"
#include "kits/services.h"
#include "services/ad_manager.h"
#include "services/facebook_manager.h"
#include "services/gpg_manager.h"
#include "tests/foundation/game_fixture.h"

namespace {

// A window that counts the "BuySuccess" messages it gets.
class Window : public engine::Component {
  public:
    // The message is bound to its name in the constructor, so the component can receive it as soon
    // as it is added.
    Window() { RegisterMessage("BuySuccess", &Window::BuySuccess); }
    void BuySuccess() { ++successes; }
    int successes = 0;
};

kits::LocalAdvertising& Ads() {
    return *kits::Services::Get().localAdvertising();
}

}  // namespace

// A loaded video is good for one show, and the next loads by itself. The reward goes to the window
// passed to ShowRewardVideo.
TEST(ADManager, AVideoWatchedToTheEndRewardsTheWindowThatAskedAndTheNextOneLoads) {
    testgame::Game game;
    game.StartWithAppManager();
    ADManager* ads = ADManager::Instance();
    EXPECT_EQ(ADManager::Instance(), ads);
    EXPECT_FALSE(ads->IsLoadRewardVideo());
    // Nothing is loaded yet, so the call is refused. The show count at the end leaves it out.
    EXPECT_FALSE(ads->ShowRewardVideo(nullptr));
    ASSERT_TRUE(game.driver.StepUntil([&] { return ads->IsLoadRewardVideo(); }, 200));

    engine::GameObject* window = engine::GameObject::Create("Window");
    auto* parent = window->AddComponent<Window>();
    // A second counter on a child object shows that the message goes down the window's hierarchy,
    // not just to the object itself.
    auto* child = engine::GameObject::Create("Card", window)->AddComponent<Window>();
    ASSERT_TRUE(ads->ShowRewardVideo(window));
    EXPECT_FALSE(ads->IsLoadRewardVideo());  // one show per load
    game.driver.StepFrames(5);
    EXPECT_EQ(parent->successes, 1);
    EXPECT_EQ(child->successes, 1);
    ASSERT_TRUE(game.driver.StepUntil([&] { return ads->IsLoadRewardVideo(); }, 200));

    Ads().SetRewardedOutcome(kits::RewardedOutcome::ClosedEarly);
    ASSERT_TRUE(ads->ShowRewardVideo(window));
    game.driver.StepFrames(5);
    EXPECT_EQ(parent->successes, 1);  // closed early: no reward
    // The kit counts both videos, the finished one and the one closed early, though one of them
    // paid.
    EXPECT_EQ(Ads().shows(kits::LocalAdvertising::Kind::Rewarded), 2);

    ads->HideBanner();
    EXPECT_EQ(ads->bannerHeight, 0);
}

// A score posted before sign-in is dropped, not queued: 12 is missing even after the login
// succeeds, and 13 is the single score recorded.
TEST(GPGManager, PostsLeaderboardScoresOnlyWhileSignedIn) {
    testgame::Game game;
    game.StartWithAppManager([] { BuildGamesServiceAdapter(); });
    auto& games = *kits::Services::Get().localGamesService();
    GPGManager::instance()->PostLeaderboard("best-idle-stage", 12);
    game.driver.StepFrames(2);
    EXPECT_TRUE(games.scores().empty());
    // State 1 means signed in. The two frames above were enough for it, so the next post goes
    // through.
    ASSERT_EQ(GPGManager::instance()->loginState, 1);
    GPGManager::instance()->PostLeaderboard("best-idle-stage", 13);
    game.driver.StepFrames(2);
    ASSERT_EQ(games.scores().size(), 1u);
    EXPECT_EQ(games.scores()[0].leaderboardId, "best-idle-stage");
    EXPECT_EQ(games.scores()[0].score, 13);
}

// Starts from the configured first scene, so the adapter is created and carried over by the scenes
// themselves.
TEST(GPGManager, OneAdapterSignsInOnceAndServesTheLaterScenes) {
    testgame::Game game;
    auto scene = [] { return engine::SceneManager::GetActiveScene().name(); };
    game.driver.Start(engine::Settings::Get().GetString("firstScene"));
    auto& games = *kits::Services::Get().localGamesService();
    ASSERT_TRUE(game.driver.StepUntil([&] { return scene() == "MainMenuScene"; }, 600));
    // Kept to compare with the instance after the title is built a second time.
    engine::Ref<GPGManager> adapter(GPGManager::instance());
    ASSERT_TRUE(adapter);
    EXPECT_EQ(adapter->loginState, 1);

    // The title built again, as after a cloud restore: its own adapter removes itself at once.
    GameManager::LoadScene("TitleScene");
    game.driver.StepFrames(1);
    ASSERT_EQ(scene(), "TitleScene");
    EXPECT_EQ(GPGManager::instance(), adapter.get());
    EXPECT_EQ(engine::FindObjectsOfType<GPGManager>().size(), 1u);
    // The menu's stage progress saved a stage mode, which the title follows.
    ASSERT_TRUE(game.driver.StepUntil(
        [&] { return scene() == "MainMenuScene" || scene() == "IdleBattleScene"; }, 600));
    // Still one attempt after two visits to the title, so the surviving adapter does not sign in
    // again.
    EXPECT_EQ(games.signInAttempts(), 1);

    // A later scene's leaderboard post goes through it.
    GPGManager::instance()->PostLeaderboard("best-idle-stage", 7);
    game.driver.StepFrames(2);
    ASSERT_EQ(games.scores().size(), 1u);
    EXPECT_EQ(games.scores()[0].score, 7);
}

// The state goes from 0, undecided, to -1, failed. The refusal is set before the adapter is built
// so that its first attempt meets it.
TEST(GPGManager, ASignInThatFailsSettles) {
    testgame::Game game;
    game.StartWithAppManager([] {
        kits::Services::Get().localGamesService()->SetSignInSucceeds(false);
        BuildGamesServiceAdapter();
    });
    EXPECT_EQ(GPGManager::instance()->loginState, 0);
    game.driver.StepFrames(3);
    EXPECT_EQ(GPGManager::instance()->loginState, -1);
    EXPECT_FALSE(GPGManager::IsLogin());
    EXPECT_EQ(GPGManager::userName(), "");
}

// The first argument becomes the caption and the second the description, while the link comes from
// the settings.
TEST(FacebookManager, FeedShareOpensTheDialogWithTheStorePage) {
    testgame::Game game;
    game.StartWithAppManager();
    FacebookManager::Instance()->FeedShare("Stage 12", "I cleared stage 12");
    game.driver.StepFrames(2);
    const auto& shares = kits::Services::Get().localSocialNetwork()->feedShares();
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].link, engine::Settings::Get().GetString("storePageUrl"));
    EXPECT_EQ(shares[0].linkName, "Hero Merge");
    EXPECT_EQ(shares[0].linkCaption, "Stage 12");
    EXPECT_EQ(shares[0].linkDescription, "I cleared stage 12");
}
