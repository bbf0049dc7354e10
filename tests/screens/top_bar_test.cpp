/*
 * Checks the top bar by building it over a prepared player, stepping frames and reading the texts,
 * fills and windows it shows. The parts of the bar poll the player's data each frame and redraw a
 * text when its value has changed, so a change made by a test appears after the next step. Tests
 * set up the player, the store and the hooks first and call Build() afterwards. A level-up travels
 * the same way: the player raises a flag, the bar clears it and opens the popup, and the popup
 * queues the reward box. The last tests cover the celebration effect and the check of the level
 * rewards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/animation/animation_system.h"
#include "engine/codec/format.h"
#include "foundation/game_hooks.h"
#include "foundation/game_manager.h"
#include "foundation/level_data.h"
#include "foundation/object_pooler.h"
#include "foundation/ui_parts.h"
#include "screens/open_box.h"
#include "screens/screens.h"
#include "screens/setting_manager.h"
#include "screens/shop_manager.h"
#include "screens/shop_window.h"
#include "screens/top_bar.h"
#include "tests/screens/screens_fixture.h"
#include "tests/support/temp_dir.h"

using screenstest::ScreensGame;
using screenstest::Shown;
using screenstest::TextOf;

namespace {

// The game with the app manager; the top bar is built once the test has set the player up.
class BarGame : public ScreensGame {
  public:
    BarGame() { Start(); }
    // For tests that end one game and start another on the same save folder.
    explicit BarGame(const std::filesystem::path& folder) : ScreensGame(folder) { Start(); }

    // The bar built now: its first frame is the next one.
    TopBar& Build() {
        // The returned parts are kept in the member, since the accessors below read them from
        // there.
        bar = BuildTopBar(screen_order::kTopBar, screen_order::kLevelUp);
        return bar;
    }
    int Now() { return GameManager::GetCurrentTime(); }
    // Moves the clock without running a frame, so the bar learns of it with the next step.
    void Jump(double seconds) { engine().clock().Jump(seconds); }
    // This accessor and the two below it dereference parts that Build() fills in, so they may be
    // used only after it.
    ResourceUI& resources() { return *bar.resources; }
    PlayerInfoManager& info() { return *bar.playerInfo; }
    LevelUp& popup() { return *bar.levelUp; }

    TopBar bar;
};

}  // namespace

TEST(TopBar, TheFirstFrameDrawsEveryCounterEvenAtZero) {
    BarGame g;
    PlayerData& p = g.player();
    p.SetGold(0);
    p.SetCristal(0);
    p.SetSoulStone(0);
    p.SetTicket(0);
    g.Build();
    // Before the first frame the counters are empty, so a "0" seen later was drawn by that frame.
    for (const auto* text : {&g.resources().goldText, &g.resources().cristalText, &g.resources().cubeText})
        EXPECT_EQ(TextOf(*text), "");
    g.driver.StepFrames(1);
    // A value of zero must count as a change the first time. A counter that took 0 as already
    // drawn would stay blank here.
    EXPECT_EQ(TextOf(g.resources().goldText), "0");
    EXPECT_EQ(TextOf(g.resources().cristalText), "0");
    EXPECT_EQ(TextOf(g.resources().cubeText), "0");
    EXPECT_EQ(TextOf(g.resources().ticketText), "0/5");
    p.SetGold(1234567);
    g.driver.StepFrames(1);
    EXPECT_EQ(TextOf(g.resources().goldText), "1,234,567");
}

TEST(TopBar, TheTicketTimerShowsMaxTheRefillOrTheUnlimitedDays) {
    struct Case {
        const char* name;
        int tickets;
        int refillIn;     // seconds to the next refill; 0: none pending
        int unlimitedIn;  // seconds to the end of unlimited tickets; 0: none
        const char* time;
        const char* count;
        bool countShown;
    };
    // 3661 seconds are 1 hour, 1 minute and 1 second, and 7322 are twice that. An overdue refill
    // stops at zero instead of going negative. From one day upwards the unlimited period is shown
    // in whole days, so two days and 5 seconds read "D-2", and its time takes the place of the
    // pending refill's.
    const Case cases[] = {
        {"full, nothing pending", 5, 0, 0, "MAX", "5/5", true},
        {"a refill pending", 3, 3661, 0, "01:01:01", "3/5", true},
        {"a refill overdue", 3, -10, 0, "00:00:00", "3/5", true},
        {"unlimited for two days", 3, 3600, 2 * 86400 + 5, "D-2", "5/5", false},
        {"unlimited for less than a day", 3, 3600, 7322, "02:02:02", "5/5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BarGame g;
        PlayerData& p = g.player();
        p.SetTicket(c.tickets);
        // Zero stands for no pending refill, so it is not offset by the current time.
        p.nextTimeToTicket = c.refillIn ? g.Now() + c.refillIn : 0;
        if (c.unlimitedIn) g.store().SetInt("UnlimitTicketTime", g.Now() + c.unlimitedIn);
        g.Build();
        g.driver.StepFrames(1);
        EXPECT_EQ(TextOf(g.resources().ticketTimeText), c.time);
        // During the unlimited period the hidden count reads 5/5 although the player holds 3.
        EXPECT_EQ(TextOf(g.resources().ticketText), c.count);
        EXPECT_EQ(Shown(g.resources().ticketText), c.countShown);
        // The count and the unlimited mark share the place: exactly one of them is shown.
        EXPECT_EQ(Shown(g.resources().unlimitTicket), !c.countShown);
    }
}

TEST(TopBar, AnOverdueRefillIsPaidAndTheNextCountsDown) {
    BarGame g;
    g.player().SetTicket(3);
    g.player().nextTimeToTicket = g.Now() - 10;
    g.Build();
    // The overdue case above still shows 3/5 after one frame; the paid ticket is seen after the
    // second.
    g.driver.StepFrames(2);
    EXPECT_EQ(g.player().Ticket(), 4);
    EXPECT_EQ(TextOf(g.resources().ticketText), "4/5");
    // The next refill is counted from the moment the last one was due, not from now: 3600 seconds
    // less the 10 already passed leave 3590, which is 59:50.
    EXPECT_EQ(TextOf(g.resources().ticketTimeText), "00:59:50");
}

TEST(TopBar, TheCountComesBackAtOnceWhenTheUnlimitedPeriodEnds) {
    BarGame g;
    g.player().SetTicket(2);
    g.store().SetInt("UnlimitTicketTime", g.Now() + 2 * 86400 + 30);
    g.Build();
    g.driver.StepFrames(1);
    ASSERT_EQ(TextOf(g.resources().ticketTimeText), "D-2");
    ASSERT_EQ(TextOf(g.resources().ticketText), "5/5");
    // The value itself is raised to the maximum for the period, while the player's own 2 tickets
    // are kept.
    EXPECT_EQ(g.resources().ticketValue, g.resources().ticketMaxValue);
    // Lands on the end of the period. A single frame then has to bring back the count, the 2 and
    // the ordinary timer.
    g.Jump(2 * 86400 + 30);
    g.driver.StepFrames(1);
    EXPECT_EQ(TextOf(g.resources().ticketText), "2/5");
    EXPECT_TRUE(Shown(g.resources().ticketText));
    EXPECT_FALSE(Shown(g.resources().unlimitTicket));
    EXPECT_EQ(TextOf(g.resources().ticketTimeText).find("D-"), std::string::npos);
}

TEST(TopBar, AFrameWithNothingChangedRewritesNoText) {
    BarGame g;
    // With all tickets held the timer reads "MAX". A running countdown would rewrite its text each
    // second and upset the check.
    g.player().SetTicket(5);
    g.Build();
    g.driver.StepFrames(2);
    ResourceUI& r = g.resources();
    PlayerInfoManager& info = g.info();
    const std::vector<engine::Text*> texts = {
        r.goldText.get(),       r.cristalText.get(),    r.cubeText.get(),     r.ticketText.get(),
        r.ticketTimeText.get(), info.nicnameText.get(), info.levelText.get(), info.expText.get()};
    // Marks each text from outside: the bar compares values and not texts, so the mark stays until
    // something is really redrawn.
    for (engine::Text* t : texts)
        t->text = "untouched";
    g.driver.StepFrames(3);
    for (engine::Text* t : texts)
        EXPECT_EQ(t->text, "untouched") << t->gameObject()->name();
    // One changed value redraws its own text and leaves its neighbour's mark alone.
    g.player().SetGold(7);
    g.driver.StepFrames(1);
    EXPECT_EQ(r.goldText->text, "7");
    EXPECT_EQ(r.cristalText->text, "untouched");
}

TEST(TopBar, ThePanelShowsTheStoredNameTheLevelTheExperienceAndTheNextReward) {
    struct Case {
        const char* name;
        int level;
        int exp;
        bool equalRequirements;  // the previous level asks as much as this one
        float fill;
        const char* expText;
    };
    // Level 1 asks 20 in total, level 2 50, level 3 90.
    const Case cases[] = {
        {"level 1", 1, 5, false, 0.25f, "5/20"},
        {"level 3", 3, 70, false, 0.5f, "70/90"},
        {"equal requirements", 2, 20, true, 1.0f, "20/20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BarGame g;
        engine::Prefs::Plain().SetString(PlayerInfoManager::playerNamePrefKey, "Rin");
        // The array starts at level 1, so index 1 is level 2. It then asks the same 20 as level 1,
        // which leaves a span of zero between the two.
        if (c.equalRequirements)
            LevelData::Instance()->db.dataArray[1].exp = LevelData::Instance()->db.dataArray[0].exp;
        g.player().level = c.level;
        // Written to the field directly, because SetExp can raise the level, as the level-up test
        // below uses it to do.
        g.player().exp = c.exp;
        g.Build();
        g.driver.StepFrames(1);
        EXPECT_EQ(TextOf(g.info().nicnameText), "Rin");
        EXPECT_EQ(TextOf(g.info().levelText), std::to_string(c.level));
        EXPECT_EQ(TextOf(g.info().expText), c.expText);
        // The bar covers the current level's span, while the text shows totals. At level 3, 70
        // lies between 50 and 90, so (70 - 50) / (90 - 50) is 0.5. At level 1 it is 5 / 20. With
        // equal requirements the span is zero, and the bar is full instead of dividing by it.
        EXPECT_FLOAT_EQ(g.info().expBar->fillAmount(), c.fill);
        const std::string reward = LevelData::Instance()->Find(c.level)->expreward;
        // The reward's key doubles as the name of the skin that the figure wears.
        EXPECT_EQ(g.info().rewardAnimation->skin(), reward);
        EXPECT_FALSE(g.player().isLevelUp);
    }
}

TEST(TopBar, TheSoulGaugeFillsTowardsItsMaximumAndStaysEmptyWithoutOne) {
    struct Case {
        int soul;
        int max;
        float fill;
    };
    // 250 of 1000 fills a quarter, 1500 of 1000 is capped at full, and a maximum of 0 gives an
    // empty bar rather than a division by zero.
    for (const Case& c : {Case{250, 1000, 0.25f}, Case{1500, 1000, 1.0f}, Case{250, 0, 0.0f}}) {
        SCOPED_TRACE(std::to_string(c.soul) + " of " + std::to_string(c.max));
        BarGame g;
        g.player().SetSoulStone(c.soul);
        g.player().maxSoulStone = c.max;
        engine::GameObject* go = engine::GameObject::Create("Gauge");
        auto* gauge = go->AddComponent<SoulBallUI>();
        // The text and the bar are put in by hand before the first frame, which is when the gauge
        // first draws into them.
        gauge->soulBallText = ui_parts::Label(ui_parts::Box("Text", go, {0, 0}, {100, 30}), "", 20);
        gauge->soulBallBar = ui_parts::Picture(ui_parts::Box("Bar", go, {0, 0}, {100, 10}), "bar_time");
        g.driver.StepFrames(1);
        EXPECT_EQ(TextOf(gauge->soulBallText), engine::FormatNumber(c.soul, "#,##0"));
        EXPECT_FLOAT_EQ(gauge->soulBallBar->fillAmount(), c.fill);
    }
}

TEST(TopBar, ALevelUpOpensThePopupOnceAndQueuesItsRewardAsItOpens) {
    BarGame g;
    g.player().level = 1;
    g.Build();
    g.driver.StepFrames(1);
    EXPECT_FALSE(Shown(g.popup().gameObject()));
    // Level 1 asks 20 in total, so exactly 20 is enough. SetExp raises the flag, and the bar acts
    // on it in the coming frames.
    g.player().SetExp(20);
    ASSERT_TRUE(g.player().isLevelUp);
    g.driver.StepFrames(2);
    // The bar has to take the flag down as it opens the popup, or the popup would open again with
    // each frame.
    EXPECT_FALSE(g.player().isLevelUp);
    EXPECT_TRUE(Shown(g.popup().gameObject()));
    EXPECT_EQ(TextOf(g.popup().levelText), "2");
    // The reward belongs to the level just reached, 2, and not to the one left.
    const std::string reward = LevelData::Instance()->Find(2)->expreward;
    ASSERT_EQ(g.boxes().RewardList().size(), 1u);
    EXPECT_EQ(g.boxes().RewardList()[0].key, reward);
    EXPECT_EQ(g.boxes().RewardList()[0].count, 1);
    // Closed twice, by its button and by the back key: hidden, and still one reward queued.
    g.Click(g.driver.Find("LevelUpCanvas/LevelUpPopup/Panel/CloseButton"));
    g.driver.StepFrames(1);
    EXPECT_FALSE(Shown(g.popup().gameObject()));
    g.popup().Close();
    g.driver.StepFrames(1);
    // Queueing happens in the opening, so closing any number of times adds nothing.
    EXPECT_EQ(g.boxes().RewardList().size(), 1u);
}

TEST(TopBar, TheBackKeyClosesTheLevelUpPopup) {
    BarGame g;
    g.Build();
    g.driver.StepFrames(1);
    // Opened directly, without a level-up, so the one box queued below comes from Open itself.
    g.popup().Open(4, "Box1", 1);
    g.driver.StepFrames(1);
    g.driver.PressBack();
    g.driver.StepFrames(2);
    EXPECT_FALSE(Shown(g.popup().gameObject()));
    EXPECT_EQ(g.boxes().RewardList().size(), 1u);
}

TEST(TopBar, ALevelUpsRewardSurvivesAQuitWithThePopupUp) {
    testsupport::TempDir folder;
    std::string reward;
    {
        BarGame g(folder.path());
        g.Build();
        g.driver.StepFrames(1);
        // Asks the player for the total needed, so the test holds whatever level the new save
        // starts at.
        g.player().SetExp(g.player().GetNextExp(g.player().Level()));
        g.driver.StepFrames(2);
        ASSERT_TRUE(Shown(g.popup().gameObject()));
        // Remembered outside the block, to be compared with what the next game loads.
        reward = g.boxes().RewardList().at(0).key;
    }  // the app ends with the popup showing
    // No bar is built this time: the queue must come from the save, written before the popup was
    // closed.
    BarGame again(folder.path());
    ASSERT_EQ(again.boxes().RewardList().size(), 1u);
    EXPECT_EQ(again.boxes().RewardList()[0].key, reward);
}

TEST(TopBar, TheNameButtonShowsTheNameWindowWithTheFieldItsOwnerPutsIn) {
    BarGame g;
    engine::GameObject* given = nullptr;
    // Has to be set before Build(), which makes the name window and hands it to this hook to have
    // the field put in.
    GameHooks::Get().buildNameField = [&given](engine::GameObject* window) { given = window; };
    g.Build();
    g.driver.StepFrames(1);
    ASSERT_NE(given, nullptr);
    EXPECT_FALSE(Shown(g.info().changeNameUI));
    g.Click(g.driver.Find("TopBarCanvas/TopBar/PlayerInfo/Avatar"));
    g.driver.StepFrames(1);
    EXPECT_TRUE(Shown(g.info().changeNameUI));
    // The hook was given the very window that the button shows, so a field put in there appears
    // with it.
    EXPECT_EQ(given, g.info().changeNameUI.get());
}

TEST(TopBar, EachCountersPlusOpensTheShopOnItsSectionWithTheCoinSound) {
    for (const char* counter : {"Cristal", "Gold", "SoulStone", "Ticket"}) {
        SCOPED_TRACE(counter);
        BarGame g;
        ShopManager* shop = BuildShopWindow(ui_parts::Canvas("ShopCanvas", screen_order::kShop));
        // Hidden first, so that finding it shown later proves the button opened it.
        shop->gameObject()->SetActive(false);
        g.Build();
        g.driver.StepFrames(2);
        // The logs and sounds of the start are dropped, because the checks below look at the first
        // event and at the full list of sounds.
        g.ClearLogs();
        g.TakePlayed();
        g.Click(g.driver.Find(std::string("TopBarCanvas/TopBar/") + counter + "/Plus"));
        g.driver.StepFrames(1);
        EXPECT_TRUE(Shown(shop->gameObject()));
        ASSERT_FALSE(g.events().empty());
        // The counter's name is used twice: as the object's name in the path clicked and as the
        // section reported.
        EXPECT_EQ(g.events()[0], (kits::AnalyticsEvent{"MainMenu", {{"Shop", std::string(counter)}}}));
        // The order counts: the window's opening sound comes before the coin.
        EXPECT_EQ(g.TakePlayed(), (std::vector<std::string>{"sfx_open", "sfx_coin"}));
    }
}

TEST(TopBar, TheSettingsButtonOpensTheSettingsWindow) {
    BarGame g;
    SettingManager* settings = BuildSettingWindow(screen_order::kSettings);
    g.Build();
    g.driver.StepFrames(2);
    // The canvas is what is shown and hidden here, so it is checked before the click and after it.
    ASSERT_FALSE(Shown(settings->canvas.get()));
    g.Click(g.driver.Find("TopBarCanvas/TopBar/SettingButton"));
    g.driver.StepFrames(1);
    EXPECT_TRUE(Shown(settings->canvas.get()));
}

TEST(TopBar, ASecondCelebrationObjectDestroysItself) {
    BarGame g;
    engine::GameObject* first = engine::GameObject::Create("First");
    first->AddComponent<ParticleUI>();
    // Held by a Ref, which turns false once the object is destroyed; a plain pointer could not be
    // tested for that.
    engine::Ref<engine::GameObject> second = engine::GameObject::Create("Second");
    second->AddComponent<ParticleUI>();
    g.driver.StepFrames(1);
    EXPECT_EQ(ParticleUI::Instance(), first->GetComponent<ParticleUI>());
    EXPECT_FALSE(second);
    EXPECT_FALSE(first->activeSelf());  // hidden before its first frame
}

TEST(TopBar, TheCelebrationRainsAnEffectFromTheFastPoolEverySecond) {
    BarGame g;
    // The pools fill over several frames, and the effect is taken from one of them.
    ASSERT_TRUE(g.driver.StepUntil([] { return ObjectPoolsLoaded(); }, 600));
    auto* rain = engine::GameObject::Create("Rain")->AddComponent<ParticleUI>();
    // The component hides its object before its first frame, as the test above shows, so that
    // frame is let pass before the rain is started.
    g.driver.StepFrames(1);
    rain->StartParticle();
    // Each effect goes back to its pool when it has played, so the copies seen below it are gathered.
    std::set<const engine::GameObject*> seen;
    auto step = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            g.driver.StepFrames(1);
            for (const engine::Transform* child : rain->transform()->children())
                if (child->gameObject()->name() == ParticleUI::kEffect) seen.insert(child->gameObject());
        }
    };
    // At 60 frames a second the first effect is due in frame 60 and the second in frame 120.
    // Checking after 59, 60, 119 and 120 frames catches one that comes a frame early or late.
    step(59);
    EXPECT_EQ(seen.size(), 0u);
    step(1);
    EXPECT_EQ(seen.size(), 1u);
    step(59);
    EXPECT_EQ(seen.size(), 1u);
    step(1);
    EXPECT_EQ(seen.size(), 2u);
}

TEST(TopBar, LevelRewardsMustBeBoxesWithASkinOfTheBoxFigure) {
    BarGame g;
    const auto figure = g.engine().System<engine::AnimationSystem>().Skeleton("box");
    ASSERT_TRUE(figure);
    // An empty text means that no problem was found; otherwise the text names the level and what
    // is wrong with it.
    EXPECT_EQ(CheckLevelRewards(LevelData::Instance()->db, g.boxes(), figure.get()), "");
    struct Case {
        const char* reward;
        const char* problem;
    };
    for (const Case& c :
         {Case{"Gold", "no box of boxes.json"}, Case{"", "no box of boxes.json"}, Case{"StartBox", ""}}) {
        SCOPED_TRACE(c.reward);
        // A copy for each case, so that a changed reward does not reach the shared table or the
        // next case.
        LevelDB levels = LevelData::Instance()->db;
        // Index 3 is level 4, the level that the message has to name.
        levels.dataArray[3].expreward = c.reward;
        const std::string wrong = CheckLevelRewards(levels, g.boxes(), figure.get());
        if (*c.problem == 0) {
            EXPECT_EQ(wrong, "");
        } else {
            EXPECT_NE(wrong.find("level 4"), std::string::npos) << wrong;
            EXPECT_NE(wrong.find(c.problem), std::string::npos) << wrong;
        }
    }
    engine::SkeletonData bare = *figure;
    // The boxes remain valid here, but the figure has lost all skins except two, so a reward that
    // needs another one must be reported.
    bare.skins = {"default", "Box1"};
    EXPECT_NE(CheckLevelRewards(LevelData::Instance()->db, g.boxes(), &bare).find("no skin"),
              std::string::npos);
}
