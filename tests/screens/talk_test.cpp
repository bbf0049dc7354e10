/*
 * Drives the talk events through a whole game in each test: rows are put in the talk table, an
 * event is started through one of the manager's hooks, frames are stepped, and then the window,
 * the player and the save are read back. Events run row by row: rewards and the completion pass at
 * once, while texts wait for a press. Two pieces of state outlive a call: the static playing flag,
 * which blocks further starts, and the list of completed keys, kept as JSON under "TalkStats". The
 * talk window has to be built inside the scene builder given to Start, since the manager found
 * there reads that list from the store.
 */
#include <gtest/gtest.h>

#include "app/title_scene.h"
#include "foundation/localization.h"
#include "screens/talk_manager.h"
#include "screens/talk_window.h"
#include "services/gpg_manager.h"
#include "tests/screens/screens_fixture.h"
#include "tests/support/temp_dir.h"

using screenstest::ScreensGame;
using screenstest::Shown;

namespace {

// Counts the messages it gets.
class Receiver : public engine::Component {
  public:
    Receiver() {
        RegisterMessage("Accept", std::function<void()>([this] { ++accepted; }));
    }
    int accepted = 0;
};

// Looked up anew on each call, so after a scene change it gives the new scene's manager. It can be
// null while no scene has built one, which the title test below checks for.
TalkManager* Talk() {
    return engine::FindObjectOfType<TalkManager>();
}

// Dereferences Talk() unchecked, so it may be used only once a talk window has been built.
engine::GameObject* Window() {
    return Talk()->talkUI.get();
}

}  // namespace

TEST(TalkHooks, AnswerByStateAndStartOnlyWhatTheyShould) {
    enum class State { Playing, Completed, NoRows, Fresh };
    enum class Hook { Event, Open, Popup, Select };
    struct Case {
        Hook hook;
        State state;
        bool result;
        bool starts;
    };
    // All sixteen pairs of hook and state. The hooks differ in two places: a completed event is
    // not started again by Event but is by the other three, and a key without rows is answered
    // with false by Select but with true by the rest.
    const Case cases[] = {
        {Hook::Event, State::Playing, false, false},  {Hook::Event, State::Completed, true, false},
        {Hook::Event, State::NoRows, true, false},    {Hook::Event, State::Fresh, true, true},
        {Hook::Open, State::Playing, false, false},   {Hook::Open, State::Completed, true, true},
        {Hook::Open, State::NoRows, true, false},     {Hook::Open, State::Fresh, true, true},
        {Hook::Popup, State::Playing, false, false},  {Hook::Popup, State::Completed, true, true},
        {Hook::Popup, State::NoRows, true, false},    {Hook::Popup, State::Fresh, true, true},
        {Hook::Select, State::Playing, false, false}, {Hook::Select, State::Completed, true, true},
        {Hook::Select, State::NoRows, false, false},  {Hook::Select, State::Fresh, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.hook)) + " in state " +
                     std::to_string(static_cast<int>(c.state)));
        ScreensGame game;
        game.Start([] { BuildTalkWindow(40); });
        game.SetTalk(901, {{"Talk", ""}});
        TalkManager* talk = Talk();
        // Key 999 gets no rows from this test, while 901 has a single speech line that waits for a
        // press, so a started event is still playing when the checks run.
        const int key = c.state == State::NoRows ? 999 : 901;
        if (c.state == State::Completed) talk->SetCompleted(901);
        // isPlay() hands out the flag itself, so it can be raised here without an event. The
        // window stays hidden then, which shows that the hook was turned away by the flag alone.
        if (c.state == State::Playing) TalkManager::isPlay() = true;
        bool result = false;
        switch (c.hook) {
            case Hook::Event:
                result = talk->DoEvent(key, false);
                break;
            case Hook::Open:
                result = talk->DoOpen(key);
                break;
            case Hook::Popup:
                result = talk->DoPopup(key);
                break;
            case Hook::Select:
                result = talk->DoSelect(key, nullptr, "Accept");
                break;
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Shown(Window()), c.starts);
        // A refused hook must leave the running event's flag up, so in Playing the flag is
        // expected although nothing starts.
        EXPECT_EQ(talk->IsPlay(), c.starts || c.state == State::Playing);
    }
}

