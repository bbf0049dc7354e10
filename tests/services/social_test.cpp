// The social-network adapter: login and its first reward, profile replies, picture, friends, shares and
// their rewards, the game standing still behind the network's dialogs.
#include <gtest/gtest.h>

#include "engine/storage/app_folders.h"
#include "engine/storage/settings.h"
#include "foundation/game_manager.h"
#include "tests/services/services_fixture.h"

using servicestest::ServicesGame;

namespace {

// Looks the adapter up on every call, so the restart test gets the adapter of whichever game is
// running.
FacebookManager& Social() {
    return *FacebookManager::instance();
}

// A window that counts its "Refresh" messages.
class LoginWindow : public engine::Component {
  public:
    LoginWindow() {
        RegisterMessage("Refresh", std::function<void()>([this] { ++refreshes; }));
    }
    int refreshes = 0;
};

class SocialTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The delay is removed before the adapters exist, so the network's answers arrive within
        // the two or three frames the tests step.
        game.Start([] { ServicesGame::social().SetDelay(0); });
        game.Step(2);
    }
    ServicesGame game;
};

}  // namespace

// A login runs in stages: the wait screen goes up, the dialog answers, the reward is paid, the
// profile, friends and picture are fetched, and the window that asked gets one Refresh.
TEST_F(SocialTest, TheFirstLoginPaysOnceAndFetchesTheProfile) {
    ServicesGame::social().SetFriends({{"f1", "Ana"}, {"f2", "Bo"}});
    auto* window = engine::GameObject::Create("Settings")->AddComponent<LoginWindow>();
    const int crystals = ServicesGame::player().cristal;
    EXPECT_TRUE(Social().Login(window->gameObject()));
    // The wait screen is up as soon as Login returns, before any frame has run.
    EXPECT_TRUE(GameManager::instance()->waitUI->activeSelf());
    ASSERT_TRUE(game.StepUntil([] { return FacebookManager::IsLogin(); }));
    game.Step(3);
    EXPECT_FALSE(GameManager::instance()->waitUI->activeSelf());
    EXPECT_EQ(window->refreshes, 1);
    EXPECT_EQ(ServicesGame::player().cristal, crystals + 100);
    // This mark is what remembers that the first login has been paid. It is kept in the encrypted
    // store, so logging out does not bring the reward back.
    EXPECT_TRUE(ServicesGame::store().GetBool("IsFirstFacebookLogin"));
    EXPECT_EQ(ServicesGame::store().GetString("FacebookID"), "local-social-user");
    EXPECT_EQ(Social().userName, "Player");
    EXPECT_EQ(ServicesGame::store().GetString("Facebook:userID"), "local-social-user");
    EXPECT_EQ(ServicesGame::store().GetString("Facebook:pictureURL"), "local://profile-picture.png");
    ASSERT_EQ(Social().friendList.size(), 2u);
    EXPECT_EQ(Social().friendList[1].name, "Bo");
    // The picture is written to the data folder as well as kept in memory, which lets a later run
    // show it without the network.
    EXPECT_TRUE(
        std::filesystem::exists(engine::AppFolders::ForConfig(game.engine().config()).persistentDataPath() /
                                "ProfilePictureName.png"));
    ASSERT_EQ(ServicesGame::social().loginRequests().size(), 1u);
    EXPECT_EQ(ServicesGame::social().loginRequests()[0],
              (std::vector<std::string>{"public_profile", "email", "user_friends"}));
    // The social keys stay out of the save file.
    for (const char* key : {"Facebook:userName", "FacebookID", "IsFirstFacebookLogin"})
        EXPECT_FALSE(PlayerData::saveString().Contains(key) || PlayerData::saveBool().Contains(key)) << key;

    // Logged in already: nothing happens.
    EXPECT_FALSE(Social().Login(window->gameObject()));
    game.Step(3);
    EXPECT_EQ(window->refreshes, 1);

    // A second login after logging out does not pay again.
    Social().Logout();
    // Called without a window this time, so a login does not need one to report to.
    EXPECT_TRUE(Social().Login());
    ASSERT_TRUE(game.StepUntil([] { return FacebookManager::IsLogin(); }));
    game.Step(3);
    EXPECT_EQ(ServicesGame::player().cristal, crystals + 100);
}

