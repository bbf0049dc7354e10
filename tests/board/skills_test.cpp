// The board skills: arming and price checks, the payments when a tap skill acts, the order of the tap
// rule, link, tier up, the raises of every tile and of a random one, the cell shield, AddMax, the instant
// skills and what they send.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "engine/animation/animator.h"
#include "engine/storage/preferences.h"
#include "foundation/inven_data.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "kits/services.h"
#include "tests/board/board_fixture.h"

using namespace boardtest;

namespace {

PlayerData& Player() {
    return *PlayerData::Instance();
}

// The analytics events "Skill" logged so far, as "parameter=value".
std::vector<std::string> SkillEvents() {
    std::vector<std::string> out;
    for (const kits::AnalyticsEvent& e : kits::Services::Get().localPushAnalytics()->events())
        if (e.name == "Skill" && e.parameters.size() == 1)
            out.push_back(e.parameters[0].name + "=" + std::get<std::string>(e.parameters[0].value));
    return out;
}

void Own(std::string_view key, int amount) {
    InvenData::Add(key, amount - InvenData::GetAmount(key));
}

// The squad with "Soul" on tile value 3 (so that capture, which marks tiles above 1, can take it) and a
// thirteenth entry for tiles raised past the merge limit.
std::vector<std::string> LongSquad() {
    return {"Soul",       "SheepFarmer", "SheepMilita", "SheepFootman", "SheepKnight",
            "SheepPike",  "FlyingSheep", "WizardSheep", "SheepSiege",   "WindGolem",
            "WindDragon", "SheepKing",   "StoneRam"};
}

}  // namespace