// The answers true, true and false are those of the NoRows state above, although key 901 does have
// a row here. The unchanged gold proves that its reward step was not run either.
TEST(TalkHooks, AWindowlessManagerPlaysNothingAndAnswersAsForAKeyWithoutRows) {
    ScreensGame game;
    game.Start();
    game.SetTalk(901, {{"Gold", "100"}});
    // Start() builds no talk window here, and Instance() still gives a manager to call.
    TalkManager* bare = TalkManager::Instance();
    const int gold = game.player().gold;
    EXPECT_TRUE(bare->DoEvent(901, false));
    EXPECT_TRUE(bare->DoOpen(901));
    EXPECT_FALSE(bare->DoSelect(901, nullptr, "Accept"));
    EXPECT_FALSE(TalkManager::isPlay());
    EXPECT_EQ(game.player().gold, gold);
}

TEST(TalkPlayer, RewardsAndTheCompletionRunInOneGoAndPayOnceAlsoOnRetry) {
    ScreensGame game;
    game.Start([] { BuildTalkWindow(40); });
    game.SetTalk(902, {{"Gold", "100"}, {"SoulStone", "5"}, {"Complete", ""}});
    game.SetTalk(903, {{"Gold", "10"}});
    // Drops what the start of the game logged, so that the count below covers the event alone.
    game.ClearLogs();
    const int gold = game.player().gold, soul = game.player().soulStone;
    TalkManager* talk = Talk();
    // Started, even though it ended at once: a raiser that retried on false would pay twice.
    EXPECT_TRUE(talk->DoEvent(902, false));
    // No frame has been stepped since DoEvent: the three rows, none of which waits, are worked
    // through inside the call.
    EXPECT_FALSE(TalkManager::isPlay());
    EXPECT_FALSE(Shown(Window()));
    EXPECT_EQ(game.player().gold, gold + 100);
    EXPECT_EQ(game.player().soulStone, soul + 5);
    // Two rewards are paid but one entry is logged.
    ASSERT_EQ(game.currencyLogs().size(), 1u);
    EXPECT_EQ(game.currencyLogs()[0].label, "튜토리얼 보상");
    EXPECT_TRUE(talk->IsCompleted(902));
    EXPECT_EQ(game.store().GetString("TalkStats"), R"({"items":[902]})");
    // The key is completed by now, so the answer is again true but no row runs and the gold stays
    // at 100 over the start.
    EXPECT_TRUE(talk->DoEvent(902, false));
    EXPECT_EQ(game.player().gold, gold + 100);

    // Without its own completion an event plays every time, and its end saves nothing new.
    EXPECT_TRUE(talk->DoEvent(903, false));
    EXPECT_TRUE(talk->DoEvent(903, false));
    // 100 from event 902 and twice 10 from event 903 make 120.
    EXPECT_EQ(game.player().gold, gold + 120);
    EXPECT_FALSE(talk->IsCompleted(903));
}

