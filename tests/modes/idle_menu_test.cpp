// The idle scene's bottom menu: the hero rows (costs, holy stones, tier locks, level-ups), the menu's locks,
// panels and badges, and the home panel's return, progress and board-clear lock.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine.h"
#include "foundation/game_manager.h"
#include "foundation/heros_data.h"
#include "foundation/inven_data.h"
#include "foundation/player_data.h"
#include "modes/idle_heros_ui.h"
#include "modes/idle_menu_ui.h"
#include "modes/idle_return_ui.h"
#include "screens/hero_info.h"
#include "screens/talk_manager.h"
#include "tests/modes/idle_fixture.h"

namespace {

using idletest::QuietIdle;

// The run with its hero panel open and one of its rows at hand.
class MenuIdle : public QuietIdle {
  public:
    // QuietIdle has already entered the scene and stopped the manager's coroutines. The two frames
    // after the open let the list build its cells, which row() then looks up by name.
    MenuIdle() {
        menu().OpenHeroMenu();
        Step(2);
    }
    IdleMenuUI& menu() { return *IdleMenuUI::Instance(); }
    engine::GameObject* panel(int i) { return menu().menus[static_cast<size_t>(i)].get(); }
    // The list names its cells by data index, so Hero0 is the first row. Tests reuse this one cell
    // for other slots by calling Set with the slot they need.
    HeroIdleCellView& row() {
        engine::GameObject* go = engine::GameObject::Find("Hero0");
        EXPECT_NE(go, nullptr);
        return *go->GetComponent<HeroIdleCellView>();
    }
    // One pass of the menu's refresh.
    void Tick() { Step(2); }
};

// Reads only the object's own flag, so an object under a hidden parent still counts as shown. An
// empty reference counts as hidden, so a false result alone does not prove that the object exists.
bool Shown(const engine::Ref<engine::GameObject>& go) {
    return go && go->activeSelf();
}

TEST(IdleHeroPanel, TheLevelUpCostGrowsATenthALevelFromTheTiersPrice) {
    MenuIdle g;
    // A row unlocks only when the board's highest tile is above its tier, and a row's tier is its
    // slot plus 1. With sixteen rows, 17 opens them all, so the tier lock plays no part here.
    g.board().highValue = 17;
    struct Case {
        int slot, level, cost;
        const char* text;
    };
    // The base price is 100 for slot 0 and doubles with each slot; the tenth compounds per level.
    // Slot 2 at level 1 gives 400 * 1.1 = 440, and slot 0 at level 3 gives 100 * 1.1^3 = 133.1,
    // shown as 133. A flat tenth per level would give 130.
    const Case cases[] = {{0, 1, 110, "110"}, {2, 1, 440, "440"}, {0, 3, 133, "133"}, {4, 1, 1760, "1,760"}};
    for (const Case& c : cases) {
        // SetDecSlotLevel counts slots from 0, as row.Set does, while GetDecSlotLevel takes the
        // tier, counted from 1. Slot 1 written here is read back as 2, so mixing the two reads the
        // neighbouring hero.
        g.player().SetDecSlotLevel(0, c.slot, c.level);
        HeroIdleCellView& row = g.row();
        row.Set(c.slot);
        EXPECT_EQ(row.goldCost, c.cost) << "slot " << c.slot << " level " << c.level;
        EXPECT_EQ(row.goldText->text, c.text);
        EXPECT_EQ(row.redGoldText->text, c.text);
    }
}

TEST(IdleHeroPanel, RowsShowEmptySlotsTierLocksAndStats) {
    MenuIdle g;
    HeroIdleCellView& row = g.row();
    // With no gold even the cheapest upgrade is out of reach, which the low button check further
    // down relies on.
    g.player().SetGold(0);

    row.Set(7);  // an empty slot
    EXPECT_TRUE(Shown(row.lockUI));
    EXPECT_FALSE(Shown(row.stateUI));
    EXPECT_FALSE(Shown(row.rewardUI));

    // Tier 5 while the board's highest tile is 5: locked, the bar full; at 6 the stats and the cost.
    g.board().highValue = 5;
    row.Set(4);
    EXPECT_TRUE(Shown(row.tierLockUI));
    EXPECT_FLOAT_EQ(row.tierLockBar->transform()->localScale().x, 1.0f);
    EXPECT_EQ(row.tierLockText->text, "Tier 5");
    g.board().highValue = 4;
    row.Set(4);
    // The bar's width is the highest tile over the row's tier: 4 / 5 = 0.8. A tile of 5 fills it
    // while the lock still holds, because unlocking takes a tile above the tier.
    EXPECT_FLOAT_EQ(row.tierLockBar->transform()->localScale().x, 0.8f);
    g.board().highValue = 6;
    row.Set(4);
    EXPECT_FALSE(Shown(row.tierLockUI));
    EXPECT_TRUE(Shown(row.stateUI));
    EXPECT_EQ(row.levelText->text, "LEVEL 1");
    EXPECT_TRUE(Shown(row.lowButton));  // no gold
    EXPECT_FALSE(Shown(row.okButton));

    // Stats of level L + 2I - 2; a farmer shows its gold bonus, the others do not.
    g.board().highValue = 17;
    g.player().SetDecSlotLevel(0, 1, 2);
    InvenData::Find("SheepMilita")->level = 3;
    row.Set(1);
    const SHeroDB& milita = *HerosData::Instance()->FindByKey("SheepMilita");
    // Slot level 2 and inventory level 3 give 2 + 2 * 3 - 2 = 6. The texts are compared with the
    // stats cut to whole numbers, not rounded.
    const HeroStat at6 = HerosData::GetStat(milita, 6);
    EXPECT_EQ(row.healthText->text, std::to_string(static_cast<int>(at6.maxHealth)));
    EXPECT_EQ(row.damageText->text, std::to_string(static_cast<int>(at6.damage)));
    EXPECT_TRUE(Shown(row.healthStat));
    EXPECT_FALSE(Shown(row.goldBonusStat));
    // Enough for the farmer's 110, so the low button must go when the row is set again.
    g.player().SetGold(1000);
    row.Set(0);
    EXPECT_TRUE(Shown(row.goldBonusStat));
    EXPECT_FALSE(Shown(row.lowButton));
    EXPECT_EQ(row.goldBonusText->text, "+600.0%");  // damage 6 as a share

    // The picture opens the hero's detail.
    row.DoHeroInfo();
    EXPECT_TRUE(Shown(HeroInfoUI::Instance()->popup));
}

TEST(IdleHeroPanel, AHeroMissingFromTheInventoryIsAddedOnce) {
    MenuIdle g;
    const SHeroDB* king = HerosData::Instance()->FindByKey("SheepKing");
    ASSERT_NE(king, nullptr);
    ASSERT_EQ(InvenData::Find("SheepKing"), nullptr);
    // Taken from the hero's own tier so that the squad slot and the row's tier agree.
    const int slot = king->Tier - 1;
    g.player().SetDecSlot(0, slot, "SheepKing", 1);
    g.board().highValue = 17;
    // Set does more than draw: it puts the missing hero into the inventory. The second Set finds
    // the hero there and must leave the amount at 1, since rows are set again whenever they are
    // refreshed or reused.
    g.row().Set(slot);
    EXPECT_EQ(InvenData::GetAmount("SheepKing"), 1);
    EXPECT_TRUE(Shown(g.row().stateUI));
    g.row().Set(slot);
    EXPECT_EQ(InvenData::GetAmount("SheepKing"), 1);
}

TEST(IdleHeroPanel, ALevelUpPaysSavesAndReLevelsTheUnit) {
    MenuIdle g;
    IdleBattleManager& m = g.manager();
    g.board().highValue = 17;
    m.holyLevel = 2;
    InvenData::Find("SheepMilita")->level = 3;
    g.player().SetGold(1000);
    HeroIdleCellView& row = g.row();
    row.Set(1);
    // Slot 1 has a base of 200, so level 1 costs 200 * 1.1 = 220, and 1000 gold leaves 780 after
    // the purchase.
    ASSERT_EQ(row.goldCost, 220);
    row.DoLevelUp();
    EXPECT_EQ(g.player().Gold(), 780);
    EXPECT_EQ(g.player().GetDecSlotLevel(0, 2), 2);
    // Reloads the squads from storage, so the next check passes only if the level-up saved itself
    // and did not just change the copy in memory.
    g.player().LoadDecs();  // what was saved
    EXPECT_EQ(g.player().GetDecSlotLevel(0, 2), 2);
    // Slot level 2 + holy level 2 - 1 + rank 3, with the rank counted as the units count it.
    HeroControll* unit = g.Unit("Player", "SheepMilita");
    ASSERT_NE(unit, nullptr);
    const SHeroDB& milita = *HerosData::Instance()->FindByKey("SheepMilita");
    // The level passed in is 2 + 2 - 1 + 3 = 6, with the rank given again as the third argument.
    // The expected value is read back from GetStat so that the test does not restate how the rank
    // enters the level.
    EXPECT_EQ(unit->stat.level, HerosData::GetStat(milita, 2 + 2 - 1 + 3, 3).level);
    // DoLevelUp redraws its row, so the next price is there without another Set: 200 * 1.1^2 =
    // 242.
    EXPECT_EQ(row.goldCost, 242);  // shown again

    // Without enough gold the button does nothing.
    g.player().SetGold(100);
    row.DoLevelUp();
    EXPECT_EQ(g.player().GetDecSlotLevel(0, 2), 2);
    EXPECT_EQ(g.player().Gold(), 100);
}

TEST(IdleHeroPanel, TheTutorialsLevelUpRaisesTheNamedHeroWithoutGold) {
    MenuIdle g;
    g.board().highValue = 17;
    g.player().SetGold(0);
    engine::GameObject* panel = g.panel(0);
    // Despite its spelling, this message raises a level. It is broadcast to everything under the
    // panel with a hero key, and only the slot holding that hero may react; the other tiers are
    // checked below.
    panel->BroadcastMessage("DeLevelUp", std::string("SheepMilita"));
    EXPECT_EQ(g.player().GetDecSlotLevel(0, 1), 1);
    EXPECT_EQ(g.player().GetDecSlotLevel(0, 2), 2);
    EXPECT_EQ(g.player().Gold(), 0);
    panel->BroadcastMessage("DeLevelUp", std::string("Nobody"));
    for (int tier = 1; tier <= 6; ++tier)
        EXPECT_EQ(g.player().GetDecSlotLevel(0, tier), tier == 2 ? 2 : 1) << tier;
}

TEST(IdleHeroPanel, AHolyStonePaysItsCrystalsOnce) {
    MenuIdle g;
    HeroIdleCellView& row = g.row();
    g.board().highValue = 11;  // "HolyStone1" is of tier 11
    row.Set(10);
    EXPECT_TRUE(Shown(row.rewardUI));
    EXPECT_TRUE(Shown(row.rewardLockUI));
    EXPECT_FALSE(Shown(row.stateUI));
    // The stone is of tier 11, so a tile of 11 still shows the reward locked and 12 opens it.
    g.board().highValue = 12;
    row.Set(10);
    EXPECT_FALSE(Shown(row.rewardLockUI));
    EXPECT_TRUE(Shown(row.rewardValueUI));
    EXPECT_EQ(row.rewardValue, 100);
    EXPECT_EQ(row.rewardValueText->text, "100");
    EXPECT_EQ(row.rewardHealthText->text, "x2");
    EXPECT_EQ(row.rewardDamageText->text, "x2");
    EXPECT_EQ(row.rewardNameText->text, HerosData::Instance()->GetName("HolyStone1"));

    const int cristal = g.player().cristal;
    row.DoReward();
    // The first press moves the slot's level to 2 and hides the reward value, and the second must
    // not pay again.
    row.DoReward();  // pressed twice
    EXPECT_EQ(g.player().cristal, cristal + 100);
    EXPECT_EQ(g.player().GetDecSlotLevel(0, 11), 2);
    EXPECT_FALSE(Shown(row.rewardValueUI));
    g.Step(2);  // the reward card's screen has taken the crystals by now as well
    EXPECT_EQ(g.player().cristal, cristal + 100);
}

TEST(IdleHeroPanel, ThePanelListsSixteenRowsNamedByIndexAndClearsItsBadge) {
    MenuIdle g;
    // The fixture starts with the hero panel open. Moving to another panel first makes the later
    // OpenHeroMenu a real change of panel, and it is that opening which has to clear the badge.
    g.menu().OpenSpawnMenu();
    g.Tick();
    g.player().SetBadge(CHECKBADGE::idleHeroMenu);
    g.menu().OpenHeroMenu();
    g.Tick();
    EXPECT_EQ(g.player().GetBadge(CHECKBADGE::idleHeroMenu), 0);
    auto* panel = g.panel(0)->GetComponent<IdleHerosUI>();
    engine::ListView& list = *panel->scroller;
    EXPECT_EQ(list.numberOfCells(), 16);
    ASSERT_NE(list.GetActiveCell(0), nullptr);
    EXPECT_EQ(list.GetActiveCell(0)->gameObject()->name(), "Hero0");
    // Looks up the last row only after scrolling to it and giving the list a frame to place its
    // cells.
    list.JumpToDataIndex(15);
    g.Step();
    ASSERT_NE(list.GetActiveCell(15), nullptr);
    EXPECT_EQ(list.GetActiveCell(15)->gameObject()->name(), "Hero15");
}

// ---------------------------------------------------------------- the menu

TEST(IdleMenu, LocksFollowThePlaySwitchesAndStayHiddenOnceOpened) {
    // QuietIdle rather than MenuIdle: opening a menu can set its play switch, as the shop does at
    // the end of this test, and the locks have to be seen before any menu was opened.
    QuietIdle g;
    IdleMenuUI& menu = *IdleMenuUI::Instance();
    g.Step(2);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Shown(menu.menuLocks[static_cast<size_t>(i)])) << i;
    EXPECT_TRUE(Shown(menu.homeLock));  // a first run at stage 1

