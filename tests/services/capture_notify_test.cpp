// Screenshots to the pictures folder with the storage permission, the share sheet's picture and local
// notifications.
#include <gtest/gtest.h>

#include "engine/codec/format.h"
#include "engine/render/png.h"
#include "engine/storage/app_folders.h"
#include "engine/storage/settings.h"
#include "engine/ui/ui.h"
#include "services/screen_capture.h"
#include "tests/services/services_fixture.h"

using servicestest::PlainRenderer;
using servicestest::ServicesGame;

namespace {

constexpr const char* kStorage = ScreenCaptureManager::kStoragePermission;

// Each test gets a running game whose frames come from a plain 720 by 1280 renderer, with both
// capture components on one object. Pictures land in a folder below the game's own data paths,
// which Folder and Shots look up afresh on each call.
class CaptureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set before the game starts, so every frame a test captures comes from this renderer and
        // has its known size.
        game.engine().System<engine::Graphics>().SetRenderer(&renderer);
        game.Start([this] {
            engine::GameObject* go = engine::GameObject::Create("Buttons");
            capture = go->AddComponent<ScreenCaptureManager>();
            share = go->AddComponent<AndroidScreenShareManager>();
            // Keeps a permission question up for a while, which gives a test time to press again
            // before the answer comes.
            ServicesGame::device().SetDialogSeconds(0.5);
        });
        game.Step(2);
    }
    // The engine is given only the address of the fixture's renderer, so it is detached while both
    // still exist.
    void TearDown() override { game.engine().System<engine::Graphics>().SetRenderer(nullptr); }

    std::filesystem::path Folder() {
        return engine::AppFolders::ForConfig(game.engine().config()).picturesPath() / "Screenshots";
    }
    std::vector<std::filesystem::path> Shots() {
        std::vector<std::filesystem::path> out;
        // With an error code, a missing folder yields an empty list instead of an exception. The
        // refused case depends on this, as its folder has been removed and is not made again.
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(Folder(), ec))
            out.push_back(e.path());
        return out;
    }

    // Declared before the game, so it is destroyed after it.
    PlainRenderer renderer{720, 1280};
    ServicesGame game;
    // Filled in during Start and owned by the game's object, so these pointers are valid only
    // while the game runs.
    ScreenCaptureManager* capture = nullptr;
    AndroidScreenShareManager* share = nullptr;
};

}  // namespace