TEST(TalkPlayer, StepsWaitForTheContinuePressAndTheSelectionMessageGoesOnce) {
    ScreensGame game;
    // Filled inside the builder so that the receiver belongs to the started scene, and kept
    // outside it so that the test can read the count later.
    engine::Ref<Receiver> receiver;
    game.Start([&] {
        BuildTalkWindow(40);
        receiver = engine::GameObject::Create("Receiver")->AddComponent<Receiver>();
    });
    game.SetTalk(904, {{"Select", "Cloud"}, {"Info", "Nothing"}, {"Talk", ""}});
    TalkManager* talk = Talk();
    ASSERT_TRUE(talk->DoSelect(904, receiver->gameObject(), "Accept"));
    game.driver.StepFrames(2);
    // The test rows carry their argument behind a language prefix, so "Cloud" reads "en Cloud" in
    // English.
    EXPECT_EQ(screenstest::TextOf(talk->infoText), "en Cloud");
    // A "Select" step offers the selection buttons in place of the single OK button; the "Info"
    // step further down is the reverse.
    EXPECT_FALSE(Shown(talk->okButton));
    EXPECT_TRUE(Shown(talk->selectButton));
    for (const auto& picture : talk->infoImages)
        EXPECT_EQ(Shown(picture), picture->name() == "Cloud") << picture->name();
    EXPECT_TRUE(Shown(game.driver.Find("TalkCanvas/TalkManager/TalkUI/InfoPanel")));

    // On a "Select" step this press also sends the message given to DoSelect. The step changes in
    // a later frame, so a second press can arrive while the old step is still current.
    talk->DoNext();
    talk->DoNext();  // a second press before the step moved on
    game.driver.StepFrames(2);
    EXPECT_EQ(receiver->accepted, 1);
    // Two presses move one step, from 0 to 1. Were both counted, the "Info" row would be skipped
    // and the message sent twice.
    EXPECT_EQ(talk->eventIndex, 1);
    // "Info" with a name no picture has shows none.
    for (const auto& picture : talk->infoImages)
        EXPECT_FALSE(Shown(picture)) << picture->name();
    EXPECT_TRUE(Shown(talk->okButton));
    game.Click("TalkCanvas/TalkManager/TalkUI/InfoPanel/OkButton");
    game.driver.StepFrames(2);
    EXPECT_TRUE(Shown(game.driver.Find("TalkCanvas/TalkManager/TalkUI/TalkPanel")));
    EXPECT_EQ(screenstest::TextOf(talk->talkText), "en ");
    // A speech line has no button of its own here: the panel itself takes the press.
    game.Click("TalkCanvas/TalkManager/TalkUI/TalkPanel");
    game.driver.StepFrames(2);
    EXPECT_FALSE(TalkManager::isPlay());
    EXPECT_FALSE(Shown(Window()));
    // Checked again at the end, since the two later presses must not send the message either.
    EXPECT_EQ(receiver->accepted, 1);
}

TEST(TalkPlayer, TheBackKeyClosesTheEventWithoutCompletingIt) {
    ScreensGame game;
    game.Start([] { BuildTalkWindow(40); });
    // The "Complete" row stands behind the waiting "Info" row, so closing at the first step leaves
    // it unreached.
    game.SetTalk(905, {{"Info", "Undo"}, {"Complete", ""}});
    TalkManager* talk = Talk();
    ASSERT_TRUE(talk->DoEvent(905, false));
    game.driver.StepFrames(2);
    game.driver.PressBack();
    EXPECT_FALSE(TalkManager::isPlay());
    EXPECT_FALSE(Shown(Window()));
    EXPECT_FALSE(talk->IsCompleted(905));
    // Closing writes nothing to the store, so the event stays open after a restart too.
    EXPECT_FALSE(game.store().HasKey("TalkStats"));
    EXPECT_TRUE(talk->DoEvent(905, false));  // so it plays again
    EXPECT_TRUE(TalkManager::isPlay());
}

TEST(TalkPlayer, ASceneChangeStepLoadsItsSceneOutsideADuelAndGoesOn) {
    ScreensGame game;
    std::vector<std::string> built;
    game.driver.RegisterScene("SceneA", [&](engine::Scene) { built.push_back("A"); });
    game.Start([] { BuildTalkWindow(40); });
    game.SetTalk(907, {{"LoadScene", "SceneA"}, {"Talk", ""}});
    TalkManager* talk = Talk();
    ASSERT_TRUE(talk->DoEvent(907, false));
    // The event moves on to its next row without waiting for the load. The manager is read only in
    // this first wait, because SceneA builds no talk window.
    ASSERT_TRUE(game.driver.StepUntil([&] { return talk->eventIndex == 1; }, 10));
    ASSERT_TRUE(game.driver.StepUntil([&] { return !built.empty(); }, 600));
    EXPECT_EQ(built, std::vector<std::string>{"A"});
}

