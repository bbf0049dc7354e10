// The dialogue player's step words and pointer steps: what each calls and when the next step starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/block_controll.h"
#include "board/block_enemy_manager.h"
#include "board/block_manager.h"
#include "board/board.h"
#include "board/board_only_scenes.h"
#include "board/skill_button.h"
#include "engine/core/input.h"
#include "engine/core/time.h"
#include "engine/physics/physics2d.h"
#include "foundation/game_hooks.h"
#include "foundation/ui_parts.h"
#include "screens/talk_manager.h"
#include "screens/talk_window.h"
#include "tests/screens/screens_fixture.h"
#include "tests/support/temp_dir.h"

using screenstest::ScreensGame;
using screenstest::Shown;

namespace {

// Looked up anew at each call, since many tests build a new game for each case and a pointer kept
// from the last one would be stale.
TalkManager* Talk() {
    return engine::FindObjectOfType<TalkManager>();
}

// The calls the player made into the modes, services and arena, in order.
struct Calls {
    std::vector<std::string> made;
    engine::Ref<engine::RectTransform> homeButton, deck;

    // The hooks keep a pointer to this object, so it must stay in place while steps can still call
    // them. They replace the real actions: a step is only recorded, and nothing is reset, opened
    // or spawned.
    explicit Calls(GameHooks& h) {
        // Makes a hook that takes no arguments and writes down one fixed word.
        auto note = [this](std::string call) { return [this, call] { made.push_back(call); }; };
        h.idleReset = note("reset");
        h.idleClose = note("close");
        h.idleClearAll = note("clearAll");
        h.idleOpenMenu = [this](int page) { made.push_back("menu " + std::to_string(page)); };
        h.idleOpenQuestList = note("questList");
        h.idleOpenReturn = note("return");
        h.idleDeLevelUp = [this](std::string_view key) { made.push_back("deLevelUp " + std::string(key)); };
        h.idleHomeScroll = [this](float at) {
            // The cast drops any fraction, so the home list's position reads as a plain "scroll 0"
            // or "scroll 1".
            made.push_back("scroll " + std::to_string(static_cast<int>(at)));
        };
        h.idleHomeButton = [this](std::string_view button) {
            made.push_back("button " + std::string(button));
            // A test that sets no homeButton hands the step a null target.
            return homeButton.get();
        };
        h.researchCardDec = [this] { return deck.get(); };
        h.researchOpenList = note("researchList");
        h.stageTouchSpawnHero = [this](HeroControll* unit) { made.push_back("spawn " + unit->key); };
        h.cloudSave = note("cloudSave");
        h.leaveDuelRoom = [this] {
            made.push_back("leaveRoom");
            return true;
        };
    }
};

// A button of the test scene at a screen point, as the pointer's target.
engine::RectTransform* Target(engine::GameObject* canvas, const std::string& path, engine::Vector2 at) {
    engine::GameObject* parent = canvas;
    std::string rest = path;
    // Each part before a slash becomes a screen-sized box inside the last one, and the remaining
    // name becomes the button. For "Menu/HomeTab" the loop runs once, making Menu, and leaves
    // HomeTab for the line after it.
    for (size_t slash; (slash = rest.find('/')) != std::string::npos; rest = rest.substr(slash + 1))
        parent = ui_parts::Box(rest.substr(0, slash), parent, {0, 0}, {720, 1280});
    engine::GameObject* go = ui_parts::Box(rest, parent, {0, 0}, {60, 60});
    // Placed after it has its parents and in world space, so the depth of the path does not shift
    // the button.
    go->transform()->SetPosition({at.x, at.y, 0});
    return engine::GetRectTransform(go);
}

// The centre of the world rect, so that objects with different pivots or sizes can be compared.
engine::Vector2 Middle(const engine::Ref<engine::RectTransform>& r) {
    const engine::Rect w = r->worldRect();
    return {w.x + w.width * 0.5f, w.y + w.height * 0.5f};
}

// How the second step begins: within the call that ran the first one, one frame later, or not
// until the player presses on.
enum class Then { AtOnce, AfterFrame, AfterPress };

// Whether the event's second step, the speech line "next", has started.
bool NextStarted() {
    // The test table's English text is the step's argument with "en " before it, so the argument
    // "next" is read back as "en next".
    return screenstest::TextOf(Talk()->talkText) == "en next";
}

// Tells in which way the first step went on to the second.
void ExpectGoesOn(ScreensGame& game, Then then) {
    if (then == Then::AtOnce) {
        EXPECT_TRUE(NextStarted());
        return;
    }
    EXPECT_FALSE(NextStarted());
    if (then == Then::AfterPress) {
        // Frames alone must not move a step that waits for the player.
        game.driver.StepFrames(3);
        EXPECT_FALSE(NextStarted());
        Talk()->DoNext();
        // The press needs two frames: after the first the next step has not begun, and the last
        // step of this function supplies the second.
        game.driver.StepFrames(1);
        EXPECT_FALSE(NextStarted());
    }
    game.driver.StepFrames(1);
    EXPECT_TRUE(NextStarted());
}

// Shown on the screen: the object and every parent active.
template <class T>
bool Visible(const engine::Ref<T>& ref) {
    // An empty reference counts as not visible. A target that is active itself but sits under a
    // hidden parent does not count either.
    return ref && ref->gameObject()->activeInHierarchy();
}

}  // namespace