TEST(Skills, ArmingChecksThePriceAndAPressAgainDisarmsUnpaid) {
    BoardHarness h;
    BlockManager& b = h.board();
    h.Play();
    struct Case {
        const char* name;
        bool BlockManager::*flag;
        bool checked;
    } cases[] = {{"Remove", &BlockManager::isRemove, true},     {"Capture", &BlockManager::isCapture, true},
                 {"Link", &BlockManager::isLink, true},         {"TierUp", &BlockManager::isLevelUp, true},
                 {"Attack", &BlockManager::isAttack, true},     {"Shield", &BlockManager::isShield, true},
                 {"Spell", &BlockManager::isSpellAttack, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b.InitItems();
        Player().SetSoulStone(4);
        b.DoSkill(c.name, ResType::SoulStone, 5);
        EXPECT_EQ(b.*c.flag, !c.checked);  // too dear, unless unchecked
        b.InitItems();
        Own(c.name, 1);  // an owned item passes any check
        b.DoSkill(c.name, ResType::SoulStone, 5);
        EXPECT_TRUE(b.*c.flag);
        Own(c.name, 0);
        b.InitItems();
        Player().SetSoulStone(5);
        b.isClone = true;
        b.cloneValue = 3;
        b.DoSkill(c.name, ResType::SoulStone, 5);
        EXPECT_TRUE(b.*c.flag);
        EXPECT_FALSE(b.isClone);  // arming one disarms the others
        EXPECT_EQ(b.cloneValue, 0);
        EXPECT_EQ(b.skillResType, ResType::SoulStone);
        EXPECT_EQ(b.skillResValue, 5);
        EXPECT_EQ(b.skillResName, c.name);
        b.DoSkill(c.name, ResType::Gold, 5);
        EXPECT_FALSE(b.*c.flag);
        EXPECT_EQ(b.skillResValue, 0);
        EXPECT_EQ(b.skillResName, "");
        EXPECT_EQ(Player().SoulStone(), 5);
    }
    b.DoSkill("NoSuchSkill", ResType::SoulStone, 0);
    EXPECT_FALSE(b.IsSkill() || b.IsSpellOn() || b.isLevelUp || b.isCreate);
}

// Remove and attack pay when they act: a time price through the first buttons' cool-down (or an owned
// item), any other price with an owned item first; a spend that fails ends the tap without effect.
TEST(Skills, PaymentWhenRemoveOrAttackActs) {
    BoardOptions options;
    options.skillButtons = true;
    BoardHarness h(options);
    BlockManager& b = h.board();
    MessageRecorder& sent = h.Record();
    h.Play();
    ASSERT_EQ(h.button(0).skillName, "Remove");
    ASSERT_EQ(h.button(0).costType, ResType::Time);
    struct Case {
        const char* name;
        ResType type;
        int price;
        int stones;
        int item;
        bool spendFails;
        int stonesAfter;
        int itemAfter;
        bool coolDown;
    } cases[] = {
        {"Remove", ResType::SoulStone, 5, 5, 0, false, 0, 0, false},
        {"Remove", ResType::SoulStone, 5, 5, 1, false, 5, 0, false},
        {"Remove", ResType::SoulStone, 5, 5, 0, true, 0, 0, false},
        {"Remove", ResType::Time, 10, 0, 1, false, 0, 0, false},
        {"Remove", ResType::Time, 10, 0, 0, false, 0, 0, true},
        {"Attack", ResType::SoulStone, 3, 3, 0, false, 0, 0, false},
        {"Attack", ResType::Time, 10, 0, 0, false, 0, 0, false},  // no first button of that name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << EnumName(c.type) << " item " << c.item
                                        << (c.spendFails ? " failing" : ""));
        h.Fill(Rows({{2, 3}, {0, 4}}));
        sent.sent.clear();
        Player().SetSoulStone(c.stones);
        Own(c.name, c.item);
        const float coolDownBefore = h.button(0).delayTime;
        b.DoSkill(c.name, c.type, c.price);
        if (c.spendFails) Player().SetSoulStone(0);
        HeroControll* figure = h.cell(1).hero.get();
        const bool used = b.TouchBlockHero(figure);
        EXPECT_EQ(used, !c.spendFails);
        EXPECT_FALSE(b.isRemove || b.isAttack);
        EXPECT_EQ(b.skillResValue, 0);
        EXPECT_EQ(h.cell(1).value == 0, !c.spendFails);
        EXPECT_EQ(Player().SoulStone(), c.stonesAfter);
        EXPECT_EQ(InvenData::GetAmount(c.name), c.itemAfter);
        EXPECT_EQ(h.button(0).delayTime, c.coolDown ? 10.0f : coolDownBefore);
        const std::vector<std::string> lines = sent.Lines();
        std::string want;
        if (!c.spendFails)
            want =
                std::string(c.name) == "Remove" ? "RemoveEnemy(1)" : "AttackEnemy(1, 1, \"SheepMilita\", 1, ";
        EXPECT_EQ(lines.size(), c.spendFails ? 0u : 1u);
        if (!lines.empty()) EXPECT_EQ(lines[0].substr(0, want.size()), want);
    }
    // Each removal left a snapshot for undo and logged itself.
    EXPECT_EQ(b.GetBackUpCount(), 6);
    EXPECT_EQ(SkillEvents(), std::vector<std::string>(4, "Remove=StageBattle"));
}

TEST(Skills, RemovingTheLastFigureRefillsAnotherCell) {
    BoardHarness h;
    BlockManager& b = h.board();
    h.Play();
    h.Fill(Rows({{0, 0}, {0, 0, 5}}));
    h.Step(3);
    b.DoSkill("Remove", ResType::SoulStone, 0);
    EXPECT_TRUE(b.TouchBlockHero(h.cell(6).hero.get()));
    h.Settle();
    EXPECT_EQ(b.GetHeroActiveCount(), 1);
    EXPECT_EQ(h.cell(6).value, 0);  // the new tile avoids the emptied cell
    EXPECT_EQ(b.GetBackUpCount(), 1);
    EXPECT_EQ(b.backUpBlocks[0].blocks[6].value, 5);
}

