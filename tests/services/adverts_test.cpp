// The advertising adapter: rewarded videos and who they pay, the interstitial, the banner's size in
// density units and the panel it lifts.
#include <gtest/gtest.h>

#include "tests/services/services_fixture.h"

using servicestest::ServicesGame;

namespace {

// A window that counts the "BuySuccess" messages it gets, somewhere that outlives it.
class Window : public engine::Component {
  public:
    // The message name is registered per component, so each Window on the object or below it
    // counts on its own.
    Window() { RegisterMessage("BuySuccess", &Window::BuySuccess); }
    void BuySuccess() { ++*successes; }
    // Must be set before a message can arrive, since BuySuccess writes through it without a null
    // check.
    int* successes = nullptr;
};

ADManager& Ads() {
    return *ADManager::Instance();
}

}  // namespace

TEST(ADManager, TheDensityFactorRoundsHalvesToEvenAndIsAtLeastOne) {
    // The cases fit dpi / 160 rounded with ties to the even number: 240 gives 1.5 and becomes 2,
    // 400 gives 2.5 and also becomes 2, 560 gives 3.5 and becomes 4. A tie at 80 gives 0.5, which
    // rounds to 0 and is lifted to 1, as are zero, negative and NaN densities.
    const std::pair<float, int> cases[] = {
        {0, 1},   {-3, 1},  {79, 1},  {80, 1},  {160, 1}, {240, 2},
        {320, 2}, {400, 2}, {480, 3}, {560, 4}, {640, 4}, {std::numeric_limits<float>::quiet_NaN(), 1}};
    for (const auto& [dpi, factor] : cases)
        EXPECT_EQ(ADManager::DensityFactor(dpi), factor) << dpi;
}