    g.player().SetPlaySwitch(PLAYSWITCH::QuestMenu, 1);
    g.player().SetPlaySwitch(PLAYSWITCH::HomeMenu, 1);
    g.Step(2);
    EXPECT_TRUE(Shown(menu.menuLocks[0]));
    EXPECT_FALSE(Shown(menu.menuLocks[1]));
    EXPECT_TRUE(Shown(menu.menuLocks[2]));
    EXPECT_FALSE(Shown(menu.homeLock));
    g.player().SetPlaySwitch(PLAYSWITCH::QuestMenu, 0);
    g.Step(2);
    EXPECT_FALSE(Shown(menu.menuLocks[1]));  // not shown again until the scene starts anew

    menu.OpenShopMenu();
    g.Step(2);
    EXPECT_EQ(g.player().GetPlaySwitch(PLAYSWITCH::ShopMenu), 1);
    EXPECT_FALSE(Shown(menu.menuLocks[2]));
}

TEST(IdleMenu, ALaterRunOrAStageAboveFiveOpensTheHomeButton) {
    for (const auto& [playCount, stage, locked] : {std::tuple{0, 2, true}, {1, 1, false}, {0, 6, false}}) {
        // IdleGame does not enter the scene by itself, which leaves room to write the play count
        // and stage first. The scene picks them up in Enter, so each case needs its own game.
        idletest::IdleGame g;
        ASSERT_TRUE(g.store().SetInt("IdlePlayCount", playCount));
        ASSERT_TRUE(g.store().SetInt("IdleStageIndex", stage));
        g.Enter();
        g.Step(2);
        EXPECT_EQ(Shown(IdleMenuUI::Instance()->homeLock), locked) << playCount << " " << stage;
        EXPECT_EQ(g.player().GetPlaySwitch(PLAYSWITCH::HomeMenu) != 0, !locked);
    }
}