TEST(TalkPlayer, CompletingLoadsOnlyTheLastSceneChangeLeftAndSaves) {
    ScreensGame game;
    std::vector<std::string> built;
    game.driver.RegisterScene("SceneA", [&](engine::Scene) { built.push_back("A"); });
    game.driver.RegisterScene("SceneB", [&](engine::Scene) { built.push_back("B"); });
    game.driver.RegisterScene("SceneC", [&](engine::Scene) { built.push_back("C"); });
    game.Start([] { BuildTalkWindow(40); });
    game.SetTalk(906, {{"Talk", ""},
                       {"LoadScene", "SceneA"},
                       {"LoadScene", "SceneB"},
                       {"LoadScene", "SceneC"},
                       {"Talk", ""}});
    TalkManager* talk = Talk();
    ASSERT_TRUE(talk->DoEvent(906, false));
    game.driver.StepFrames(3);
    // The completion has to start from the first row for all three scene changes to lie ahead of
    // it.
    ASSERT_EQ(talk->eventIndex, 0);  // waiting on the speech line, three changes ahead
    talk->DoComplete();
    EXPECT_FALSE(TalkManager::isPlay());
    // The rows hold no "Complete", yet the key is saved: DoComplete marks the event itself, unlike
    // the ordinary end of event 903 above.
    EXPECT_EQ(game.store().GetString("TalkStats"), R"({"items":[906]})");
    ASSERT_TRUE(game.driver.StepUntil([&] { return !built.empty(); }, 600));
    // Waiting on past the first load gives a second one time to show up; stopping at once could
    // miss it.
    game.driver.StepFrames(30);
    // Of A, B and C just the last is loaded, as the earlier two would be replaced straight away.
    EXPECT_EQ(built, std::vector<std::string>{"C"});
}

