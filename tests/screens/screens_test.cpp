/*
 * Tests the settings, the direct item grants and the shop, each on a fresh game. A test prepares
 * the stored state or drops the sounds and logs of the start-up, calls the screen's manager, and
 * steps frames where the effect needs them. Results are read from the sound manager, the
 * preferences, the inventory and the logs.
 */
#include <gtest/gtest.h>

#include "foundation/inven_data.h"
#include "foundation/localization.h"
#include "screens/box_data.h"
#include "screens/open_box.h"
#include "screens/screen_entries.h"
#include "screens/setting_manager.h"
#include "tests/foundation/player_fixture.h"

// The mutes must be stored before Instance() is called, since they are applied when the manager
// starts, within the two frames stepped. A sound left on has no key written, so the default is
// covered too.
TEST(SettingManager, AppliesTheSavedMutesWhenItStarts) {
    struct Case {
        bool music, effects;
    };
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        testgame::Game game;
        game.StartWithAppManager();
        if (c.music) engine::Prefs::Encrypted().SetBool("Setting_Bgm", true);
        if (c.effects) engine::Prefs::Encrypted().SetBool("Setting_Sfx", true);
        SettingManager::Instance();
        game.driver.StepFrames(2);
        SoundManager* sound = SoundManager::instance();
        EXPECT_EQ(sound->isBgmMute, c.music);
        EXPECT_EQ(sound->isSfxMute, c.effects);
        EXPECT_EQ(sound->bgmSource->volume, c.music ? 0.0f : 1.0f);
        game.TakePlayed();
        sound->PlayButton();
        EXPECT_EQ(game.TakePlayed().size(), c.effects ? 0u : 1u);
    }
}

// The ring runs English, Spanish, French, Korean, Portuguese and round again, so five steps end
// where they began and one step back from English gives Portuguese. Steps are stored at once; the
// return to the title waits for OK.
TEST(SettingManager, LanguageStepsAreSavedAtOnceAndTheChoiceRestartsFromTheTitle) {
    using L = engine::SystemLanguage;
    testgame::Game game;
    bool titleBuilt = false;
    // This scene only records that the title was loaded.
    game.driver.RegisterScene("TitleScene", [&](engine::Scene) { titleBuilt = true; });
    game.StartWithAppManager();
    game.driver.StepFrames(1);
    SettingManager* settings = SettingManager::Instance();
    game.driver.StepFrames(1);
    EXPECT_EQ(SettingManager::curLanguage(), L::English);
    std::vector<L> ring;
    for (int i = 0; i < 5; ++i) {
        settings->SelectLanguageNext();
        ring.push_back(settings->nextLanguage);
    }
    EXPECT_EQ(ring, (std::vector<L>{L::Spanish, L::French, L::Korean, L::Portuguese, L::English}));
    settings->SelectLanguagePrev();
    EXPECT_EQ(settings->nextLanguage, L::Portuguese);
    EXPECT_EQ(engine::Prefs::Encrypted().GetString("Language"), "Portuguese");
    EXPECT_EQ(Localization::Instance()->language, L::Portuguese);
    settings->nextLanguage = L::German;
    settings->SelectLanguageNext();
    EXPECT_EQ(settings->nextLanguage, L::Spanish);  // a language off the ring goes to its second
    settings->SelectLanguageOK();
    EXPECT_EQ(SettingManager::curLanguage(), L::Spanish);
    ASSERT_TRUE(game.driver.StepUntil([&] { return titleBuilt; }, 200));
}

// Currency goes to the player's balance and a spell to the inventory, both within the call, so no
// frames are stepped before the checks.
TEST(OpenBoxUI, GrantsAnItemAtOnceWithItsReasonAndTakesGemAsCristal) {
    testgame::PlayerGame game;
    game.player().Load();
    game.ClearLogs();
    const int cristal = game.player().cristal;
    OpenBoxUI::Instance()->OpenItem("Gem", 30, "연구 보상");
    EXPECT_EQ(game.player().cristal, cristal + 30);
    EXPECT_EQ(InvenData::Find("Gem"), nullptr);
    ASSERT_EQ(game.currencyLogs().size(), 1u);
    EXPECT_EQ(game.currencyLogs()[0].label, "연구 보상");

    OpenBoxUI::Instance()->OpenItem("Undo", 2, "연구 보상");
    ASSERT_NE(InvenData::Find("Undo"), nullptr);
    EXPECT_EQ(InvenData::GetAmount("Undo"), 2);
    EXPECT_NE(game.store().GetString("Inventory").find("Undo"), std::string::npos);  // saved at once

    // A key of the box table is opened on the box reveal, never put in the inventory.
    BoxData::Instance()->boxDB.push_back(SBoxDB{.Key = "Box1"});
    OpenBoxUI::Instance()->OpenItem("Box1", 1, "연구 보상");
    EXPECT_EQ(InvenData::Find("Box1"), nullptr);
}

// The fade, sounds and logs of the start-up are cleared first, so the one sound and the one event
// counted belong to Open().
TEST(ShopManager, OpensWithEffect19AndLogsItsTab) {
    testgame::PlayerGame game;
    game.driver.StepUntil([] { return !GameManager::instance()->IsFading(); });
    game.TakePlayed();
    game.ClearLogs();
    ShopManager::Instance()->Open(ShopType::Spell);
    EXPECT_EQ(game.TakePlayed(), std::vector<std::string>{"sfx_open"});
    ASSERT_EQ(game.events().size(), 1u);
    EXPECT_EQ(game.events()[0], (kits::AnalyticsEvent{"MainMenu", {{"Shop", std::string("Spell")}}}));
}