TEST(IdleMenu, TheShopHidesTheOtherPanelsAndNoPanelShowsTheSpawnMarker) {
    MenuIdle g;
    IdleMenuUI& menu = g.menu();
    EXPECT_TRUE(Shown(menu.resourceUI));
    EXPECT_FALSE(Shown(menu.spawnOn));
    EXPECT_TRUE(Shown(menu.menuButtons[0]));

    // The shop opened over the hero and quest panels: after one pass only the shop shows.
    g.panel(1)->SetActive(true);
    // Activated directly, not through the menu's open calls, so that the hero, quest and shop
    // panels are all active at once and the refresh has to sort them out.
    g.panel(2)->SetActive(true);
    g.Tick();
    EXPECT_FALSE(g.panel(0)->activeSelf());
    EXPECT_FALSE(g.panel(1)->activeSelf());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Shown(menu.menuButtons[static_cast<size_t>(i)]), i == 2) << i;

    menu.CloseMenu();
    g.Tick();
    EXPECT_FALSE(Shown(menu.resourceUI));
    EXPECT_TRUE(Shown(menu.spawnOn));
    for (const auto& button : menu.menuButtons)
        EXPECT_FALSE(Shown(button));

    // The spawn panel is the board: its button shows and the marker goes.
    menu.OpenSpawnMenu();
    g.Tick();
    EXPECT_TRUE(Shown(menu.menuButtons[3]));
    EXPECT_FALSE(Shown(menu.spawnOn));

    menu.OpenTutorialUI(1);
    EXPECT_TRUE(Shown(menu.tutorialUI));
    EXPECT_FALSE(Shown(menu.tutorialButtons[0]));
    EXPECT_TRUE(Shown(menu.tutorialButtons[1]));
    menu.CloseTutorialUI();
    EXPECT_FALSE(Shown(menu.tutorialUI));
}