TEST(TalkSteps, EachWordMakesItsCallAndGoesOnInItsWay) {
    struct Case {
        const char* func;
        const char* arg;
        // Compared with everything recorded, so an extra or repeated call fails as well as a
        // missing one.
        std::vector<std::string> calls;  // the calls by the time the step went on
        bool callsAtOnce;                // made before the first frame
        Then then;
    };
    // Steps that show a panel wait for a press, and the others go on by themselves, at once or a
    // frame later. Reset and ClearAll also put off their call: nothing is recorded when DoOpen
    // returns, and the call has been made once the next frame has run.
    const Case cases[] = {
        {"Talk", "Idle", {}, true, Then::AfterPress},
        {"Info", "Cloud", {}, true, Then::AfterPress},
        {"Select", "", {}, true, Then::AfterPress},
        {"Challenge", "", {}, true, Then::AfterPress},
        {"IdleUI", "2", {}, true, Then::AfterPress},
        {"TowerUI", "1", {}, true, Then::AfterPress},
        {"ArenaUI", "3", {}, true, Then::AfterPress},
        {"HeroInfo", "Link", {}, true, Then::AfterFrame},
        {"Reset", "", {"reset"}, false, Then::AfterFrame},
        {"MainMenu", "", {"close"}, true, Then::AtOnce},
        {"ClearAll", "", {"clearAll"}, false, Then::AfterFrame},
        {"DownloadPage", "", {}, true, Then::AtOnce},
        {"CloudSave", "", {"cloudSave"}, true, Then::AtOnce},
        {"LoadScene", "MainMenuScene", {"leaveRoom"}, true, Then::AfterFrame},
        {"Complete", "", {}, true, Then::AtOnce},
        {"Dance", "", {}, true, Then::AfterFrame},
        // Without a board the board steps find nothing to act on.
        {"MakeHero", "SheepFarmer", {}, true, Then::AfterFrame},
        {"ClearHeros", "", {}, true, Then::AfterFrame},
        {"TouchHero", "SheepFarmer", {}, true, Then::AfterFrame},
        {"TouchEnemy", "SheepFarmer", {}, true, Then::AfterFrame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.func);
        ScreensGame game;
        game.Start([] { BuildTalkWindow(40); });
        // Created after the scene is started and before the event opens, so the first step already
        // meets the recording hooks.
        Calls calls(GameHooks::Get());
        game.SetTalk(910, {{c.func, c.arg}, {"Talk", "next"}});
        // The battle is put in play so that the change to defeat made by Reset can be seen.
        game.stages().state = BattleState::Play;
        ASSERT_TRUE(Talk()->DoOpen(910));
        EXPECT_EQ(calls.made, c.callsAtOnce ? c.calls : std::vector<std::string>{});
        // The state changes within DoOpen, before the frame in which the reset call itself is
        // made.
        if (std::string(c.func) == "Reset") EXPECT_EQ(game.stages().state, BattleState::Defeat);
        ExpectGoesOn(game, c.then);
        EXPECT_EQ(calls.made, c.calls);
        // The second step is a speech that waits for a press, so the event is still running.
        EXPECT_TRUE(TalkManager::isPlay());
    }
}

