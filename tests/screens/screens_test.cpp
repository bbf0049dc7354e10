#include <gtest/gtest.h>

#include "foundation/localization.h"
#include "screens/box_data.h"
#include "screens/setting_manager.h"
#include "screens/talk_manager.h"
#include "tests/foundation/game_fixture.h"

TEST(TalkManager, StartsNothingWhilePlayingAndAnswersTrueOtherwise) {
    testsupport::Driver d;
    d.RegisterScene("S", [](engine::Scene) {});
    d.Start("S");
    TalkManager* talk = TalkManager::Instance();
    talk->completedEvents = {15};
    EXPECT_TRUE(talk->DoEvent(15, false));
    EXPECT_TRUE(talk->DoEvent(16, false));
    EXPECT_TRUE(talk->IsCompleted(15));
    EXPECT_FALSE(talk->IsCompleted(16));
    TalkManager::isPlay() = true;
    EXPECT_FALSE(talk->DoEvent(16, false));
    EXPECT_FALSE(talk->DoEvent(15, true));
}

TEST(BoxData, QueuesRewardBoxesAndFindsRowsByPosition) {
    engine::Engine e;
    auto* boxes = e.data().Emplace<BoxData>();
    boxes->boxDB.resize(2);
    boxes->boxDB[0].Key = "Box1";
    boxes->boxDB[1].Key = "Box2";
    EXPECT_EQ(BoxData::Instance()->FindByIndex(1)->Key, "Box2");
    EXPECT_EQ(boxes->FindByIndex(2), nullptr);
    EXPECT_EQ(boxes->FindByIndex(-1), nullptr);
    boxes->AddRewardBox("Box2");
    boxes->AddRewardBox("Box1");
    ASSERT_EQ(boxes->openRewardList.size(), 2u);
    EXPECT_EQ(boxes->openRewardList[0].key, "Box2");
    EXPECT_EQ(boxes->openRewardList[0].count, 1);
    EXPECT_FALSE(engine::Prefs::Encrypted().HasKey("Box2"));  // nothing saved
}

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

TEST(SettingManager, LanguageStepsAreSavedAtOnceAndTheChoiceRestartsFromTheTitle) {
    using L = engine::SystemLanguage;
    testgame::Game game;
    bool titleBuilt = false;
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