// The window still gets its Refresh after a cancelled dialog, so it can redraw. The reward mark is
// not set and no profile request goes out.
TEST_F(SocialTest, ACancelledLoginOnlyEndsTheWait) {
    ServicesGame::social().SetLoginOutcome(kits::DialogOutcome::Cancelled);
    auto* window = engine::GameObject::Create("Settings")->AddComponent<LoginWindow>();
    EXPECT_TRUE(Social().Login(window->gameObject()));
    game.Step(3);
    EXPECT_FALSE(GameManager::instance()->waitUI->activeSelf());
    EXPECT_EQ(window->refreshes, 1);
    EXPECT_FALSE(ServicesGame::store().HasKey("IsFirstFacebookLogin"));
    EXPECT_TRUE(ServicesGame::social().requests().empty());
}

// Replies are handed straight to OnProfile, so no frames are needed. The name in memory and the
// saved values follow different rules: a readable name is taken into memory even if the picture
// part is malformed, but the store is written when the whole reply is usable.
TEST_F(SocialTest, ProfileRepliesThatCannotBeUsedChangeNothingSaved) {
    struct Case {
        const char* name;
        kits::GraphResult reply;
        const char* userName;  // in memory afterwards
        bool saved;
    };
    // Builds a reply with a body and no error or cancel flag. The rows for those two set the flag
    // on an otherwise readable body, so the flag alone must make the reply be refused.
    auto raw = [](std::string text) {
        kits::GraphResult r;
        r.rawResult = std::move(text);
        return r;
    };
    kits::GraphResult failed = raw(R"({"id":"9","name":"Eve"})");
    failed.error = "network";
    kits::GraphResult cancelled = raw(R"({"id":"9","name":"Eve"})");
    cancelled.cancelled = true;
    const Case cases[] = {
        {"an error", failed, "Saved", false},
        {"cancelled", cancelled, "Saved", false},
        {"empty", raw(""), "Saved", false},
        {"not JSON", raw("<html>"), "Saved", false},
        {"a list", raw("[1,2]"), "Saved", false},
        {"the picture is no object", raw(R"({"id":"9","name":"Eve","picture":"x"})"), "Eve", false},
        {"the picture's data is no object", raw(R"({"id":"9","name":"Eve","picture":{"data":[]}})"), "Eve",
         false},
        {"whole", raw(R"({"id":"9","name":"Eve","picture":{"data":{"url":"https://pics.example/9.png"}}})"),
         "Eve", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from the same saved name and no saved picture address, so a leftover
        // from an earlier row cannot pass for a result.
        ServicesGame::store().SetString("Facebook:userName", "Saved");
        ServicesGame::store().DeleteKey("Facebook:pictureURL");
        Social().userName = "Saved";
        Social().OnProfile(c.reply);
        EXPECT_EQ(Social().userName, c.userName);
        EXPECT_EQ(ServicesGame::store().GetString("Facebook:userName"), c.saved ? "Eve" : "Saved");
        EXPECT_EQ(ServicesGame::store().GetString("Facebook:pictureURL"),
                  c.saved ? "https://pics.example/9.png" : "");
    }
}

// The two kinds of share pay differently: Share adds SoulStone directly, and FeedShare puts a gift
// in the inbox. Neither is limited to once, unlike the login reward.
TEST_F(SocialTest, SharesPayEveryTimeTheyCompleteAndNeverWhenCancelled) {
    const int stones = ServicesGame::player().soulStone;
    Social().Share();
    game.Step(3);
    Social().Share();
    game.Step(3);
    // 100 for the two completed shares together, so the second one was paid too.
    EXPECT_EQ(ServicesGame::player().soulStone, stones + 100);
    ASSERT_EQ(ServicesGame::social().linkShares().size(), 2u);
    EXPECT_EQ(ServicesGame::social().linkShares()[0].url, engine::Settings::Get().GetString("storePageUrl"));

    // The feed share leaves its reward in the inbox.
    Social().FeedShare("My Best Record", "My Stage : 3 & High Tier : 5");
    // The share state is 1 while the dialog is open, 2 once it completes and -1 after a cancel.
    EXPECT_EQ(Social().GetFreedShareState(), 1);
    game.Step(3);
    EXPECT_EQ(Social().GetFreedShareState(), 2);
    ASSERT_EQ(ServicesGame::inbox().gifts.size(), 1u);
    // Without a title the gift opens with no message window and pays at once, as the inbox tests
    // show.
    EXPECT_EQ(ServicesGame::inbox().gifts[0].title, "");
    ASSERT_EQ(ServicesGame::inbox().gifts[0].items.size(), 1u);
    EXPECT_EQ(ServicesGame::inbox().gifts[0].items[0].key, "Cristal");
    EXPECT_EQ(ServicesGame::inbox().gifts[0].items[0].amount, 20);
    const auto& feed = ServicesGame::social().feedShares().at(0);
    EXPECT_EQ(feed.link, engine::Settings::Get().GetString("storePageUrl"));
    EXPECT_EQ(feed.linkName, "Glimmerholt");
    EXPECT_EQ(feed.linkCaption, "My Best Record");
    EXPECT_EQ(feed.linkDescription, "My Stage : 3 & High Tier : 5");

    // Set after the completed shares, so the SoulStone total and the single gift from before must
    // both stay as they were.
    ServicesGame::social().SetShareOutcome(kits::DialogOutcome::Cancelled);
    Social().Share();
    Social().FeedShare("c", "d");
    game.Step(3);
    EXPECT_EQ(ServicesGame::player().soulStone, stones + 100);
    EXPECT_EQ(Social().GetFreedShareState(), -1);
    EXPECT_EQ(ServicesGame::inbox().gifts.size(), 1u);
}

// The time scale is 0 while the dialog is up and 1 once it has closed, even in the round that
// began at 0, so the earlier value is not put back.
TEST_F(SocialTest, TheGameStandsStillBehindADialogAndRunsAfterIt) {
    for (const float before : {0.0f, 1.0f}) {
        SCOPED_TRACE(before);
        // A delay keeps the dialog open long enough to be observed. With the fixture's delay of 0
        // it could be gone before the check.
        ServicesGame::social().SetDelay(0.5);
        engine::Time::SetTimeScale(before);
        Social().Share();
        game.Step(2);
        EXPECT_EQ(engine::Time::timeScale(), 0.0f);  // the dialog is up
        // These frames outlast the delay although the time scale is 0, so the dialog's wait does
        // not run on scaled game time.
        game.Step(40);
        EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    }
}

// Two games run one after the other on the same folder. The picture file survives in it, while the
// three profile values are carried across by hand.
TEST(FacebookManagerRestart, ThePictureAndProfileComeBackWithoutTheNetwork) {
    testsupport::TempDir dir;
    std::vector<std::pair<std::string, std::string>> kept;  // what the store holds at the end of the run
    {
        ServicesGame game(testgame::GameConfig(dir.path()));
        game.Start([] { ServicesGame::social().SetDelay(0); });
        game.Step(2);
        Social().Login();
        // Waits for the picture, not just for the login, because the second run depends on it
        // having been fetched.
        ASSERT_TRUE(game.StepUntil([] { return Social().profilePic != nullptr; }));
        for (const char* key : {"Facebook:userName", "Facebook:userID", "Facebook:pictureURL"})
            kept.emplace_back(key, ServicesGame::store().GetString(key));
    }
    ServicesGame game(testgame::GameConfig(dir.path()));
    // The values go into the store before Start builds the adapters, so they are there when the
    // new adapter reads its profile.
    game.Start([&] {
        for (const auto& [key, value] : kept)
            ServicesGame::store().SetString(key, value);
        // The network has no picture to give in this run, so a sprite found below must come from
        // the saved file.
        ServicesGame::social().SetPicture(nullptr);
    });
    game.Step(2);
    // The run is not logged in, so the name, id and picture address below come from the store and
    // not from a profile reply.
    EXPECT_FALSE(FacebookManager::IsLogin());
    EXPECT_EQ(Social().userName, "Player");
    EXPECT_EQ(Social().userID, "local-social-user");
    EXPECT_EQ(Social().userPictureURL, "local://profile-picture.png");
    auto picture = Social().GetPrifileSprite();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width(), 4);
}