TEST(TalkSteps, ThePanelsShowWhatTheirStepNames) {
    ScreensGame game;
    game.Start([] { BuildTalkWindow(40); });
    // Decides which event a challenge opens: 39 for a friend and 40 for anyone else.
    GameHooks::Get().isFriend = [](std::string_view id) { return id == "friend-1"; };
    game.SetTalk(39, {{"Challenge", "friend"}});
    game.SetTalk(40, {{"Challenge", "stranger"}});
    game.SetTalk(911, {{"IdleUI", "2"}, {"TowerUI", "0"}, {"ArenaUI", "3"}});
    TalkManager* talk = Talk();
    for (const char* sender : {"friend-1", "someone"}) {
        ASSERT_TRUE(talk->DoChallenge(sender, nullptr, ""));
        game.driver.StepFrames(2);
        EXPECT_EQ(talk->talkKey, std::string(sender) == "friend-1" ? 39 : 40);
        EXPECT_EQ(screenstest::TextOf(talk->fromText), sender);
        EXPECT_EQ(screenstest::TextOf(talk->mailText),
                  std::string(sender) == "friend-1" ? "en friend" : "en stranger");
        EXPECT_TRUE(Shown(game.driver.Find("TalkCanvas/TalkManager/TalkUI/MailPanel")));
        // Declining ends the event, which lets the next sender's challenge be accepted.
        game.Click("TalkCanvas/TalkManager/TalkUI/MailPanel/SelectButtons/No");
        EXPECT_FALSE(TalkManager::isPlay());
    }

    ASSERT_TRUE(talk->DoOpen(911));
    struct Page {
        engine::Ref<engine::GameObject> set;
        // Refers to the manager's own list, so it holds only while the manager of this game lives.
        const std::vector<engine::Ref<engine::GameObject>>& pages;
        size_t shown;
    };
    for (const Page& p : {Page{talk->idleUI, talk->idleUIList, 2}, Page{talk->towerUI, talk->towerUIList, 0},
                          Page{talk->arenaUI, talk->arenaUIList, 3}}) {
        // A press takes two frames to bring up the next step, so each turn of the loop finds the
        // page opened by the click of the turn before.
        game.driver.StepFrames(2);
        EXPECT_TRUE(Shown(p.set));
        // Exactly the page named by the step's argument may show, counted from 0: "2" means the
        // third page of the set.
        for (size_t i = 0; i < p.pages.size(); ++i)
            EXPECT_EQ(Shown(p.pages[i]), i == p.shown) << p.pages[i]->name();
        // Each page has its own button, so the click also proves that the shown page can lead on.
        game.Click(p.pages[p.shown]->transform()->Find("NextButton")->gameObject());
    }
    game.driver.StepFrames(2);
    EXPECT_FALSE(TalkManager::isPlay());
}

TEST(TalkSteps, TheFigurePlaysATalkArgumentOfTwoCharactersOrMore) {
    for (const char* arg : {"a", "Joy"}) {
        SCOPED_TRACE(arg);
        ScreensGame game;
        game.Start([] { BuildTalkWindow(40); });
        game.SetTalk(912, {{"Talk", arg}});
        engine::SkeletonAnimation* figure = Talk()->skeletonGraphic.get();
        ASSERT_NE(figure, nullptr);
        // Starts a known animation first, so that a step which leaves the figure alone can be told
        // from one which changes it.
        figure->SetAnimation(0, "Idle", true);
        ASSERT_TRUE(Talk()->DoOpen(912));
        auto track = figure->GetCurrent(0);
        ASSERT_NE(track, nullptr);
        // The one-letter argument leaves Idle running; "Joy" is played by its name.
        EXPECT_EQ(track->animationName(), std::string(arg) == "a" ? "Idle" : "Joy");
    }
}

TEST(TalkSteps, RemovingTheDataEmptiesTheStoreAndQuitEndsTheRunCleanly) {
    ScreensGame game;
    game.Start([] { BuildTalkWindow(40); });
    game.store().SetString("TalkStats", R"({"items":[15]})");
    game.store().SetInt("PlayerGold", 500);
    // Reads the completion written above into memory, so the test can show that both the stored
    // copy and the loaded one are emptied.
    Talk()->Load();
    // Complete comes first, so even the mark made by this very event must be gone after the
    // removal.
    game.SetTalk(913, {{"Complete", ""}, {"RemoveDataAll", ""}, {"Quit", ""}});
    // All three steps run within this call; no frame is stepped before the checks.
    EXPECT_TRUE(Talk()->DoOpen(913));
    EXPECT_FALSE(TalkManager::isPlay());
    EXPECT_TRUE(Talk()->completedEvents.empty());
    EXPECT_FALSE(game.store().HasKey("TalkStats"));
    EXPECT_FALSE(game.store().HasKey("PlayerGold"));
    EXPECT_TRUE(game.engine().quitRequested());
    EXPECT_EQ(game.engine().exitCode(), 0);
}