TEST(IdleMenu, TheHeroBadgeCountsAffordableUpgradesOnlyWhenGoldChanges) {
    MenuIdle g;
    IdleMenuUI& menu = g.menu();
    menu.CloseMenu();
    g.player().CheckBadgeOK(CHECKBADGE::idleHeroMenu);
    g.board().highValue = 7;
    g.player().SetGold(10000);  // pays slots 1 to 5
    g.Tick();
    // The badge rises by one when the count of affordable upgrades changes; it does not hold the
    // count. Five upgrades are payable here and it reads 1.
    EXPECT_EQ(g.player().GetBadge(CHECKBADGE::idleHeroMenu), 1);
    EXPECT_TRUE(Shown(menu.checks[0]));
    // Of slots 1 to 5 only slot 1, of tier 2, is now below the highest tile, so the count would
    // fall from 5 to 1. Gold has not moved, so it is not taken again and the badge stays.
    g.board().highValue = 3;
    g.Tick();
    g.Tick();
    EXPECT_EQ(g.player().GetBadge(CHECKBADGE::idleHeroMenu), 1);
    g.player().SetGold(10001);  // now one upgrade, another count
    g.Tick();
    EXPECT_EQ(g.player().GetBadge(CHECKBADGE::idleHeroMenu), 2);
    g.player().SetGold(10002);  // the same count
    g.Tick();
    EXPECT_EQ(g.player().GetBadge(CHECKBADGE::idleHeroMenu), 2);
    g.player().CheckBadgeOK(CHECKBADGE::idleHeroMenu);
    g.player().SetBadge(CHECKBADGE::idleShopMenu);
    g.Tick();
    EXPECT_FALSE(Shown(menu.checks[0]));
    EXPECT_TRUE(Shown(menu.checks[2]));
}

