// The settings window on the main menu: Korean chosen with both sounds off, the game back through the title.
#include <gtest/gtest.h>

#include "foundation/game_manager.h"
#include "foundation/localization.h"
#include "foundation/sound_manager.h"
#include "screens/main_menu.h"
#include "screens/setting_manager.h"
#include "tests/screens/screens_fixture.h"

using screenstest::ScreensGame;
using screenstest::Shown;

TEST(SettingScenario, KoreanChosenOnTheMenuComesBackThroughTheTitleWithTheMutesKept) {
    ScreensGame game;
    game.Start();
    PlayerData::SaveInt("PlayerHighStage", 2);
    PlayerData::SaveString("TalkStats", R"({"items":[30]})");  // the menu's welcome was seen
    game.stages().SetStageMode(StageMode::StageBattle);        // the title goes on to the menu
    GameManager::LoadScene("MainMenuScene");
    game.driver.StepFrames(2);
    // A Ref reads as empty once its object is destroyed, which lets the wait below tell the old
    // menu from the new one.
    engine::Ref<MainMenuManager> firstMenu = engine::FindObjectOfType<MainMenuManager>();
    ASSERT_TRUE(firstMenu);
    SettingManager::Instance()->Open();
    game.driver.StepFrames(1);

    const std::string panel = "SettingCanvas/Window/Panel/";
    // SoundButton mutes the effects and MusicButton the music; one click each turns them off.
    game.Click(panel + "SoundButton");
    game.Click(panel + "MusicButton");
    // The ring starts at English, so three steps reach Korean by way of Spanish and French.
    for (int i = 0; i < 3; ++i)
        game.Click(panel + "NextButton");
    EXPECT_EQ(SettingManager::Instance()->langText->text, "한국어");
    game.Click(panel + "LanguageOK");

    // Both conditions are needed: right after the click the old menu still stands, and while the
    // title is up there is no menu at all.
    ASSERT_TRUE(game.driver.StepUntil(
        [&] { return !firstMenu && engine::FindObjectOfType<MainMenuManager>() != nullptr; }, 1200));
    game.driver.StepFrames(2);
    EXPECT_EQ(Localization::Instance()->language, engine::SystemLanguage::Korean);
    engine::GameObject* battle = game.driver.Find("MainMenuCanvas/Menu/TabBar/OnBattle/Label");
    ASSERT_NE(battle, nullptr);
    EXPECT_EQ(battle->GetComponent<engine::Text>()->text, "전투");

    SettingManager* settings = SettingManager::Instance();
    EXPECT_EQ(SettingManager::curLanguage(), engine::SystemLanguage::Korean);
    settings->Open();
    EXPECT_EQ(settings->langText->text, "한국어");
    // Korean is already in force, so there is no new choice to confirm and the OK button stays
    // hidden.
    EXPECT_FALSE(Shown(settings->langOKBtn));
    EXPECT_TRUE(Shown(settings->soundOff));
    EXPECT_TRUE(Shown(settings->musicOff));
    EXPECT_EQ(game.driver.Find(panel + "Title")->GetComponent<engine::Text>()->text, "설정");
    EXPECT_TRUE(SoundManager::instance()->isSfxMute);
    EXPECT_TRUE(SoundManager::instance()->isBgmMute);
}