TEST(TalkSteps, TheCompletionIsWrittenAtOnceSoAStopLaterDoesNotPayAgain) {
    ScreensGame game;
    game.Start([] { BuildTalkWindow(40); });
    // The speech at the end holds the event open after the gold has been given, the point at which
    // a player might stop the game.
    game.SetTalk(925, {{"Complete", ""}, {"Gold", "10"}, {"Talk", ""}});
    ASSERT_TRUE(Talk()->DoEvent(925, false));
    EXPECT_TRUE(TalkManager::isPlay());
    // The mark is in the store before the event is over. If it were written at the end, stopping
    // here would let the event run and pay a second time.
    EXPECT_EQ(game.store().GetString("TalkStats"), R"({"items":[925]})");
}

TEST(TalkSteps, WaitCountsRealTimeAndLetsAnotherEventTakeOver) {
    for (bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "waited out");
        ScreensGame game;
        game.Start([] { BuildTalkWindow(40); });
        // Two events: the first waits two seconds before its speech, and the second can cut in
        // during that time.
        game.SetTalk(914, {{"Wait", "2"}, {"Talk", "first"}});
        game.SetTalk(915, {{"Info", "second"}});
        TalkManager* talk = Talk();
        ASSERT_TRUE(talk->DoOpen(914));
        engine::Time::SetTimeScale(0);  // the idle return window stops game time
        // While it waits the manager does not count as playing and leaves the screen undimmed.
        // That is what allows event 915 to start in the other case.
        EXPECT_FALSE(TalkManager::isPlay());
        EXPECT_FALSE(Shown(talk->darkFrame));
        game.driver.StepSeconds(1);
        EXPECT_EQ(talk->eventIndex, 0);
        if (replaced) {
            ASSERT_TRUE(talk->DoEvent(915, false));
            // One second has passed already, so this runs well beyond the two seconds of the first
            // event. Its speech must not appear over the one that replaced it.
            game.driver.StepSeconds(3);
            EXPECT_EQ(talk->talkKey, 915);
            EXPECT_EQ(talk->eventIndex, 0);
            EXPECT_EQ(screenstest::TextOf(talk->infoText), "en second");
            EXPECT_NE(screenstest::TextOf(talk->talkText), "en first");
        } else {
            // 1 + 1.1 = 2.1 seconds, just past the wait of 2, although game time stands still.
            game.driver.StepSeconds(1.1);
            EXPECT_EQ(talk->eventIndex, 1);
            EXPECT_EQ(screenstest::TextOf(talk->talkText), "en first");
        }
        EXPECT_TRUE(TalkManager::isPlay());
        EXPECT_TRUE(Shown(talk->darkFrame));
        // The scale is shared by the whole engine, so it is put back for the next case and for
        // later tests.
        engine::Time::SetTimeScale(1);
    }
}

TEST(TalkSteps, ClosingStopsTheEventInEachKindOfWait) {
    struct Case {
        const char* func;
        const char* arg;
        bool press;  // the step's press comes first
    };
    // Covers a wait for a press, a timed wait, the one-frame waits and the pointer steps.
    // SpawnHero is closed after its press, during the pause that follows it.
    const Case cases[] = {
        {"Talk", "", false},
        {"Wait", "5", false},
        {"Reset", "", false},
        {"ClearAll", "", false},
        {"Dance", "", false},
        {"Point", "SpawnHero", true},
        {"Point", "MenuReturn", false},
        {"Point", "MenuHome", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.func) + " " + c.arg);
        ScreensGame game;
        game.Start([] { BuildTalkWindow(40); });
        Calls calls(GameHooks::Get());
        // The second step would record "close", so an event that went on after being closed would
        // give itself away.
        game.SetTalk(916, {{c.func, c.arg}, {"MainMenu", ""}});
        TalkManager* talk = Talk();
        ASSERT_TRUE(talk->DoOpen(916));
        if (c.press) {
            talk->DoNext();
            game.driver.StepFrames(1);
        }
        // Forgets what the first step did on opening, such as the "scroll 1" and "button return"
        // of MenuReturn, so that only calls made after the closing count.
        calls.made.clear();
        talk->DoClose();
        // Longer than the longest wait in the table, the five seconds of Wait, so a wait left
        // running would have ended by now.
        game.driver.StepSeconds(6);
        EXPECT_EQ(calls.made, std::vector<std::string>{});
        EXPECT_FALSE(TalkManager::isPlay());
        EXPECT_FALSE(Shown(talk->talkUI));
    }
}