// ---------------------------------------------------------------- the home panel

TEST(IdleHome, ShowsTheReturnTheWayToStageTwentyAndTheClearLock) {
    MenuIdle g;
    g.menu().OpenQuestMenu();
    g.Step();
    IdleHomeUI& home = *g.panel(1)->GetComponent<IdleHomeUI>();
    // Kept at 0 so that the stage is the only thing that differs between the cases.
    g.board().highValue = 0;
    const struct {
        int stage;
        // The stage over 20, capped at 1: 19 / 20 = 0.95, and stage 250 still gives a full bar.
        // The return unlocks at 20.
        float fill;
        bool locked;
        // Ten per stage plus one in these cases: 19 * 10 + 1 = 191.
        const char* reward;
    } cases[] = {{19, 0.95f, true, "+191"}, {20, 1.0f, false, "+201"}, {250, 1.0f, false, "+2,501"}};
    for (const auto& c : cases) {
        IdleBattleManager::stageIndex() = c.stage;
        g.Step();
        EXPECT_FLOAT_EQ(home.squadLevelBar->fillAmount(), c.fill) << c.stage;
        EXPECT_EQ(Shown(home.returnLock), c.locked) << c.stage;
        EXPECT_EQ(home.returnRewardText->text, c.reward);
    }

    const double now = GameManager::GetCurrentTimeSec();
    const struct {
        // Seconds from now to the end of the lock. 3725 reads 01:02:05; ten times 43200 is 120
        // hours, but the text stops at twelve. Zero and negative values mean that the lock has run
        // out.
        double ahead;
        bool locked;
        const char* text;
    } locks[] = {{3725, true, "01:02:05"},
                 {10 * 43200.0, true, "12:00:00"},
                 {0, false, nullptr},
                 {-60, false, nullptr}};
    for (const auto& l : locks) {
        ASSERT_TRUE(g.store().SetDouble("IdleClearDelayTime", now + l.ahead));
        g.Step();
        EXPECT_EQ(Shown(home.restartLockButton), l.locked) << l.ahead;
        if (l.text) EXPECT_EQ(home.restartDelayText->text, l.text);
    }
}