TEST(Skills, TheFirstArmedSkillTakesTheTap) {
    BoardHarness h;
    BlockManager& b = h.board();
    MessageRecorder& sent = h.Record();
    h.Play();
    struct Case {
        std::vector<bool BlockManager::*> armed;
        const char* acted;
    } cases[] = {
        {{&BlockManager::isCapture, &BlockManager::isRemove}, "capture"},
        {{&BlockManager::isRemove, &BlockManager::isAttack}, "remove"},
        {{&BlockManager::isAttack, &BlockManager::isLink}, "attack"},
        {{&BlockManager::isLink, &BlockManager::isLevelUp}, "link"},
        {{&BlockManager::isLevelUp, &BlockManager::isClone}, "tier up"},
        {{&BlockManager::isClone}, "clone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.acted);
        h.Fill(Rows({{3, 4}}));
        b.highValue = 4;
        b.InitItems();
        b.captureHero = nullptr;
        b.selectedHero = nullptr;
        sent.sent.clear();
        for (bool BlockManager::*flag : c.armed)
            b.*flag = true;
        h.Step(3);  // a pass draws the marks capture reads
        HeroControll* figure = h.cell(0).hero.get();
        EXPECT_TRUE(b.TouchBlockHero(figure));
        const std::string acted = c.acted;
        EXPECT_EQ(b.captureHero.get() == figure, acted == "capture");
        EXPECT_EQ(h.cell(0).value == 0, acted == "remove" || acted == "attack");
        EXPECT_EQ(!sent.sent.empty() && sent.sent[0].name == "AttackEnemy", acted == "attack");
        EXPECT_EQ(b.selectedHero.get() == figure, acted == "link");
        EXPECT_EQ(h.cell(0).value == 4, acted == "tier up");
        EXPECT_EQ(b.cloneValue == 3, acted == "clone");
        b.InitItems();
        h.Settle();
    }
    // No unit: every tap skill disarmed (create and the price kind stay); a box keeps them armed.
    b.isRemove = b.isCreate = true;
    b.skillResType = ResType::Cristal;
    b.skillResValue = 2;
    h.Fill(Rows({{101}}));
    EXPECT_TRUE(b.TouchBlockHero(h.cell(0).hero.get()));
    EXPECT_TRUE(b.isRemove);
    EXPECT_FALSE(b.TouchBlockHero(nullptr));
    EXPECT_FALSE(b.isRemove);
    EXPECT_TRUE(b.isCreate);
    EXPECT_EQ(b.skillResType, ResType::Cristal);
    EXPECT_EQ(b.skillResValue, 0);
}

TEST(Skills, CaptureTakesOnlyMarkedTilesAndClearsTheSoul) {
    BoardOptions options;
    options.squad = {"SheepFarmer", "SheepMilita", "Soul", "SheepKnight"};
    BoardHarness h(options);
    BlockManager& b = h.board();
    MessageRecorder& sent = h.Record();
    h.Play();
    h.Fill(Rows({{1, 3, 4}}));
    Player().SetSoulStone(6);
    struct Case {
        int cell;
        bool used;
        int stonesAfter;
    } cases[] = {{0, false, 6}, {1, true, 4}, {2, true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        b.DoSkill("Capture", ResType::SoulStone, 2);
        h.Step(3);
        HeroControll* figure = h.cell(c.cell).hero.get();
        EXPECT_EQ(b.TouchBlockHero(figure), c.used);
        EXPECT_FALSE(b.isCapture);
        EXPECT_EQ(Player().SoulStone(), c.stonesAfter);
    }
    EXPECT_EQ(h.cell(1).value, 0);  // the "Soul" figure leaves the board
    EXPECT_EQ(h.cell(2).value, 4);  // any other is only recorded
    EXPECT_EQ(b.captureHero.get(), h.cell(2).hero.get());
    EXPECT_EQ(b.removePos, 2);
    EXPECT_EQ(sent.Lines(), std::vector<std::string>{"RemoveEnemy(1)"});
}

TEST(Skills, LinkRaisesTheFirstUnitAndTheSecondJoinsIt) {
    BoardHarness h;
    BlockManager& b = h.board();
    MessageRecorder& sent = h.Record();
    h.Play();
    h.Fill(Rows({{3, 4, 3}}));
    Player().SetSoulStone(4);
    b.DoSkill("Link", ResType::SoulStone, 2);
    EXPECT_EQ(b.valuesCount[3], 2);
    EXPECT_EQ(b.valuesCount[0], 13);
    HeroControll* x = h.cell(0).hero.get();
    HeroControll* y = h.cell(1).hero.get();
    HeroControll* z = h.cell(2).hero.get();
    EXPECT_TRUE(b.TouchBlockHero(x));
    EXPECT_TRUE(b.TouchBlockHero(x));  // again: cancelled
    EXPECT_FALSE(b.isLink);
    b.DoSkill("Link", ResType::SoulStone, 2);
    EXPECT_TRUE(b.TouchBlockHero(x));
    EXPECT_TRUE(b.TouchBlockHero(y));  // another tier: nothing
    EXPECT_TRUE(b.isLink);
    EXPECT_EQ(b.selectedHero.get(), x);
    EXPECT_EQ(Player().SoulStone(), 4);
    EXPECT_TRUE(b.TouchBlockHero(z));
    EXPECT_FALSE(b.isLink);
    EXPECT_EQ(b.selectedHero.get(), nullptr);
    EXPECT_EQ(h.Values()[0], 4);
    EXPECT_EQ(h.Values()[2], 0);
    EXPECT_EQ(Player().SoulStone(), 2);
    EXPECT_EQ(sent.Lines(), std::vector<std::string>{"RemoveEnemy(2)"});
    // The second unit glides onto the risen one and leaves.
    h.StepSeconds(1);
    EXPECT_FALSE(z->gameObject()->activeInHierarchy());
    EXPECT_EQ(SkillEvents(), std::vector<std::string>{"Link=StageBattle"});

    // A first unit that cannot rise any more cancels unpaid; a spend that fails cancels too.
    b.maxValue = 3;
    h.Fill(Rows({{4, 4, 3, 3}}));
    b.DoSkill("Link", ResType::SoulStone, 2);
    EXPECT_TRUE(b.TouchBlockHero(h.cell(0).hero.get()));
    EXPECT_TRUE(b.TouchBlockHero(h.cell(1).hero.get()));
    EXPECT_FALSE(b.isLink);
    EXPECT_EQ(Player().SoulStone(), 2);
    b.DoSkill("Link", ResType::SoulStone, 2);
    EXPECT_TRUE(b.TouchBlockHero(h.cell(2).hero.get()));
    Player().SetSoulStone(1);
    EXPECT_FALSE(b.TouchBlockHero(h.cell(3).hero.get()));
    EXPECT_FALSE(b.isLink);
    EXPECT_EQ(h.Values(), Rows({{4, 4, 3, 3}}));
    EXPECT_EQ(Player().SoulStone(), 1);
}

TEST(Skills, TierUpRefusesTheHighestTileAndPaysOnce) {
    BoardHarness h;
    BlockManager& b = h.board();
    h.Play();
    h.Fill(Rows({{5, 3}}));
    h.Step(3);
    b.highValue = 5;
    Player().SetSoulStone(4);
    b.DoSkill("TierUp", ResType::SoulStone, 2);
    EXPECT_FALSE(b.TouchBlockHero(h.cell(0).hero.get()));
    EXPECT_TRUE(b.isLevelUp);
    EXPECT_EQ(Player().SoulStone(), 4);
    EXPECT_TRUE(b.TouchBlockHero(h.cell(1).hero.get()));
    EXPECT_FALSE(b.isLevelUp);
    EXPECT_EQ(h.Values()[1], 4);
    EXPECT_EQ(Player().SoulStone(), 2);
    EXPECT_TRUE(b.isMoveBlock);
    b.AddNewBlock();
    h.Settle();
    EXPECT_EQ(b.GetHeroActiveCount(), 3);
    EXPECT_EQ(Player().SoulStone(), 2);  // the next new tile pays nothing
}

TEST(Skills, LevelUpRaisesEveryHeroTileUpToOneAboveTheMergeLimit) {
    BoardOptions options;
    options.squad = LongSquad();
    BoardHarness h(options);
    BlockManager& b = h.board();
    h.Play();
    b.maxValue = 12;
    h.Fill(Rows({{12, 5, 13, 101}, {200}}));
    Player().SetSoulStone(2);
    Own("LevelUp", 1);
    b.DoSkill("LevelUp", ResType::SoulStone, 3);  // too dear; the item does not pay this one
    EXPECT_EQ(h.Values(), Rows({{12, 5, 13, 101}, {200}}));
    Player().SetSoulStone(3);
    b.DoSkill("LevelUp", ResType::SoulStone, 3);
    EXPECT_EQ(h.Values(), Rows({{13, 6, 13, 101}, {200}}));
    EXPECT_EQ(h.cell(0).hero->key, "StoneRam");
    EXPECT_EQ(b.highValue, 13);
    EXPECT_EQ(Player().SoulStone(), 0);
    EXPECT_EQ(InvenData::GetAmount("LevelUp"), 1);
}

TEST(Skills, TheRandomRaiseStaysUnderItsCap) {
    struct Case {
        int highValue;
        BoardValues board;
        std::set<int> cells;   // where it may land
        std::set<int> values;  // what it may give
    } cases[] = {
        {15, Rows({{11, 12, 15, 9}, {11, 11, 10, 11}, {14, 13, 12, 11}, {11, 11, 11, 11}}), {3, 6}, {10, 11}},
        {3, Rows({{3, 3, 3, 3}, {3, 3, 0, 3}, {3, 3, 3, 3}, {3, 3, 3, 3}}), {6}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        std::set<int> seen;
        for (uint64_t seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(testing::Message() << "highValue " << c.highValue << " seed " << seed);
            BoardOptions options;
            options.seed = seed;
            options.squad = LongSquad();
            options.squad.insert(options.squad.end(), {"HolyStone1", "HolyStone2", "HolyStone3"});
            BoardHarness h(options);
            BlockManager& b = h.board();
            h.Play();
            h.Fill(c.board);
            b.highValue = c.highValue;
            ASSERT_TRUE(b.IsCreate());
            b.StartCoroutine(b.ShowCreate());
            EXPECT_TRUE(b.isPause);
            // A pick that finds no cell to raise waits a frame and picks again.
            ASSERT_GE(h.StepUntil([&] { return !b.isPause; }, 900), 90);
            const BoardValues after = h.Values();
            for (int i = 0; i < kBoardCells; ++i)
                if (after[static_cast<size_t>(i)] != c.board[static_cast<size_t>(i)]) {
                    EXPECT_TRUE(c.cells.count(i)) << i;
                    EXPECT_GT(after[static_cast<size_t>(i)], c.board[static_cast<size_t>(i)]);
                    seen.insert(after[static_cast<size_t>(i)]);
                }
        }
        for (int v : seen)
            EXPECT_TRUE(c.values.count(v)) << v;
        EXPECT_FALSE(seen.empty());
    }
}

// The Clone button's raise: paid with a "Clone" item, the board paused and the button locked while every
// cell lights in turn (16 x 0.1 s), the board saved after; no raise while paused, nothing below the cap, or
// create armed (that press only disarms).
TEST(Skills, TheCloneRaiseLightsEveryCellThenRaisesOne) {
    BoardOptions options;
    options.skillButtons = true;
    BoardHarness h(options);
    BlockManager& b = h.board();
    h.Play();
    b.saveFileName = "idlebattle.blocks";
    h.Fill(Rows({{2, 3}}));
    b.highValue = 3;
    Own("Clone", 3);
    b.RefreshSkillButtons();
    h.StepSeconds(0.11);  // the next tick recounts, the one after sees the items
    SkillButton& clone = h.button(2);
    ASSERT_EQ(clone.skillName, "Clone");
    ASSERT_TRUE(clone.isActive);
    b.DoSkill("Clone", ResType::Inven, 1);
    EXPECT_EQ(InvenData::GetAmount("Clone"), 2);
    EXPECT_TRUE(b.isPause);
    EXPECT_TRUE(clone.isLock);
    std::vector<int> lit;
    const double start = h.engine().time().time;
    const int frames = h.StepUntil(
        [&] {
            for (int i = 0; i < kBoardCells; ++i)
                if (h.cell(i).anim->currentStateName() == "Light" &&
                    std::find(lit.begin(), lit.end(), i) == lit.end())
                    lit.push_back(i);
            return !b.isPause;
        },
        200);
    ASSERT_GE(frames, 0);
    EXPECT_NEAR(h.engine().time().time - start, 1.6, 0.15);
    EXPECT_FALSE(clone.isLock);
    std::vector<int> order(kBoardCells);
    for (int i = 0; i < kBoardCells; ++i)
        order[static_cast<size_t>(i)] = i;
    EXPECT_EQ(lit, order);
    int raised = 0;
    for (int i = 0; i < kBoardCells; ++i)
        raised += h.Values()[static_cast<size_t>(i)] != Rows({{2, 3}})[static_cast<size_t>(i)];
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(b.IsLoadBlocksFile("idlebattle.blocks"));
    EXPECT_EQ(SkillEvents(), std::vector<std::string>{"Dice=StageBattle"});

    b.isPause = true;
    b.DoSkill("Clone", ResType::Inven, 1);
    b.isPause = false;
    b.isCreate = true;
    b.DoSkill("Clone", ResType::Inven, 1);
    EXPECT_FALSE(b.isCreate);
    h.Fill(Rows({{3, 3, 3, 3}, {3, 3, 3, 3}, {3, 3, 3, 3}, {3, 3, 3, 3}}));
    EXPECT_FALSE(b.IsCreate());
    b.DoSkill("Clone", ResType::Inven, 1);
    EXPECT_FALSE(b.isPause);
    EXPECT_EQ(InvenData::GetAmount("Clone"), 2);
}

// A placement that takes the last cell below the cap while the raise picks leaves nothing to raise: the
// raise ends and the board plays on.
TEST(Skills, TheRandomRaiseGivesUpWhenNoCellIsLeftBelowItsCap) {
    BoardHarness h;
    BlockManager& b = h.board();
    h.Play();
    BoardValues full = Rows({{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}});
    full[5] = 0;
    h.Fill(full);
    b.highValue = 1;
    b.StartCoroutine(b.ShowCreate());
    h.cell(5).SetNum(101, 1);  // a box lands on the only blank
    h.StepSeconds(0.2);
    EXPECT_FALSE(b.isPause);
}

TEST(Skills, AShieldCoversTheCellAndItsIndexNeighbours) {
    BoardHarness h;
    BlockManager& b = h.board();
    h.Play();
    struct Case {
        int cell;
        std::set<int> shielded;
    } cases[] = {{5, {1, 4, 5, 6, 9}}, {4, {0, 3, 4, 5, 8}}, {0, {0, 1, 4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        b.ClearAll();
        BoardValues values{};
        values[static_cast<size_t>(c.cell)] = 2;
        h.Fill(values);
        Player().SetSoulStone(2);
        b.DoSkill("Shield", ResType::SoulStone, 2);
        EXPECT_TRUE(b.ShieldBlock(h.cell(c.cell).hero.get(), nullptr));
        EXPECT_FALSE(b.isShield);
        EXPECT_EQ(Player().SoulStone(), 0);
        for (int i = 0; i < kBoardCells; ++i)
            EXPECT_EQ(h.cell(i).isShield, c.shielded.count(i) == 1) << i;
        // Already shielded, or no cell at all: refused and unpaid.
        Player().SetSoulStone(2);
        b.DoSkill("Shield", ResType::SoulStone, 2);
        EXPECT_FALSE(b.ShieldBlock(h.cell(c.cell).hero.get(), nullptr));
        EXPECT_FALSE(b.ShieldBlock(nullptr, nullptr));
        EXPECT_TRUE(b.isShield);
        EXPECT_EQ(Player().SoulStone(), 2);
        b.InitItems();
    }
}

TEST(Skills, AddMaxRaisesTheBattleLevelOnceAtFourOfFive) {
    BoardHarness h;
    BlockManager& b = h.board();
    StageData& stage = *StageData::Instance();
    stage.playerLevel = 4;
    stage.playerMaxLevel = 5;
    Player().maxSP = 3;
    Own("AddMax", 2);
    b.DoSkill("AddMax", ResType::Inven, 1);
    EXPECT_EQ(stage.playerLevel, 5);
    EXPECT_FLOAT_EQ(Player().maxSP, 4);
    EXPECT_EQ(InvenData::GetAmount("AddMax"), 1);
    b.DoSkill("AddMax", ResType::Inven, 1);
    EXPECT_EQ(stage.playerLevel, 5);
    EXPECT_FLOAT_EQ(Player().maxSP, 4);
    EXPECT_EQ(InvenData::GetAmount("AddMax"), 1);
}

// LevelUp, TowerUp, Lock, Reverse and BlackFog spend their price with no item name; Fire is free; undo
// and spawn spend their items. What each sends goes through the send slot.
TEST(Skills, InstantSkillsSpendThenAct) {
    BoardHarness h;
    BlockManager& b = h.board();
    MessageRecorder& sent = h.Record();
    h.Play();
    StageData& stage = *StageData::Instance();
    struct Case {
        const char* name;
        int stones;
        int stonesAfter;
        std::vector<std::string> lines;
    } cases[] = {
        {"Lock", 3, 0, {"LockHero()"}},
        {"Lock", 2, 2, {}},
        {"Fire", 0, 0, {"FireBlock()"}},
        {"Reverse", 3, 0, {"ReverseTouch()->all"}},
        {"BlackFog", 3, 0, {"BlackFog(0, 0)->all"}},
        {"TowerUp", 3, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " with " << c.stones);
        sent.sent.clear();
        Player().SetSoulStone(c.stones);
        Own(c.name, 1);
        const int tower = stage.towerLevel;
        b.isRemove = true;
        b.DoSkill(c.name, ResType::SoulStone, 3);
        EXPECT_EQ(Player().SoulStone(), c.stonesAfter);
        EXPECT_EQ(InvenData::GetAmount(c.name), 1);
        EXPECT_EQ(sent.Lines(), c.lines);
        const bool acted = c.stonesAfter != c.stones || std::string(c.name) == "Fire";
        EXPECT_EQ(b.isRemove, !acted);  // an instant skill that acts disarms the others
        EXPECT_EQ(stage.towerLevel, tower + (std::string(c.name) == "TowerUp" ? 1 : 0));
        b.InitItems();
    }

    // Undo spends only with a snapshot to go back to.
    h.Fill(Rows({{2, 0, 0, 2}}));
    Own("Undo", 1);
    b.DoSkill("Undo", ResType::Inven, 1);
    EXPECT_EQ(InvenData::GetAmount("Undo"), 1);
    h.Swipe(SlideDirection::Left);
    h.Settle();
    b.DoSkill("Undo", ResType::Inven, 1);
    h.Settle();
    EXPECT_EQ(InvenData::GetAmount("Undo"), 0);
    EXPECT_EQ(h.Values(), Rows({{2, 0, 0, 2}}));
    EXPECT_EQ(SkillEvents(), std::vector<std::string>{"Undo=StageBattle"});

    // Spawn places one tile; without an item nothing.
    Own("Spawn", 1);
    b.DoSkill("Spawn", ResType::Inven, 1);
    b.DoSkill("Spawn", ResType::Inven, 1);
    h.Settle();
    EXPECT_EQ(b.GetHeroActiveCount(), 3);
    EXPECT_EQ(InvenData::GetAmount("Spawn"), 0);
}

namespace {

// A drag down over the board's middle, through the board's own touch handling.
void DragDown(BoardHarness& h) {
    const engine::Vector2 start = h.ScreenOf(5);
    const engine::Vector2 end = start + engine::Vector2{0, -120};
    h.Press(start);
    h.Step();
    h.Move(end);
    h.Step();
    h.Release(end);
    h.Step(2);
}

HeroControll* FirstFigure(BoardHarness& h) {
    for (int i = 0; i < kBoardCells; ++i)
        if (HeroControll* figure = h.cell(i).hero.get()) return figure;
    return nullptr;
}

}  // namespace

// However a tap skill ends without acting, its price goes with it: the next new tile takes nothing, and
// the next skill pays its own price once.
TEST(Skills, EveryDisarmLeavesNothingForTheNextTileToPay) {
    constexpr int kWindDragon = 11;  // casts "TierUp" in a duel
    struct Case {
        const char* how;
        std::function<void(BoardHarness&)> disarm;
    } cases[] = {
        {"a link cancelled on its first unit",
         [](BoardHarness& h) {
             h.board().DoSkill("Link", ResType::SoulStone, 2);
             HeroControll* first = h.cell(0).hero.get();
             EXPECT_TRUE(h.board().TouchBlockHero(first));
             EXPECT_TRUE(h.board().TouchBlockHero(first));
             EXPECT_FALSE(h.board().isLink);
         }},
        {"a refused capture",
         [](BoardHarness& h) {
             h.board().DoSkill("Capture", ResType::SoulStone, 2);
             h.Step(3);  // a pass draws the marks; a tile of 1 has none
             EXPECT_FALSE(h.board().TouchBlockHero(h.cell(1).hero.get()));
         }},
        {"tier up turned off by a swipe that cancels a spell",
         [](BoardHarness& h) {
             h.board().isUseSpell = true;
             h.board().DoSkill("TierUp", ResType::SoulStone, 2);
             DragDown(h);
             h.Settle();
             EXPECT_FALSE(h.board().isLevelUp);
         }},
        {"tier up turned off by a tier-up spell that lands",
         [](BoardHarness& h) {
             BlockManager& b = h.board();
             b.isUseSpell = true;
             b.SetNumber(15, kWindDragon, 1);
             b.highValue = kWindDragon;
             b.DoSkill("TierUp", ResType::SoulStone, 2);
             HeroControll* caster = h.cell(15).hero.get();
             EXPECT_FALSE(b.TouchBlockHero(caster));  // the highest tile: refused, tier up stays armed
             ASSERT_TRUE(b.Spell(caster));
             EXPECT_TRUE(b.SpellDone(h.cell(0).hero.get(), false));
             EXPECT_FALSE(b.isLevelUp);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        BoardOptions options;
        options.mode = StageMode::ArenaBattle;
        BoardHarness h(options);
        engine::Engine::CurrentScope scope(h.engine());
        BlockManager& b = h.board();
        h.Play();
        h.Fill(Rows({{3, 1, 3, 4}}));
        Player().SetSoulStone(10);
        c.disarm(h);
        EXPECT_EQ(b.skillResValue, 0);
        EXPECT_EQ(b.skillResType, ResType::SoulStone);
        EXPECT_EQ(b.skillResName, "");
        const int figures = b.GetHeroActiveCount();
        b.AddNewBlock();
        h.Settle();
        EXPECT_EQ(b.GetHeroActiveCount(), figures + 1);
        EXPECT_EQ(Player().SoulStone(), 10);
        b.DoSkill("Remove", ResType::SoulStone, 3);
        EXPECT_EQ(b.skillResValue, 3);
        EXPECT_TRUE(b.TouchBlockHero(FirstFigure(h)));
        EXPECT_EQ(Player().SoulStone(), 7);
    }
}

// Tier up outlives a swipe; the new tile of that swipe, and the shield a merge spell raises meanwhile,
// leave its price to its own tap.
TEST(Skills, ATierUpArmedAcrossASwipeIsPaidByItsOwnTapOnly) {
    BoardHarness h;
    BlockManager& b = h.board();
    h.Play();
    h.Fill(Rows({{3, 0, 0, 5}}));
    h.Step(3);
    b.highValue = 5;
    Player().SetSoulStone(4);
    b.DoSkill("TierUp", ResType::SoulStone, 2);
    h.Swipe(SlideDirection::Down);
    h.Settle();
    EXPECT_EQ(b.GetHeroActiveCount(), 3);
    EXPECT_TRUE(b.isLevelUp);
    EXPECT_EQ(Player().SoulStone(), 4);
    HeroControll* low = h.cell(12).hero.get();
    ASSERT_NE(low, nullptr);
    EXPECT_TRUE(b.ShieldBlock(low, nullptr));
    EXPECT_EQ(Player().SoulStone(), 4);
    EXPECT_TRUE(b.TouchBlockHero(low));
    EXPECT_EQ(h.cell(12).value, 4);
    EXPECT_EQ(Player().SoulStone(), 2);
}

// A cool-down price is charged when its skill acts and never again: a later shield of a spell or a merge
// neither restarts the Remove button's cool-down nor spends another Remove item.
TEST(Skills, ATimePriceIsChargedOnce) {
    struct Case {
        int items;
        float coolDownAfter;
        int itemsAfter;
    } cases[] = {{0, 7, 0}, {2, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        BoardOptions options;
        options.skillButtons = true;
        BoardHarness h(options);
        BlockManager& b = h.board();
        h.Play();
        h.Fill(Rows({{2, 3, 4}}));
        Own("Remove", c.items);
        SkillButton& remove = h.button(0);
        ASSERT_EQ(remove.costType, ResType::Time);
        b.DoSkill("Remove", ResType::Time, remove.cost);
        EXPECT_TRUE(b.TouchBlockHero(h.cell(0).hero.get()));
        h.StepSeconds(3.05);
        EXPECT_TRUE(b.ShieldBlock(h.cell(1).hero.get(), nullptr));
        b.AddNewBlock();
        h.Settle();
        EXPECT_FLOAT_EQ(remove.delayTime, c.coolDownAfter);
        EXPECT_EQ(InvenData::GetAmount("Remove"), c.itemsAfter);
    }
}
