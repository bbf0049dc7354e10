/*
 * Plays the title scene until it hands over to the main menu or the idle battle, and checks what
 * holds it up on the way: pool loading, the sign-in and the offer of a cloud copy. The callback
 * given to StartWithAppManager prepares the store and the local games service before it builds the
 * title, because the title acts on both. The flag of BuildTitleScene decides whether a GPGManager
 * exists. The tests then step frames and look at the active scene, the save file, the encrypted
 * store and TalkManager's play flag.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/title_manager.h"
#include "app/title_scene.h"
#include "engine/storage/app_folders.h"
#include "engine/storage/settings.h"
#include "screens/talk_manager.h"
#include "services/gpg_manager.h"
#include "tests/foundation/player_fixture.h"

namespace {

std::string ActiveScene() {
    return engine::SceneManager::GetActiveScene().name();
}

bool Arrived() {
    const std::string scene = ActiveScene();
    return scene == "MainMenuScene" || scene == "IdleBattleScene";
}

kits::LocalGamesService& Games() {
    return *kits::Services::Get().localGamesService();
}

// A save file of another device, as its cloud copy holds it.
engine::Bytes CloudCopy(int gold) {
    // Each section is JSON text stored as a string, so CloudCopy(900) holds {"PlayerGold":900} as
    // the text of "int". Key order and cipher are both fixed, so equal amounts give equal bytes
    // and a test can compare a whole file. Encrypt uses the password of the settings, so a game
    // must exist first.
    engine::OrderedJson outer;
    outer["string"] = R"({"StageMode":"IdleBattle"})";
    outer["int"] = R"({"PlayerGold":)" + std::to_string(gold) + "}";
    outer["float"] = "{}";
    outer["bool"] = "{}";
    const std::string text = *GameManager::Encrypt(engine::DumpJson(outer));
    return engine::Bytes(text.begin(), text.end());
}

}  // namespace

TEST(Title, WithoutAGamesServiceGoesOnOnceThePoolsAreLoaded) {
    testgame::Game game;
    game.driver.RegisterTemplate("Unit", [](engine::GameObject&) {});
    // Three unit records against a single effect record make the pools finish on different frames.
    // A title that went on after the first finished pool would be caught.
    game.pools().records.unitPool = {{"Unit", "Unit", 2}, {"Unit2", "Unit", 1}, {"Unit3", "Unit", 1}};
    game.pools().records.effectPool = {{"Spark", "Unit", 1}};
    game.StartWithAppManager([] { BuildTitleScene(false); });
    EXPECT_EQ(GPGManager::instance(), nullptr);
    engine::Image* bar = game.driver.Find("TitleCanvas/BarBack/Bar")->GetComponent<engine::Image>();
    std::vector<float> fills;
    // Runs until the title has asked for the next scene; the limit of 20 frames ends the test if
    // it never does.
    while (GameManager::nextSceneName().empty()) {
        game.driver.StepFrames(1);
        fills.push_back(bar->fillAmount());
        ASSERT_LT(fills.size(), 20u);
    }
    // One record a frame: the bar shows the mean of both pools' progress, and the title goes on only once
    // both have finished.
    EXPECT_EQ(fills.front(), (0.5f + 1.0f) * 0.5f);
    EXPECT_TRUE(std::is_sorted(fills.begin(), fills.end()));
    EXPECT_EQ(fills.back(), 1.0f);
    EXPECT_GE(fills.size(), 4u);
    EXPECT_TRUE(ObjectPooler::Instance()->isLoadComplete);
    EXPECT_TRUE(ObjectFastPooler::Instance()->isLoadComplete);
    ASSERT_TRUE(game.driver.StepUntil(Arrived, 600));
    EXPECT_EQ(ActiveScene(), "MainMenuScene");
}

TEST(Title, TheSavedStageModeChoosesTheNextScene) {
    struct Case {
        const char* stageMode;  // null: nothing saved
        const char* scene;
    };
    // The stored name must match exactly. Other spellings, an empty text and a missing key all
    // lead to the main menu.
    const Case cases[] = {
        {"IdleBattle", "IdleBattleScene"}, {"idlebattle", "MainMenuScene"},
        {"StageBattle", "MainMenuScene"},  {"", "MainMenuScene"},
        {nullptr, "MainMenuScene"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stageMode ? c.stageMode : "nothing saved");
        testgame::Game game;
        game.StartWithAppManager([&] {
            // Stored before the title is built, so that the title finds it. The null check keeps
            // "no key" apart from "an empty text".
            if (c.stageMode) engine::Prefs::Encrypted().SetString("StageMode", c.stageMode);
            BuildTitleScene(false);
        });
        ASSERT_TRUE(game.driver.StepUntil(Arrived, 600));
        EXPECT_EQ(ActiveScene(), c.scene);
    }
}

TEST(Title, WaitsForTheSignInAndGoesOnWhenItFails) {
    testgame::Game game;
    game.StartWithAppManager([] {
        Games().SetSignInSucceeds(false);
        Games().SetDelay(1.0);
        BuildTitleScene(true);
    });
    ASSERT_NE(GPGManager::instance(), nullptr);
    // Stops just short of the one-second delay, when the sign-in cannot have an answer yet.
    game.driver.StepSeconds(0.9);
    EXPECT_TRUE(GameManager::nextSceneName().empty());  // still waiting for the sign-in
    EXPECT_EQ(GPGManager::instance()->loginState, 0);
    ASSERT_TRUE(game.driver.StepUntil(Arrived, 600));
    EXPECT_EQ(ActiveScene(), "MainMenuScene");
    EXPECT_FALSE(std::filesystem::exists(SaveFilePath()));
}

TEST(Title, ADeviceThatHasSavedBeforeSkipsTheCloud) {
    testgame::Game game;
    game.StartWithAppManager([] {
        engine::Prefs::Encrypted().SetInt("GameSaveVerTime", 5);
        // The copy is there to be found, so the missing save file at the end shows that the title
        // did not fetch it.
        Games().AddConflictingCopy(GPGManager::kSavedGameName, CloudCopy(900), std::chrono::minutes(10));
        BuildTitleScene(true);
    });
    ASSERT_TRUE(game.driver.StepUntil(Arrived, 600));
    EXPECT_NE(GPGManager::instance(), nullptr);  // kept for the later scenes
    EXPECT_FALSE(std::filesystem::exists(SaveFilePath()));
}

TEST(Title, SignedInWithoutASaveOffersTheCloudCopyAndARestoreStartsAgain) {
    testgame::Game game;
    game.StartWithAppManager([] {
        // The delay spreads the connection over several frames, so that the steps below can see
        // isConnecting turn on and off again.
        Games().SetDelay(0.2);
        Games().AddConflictingCopy(GPGManager::kSavedGameName, CloudCopy(900), std::chrono::minutes(10));
        BuildTitleScene(true);
    });
    // The read copy replaces the save file, and the offer holds the title while it plays.
    ASSERT_TRUE(game.driver.StepUntil([] { return GPGManager::instance()->isConnecting; }, 600));
    // Set while the connection is still open: once isConnecting ends, only this flag holds the
    // title, and a gap between the two would let it go on.
    TalkManager::isPlay() = true;  // the offer's dialogue event
    ASSERT_TRUE(game.driver.StepUntil([] { return !GPGManager::instance()->isConnecting; }, 600));
    EXPECT_EQ(*engine::ReadFile(SaveFilePath()), CloudCopy(900));
    // Time enough for the title to leave if nothing held it. It was built inside the scene
    // "First", so that name means it is still waiting.
    game.driver.StepSeconds(2);
    EXPECT_EQ(ActiveScene(), "First");
    EXPECT_FALSE(engine::Prefs::Encrypted().HasKey("PlayerGold"));  // nothing imported yet

    // The player accepts: the store takes the copy and the title runs again, now with a local save.
    engine::Ref<GPGManager> first(GPGManager::instance());
    // The flag and the store change within this call, while the scene changes only on the next
    // frame; the checks below follow that order.
    first->RestoreSavedGameData();
    EXPECT_FALSE(TalkManager::isPlay());
    EXPECT_EQ(engine::Prefs::Encrypted().GetInt("PlayerGold"), 900);
    game.driver.StepFrames(1);
    EXPECT_EQ(ActiveScene(), "TitleScene");
    EXPECT_EQ(GPGManager::instance(), first.get());  // the title's new copy removed itself
    ASSERT_TRUE(game.driver.StepUntil(Arrived, 600));
    EXPECT_EQ(ActiveScene(), "IdleBattleScene");  // the restored "StageMode"
    // The second run of the title finds a local save and does not sign in again.
    EXPECT_EQ(Games().signInAttempts(), 1);
}

TEST(Title, ARestoreOfAFileThatCannotBeReadStaysWhereItIs) {
    testgame::Game game;
    game.StartWithAppManager([] { BuildTitleScene(true); });
    // The cipher refuses this text, so the import fails before anything reaches the store: the
    // scene stays, the dialogue flag stays on and an error is reported.
    ASSERT_TRUE(engine::WriteFileAtomic(SaveFilePath(), "damaged"));
    TalkManager::isPlay() = true;
    GPGManager::instance()->RestoreSavedGameData();
    game.driver.StepFrames(1);
    EXPECT_EQ(ActiveScene(), "First");
    EXPECT_TRUE(TalkManager::isPlay());
    EXPECT_FALSE(engine::Prefs::Encrypted().HasKey("GameSaveVerTime"));
    EXPECT_FALSE(game.errors.empty());
}

TEST(Title, TheGameStartsFromTheFirstSceneOfTheSettings) {
    testgame::Game game;
    // Starts from the configured scene instead of a title built by hand, so the app objects and
    // the title must come up on their own.
    game.driver.Start(engine::Settings::Get().GetString("firstScene"));
    EXPECT_NE(GameManager::instance(), nullptr);
    EXPECT_NE(game.driver.Find("TopPopup"), nullptr);
    game.driver.StepFrames(2);
    EXPECT_EQ(ActiveScene(), "TitleScene");
    EXPECT_NE(GPGManager::instance(), nullptr);
    ASSERT_TRUE(game.driver.StepUntil(Arrived, 600));
    EXPECT_EQ(ActiveScene(), "MainMenuScene");
    EXPECT_TRUE(GPGManager::IsLogin());
    EXPECT_NE(game.driver.Find("MainMenuCanvas/Menu/Pages/HerosPage"), nullptr);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(game.errors.empty()) << game.errors.front();
}
