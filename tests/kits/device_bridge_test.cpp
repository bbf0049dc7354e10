// The device bridge's permission question and intents, and the pictures the in-process kits put up where
// a real service would cover the screen.
#include "tests/kits/kit_fixture.h"

namespace {

// Reaches the local device bridge behind the services, and the labels of the pictures now on the
// overlay, so a test can check what covers the screen by text alone.
class DeviceBridgeTest : public kittest::KitTest {
  protected:
    kits::LocalDeviceBridge& device() { return *services().localDeviceBridge(); }
    std::vector<std::string> pictures() { return kits::LocalOverlay::Of(engine()).labels(); }
};

}  // namespace

TEST_F(DeviceBridgeTest, TheQuestionTakesTheFocusUntilItIsAnswered) {
    const char* perm = "android.permission.WRITE_EXTERNAL_STORAGE";
    EXPECT_FALSE(device().HasPermission(perm));
    // At 1/60 s a frame, 0.5 s is 30 frames, so the 31 steps below end one frame past the answer.
    device().SetDialogSeconds(0.5);
    device().SetAnswer(perm, false);
    device().RequestPermission(perm);
    // Dropped while the first question is open: one picture is up, and only one question is on
    // record at the end.
    device().RequestPermission(perm);  // one question at a time
    EXPECT_FALSE(engine::Application::isFocused());
    EXPECT_EQ(pictures().size(), 1u);
    Step(31);
    EXPECT_TRUE(engine::Application::isFocused());
    EXPECT_FALSE(device().HasPermission(perm));
    EXPECT_TRUE(pictures().empty());
    EXPECT_EQ(device().questions().size(), 1u);

    // An earlier refusal does not settle the matter: asking again opens a new question, which
    // takes the answer set now.
    device().SetAnswer(perm, true);
    device().RequestPermission(perm);
    Step(31);
    EXPECT_TRUE(device().HasPermission(perm));

    // A kit replaced while it asks gives the focus back.
    device().SetPermission(perm, false);
    // Left unanswered on purpose, so the bridge goes away while it still holds the focus.
    device().RequestPermission(perm);
    services().SetDeviceBridge(nullptr);
    EXPECT_TRUE(engine::Application::isFocused());
}

TEST_F(DeviceBridgeTest, IntentsAreKeptAndOnesWithoutAnActionRefused) {
    EXPECT_TRUE(
        device().StartActivity({"android.settings.APPLICATION_DETAILS_SETTINGS", "package:x", {}, 0}));
    EXPECT_TRUE(device().SendBroadcast({"scan", "file:///a.png", {}, 0}));
    // An empty intent has no action. It is refused and not recorded, so the broadcast count stays
    // at 1.
    EXPECT_FALSE(device().SendBroadcast({}));
    EXPECT_EQ(device().activities().size(), 1u);
    EXPECT_EQ(device().broadcasts().size(), 1u);
    EXPECT_EQ(device().PackageName(), "local.app");
}

TEST_F(DeviceBridgeTest, TheInProcessServicesShowWhatCoversTheScreen) {
    kits::LocalAdvertising& ads = *services().localAdvertising();
    ads.SetLoadSeconds(0);
    ads.SetShowSeconds(0.5);
    auto banner = services().advertising().CreateBanner("banner", kits::BannerPosition::Bottom);
    banner->Load();
    // Even with a load time of 0 the banner's picture is checked only after a frame has run.
    Step(1);
    EXPECT_EQ(pictures(), std::vector<std::string>{"Banner advert"});
    auto video = services().advertising().CreateRewardedAd("video");
    video->Load();
    Step(1);
    video->Show();
    Step(1);
    EXPECT_EQ(pictures(), (std::vector<std::string>{"Banner advert", "Rewarded video advert"}));
    // Runs past the video's 0.5 s. Only its own picture goes; the banner under it stays.
    Step(31);
    EXPECT_EQ(pictures(), std::vector<std::string>{"Banner advert"});
    banner.reset();  // let go without Destroy: the strip goes too
    EXPECT_TRUE(pictures().empty());

    services().localSocialNetwork()->SetDelay(0.5);
    // The null callback means nobody hears the result, yet the picture still comes and goes.
    services().socialNetwork().ShareFeed({}, nullptr);
    Step(1);
    EXPECT_EQ(pictures(), std::vector<std::string>{"Share to your feed"});
    Step(31);
    EXPECT_TRUE(pictures().empty());

    services().localGamesService()->SetPickerSeconds(0.5);
    services().gamesService().ShowSavedGamePicker({"Load", 5, false, true}, nullptr);
    // Checked with no step in between: the picker's picture is up as soon as the call returns,
    // with the request's title in its label.
    EXPECT_EQ(pictures(), std::vector<std::string>{"Saved games: Load"});
    Step(31);
    EXPECT_TRUE(pictures().empty());

    // Drawn above the game's interface.
    banner = services().advertising().CreateBanner("banner", kits::BannerPosition::Bottom);
    banner->Load();
    Step(1);
    // Commands are drawn in list order, so the last one lies on top of the others.
    const engine::DrawList& frame = engine().System<engine::Graphics>().Collect();
    ASSERT_FALSE(frame.commands.empty());
    EXPECT_EQ(frame.commands.back().label, "Banner advert");
    EXPECT_EQ(frame.commands.back().rect.height, 100);
}