TEST(ADManager, VideosPayOnceToTheWindowThatAskedOrAsTheirOwnReward) {
    using Outcome = kits::RewardedOutcome;
    struct Case {
        const char* name;
        Outcome outcome;
        bool forWindow;
        bool windowGone;  // destroyed while the video plays
        int value;        // of the own reward
        // Expected for the window and for its child alike, as the success message must reach both.
        int windowPaid;
        int goldPaid;
    };
    const Case cases[] = {
        {"watched, for a window", Outcome::WatchedToEnd, true, false, 0, 1, 0},
        {"closed early", Outcome::ClosedEarly, true, false, 0, 0, 0},
        {"failed to show", Outcome::FailedToShow, true, false, 0, 0, 0},
        {"its window gone", Outcome::WatchedToEnd, true, true, 0, 0, 0},
        {"the own reward", Outcome::WatchedToEnd, false, false, 40, 0, 40},
        {"the own reward of value 0 takes the advert's", Outcome::WatchedToEnd, false, false, 0, 0, 30},
        {"the own reward, closed early", Outcome::ClosedEarly, false, false, 40, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServicesGame game;
        game.Start([] {
            ServicesGame::ads().SetShowSeconds(0.5);
            // The fraction shows that the amount is cut, not rounded: an own reward of value 0
            // pays 30, not 31.
            ServicesGame::ads().SetReward({"Gold", 30.9});
        });
        ASSERT_TRUE(game.StepUntil([] { return Ads().IsLoadRewardVideo(); }));
        ServicesGame::ads().SetRewardedOutcome(c.outcome);
        engine::GameObject* window = engine::GameObject::Create("Window");
        int parentPaid = 0, childPaid = 0;
        window->AddComponent<Window>()->successes = &parentPaid;
        // A child with a counter of its own shows that the message goes down the hierarchy and not
        // only to the window itself.
        engine::GameObject::Create("Card", window)->AddComponent<Window>()->successes = &childPaid;
        const int gold = ServicesGame::player().gold;
        // Drops the start-up events, so that the last event checked below can only come from this
        // video.
        ServicesGame::push().ClearEvents();

        ASSERT_TRUE(c.forWindow ? Ads().ShowRewardVideo(window) : Ads().ShowRewardVideo("Gold", c.value));
        // Showing uses up the loaded video, so the flag falls at once and rises again only when
        // the next one has loaded.
        EXPECT_FALSE(Ads().IsLoadRewardVideo());
        EXPECT_FALSE(Ads().ShowRewardVideo(window));  // one at a time
        // Destroyed after the show has begun, so the payment finds its window gone. The counters
        // are locals of the test and can still be read.
        if (c.windowGone) engine::Destroy(window);
        ASSERT_TRUE(game.StepUntil([] { return Ads().IsLoadRewardVideo(); }));  // the next one loads
        game.Step(2);
        EXPECT_EQ(parentPaid, c.windowPaid);
        EXPECT_EQ(childPaid, c.windowPaid);
        EXPECT_EQ(ServicesGame::player().gold, gold + c.goldPaid);
        // The emptiness test comes first because back() on an empty list is undefined. Only the
        // own reward is logged; a video watched for a window leaves no event.
        const bool logged =
            !ServicesGame::push().events().empty() && ServicesGame::push().events().back().name == "RewardAD";
        EXPECT_EQ(logged, c.goldPaid > 0);
        if (logged)
            EXPECT_EQ(ServicesGame::push().events().back().parameters.at(0),
                      (kits::AnalyticsParameter{"Gold", int64_t{c.goldPaid}}));
        EXPECT_FALSE(Ads().isRewardPlaying);
    }
}

TEST(ADManager, TheInterstitialStopsTheGameWhileItShowsAndTheNextOneLoads) {
    ServicesGame game;
    game.Start([] { ServicesGame::ads().SetShowSeconds(0.5); });
    // The pointer is tested first because the interstitial may not exist yet in the first frames.
    ASSERT_TRUE(game.StepUntil([] { return Ads().interstitial && Ads().interstitial->IsLoaded(); }));
    Ads().ShowInterstitial();
    game.Step(2);
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    // The frames go on while timeScale is 0, and the half-second show still ends within them,
    // which puts the scale back to 1.
    game.Step(40);
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    ASSERT_TRUE(game.StepUntil([] { return Ads().interstitial->IsLoaded(); }));
    // One load for the advert shown and one for its replacement.
    EXPECT_EQ(ServicesGame::ads().loads(kits::LocalAdvertising::Kind::Interstitial), 2);
}

TEST(ADManager, TheBannerIsRecordedInDensityUnitsAndTheAreaLiftsItsPanelAboveIt) {
    struct Case {
        float dpi;
        int screenWidth;
        float width, height, inset;
    };
    // The recorded width is the screen's divided by the density factor: 1080 / 2 = 540 for both
    // 320 and 400 dpi, as 2.5 rounds to 2. The inset is height * 480 / width, so the last row
    // expects 100 * 480 / 720 = 66.7.
    const Case cases[] = {
        {320, 1080, 540, 50, 50.0f * 480 / 540},  // 44.4
        {400, 1080, 540, 50, 50.0f * 480 / 540},
        {0, 720, 720, 100, 100.0f * 480 / 720},  // unknown: factor 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        engine::EngineConfig config = testgame::GameConfig({});
        // Declared before the game, so it is destroyed after it and the data folder outlasts
        // everything that writes there.
        testsupport::TempDir dir;
        config.dataDir = dir.path();
        config.screenDpi = c.dpi;
        config.screenWidth = c.screenWidth;
        ServicesGame game(config);
        AdArea* area = nullptr;
        game.Start([&] {
            engine::GameObject* panel = engine::CreateUIObject("Panel", engine::CreateCanvas("Canvas"));
            // Stretched over the whole canvas, the panel has an offsetMin.y of 0 when unlifted, so
            // that value is the lift itself.
            engine::GetRectTransform(panel)->SetAnchors({0, 0}, {1, 1});
            area = panel->AddComponent<AdArea>();
        });
        game.Step(2);
        EXPECT_EQ(Ads().bannerPixelHeight, 0);
        EXPECT_EQ(area->panel->offsetMin().y, 0);  // no banner yet

        Ads().ShowBanner();
        // The size is recorded inside ShowBanner, before a frame runs; the banner itself may
        // become visible later.
        EXPECT_FLOAT_EQ(Ads().bannerPixelWidth, c.width);
        EXPECT_FLOAT_EQ(Ads().bannerPixelHeight, c.height);
        game.Step(1);
        EXPECT_NEAR(area->panel->offsetMin().y, c.inset, 1e-3);
        ASSERT_TRUE(game.StepUntil([] { return ServicesGame::ads().visibleBanners() == 1; }));

        Ads().HideBanner();
        EXPECT_EQ(ServicesGame::ads().visibleBanners(), 0);  // gone at once
        EXPECT_FLOAT_EQ(Ads().bannerPixelHeight, c.height);
        game.Step(1);
        EXPECT_EQ(Ads().bannerPixelHeight, 0);  // the frame after
        // Only the height goes back to 0 after hiding; the width keeps its last value. The panel
        // follows the height and comes down one frame later still.
        EXPECT_FLOAT_EQ(Ads().bannerPixelWidth, c.width);
        game.Step(1);
        EXPECT_EQ(area->panel->offsetMin().y, 0);
    }
}
