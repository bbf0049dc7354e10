/*
 * Checks rewarded, interstitial and banner ads by steering the local advertising kit and then
 * stepping frames by hand. A test sets load time, show time, failure or outcome through local(),
 * creates an ad through ads(), and attaches handlers before calling Load(). Events arrive during
 * later frames rather than inside Load() or Show(), so the expectations come after a step. The
 * frame arithmetic rests on 60 frames per second. Handlers write to locals captured by reference,
 * so those locals have to outlive the frames in which an event can still fire.
 */
#include "tests/kits/kit_fixture.h"

using kits::AdReward;
using kits::Callback;
using kits::RewardedOutcome;
using Kind = kits::LocalAdvertising::Kind;
using Log = std::vector<std::string>;

namespace {

class AdvertisingTest : public kittest::KitTest {
  protected:
    kits::Advertising& ads() { return services().advertising(); }
    // Dereferenced without a check, so the fixture's services must be running on the local kit.
    kits::LocalAdvertising& local() { return *services().localAdvertising(); }

    // A rewarded ad whose every event goes into `log`.
    std::shared_ptr<kits::RewardedAd> Rewarded(Log& log, std::string_view unit = "reward-unit") {
        auto ad = ads().CreateRewardedAd(unit);
        ad->events.loaded = [&log] { log.push_back("loaded"); };
        ad->events.failedToLoad = [&log](const std::string&) { log.push_back("failedToLoad"); };
        ad->events.opening = [&log] { log.push_back("opening"); };
        ad->events.failedToShow = [&log](const std::string&) { log.push_back("failedToShow"); };
        // The cast drops the fraction, so an amount of 20.7 is logged as "earned Gem 20".
        ad->events.earnedReward = [&log](const AdReward& r) {
            log.push_back("earned " + r.type + " " + std::to_string(static_cast<int>(r.amount)));
        };
        ad->events.closed = [&log] { log.push_back("closed"); };
        return ad;
    }
};

TEST_F(AdvertisingTest, AnAdLoadsAfterTheSteeredDelay) {
    for (double seconds : {0.0, 1.0, 2.5}) {
        local().SetLoadSeconds(seconds);
        Log log;
        auto ad = Rewarded(log);
        ad->Load();
        const uint64_t start = frame();
        ASSERT_TRUE(d.StepUntil([&] { return ad->IsLoaded(); }, 1000));
        // Even a zero delay takes one frame, because a load never completes inside Load(); 1.0
        // gives 60 frames and 2.5 gives 150.
        EXPECT_EQ(static_cast<int>(frame() - start), seconds == 0.0 ? 1 : static_cast<int>(seconds * 60));
        EXPECT_EQ(log, (Log{"loaded"}));
    }
}

TEST_F(AdvertisingTest, ARewardedVideoReportsItsSteeredOutcome) {
    struct Case {
        RewardedOutcome outcome;
        Log events;
    };
    const Case cases[] = {
        {RewardedOutcome::WatchedToEnd, {"loaded", "opening", "earned Gem 20", "closed"}},
        {RewardedOutcome::ClosedEarly, {"loaded", "opening", "closed"}},
        {RewardedOutcome::FailedToShow, {"loaded", "failedToShow"}},
    };
    local().SetLoadSeconds(0.0);
    // Half a second is 30 frames, so the 40 stepped after Show() are enough to reach the closed
    // event.
    local().SetShowSeconds(0.5);
    local().SetReward({"Gem", 20.7});
    for (const Case& c : cases) {
        local().SetRewardedOutcome(c.outcome);
        Log log;
        auto ad = Rewarded(log);
        ad->Load();
        Step();
        ad->Show();
        EXPECT_FALSE(ad->IsLoaded());  // spent at once
        EXPECT_EQ(log.size(), 1u);     // nothing inside the call
        Step(40);
        EXPECT_EQ(log, c.events);
        ad->Show();  // once more without a load
        Step();
        EXPECT_EQ(log.back(), "failedToShow");
    }
    // Counts only shows that opened: the FailedToShow case and the repeated Show() calls without a
    // load add nothing.
    EXPECT_EQ(local().shows(Kind::Rewarded), 2);
}

TEST_F(AdvertisingTest, LoadsFailWhenSteeredOrWithoutAUnitId) {
    Log failing, noUnit, fine;
    local().SetLoadSeconds(0.0);
    local().SetLoadFails(Kind::Rewarded, true);
    auto a = Rewarded(failing);
    a->Load();
    // Cleared before any frame runs, yet the first ad still fails: the setting is taken at the
    // time of Load(), not when the result is delivered.
    local().SetLoadFails(Kind::Rewarded, false);
    auto b = Rewarded(noUnit, "");
    b->Load();
    auto c = Rewarded(fine);
    c->Load();
    c->Load();  // a second load while one runs is the same load
    Step();
    EXPECT_EQ(failing, (Log{"failedToLoad"}));
    EXPECT_EQ(noUnit, (Log{"failedToLoad"}));
    EXPECT_EQ(fine, (Log{"loaded"}));
    EXPECT_FALSE(a->IsLoaded());
    // Failed loads count too, one for each of the three ads; the repeated Load() on the third adds
    // none.
    EXPECT_EQ(local().loads(Kind::Rewarded), 3);
}

TEST_F(AdvertisingTest, AnInterstitialClosesEvenWhileTheGameIsPaused) {
    local().SetLoadSeconds(0.0);
    local().SetShowSeconds(3.0);
    Log log;
    auto ad = ads().CreateInterstitial("inter-unit");
    ad->events.loaded = [&] { log.push_back("loaded"); };
    ad->events.opening = [&] {
        log.push_back("opening");
        engine().time().timeScale = 0.0f;  // as the game does while an interstitial covers it
    };
    ad->events.closed = [&] {
        log.push_back("closed");
        engine().time().timeScale = 1.0f;
    };
    ad->Load();
    Step();
    ad->Show();
    // 3.0 seconds are 180 frames. With timeScale at 0 from the opening event on, scaled time would
    // stand still and the ad would never close, so the show has to run on unscaled time.
    Step(180);
    EXPECT_EQ(log, (Log{"loaded", "opening", "closed"}));
    EXPECT_EQ(engine().time().timeScale, 1.0f);

    ad->Load();
    Step();
    ad->Show();
    // Destroyed before the next frame, so even the opening event is dropped and timeScale stays at
    // 1.
    ad->Destroy();  // nothing more once destroyed
    Step(200);
    EXPECT_EQ(log.back(), "loaded");
}

TEST_F(AdvertisingTest, ABannerSpansTheScreenAndIsGoneOnceDestroyed) {
    local().SetLoadSeconds(0.5);
    auto banner = ads().CreateBanner("banner-unit", kits::BannerPosition::Bottom);
    EXPECT_EQ(banner->WidthInPixels(), engine().config().screenWidth);
    EXPECT_EQ(banner->HeightInPixels(), 100);
    bool loaded = false;
    banner->events.loaded = [&] { loaded = true; };
    banner->Load();
    EXPECT_EQ(local().visibleBanners(), 0);
    // 0.5 seconds are 30 frames; the banner becomes visible on loading, with no separate show
    // call.
    Step(30);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(local().visibleBanners(), 1);
    banner->Destroy();
    EXPECT_EQ(local().visibleBanners(), 0);

    // Destroyed while loading: never reports.
    auto second = ads().CreateBanner("banner-unit", kits::BannerPosition::Bottom);
    bool reported = false;
    second->events.loaded = [&] { reported = true; };
    second->Load();
    second->Destroy();
    Step(60);
    EXPECT_FALSE(reported);
}

TEST_F(AdvertisingTest, EventsForAReleasedAdOrADestroyedSubscriberAreDropped) {
    local().SetLoadSeconds(0.0);
    Log log;
    auto released = Rewarded(log);
    released->Load();
    released.reset();

    kittest::Receiver* r = NewReceiver();
    auto ad = ads().CreateRewardedAd("reward-unit");
    bool called = false;
    // Ties the handler to the receiver's lifetime: once that is destroyed the lambda must not run,
    // since it would call name() on a dead object.
    ad->events.loaded = Callback<>(r, [&called, r] {
        called = true;
        r->name();
    });
    ad->Load();
    engine::Destroy(r->gameObject());
    Step(2);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(called);
    EXPECT_TRUE(ad->IsLoaded());  // the ad itself still loaded
}

TEST_F(AdvertisingTest, ReplacingTheAdInsideItsOwnClosedEventIsSafe) {
    // The game makes the next video from the closed event of the last one, letting the old one go.
    local().SetLoadSeconds(0.0);
    std::shared_ptr<kits::RewardedAd> current;
    int made = 0;
    std::function<void()> makeNext = [&] {
        ++made;
        // Run from the closed event, this drops the test's only reference to the ad whose handler
        // is still executing, so the kit must keep that ad alive until the handler returns.
        current = ads().CreateRewardedAd("reward-unit");
        current->events.closed = [&] { makeNext(); };
        current->Load();
    };
    makeNext();
    Step();
    current->Show();
    Step(2);
    // One from the direct call and one from the closed event; the second ad is loaded but not
    // shown, so the chain stops there.
    EXPECT_EQ(made, 2);
    Step();
    EXPECT_TRUE(current->IsLoaded());
    ads().Initialize({});
    Step();
    EXPECT_TRUE(local().initialized());
}

}  // namespace