TEST(IdleHome, OpeningClearsTheQuestBadgeAndTheBoardsClearClosesThePanels) {
    MenuIdle g;
    g.player().SetBadge(CHECKBADGE::idleQuestMenu);
    g.menu().OpenQuestMenu();
    g.Step();
    EXPECT_EQ(g.player().GetBadge(CHECKBADGE::idleQuestMenu), 0);

    // The clear (the restart's event carries it out) empties the board, closes the panels and locks the next.
    g.manager().ClearBlockAll();
    EXPECT_EQ(g.store().GetInt("IdleClearCount"), 1);
    EXPECT_FALSE(g.panel(1)->activeSelf());
    g.Step(2);
    // Still within the lock set by the first clear. ClearBlockAll checks it itself, so a direct
    // call that bypasses the button is refused too and the count stays at 1.
    g.manager().ClearBlockAll();
    EXPECT_EQ(g.store().GetInt("IdleClearCount"), 1);
}

// The home panel's buttons raise their prompts in the talk window; the answers are taps on it.
class HomeIdle : public MenuIdle {
  public:
    static constexpr const char* kWindow = "TalkCanvas/TalkManager/TalkUI/";
    HomeIdle() {
        EXPECT_TRUE(StepUntil([] { return !GameManager::instance()->IsFading(); }));  // taps land
        IdleBattleManager::stageIndex() = 20;                                         // the return open
        menu().OpenQuestMenu();
        Step(2);
    }
    IdleHomeUI& home() { return *panel(1)->GetComponent<IdleHomeUI>(); }
    void Press(engine::RectTransform* button, float scroll) {
        // The button has to be scrolled into view before the tap, and the frame after it lets the
        // layout settle. A position of 1 is the top of the list and 0 the bottom.
        home().scrollRect->SetVerticalNormalizedPosition(scroll);
        Step();
        Click(button->gameObject());
        Step(2);
    }
    void Answer(bool yes) {
        Click(std::string(kWindow) + (yes ? "InfoPanel/SelectButtons/Yes" : "InfoPanel/SelectButtons/No"));
        Step(3);
    }
    int Tiles() {
        int n = 0;
        for (int i = 0; i < kBoardCells; ++i)
            n += board().Cell(i)->value > 0;
        return n;
    }
};