TEST(TalkPoint, EachArgumentPlacesThePointerAndActs) {
    struct Case {
        const char* arg;
        std::vector<std::string> beforePress;  // calls while the pointer shows
        std::vector<std::string> afterPress;
        const char* target;  // the object the hand ends over: a scene path, "home" or "deck"; null: none
    };
    // The first list is what happens while the hand shows, the second what the press sets off. The
    // three home-list steps scroll and ask for their button first, and MenuRestart does nothing
    // more on the press.
    const Case cases[] = {
        {"MenuRestart", {"scroll 0", "button restart"}, {}, "home"},
        {"MenuReturn", {"scroll 1", "button return"}, {"return"}, "home"},
        {"MenuQuestList", {"scroll 1", "button quest"}, {"questList"}, "home"},
        {"HomeCardDec", {}, {"researchList"}, "deck"},
        {"MenuHome", {}, {"close"}, "Menu/HomeTab"},
        {"MenuShop", {}, {"menu 2"}, "Menu/ShopTab"},
        {"MenuHeros", {}, {"menu 0"}, "Menu/HeroesTab"},
        {"MenuQuest", {}, {"menu 1"}, "Menu/QuestTab"},
        {"MenuLevelUp", {}, {"deLevelUp SheepFarmer"}, "HeroIdleCell/State/LevelUp"},
        {"HomeHeroUpgrade", {}, {}, "HeroInfoPopup/Frame/SelectButtons/LevelUpButton"},
        {"SpawnHero", {}, {}, nullptr},  // no spawn-ready unit: no spawn
        {"Nothing", {}, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        ScreensGame game;
        engine::GameObject* canvas = nullptr;
        game.Start([&] {
            BuildTalkWindow(40);
            canvas = ui_parts::Canvas("Targets", 0);
        });
        Calls calls(GameHooks::Get());
        // The targets stand at different points, so a hand placed over the wrong one is caught.
        calls.homeButton = Target(canvas, "RestartButton", {100, 200});
        calls.deck = Target(canvas, "Deck", {500, 300});
        // Only a target given as a path is built in the scene; "home" and "deck" are handed over
        // by the hooks. It must exist before the event opens, because the step looks for it then.
        engine::RectTransform* named = c.target && std::string(c.target).find('/') != std::string::npos
                                           ? Target(canvas, c.target, {220, 900})
                                           : nullptr;
        game.SetTalk(917, {{"Point", c.arg}, {"Talk", ""}});
        TalkManager* talk = Talk();
        // Where the hand rests before any step, to compare with when a step finds no target.
        const engine::Vector2 start = Middle(talk->handPoint);
        ASSERT_TRUE(talk->DoOpen(917));
        game.driver.StepFrames(3);
        EXPECT_EQ(calls.made, c.beforePress);
        EXPECT_TRUE(Visible(talk->handPoint));
        const engine::Vector2 at = Middle(talk->handPoint);
        if (!c.target) {
            // With nothing to point at the hand still shows, but it keeps its place.
            EXPECT_EQ(at, start);
        } else {
            const engine::Ref<engine::RectTransform> over = named ? named
                                                            : std::string(c.target) == "home"
                                                                ? calls.homeButton
                                                                : calls.deck;
            EXPECT_EQ(at, Middle(over));
        }
        // Separates the calls made on showing the pointer from those made by the press.
        calls.made.clear();
        game.Click(talk->handPoint->gameObject());  // the pointed spot goes on
        // Long enough for SpawnHero too, which pauses for a second after its press before it goes
        // on.
        game.driver.StepSeconds(1.2);
        EXPECT_EQ(calls.made, c.afterPress);
        EXPECT_FALSE(Visible(talk->handPoint));
        EXPECT_EQ(talk->eventIndex, 1);
    }
}

TEST(TalkPoint, MenuHomeSwitchesTheHomeMenuOnAFrameBeforeItsTrigger) {
    ScreensGame game;
    game.Start([] { BuildTalkWindow(40); });
    game.player().SetPlaySwitch(PLAYSWITCH::HomeMenu, 0);
    game.SetTalk(918, {{"Point", "MenuHome"}});
    TalkManager* talk = Talk();
    ASSERT_TRUE(talk->DoOpen(918));
    // The switch is set within DoOpen, while the animator flag and the hand are held back for a
    // frame, which gives the home menu time to appear before it is pointed at.
    EXPECT_EQ(game.player().GetPlaySwitch(PLAYSWITCH::HomeMenu), 1);
    EXPECT_FALSE(talk->anim->GetBool("MenuHome"));
    EXPECT_FALSE(Visible(talk->handPoint));
    game.driver.StepFrames(1);
    EXPECT_TRUE(Visible(talk->handPoint));
}

TEST(TalkPoint, TheAttributeStepGoesOnWithTheGuideToAttributesAndMarksItsEvent) {
    ScreensGame game;
    game.Start([] { BuildTalkWindow(40); });
    // The speech "never" stands where an ordinary step would go on; reaching it would mean that
    // the jump to event 21 had failed.
    game.SetTalk(919, {{"Point", "HomeHeroAttribute"}, {"Talk", "never"}});
    game.SetTalk(21, {{"Info", "Attribute"}, {"Talk", "after"}});
    TalkManager* talk = Talk();
    ASSERT_TRUE(talk->DoOpen(919));
    game.driver.StepFrames(2);
    talk->DoNext();
    // One frame is enough here, while an ordinary press needs two before the next step starts.
    game.driver.StepFrames(1);
    // Step 0 of 21 in the same frame, and the mark written at once.
    EXPECT_EQ(talk->talkKey, 21);
    EXPECT_EQ(talk->eventIndex, 0);
    EXPECT_EQ(screenstest::TextOf(talk->infoText), "en Attribute");
    EXPECT_TRUE(talk->IsCompleted(919));
    // The event that was left is marked, and 21 is not yet, as it has only begun.
    EXPECT_EQ(game.store().GetString("TalkStats"), R"({"items":[919]})");
    game.driver.StepFrames(2);
    // The guide goes on from here as an event of its own, on to its second step.
    talk->DoNext();
    game.driver.StepFrames(2);
    EXPECT_EQ(screenstest::TextOf(talk->talkText), "en after");
}

TEST(TalkPoint, TheCardStepPaysOnceAndSavesAtOnce) {
    testsupport::TempDir folder;
    {
        ScreensGame game(folder.path());
        game.Start([] { BuildTalkWindow(40); });
        // The event has no Complete step; the mark checked below comes from the card step itself.
        game.SetTalk(30, {{"Point", "HomeHeroCard"}, {"Talk", ""}});
        // The balance is noted first, because a new player may already hold soul stones.
        const int soul = game.player().soulStone;
        ASSERT_TRUE(Talk()->DoEvent(30, false));
        game.driver.StepFrames(2);
        Talk()->DoNext();
        game.driver.StepFrames(2);
        EXPECT_EQ(game.player().soulStone, soul + 250);
        EXPECT_EQ(game.currencyLogs().back().label, "튜토리얼 보상");
        EXPECT_EQ(game.store().GetString("TalkStats"), R"({"items":[30]})");
        // The run stops here, before the event's end.
    }
    // A new game on the same folder acts as the restart. It finds event 30 completed, which keeps
    // the 250 soul stones from being paid again.
    ScreensGame game(folder.path());
    game.Start([] { BuildTalkWindow(40); });
    EXPECT_TRUE(Talk()->IsCompleted(30));
}

namespace {

// The talk window over an own board and the opponent's mirror, under the board camera.
struct BoardScreen {
    // The game owns the scene, so the two board pointers below are good only as long as it lives.
    ScreensGame game;
    BlockManager* board = nullptr;
    BlockEnemyManager* mirror = nullptr;
    BoardScreen() {
        game.Start([this] {
            BuildBoardCamera();
            board = BuildBoard({{0, -2.6f, 0}, 0});
            mirror = BuildEnemyBoard({{0, 3.0f, 0}, 0});
            BuildTalkWindow(40);
        });
        board->mainCamera = engine::Camera::main();
        // The board is started and then emptied, with a second after each to let it settle, so the
        // tests can put their units on cells that they choose.
        board->OnStart(0);
        game.driver.StepSeconds(1);
        board->RemoveAll();
        game.driver.StepSeconds(1);
    }
};

}  // namespace

TEST(TalkBoard, HeroesArePlacedOnTheCellOfKoOrAnyAndCleared) {
    BoardScreen s;
    ASSERT_NE(s.board, nullptr);
    s.game.SetTalk(920, {{"MakeHero", "SheepFarmer"}, {"MakeEnemy", "SheepMilita"}, {"Talk", ""}});
    // The three steps were added at the end of the table, so size - 3 is the MakeHero row and size
    // - 2 the MakeEnemy row.
    auto& db = s.game.talkTable().db;
    // MakeHero reads its cell number from this column: "5" puts the unit on cell 5. Left empty, as
    // in the next row, the cell is drawn at random, so only the unit's presence on the mirror is
    // checked.
    db[db.size() - 3].Ko = "5";
    db[db.size() - 2].Ko = "";
    ASSERT_TRUE(Talk()->DoOpen(920));
    s.game.driver.StepSeconds(1);
    // Both placing steps went on by themselves, and the event now waits at its speech.
    EXPECT_EQ(Talk()->eventIndex, 2);
    ASSERT_NE(s.board->Cell(5)->hero.get(), nullptr);
    EXPECT_EQ(s.board->Cell(5)->hero->key, "SheepFarmer");
    EXPECT_NE(s.mirror->GetBlock("SheepMilita"), nullptr);  // on a cell of the random draw
    // Ends the waiting speech, so that the next event can be opened.
    Talk()->DoClose();

    s.game.SetTalk(921, {{"ClearHeros", ""}, {"Talk", ""}});
    ASSERT_TRUE(Talk()->DoOpen(921));
    s.game.driver.StepSeconds(1);
    EXPECT_EQ(s.board->GetBlock("SheepFarmer"), nullptr);
}

// Taken from the tile's collider, with z at 0, since the pointers aim at the tile and not at the
// figure standing on it.
static engine::Vector3 TileMiddle(const BlockControll& cell) {
    const engine::Vector2 middle = cell.GetComponent<engine::Collider2D>()->bounds().center();
    return {middle.x, middle.y, 0};
}

TEST(TalkBoard, TheMarkerTouchUsesThePointedUnitOnItsBoard) {
    // The own board while it is choosing a spell target, the own board at other times, and the
    // opponent's mirror. The tap must lead on to the next step in all three.
    enum class Board { Choosing, NotChoosing, Enemy };
    for (Board which : {Board::Choosing, Board::NotChoosing, Board::Enemy}) {
        SCOPED_TRACE(static_cast<int>(which));
        BoardScreen s;
        ASSERT_NE(s.board, nullptr);
        s.board->AddNewBlock("SheepFarmer", 6);
        s.mirror->AddNew("SheepMilita", 9);
        s.game.driver.StepSeconds(1);
        HeroControll* own = s.board->Cell(6)->hero.get();
        HeroControll* theirs = s.mirror->Cell(9)->hero.get();
        ASSERT_TRUE(own && theirs);
        const bool enemy = which == Board::Enemy;
        s.game.SetTalk(922, {{enemy ? "TouchEnemy" : "TouchHero", enemy ? "SheepMilita" : "SheepFarmer"},
                             {"Talk", "after"}});
        ASSERT_TRUE(Talk()->DoOpen(922));
        TalkManager* talk = Talk();
        // The step finds its unit by key and raises the flag of the board it stands on; the tap
        // later reads that flag to know where to act.
        EXPECT_EQ(talk->touchHero.get(), enemy ? theirs : own);
        EXPECT_EQ(talk->isTouchBlock, !enemy);
        EXPECT_EQ(talk->isTouchEnemyBlock, enemy);
        s.game.driver.StepFrames(2);
        ASSERT_TRUE(Shown(talk->pointUI));
        // Over the middle of the unit's tile (a figure stands at its tile's foot).
        const BlockControll* cell = enemy ? s.mirror->Cell(9) : s.board->Cell(6);
        // The unit stands in the world and the marker on the screen, so the camera's conversion is
        // needed to compare them; half a pixel is allowed for rounding.
        const engine::Vector3 screen = engine::Camera::main()->WorldToScreenPoint(TileMiddle(*cell));
        EXPECT_NEAR(Middle(talk->pointUI).x, screen.x, 0.5f);
        EXPECT_NEAR(Middle(talk->pointUI).y, screen.y, 0.5f);
        // Set only now, after the marker shows, as if a spell had just asked for its target.
        if (which == Board::Choosing) s.board->isSpellTarget = true;
        s.game.Click(talk->pointUI->gameObject());
        // The tap clears the flags within the click, which is what makes a second tap harmless.
        EXPECT_FALSE(talk->isTouchBlock || talk->isTouchEnemyBlock);
        s.game.driver.StepFrames(2);
        EXPECT_FALSE(Shown(talk->pointUI));
        EXPECT_EQ(talk->eventIndex, 1);
        EXPECT_EQ(screenstest::TextOf(talk->talkText), "en after");
        // A second tap with no flag set does nothing.
        talk->TouchHero();
        EXPECT_EQ(talk->eventIndex, 1);
        // A press noted here would be left over and carry the waiting speech onward without the
        // player.
        EXPECT_FALSE(talk->isPressOK);
    }
}

TEST(TalkBoard, TheSpawnPointerFindsTheReadyUnitAndItsTapWaitsASecond) {
    BoardScreen s;
    ASSERT_NE(s.board, nullptr);
    // The spawn hook only records the call, so the unit stays on its cell.
    Calls calls(GameHooks::Get());
    s.board->soulPoint = 12;  // enough to spawn any tier
    s.board->AddNewBlock("SheepFarmer", 2);
    s.game.driver.StepSeconds(1);
    HeroControll* unit = s.board->Cell(2)->hero.get();
    ASSERT_NE(unit, nullptr);
    // The pointer aims at the unit that the board holds as ready to spawn. Without one the hand
    // would stay at rest and the checks below would say nothing.
    ASSERT_EQ(s.board->spawnAbleHero.get(), unit);
    s.game.SetTalk(923, {{"Point", "SpawnHero"}, {"Talk", ""}});
    TalkManager* talk = Talk();
    ASSERT_TRUE(talk->DoOpen(923));
    const engine::Vector3 screen = engine::Camera::main()->WorldToScreenPoint(TileMiddle(*s.board->Cell(2)));
    EXPECT_NEAR(Middle(talk->handPoint).x, screen.x, 0.5f);
    EXPECT_NEAR(Middle(talk->handPoint).y, screen.y, 0.5f);
    s.game.driver.StepFrames(2);
    talk->DoNext();
    s.game.driver.StepFrames(1);
    // The spawn comes in the first frame after the press, before the pause.
    EXPECT_EQ(calls.made, std::vector<std::string>{"spawn SheepFarmer"});
    // One frame and 0.9 seconds fall short of the second's pause; a further 0.2 go past it.
    s.game.driver.StepSeconds(0.9);
    EXPECT_EQ(talk->eventIndex, 0);
    s.game.driver.StepSeconds(0.2);
    EXPECT_EQ(talk->eventIndex, 1);
}

TEST(TalkBoard, TheTowerPointersPressTheSkillButtonOfTheirSkill) {
    // TowerTierUp presses the button of the skill LevelUp, and TowerTowerUp that of TowerUp.
    for (const char* arg : {"TowerTierUp", "TowerTowerUp"}) {
        SCOPED_TRACE(arg);
        BoardScreen s;
        ASSERT_NE(s.board, nullptr);
        std::vector<SkillButton*> buttons;
        buttons = BuildSkillButtons(s.board, ui_parts::Canvas("Skills", 0));
        s.game.player().maxSP = 6;  // what the SP-priced buttons ask
        s.game.player().SetSP(6);
        s.game.driver.StepFrames(2);
        auto named = [&](const char* skill) {
            for (SkillButton* b : buttons)
                if (b->skillName == skill) return b;
            // The cast gives this return the same type as the one above, which a lambda without a
            // stated return type needs.
            return static_cast<SkillButton*>(nullptr);
        };
        SkillButton* levelUp = named("LevelUp");
        SkillButton* towerUp = named("TowerUp");
        // A button that is not active could not show the effect of a press, so both must be ready
        // before the step runs.
        ASSERT_TRUE(levelUp && towerUp && levelUp->isActive && towerUp->isActive);
        const int levels = levelUp->levelUpLevel, towers = towerUp->towerLevel;
        s.game.SetTalk(924, {{"Point", arg}, {"Talk", ""}});
        ASSERT_TRUE(Talk()->DoOpen(924));
        s.game.driver.StepFrames(2);
        Talk()->DoNext();
        s.game.driver.StepFrames(2);
        const bool tier = std::string(arg) == "TowerTierUp";
        // Both counters are compared in both cases: the chosen one rises by exactly one and the
        // other must not move.
        EXPECT_EQ(levelUp->levelUpLevel, levels + (tier ? 1 : 0));
        EXPECT_EQ(towerUp->towerLevel, towers + (tier ? 0 : 1));
    }
}