TEST_F(CaptureTest, AScreenshotNeedsTheStoragePermission) {
    struct Case {
        const char* name;
        bool grantedBefore;
        bool grantsWhenAsked;
        bool written;
    };
    const Case cases[] = {
        {"granted before", true, true, true},
        {"granted when asked", false, true, true},
        {"refused", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kits::LocalDeviceBridge& device = ServicesGame::device();
        device.SetPermission(kStorage, c.grantedBefore);
        device.SetAnswer(kStorage, c.grantsWhenAsked);
        // All cases share one game and its device bridge, whose lists keep growing, so each case
        // compares against the sizes it began with.
        const size_t questions = device.questions().size(), activities = device.activities().size(),
                     broadcasts = device.broadcasts().size();
        std::error_code ec;
        // Clears the pictures of the case before, so the count below is 0 or 1 for this case
        // alone.
        std::filesystem::remove_all(Folder(), ec);

        capture->PressBtnCapture();
        // The flag rises with the press and stays up until the picture is written or the
        // permission refused. That is also what makes a second press do nothing.
        EXPECT_TRUE(capture->onCapture);
        game.Step(1);
        if (c.grantedBefore) {
            EXPECT_FALSE(capture->onCapture);  // written in the frame after the press
        } else {
            EXPECT_TRUE(device.questionUp());
            // The system question takes the focus from the game, and the answer gives it back.
            EXPECT_FALSE(engine::Application::isFocused());
            capture->PressBtnCapture();  // a second press while the question is up does nothing
            // The flag falls after either answer, so one wait serves both the granted and the
            // refused case.
            ASSERT_TRUE(game.StepUntil([&] { return !capture->onCapture; }, 120));
            EXPECT_TRUE(engine::Application::isFocused());
            // Still one question although the button was pressed twice.
            EXPECT_EQ(device.questions().size(), questions + 1);
        }
        EXPECT_EQ(Shots().size(), c.written ? 1u : 0u);
        if (c.written) {
            const std::filesystem::path file = capture->lastFile();
            EXPECT_EQ(file.parent_path(), Folder());
            // rfind with position 0 tests only the beginning, so the result is 0 exactly when the
            // name starts with the product name and an underscore.
            EXPECT_EQ(
                file.filename().string().rfind(engine::Settings::Get().GetString("productName") + "_", 0),
                0u);
            // Only the length is compared, since the time in the name differs from run to run: 9
            // letters, an underscore, 14 digits and ".png" make 28 characters.
            EXPECT_EQ(file.filename().string().size(), std::string("HeroMerge_yyyyMMddHHmmss.png").size());
            auto bytes = engine::ReadFile(file);
            ASSERT_TRUE(bytes);
            auto picture = engine::DecodePng(*bytes);
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(picture->width(), 720);
            // One broadcast per picture asks Android's media scanner to index the new file, so
            // that gallery apps can list it.
            ASSERT_EQ(device.broadcasts().size(), broadcasts + 1);
            EXPECT_EQ(device.broadcasts().back().action, "android.intent.action.MEDIA_SCANNER_SCAN_FILE");
            EXPECT_EQ(device.broadcasts().back().data, "file://" + file.string());
            EXPECT_EQ(device.activities().size(), activities);
        } else {
            // A refusal opens the app's own page in the system settings, where the player can
            // still grant the permission; no scan is sent, as there is no file.
            ASSERT_EQ(device.activities().size(), activities + 1);
            const kits::Intent& page = device.activities().back();
            EXPECT_EQ(page.action, "android.settings.APPLICATION_DETAILS_SETTINGS");
            EXPECT_EQ(page.data, "package:heromerge.local");
            EXPECT_EQ(page.categories, std::vector<std::string>{"android.intent.category.DEFAULT"});
            EXPECT_EQ(page.flags, 0x10000000);
            EXPECT_EQ(device.broadcasts().size(), broadcasts);
        }
    }
}

TEST_F(CaptureTest, TwoShotsInOneSecondShareAName) {
    ServicesGame::device().SetPermission(kStorage, true);
    // Starts the clock exactly on a full second, midnight UTC, so the few frames of both shots
    // fall within that second and give the same name.
    game.engine().clock().UseSimulatedClock(engine::Clock::DaysFromCivil(2026, 5, 1) * 86400 * 1000000);
    capture->PressBtnCapture();
    game.Step(2);
    const auto first = capture->lastFile();
    capture->PressBtnCapture();
    game.Step(2);
    EXPECT_EQ(capture->lastFile(), first);
    // The second picture replaced the first instead of failing or getting another name.
    EXPECT_EQ(Shots().size(), 1u);
}

TEST_F(CaptureTest, TheShareSheetGetsThePictureFromTheCacheFolder) {
    share->ShareScreenShare();
    game.Step(2);
    // The local sheet records the request and also the bytes of its files, so the picture can be
    // decoded without reading the cache folder.
    const auto* sheet = ServicesGame::kits().localShareSheet();
    ASSERT_EQ(sheet->shared().size(), 1u);
    const auto& shared = sheet->shared()[0];
    EXPECT_EQ(shared.request.subject, "Subject goes here");
    EXPECT_EQ(shared.request.text, "Hello world!");
    ASSERT_EQ(shared.request.files.size(), 1u);
    EXPECT_EQ(shared.request.files[0],
              engine::AppFolders::ForConfig(game.engine().config()).temporaryCachePath() / "sharedImage.png");
    EXPECT_NE(engine::DecodePng(shared.files.at(0)), nullptr);

    // This share is a link post with a caption and a description; it arrives in the social
    // service's feed list and not in the share sheet.
    share->ShareScreenShareToFacebook();
    game.Step(60);
    ASSERT_EQ(ServicesGame::social().feedShares().size(), 1u);
    EXPECT_EQ(ServicesGame::social().feedShares()[0].linkCaption, "Share");
    EXPECT_EQ(ServicesGame::social().feedShares()[0].linkDescription, "최고의 게임이 나타났다!!");
}

TEST_F(CaptureTest, ThePhotoPostCarriesTheFrameAsItsImage) {
    FacebookManager* social = FacebookManager::instance();
    ASSERT_NE(social, nullptr);
    // ShareScreenShot is a coroutine and does its work over frames, so it has to be started and
    // then stepped.
    social->StartCoroutine(social->ShareScreenShot());
    game.Step(2);
    const auto& requests = ServicesGame::social().requests();
    ASSERT_FALSE(requests.empty());
    // The newest request is taken, so that earlier ones in the list do not matter.
    const auto& post = requests.back();
    EXPECT_EQ(post.path, "me/photos");
    EXPECT_EQ(post.method, kits::GraphMethod::Post);
    ASSERT_EQ(post.form.files.size(), 1u);
    EXPECT_EQ(post.form.files[0].field, "image");
    EXPECT_EQ(post.form.files[0].fileName, "InteractiveConsole.png");
    int width = 0, height = 0;
    // Reads the size from the PNG bytes. It must equal the renderer's, which shows that the whole
    // frame was sent unscaled.
    ASSERT_TRUE(engine::ReadPngSize(post.form.files[0].bytes, &width, &height));
    EXPECT_EQ(width, 720);
    EXPECT_EQ(height, 1280);
    // The picture travels as a file part, so the message is the only plain field.
    ASSERT_EQ(post.form.fields.size(), 1u);
    EXPECT_EQ(post.form.fields[0].first, "message");
}

TEST(NotificationManager, SendsAreDueOnTheEngineClockAndOnlyCancelAllWithdrawsThem) {
    ServicesGame game;
    game.Start();
    NotificationManager* n = NotificationManager::instance();
    ASSERT_NE(n, nullptr);
    // Read before the sends with no frame between, so the due time can be compared exactly: 90
    // seconds are 90,000,000 microseconds.
    const int64_t now = game.engine().clock().UtcNowMicros();
    n->SendNotification(7, "Hero Merge", "Your heroes are waiting.", 90);
    n->SendNotification(7, "Hero Merge", "Again", 90);
    // Bound by reference, so the checks after the cancel and the clear see the list as it is then.
    const auto& scheduled = ServicesGame::kits().localNotifications()->scheduled();
    ASSERT_EQ(scheduled.size(), 2u);  // the same id twice: two notifications
    EXPECT_EQ(scheduled[0].dueUtcMicros, now + 90 * 1000000LL);
    EXPECT_EQ(scheduled[0].notification.title, "Hero Merge");
    EXPECT_EQ(scheduled[0].notification.accentColor, engine::Color(0.0f, 0.6f, 1.0f, 1.0f));
    n->CancelNotification(7);  // not an id the service gave
    EXPECT_EQ(scheduled.size(), 2u);
    n->Clear();
    EXPECT_TRUE(scheduled.empty());
}