TEST(IdleHome, TheClearButtonsPromptClearsTheBoardOnYesOnlyAndItsLockThenHolds) {
    for (const bool yes : {false, true}) {
        HomeIdle g;
        g.board().AddNewBlock("SheepFarmer", 0);
        g.board().AddNewBlock("SheepMilita", 5);
        g.Step();
        ASSERT_EQ(g.Tiles(), 2);
        const std::string before = scenetest::Grid(g.board());
        g.Press(g.home().restartButton.get(), 0);
        ASSERT_TRUE(TalkManager::isPlay()) << yes;
        // Tells the clear's prompt from the return's, which has key 19, so that Answer is not
        // given to the wrong question.
        ASSERT_EQ(TalkManager::Instance()->talkKey, 38);
        g.Answer(yes);
        EXPECT_FALSE(TalkManager::isPlay()) << yes;
        EXPECT_EQ(g.store().GetInt("IdleClearCount", 0), yes ? 1 : 0) << yes;
        EXPECT_EQ(Shown(g.panel(1)), !yes);  // the clear closes the panels
        if (!yes) {
            EXPECT_EQ(scenetest::Grid(g.board()), before);
            continue;
        }
        EXPECT_EQ(g.Tiles(), 1);  // the board's next tile only
        // Within the twelve hours the press clears nothing.
        g.board().AddNewBlock("SheepFarmer", 15);
        // The clear has closed the panels, so the home panel must be opened again before its
        // button can be pressed.
        g.menu().OpenQuestMenu();
        g.Step(2);
        ASSERT_TRUE(Shown(g.home().restartLockButton));
        const std::string grid = scenetest::Grid(g.board());
        g.Press(g.home().restartButton.get(), 0);
        // The locked press may or may not raise a talk. If one appears it is answered with Yes,
        // the answer that would clear the board if the lock did not hold.
        if (TalkManager::isPlay()) g.Answer(true);
        EXPECT_EQ(scenetest::Grid(g.board()), grid);
        EXPECT_EQ(g.store().GetInt("IdleClearCount", 0), 1);
    }
}

TEST(IdleHome, TheReturnButtonsPromptPointsAtTheReturnOnYesWhoseTapOpensItsWindowAndStopsTime) {
    for (const bool yes : {false, true}) {
        HomeIdle g;
        IdleBattleReturnUI& window = *g.manager().returnUI;
        g.Press(g.home().returnButton.get(), 1);
        ASSERT_TRUE(TalkManager::isPlay()) << yes;
        ASSERT_EQ(TalkManager::Instance()->talkKey, 19);
        g.Answer(yes);
        // Yes does not open the window by itself. It only brings up the pointing hand, so the
        // window is still closed and time still runs for both answers.
        EXPECT_FALSE(Shown(window.windowUI)) << yes;
        EXPECT_EQ(engine::Time::timeScale(), 1.0f) << yes;
        if (!yes) {
            EXPECT_FALSE(TalkManager::isPlay());
            continue;
        }
        engine::GameObject* hand =
            engine::GameObject::Find(std::string(HomeIdle::kWindow) + "HandHolder/HandPoint");
        ASSERT_TRUE(hand && hand->activeInHierarchy());
        const engine::Rect at = engine::GetRectTransform(hand)->worldRect();
        const engine::Rect button = g.home().returnButton->worldRect();
        // Centres are compared because the hand and the button need not be the same size.
        EXPECT_FLOAT_EQ(at.x + at.width * 0.5f, button.x + button.width * 0.5f);
        EXPECT_FLOAT_EQ(at.y + at.height * 0.5f, button.y + button.height * 0.5f);
        // The tap goes to the hand, not the button, yet it must open the return's window, end the
        // talk and stop time.
        g.Click(hand);
        g.Step(2);
        EXPECT_FALSE(TalkManager::isPlay());
        EXPECT_TRUE(Shown(window.windowUI));
        EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    }
}

}  // namespace
