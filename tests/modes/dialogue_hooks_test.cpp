// What the dialogue steps reach of the idle run through the game's hooks: the run's close, reset and clear,
// the menu's pages, the quest list, the return window, the hero rows' level-up, the home panel's scroll view
// and buttons; nothing at all in a scene without the run. The home panel's return and restart ask through
// their events, and a locked tab stays locked under a press.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/time.h"
#include "engine/ui/ui_scroll.h"
#include "foundation/game_hooks.h"
#include "foundation/game_manager.h"
#include "foundation/player_data.h"
#include "modes/idle_menu_ui.h"
#include "modes/idle_quests.h"
#include "modes/idle_return_ui.h"
#include "modes/research_manager.h"
#include "modes/research_windows.h"
#include "screens/talk_manager.h"
#include "tests/modes/idle_fixture.h"
#include "tests/modes/research_fixture.h"

namespace {

using idletest::QuietIdle;

// Null counts as not shown, so the result of a lookup that found nothing can be passed straight
// in. activeInHierarchy is also false when a parent is switched off, which activeSelf would miss.
bool Shown(const engine::GameObject* go) {
    return go && go->activeInHierarchy();
}

// The run once the scene's fade has cleared, so that presses land.
class HookedIdle : public QuietIdle {
  public:
    // ASSERT_ macros return from the function and cannot be used in a constructor, so a fade that
    // never clears is recorded as a failure and the test body still runs.
    HookedIdle() {
        EXPECT_TRUE(StepUntil([] { return !GameManager::instance()->IsFading(); }));
    }
    IdleMenuUI& menu() { return *IdleMenuUI::Instance(); }
    // The home panel is a component of menus[1] itself, the quest page, so the tests open the
    // quest menu before they press or scroll anything on it.
    IdleHomeUI& home() { return *menu().menus[1]->GetComponent<IdleHomeUI>(); }
    GameHooks& hooks() { return GameHooks::Get(); }
    // A press and release over the middle of a UI object.
    void Press(const engine::GameObject* go) {
        // ASSERT_NE leaves only Press: after a null object the calling test goes on, with the
        // failure already recorded.
        ASSERT_NE(go, nullptr);
        const engine::Rect r = engine::GetRectTransform(go)->worldRect();
        // The rectangle's x and y are its low corner, so half of each size leads to the middle.
        // The same point serves as start and end, which makes a tap and not a drag.
        const engine::Vector2 at{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
        Touch(at, at);
    }
};

TEST(DialogueHooks, TheMenusPagesOpenWithTheirPlaySwitch) {
    struct Case {
        int page;
        PLAYSWITCH playSwitch;
    };
    // The first element is spelled Case so that the list's type can be deduced; the bare braces
    // after it convert to that type.
    for (const Case c :
         {Case{0, PLAYSWITCH::HeroMenu}, {1, PLAYSWITCH::QuestMenu}, {2, PLAYSWITCH::ShopMenu}}) {
        SCOPED_TRACE(c.page);
        // Each page gets a new game, so a page or switch left over from one case cannot satisfy
        // the next.
        HookedIdle g;
        g.hooks().idleOpenMenu(c.page);
        g.Step(2);
        EXPECT_EQ(g.player().GetPlaySwitch(c.playSwitch), 1);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Shown(g.menu().menus[static_cast<size_t>(i)].get()), i == c.page) << i;
    }
}

TEST(DialogueHooks, TheQuestListAndTheReturnWindowOpenAndTheReturnStopsGameTime) {
    HookedIdle g;
    QuestListUI* list = engine::FindObjectOfType<QuestListUI>(true);
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(Shown(list->canvas.get()));
    g.hooks().idleOpenQuestList();
    EXPECT_TRUE(Shown(list->canvas.get()));

    IdleBattleReturnUI& window = *g.manager().returnUI;
    g.hooks().idleOpenReturn();
    EXPECT_TRUE(window.windowUI->activeSelf());
    // The time scale is global to the engine, not the window's own, so 0 stops scaled time for
    // everything else in the scene too.
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    window.Close();
}

TEST(DialogueHooks, TheLevelUpReachesTheNamedHerosRowOnly) {
    HookedIdle g;
    // The rows belong to the hero page, so it is opened and given two frames before the hook is
    // called.
    g.menu().OpenHeroMenu();
    g.Step(2);
    g.hooks().idleDeLevelUp("SheepFarmer");
    // Slot 0 holds the named hero and rises to level 2, while its neighbour in slot 1 still stands
    // at 1; a hook that raised the whole squad would fail here.
    EXPECT_EQ(g.player().GetDecSlot(0, 0)->level, 2);
    EXPECT_EQ(g.player().GetDecSlot(0, 1)->level, 1);
}

TEST(DialogueHooks, TheHomePanelsButtonsAndScrollViewAreThePointersTargets) {
    HookedIdle g;
    IdleHomeUI& home = g.home();
    struct Case {
        const char* button;
        const char* object;
    };
    // The hook's short names need not resemble the object names: "quest" leads to ListButton.
    for (const Case c :
         {Case{"restart", "RestartButton"}, {"return", "ReturnButton"}, {"quest", "ListButton"}}) {
        engine::RectTransform* target = g.hooks().idleHomeButton(c.button);
        ASSERT_NE(target, nullptr) << c.button;
        EXPECT_EQ(target->gameObject()->name(), c.object);
    }
    // A name that belongs to none of the panel's buttons gives null, so callers of the hook have
    // to check its result.
    EXPECT_EQ(g.hooks().idleHomeButton("shop"), nullptr);

    // The panel's entries all lie in the scroll view's content, which scrolls once it is taller than the
    // view.
    engine::ScrollRect& scroll = *home.scrollRect;
    for (engine::RectTransform* button :
         {home.restartButton.get(), home.returnButton.get(), home.questButton.get()})
        EXPECT_TRUE(button->transform()->IsChildOf(scroll.content->transform()));
    g.menu().OpenQuestMenu();
    g.Step();
    const float view = scroll.viewRect()->rect().height;
    // Twice the view's height leaves one full view of travel, so that positions 0 and 1 are really
    // apart.
    scroll.content->SetSizeDelta({scroll.content->sizeDelta().x, view * 2});
    g.Step();
    // 0 is the bottom of the content and 1 the top. Going back to 0 makes the hook scroll in both
    // directions, wherever the view started.
    for (const float to : {0.0f, 1.0f, 0.0f}) {
        g.hooks().idleHomeScroll(to);
        EXPECT_NEAR(scroll.verticalNormalizedPosition(), to, 1e-4) << to;
    }
}

TEST(DialogueHooks, TheRunsClearCloseAndResetAreThePanelsOwn) {
    {
        HookedIdle g;
        g.hooks().idleClearAll();
        // The counter tells a clear that went through from one that was refused, so the repeat
        // below has to leave it at 1.
        EXPECT_EQ(g.store().GetInt("IdleClearCount"), 1);
        g.hooks().idleClearAll();  // cooling down
        EXPECT_EQ(g.store().GetInt("IdleClearCount"), 1);
    }
    struct Case {
        const char* name;
        // A lambda without captures converts to this plain function pointer, which lets each row
        // of the table carry its own hook call.
        void (*call)(GameHooks&);
        const char* counter;
    };
    const Case cases[] = {{"close", [](GameHooks& h) { h.idleClose(); }, "IdleCloseCount"},
                          {"reset", [](GameHooks& h) { h.idleReset(); }, "IdlePlayCount"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HookedIdle g;
        c.call(g.hooks());
        EXPECT_EQ(g.store().GetInt(c.counter), 1);
        EXPECT_TRUE(
            g.StepUntil([] { return engine::SceneManager::GetActiveScene().name() == "MainMenuScene"; }));
    }
}

TEST(DialogueHooks, TheResearchDeckIsTheFoundPileAndItsListOpens) {
    researchtest::ResearchGame game;
    game.Open();
    GameHooks& hooks = GameHooks::Get();
    engine::RectTransform* deck = hooks.researchCardDec();
    ASSERT_NE(deck, nullptr);
    // Compared by address: the hook hands out the very object the research manager holds, not a
    // copy or another one of the same name.
    EXPECT_EQ(deck, game.research().cardDec.get());
    EXPECT_EQ(deck->gameObject()->name(), "Found");
    EXPECT_EQ(game.research().cardDecIndex, 3);  // still the research squad
    EXPECT_FALSE(game.list().gameObject()->activeSelf());
    hooks.researchOpenList();
    EXPECT_TRUE(game.list().gameObject()->activeSelf());
}

TEST(DialogueHooks, WithoutTheRunTheHooksDoNothingAndMakeNothing) {
    scenetest::SceneGame g;
    g.Load("Elsewhere");
    GameHooks& hooks = GameHooks::Get();
    hooks.idleReset();
    hooks.idleClose();
    hooks.idleClearAll();
    for (int page = 0; page < 3; ++page)
        hooks.idleOpenMenu(page);
    hooks.idleOpenQuestList();
    hooks.idleOpenReturn();
    hooks.idleDeLevelUp("SheepFarmer");
    hooks.idleHomeScroll(1);
    EXPECT_EQ(hooks.idleHomeButton("restart"), nullptr);
    EXPECT_EQ(hooks.researchCardDec(), nullptr);
    hooks.researchOpenList();
    hooks.stageTouchSpawnHero(nullptr);
    g.Step(2);
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Elsewhere");
    // The true argument also finds inactive objects, so a hook that made its window and left it
    // hidden would be caught.
    EXPECT_EQ(engine::FindObjectOfType<IdleMenuUI>(true), nullptr);
    EXPECT_EQ(engine::FindObjectOfType<QuestListUI>(true), nullptr);
    EXPECT_EQ(engine::FindObjectOfType<IdleBattleReturnUI>(true), nullptr);
    EXPECT_EQ(engine::FindObjectOfType<IdleHomeUI>(true), nullptr);
    // The stored state must stay untouched as well: asking for page 0 without a menu may not set
    // that page's switch.
    EXPECT_EQ(g.player().GetPlaySwitch(PLAYSWITCH::HeroMenu), 0);
    EXPECT_TRUE(g.errors().empty());
}

// ---------------------------------------------------------------- the home panel and the locks

TEST(IdleHomeEvents, TheReturnAndTheRestartAskThroughTheirEvents) {
    struct Case {
        const char* button;
        int event;
    };
    for (const Case c : {Case{"ReturnButton", 19}, {"RestartButton", 38}}) {
        SCOPED_TRACE(c.button);
        HookedIdle g;
        // stageIndex() returns a reference to the run's static counter, so this changes the
        // running game. It comes before the page opens, so that the return is already unlocked
        // when the button is pressed.
        IdleBattleManager::stageIndex() = 20;  // the return opens at stage 20
        g.menu().OpenQuestMenu();
        g.Step(2);
        TalkManager& talk = *TalkManager::Instance();
        talk.SetCompleted(c.event);  // raised even when seen before
        ASSERT_FALSE(Shown(g.home().returnLock.get()));
        g.Press(engine::GameObject::Find(c.button));
        g.Step();
        ASSERT_TRUE(TalkManager::isPlay());
        EXPECT_EQ(talk.talkKey, c.event);
        // Compared with what TextOf makes of the event's own row and not with a literal, so the
        // wording can change without touching this test.
        EXPECT_EQ(talk.infoText->text, TalkManager::TextOf(*talk.FindByKey(c.event)));
        EXPECT_TRUE(talk.selectButton->activeSelf());
        // Nothing is done before the answer.
        EXPECT_EQ(g.store().GetInt("IdleClearCount"), 0);
        EXPECT_FALSE(g.manager().returnUI->windowUI->activeSelf());
        // Turning the offer down must leave the run as it was: nothing cleared and the state still
        // Play.
        talk.DoNO();
        g.Step(2);
        EXPECT_EQ(g.store().GetInt("IdleClearCount"), 0);
        EXPECT_EQ(g.stages().state, BattleState::Play);
    }
}

TEST(IdleHomeEvents, APressOnALockedTabLeavesItLocked) {
    for (const char* tab : {"Heroes", "Quest", "Shop"}) {
        SCOPED_TRACE(tab);
        HookedIdle g;
        g.Step(2);
        engine::GameObject* lock = engine::GameObject::Find(std::string(tab) + "Lock");
        ASSERT_TRUE(Shown(lock));
        g.Press(lock);
        g.Step(2);
        EXPECT_TRUE(Shown(lock));
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(Shown(g.menu().menus[static_cast<size_t>(i)].get())) << i;
        // All three switches are read, not just the pressed tab's, since a press that went to the
        // wrong tab would show up there.
        for (PLAYSWITCH s : {PLAYSWITCH::HeroMenu, PLAYSWITCH::QuestMenu, PLAYSWITCH::ShopMenu})
            EXPECT_EQ(g.player().GetPlaySwitch(s), 0);
    }
}

}  // namespace