TEST(TalkStats, ReadAsStoredAndADamagedListIsKeptAside) {
    struct Case {
        const char* stored;  // null: absent
        std::vector<int> completed;
        bool keptAside;
    };
    const Case cases[] = {
        {nullptr, {}, false},
        {"", {}, false},
        {R"({"items":[21,15,26]})", {21, 15, 26}, false},
        {R"({"items":[21,"x"]})", {}, true},
        {"{not json", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        ScreensGame game;
        game.Start([&] {
            // Has to be stored before the window is built, because the manager reads the list as
            // it comes up.
            if (c.stored) engine::Prefs::Encrypted().SetString("TalkStats", c.stored);
            BuildTalkWindow(40);
        });
        // One bad item spoils the whole list: with [21,"x"] the 21 is dropped as well.
        EXPECT_EQ(Talk()->completedEvents, c.completed);
        EXPECT_EQ(game.store().HasKey("TalkStats.unreadable"), c.keptAside);
        // The copy is the stored text unchanged, so nothing of a damaged list is lost.
        if (c.keptAside) EXPECT_EQ(game.store().GetString("TalkStats.unreadable"), c.stored);
    }
}

// SetCompleted changes the list in memory; it reaches the store when an event completes. The next
// scene's manager reads the store, where key 7 was not written.
TEST(TalkStats, AMarkSetWhileNoEventEndsIsLostWithTheScene) {
    ScreensGame game;
    game.driver.RegisterScene("Next", [](engine::Scene) { BuildTalkWindow(40); });
    game.Start([] { BuildTalkWindow(40); });
    Talk()->SetCompleted(7);
    EXPECT_TRUE(Talk()->IsCompleted(7));
    engine::SceneManager::LoadScene("Next");
    // The load takes effect in a later frame, so Talk() would still find the old manager without
    // these steps.
    game.driver.StepFrames(2);
    EXPECT_FALSE(Talk()->IsCompleted(7));
    EXPECT_FALSE(game.store().HasKey("TalkStats"));
}

TEST(TalkText, TheSavedLanguagePicksTheColumnAndOthersReadEnglish) {
    using L = engine::SystemLanguage;
    struct Case {
        L language;
        const char* text;
    };
    // Italian and German stand for the languages without a column of their own, which fall back to
    // English.
    const Case cases[] = {{L::Korean, "ko x"},  {L::French, "fr x"},  {L::Portuguese, "pt x"},
                          {L::Spanish, "es x"}, {L::Italian, "en x"}, {L::German, "en x"},
                          {L::English, "en x"}};
    for (const Case& c : cases) {
        ScreensGame game;
        game.Start([] { BuildTalkWindow(40); });
        Localization::Instance()->SetLanguage(c.language);
        game.SetTalk(907, {{"Info", "x"}});
        ASSERT_TRUE(Talk()->DoOpen(907));
        // Read with no frame stepped, so the first row must already be drawn when DoOpen returns.
        EXPECT_EQ(screenstest::TextOf(Talk()->infoText), c.text);
    }
}

TEST(TalkContent, TheShippedEventsAreThereInEnglishAndKorean) {
    ScreensGame game;
    game.Start();
    // No rows are set in this test: the table is the one the game loads itself.
    for (int key : {15, 16, 17, 18, 21, 25, 26, 35}) {
        SCOPED_TRACE(key);
        // Without this a key that has no text rows would pass, as the loop would check nothing for
        // it.
        bool shown = false;
        for (const STalkDBData& row : game.talkTable().db) {
            if (row.Key != key || (row.Func != "Info" && row.Func != "Select" && row.Func != "Talk"))
                continue;
            shown = true;
            EXPECT_FALSE(row.En.empty());
            EXPECT_FALSE(row.Ko.empty());
            // Catches a Korean column filled with a copy of the English text.
            EXPECT_NE(row.Ko, row.En);
        }
        EXPECT_TRUE(shown);
    }
}

TEST(TalkScenario, ACompletedTutorialIsNotPlayedAgainAfterARestart) {
    // Declared before both games so that the folder outlives them; it is what the second game
    // shares with the first.
    testsupport::TempDir folder;
    {
        ScreensGame game(folder.path());
        game.Start([] { BuildTalkWindow(40); });
        ASSERT_TRUE(Talk()->DoEvent(15, false));
        game.driver.StepFrames(2);
        game.Click("TalkCanvas/TalkManager/TalkUI/InfoPanel/OkButton");
        game.driver.StepFrames(2);
        EXPECT_FALSE(TalkManager::isPlay());
    }
    // The first game ended with its block above, so this one starts from what was saved in the
    // folder.
    ScreensGame game(folder.path());
    game.Start([] { BuildTalkWindow(40); });
    EXPECT_TRUE(Talk()->IsCompleted(15));
    EXPECT_TRUE(Talk()->DoEvent(15, false));
    EXPECT_FALSE(TalkManager::isPlay());
    EXPECT_FALSE(Shown(Window()));
}

namespace {

// A save file of another device, as its cloud copy holds it.
engine::Bytes CloudCopy(int gold) {
    engine::OrderedJson outer;
    outer["string"] = "{}";
    // Each section is JSON text held as a string inside the outer JSON, so 900 gold gives "int"
    // the text {"PlayerGold":900}. Plain nested objects would be a different format.
    outer["int"] = R"({"PlayerGold":)" + std::to_string(gold) + "}";
    outer["float"] = "{}";
    outer["bool"] = "{}";
    // The whole outer text is encrypted at once, after the sections are joined.
    const std::string text = *GameManager::Encrypt(engine::DumpJson(outer));
    return engine::Bytes(text.begin(), text.end());
}

std::string ActiveScene() {
    return engine::SceneManager::GetActiveScene().name();
}

}  // namespace

TEST(TalkScenario, TheTitlesCloudOfferAcceptedImportsAndRefusedGoesOn) {
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "accepted" : "refused");
        ScreensGame game;
        game.StartWithAppManager([] {
            // Added before the title scene is built, so that the conflict is already there when
            // the title looks at the saved games.
            kits::Services::Get().localGamesService()->AddConflictingCopy(
                GPGManager::kSavedGameName, CloudCopy(900), std::chrono::minutes(10));
            BuildTitleScene(true);
        });
        // The title scene first has to build its talk window, so Talk() may be null during the
        // early frames.
        ASSERT_TRUE(game.driver.StepUntil([] { return Talk() && TalkManager::isPlay(); }, 600));
        // The offer can start while the screen is still fading; the button is clicked after that.
        ASSERT_TRUE(game.driver.StepUntil([] { return !GameManager::instance()->IsFading(); }, 600));
        game.driver.StepFrames(2);
        EXPECT_EQ(Talk()->talkKey, 25);
        EXPECT_TRUE(Shown(Talk()->selectButton));
        game.Click(std::string("TalkCanvas/TalkManager/TalkUI/InfoPanel/SelectButtons/") +
                   (accept ? "Yes" : "No"));
        EXPECT_FALSE(TalkManager::isPlay());
        if (accept) {
            // The 900 comes from the cloud copy: accepting writes its values to the store and
            // keeps the title scene up.
            EXPECT_EQ(game.store().GetInt("PlayerGold"), 900);
            EXPECT_EQ(ActiveScene(), "TitleScene");
        } else {
            // A refusal must leave the local save untouched and still lead on to the main menu.
            EXPECT_FALSE(game.store().HasKey("PlayerGold"));
            ASSERT_TRUE(game.driver.StepUntil([] { return ActiveScene() == "MainMenuScene"; }, 600));
        }
    }
}
