// Board cells: what a tile value shows, the hero a tile picks when its squad slot is empty, and the lock,
// burn and shield timers.
#include <gtest/gtest.h>

#include "combat/move_controll.h"
#include "foundation/heros_data.h"
#include "foundation/inven_data.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "tests/board/board_fixture.h"

using namespace boardtest;

namespace {

struct SetNumCase {
    int number;
    int value;        // the cell's value afterwards
    const char* key;  // the figure's hero, or none
    int blockValue;   // the figure's tile value
    const char* tag;  // the figure's tag
};

const SetNumCase kSetNum[] = {
    {0, 0, nullptr, 0, nullptr},
    {3, 3, "SheepMilita", 3, "PlayerBlock"},
    {103, 103, "Box4", 103, "PlayerBlock"},
    {203, 203, "SkullRhino", 203, "EnemyBlock"},
    {1003, 1003, "SheepMilita", 1003, "PlayerBlock"},
    // The locked forms of a box and an enemy keep the cell's value and show the unlocked figure.
    {1103, 1103, "Box4", 103, "PlayerBlock"},
    {1203, 1203, "SkullRhino", 203, "EnemyBlock"},
    // An enemy tile whose list entry is empty, or past the list, keeps its value and makes no figure.
    {211, 211, nullptr, 0, nullptr},
    {299, 299, nullptr, 0, nullptr},
};

}  // namespace

TEST(Cell, SetNumShowsTheTileOfEachRange) {
    BoardHarness h;
    for (const SetNumCase& c : kSetNum) {
        SCOPED_TRACE(c.number);
        BlockControll& cell = h.cell(5);
        cell.SetNum(7, 1);  // something to replace
        cell.SetNum(c.number, 2);
        EXPECT_EQ(cell.value, c.value);
        HeroControll* figure = cell.hero.get();
        if (!c.key) {
            EXPECT_EQ(figure, nullptr);
            continue;
        }
        ASSERT_NE(figure, nullptr);
        EXPECT_EQ(figure->key, c.key);
        EXPECT_EQ(figure->blockValue, c.blockValue);
        EXPECT_EQ(figure->gameObject()->tag(), c.tag);
        EXPECT_EQ(figure->transform()->parent(), cell.transform()->parent());
        if (c.number == 103) EXPECT_EQ(figure->level, 2);  // a box keeps its level
    }
}

TEST(Cell, EmptySquadSlotPicksAHero) {
    struct Case {
        const char* what;
        StageMode mode;
        bool ownTierTwo;
        bool figure;
    } cases[] = {{"stage, owned", StageMode::StageBattle, true, true},
                 {"stage, none owned", StageMode::StageBattle, false, false},
                 {"research", StageMode::Research, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoardOptions options;
        options.mode = c.mode;
        options.squad = {"Soul", "SheepFarmer", ""};
        BoardHarness h(options);
        InvenData::Init();
        if (c.ownTierTwo) {
            InvenData::Add("SheepMilita", 1);
            InvenData::Add("TideSheep", 1);
        }
        HerosData* heroes = HerosData::Instance();
        heroes->newAddHeroSlotIndex = 0;
        BlockControll& cell = h.cell(0);
        cell.SetNum(3, 1);
        if (!c.figure) {
            EXPECT_EQ(cell.hero.get(), nullptr);
            EXPECT_EQ(cell.value, 0);
            EXPECT_EQ(heroes->GetHeroSlotKey(2), "");
            continue;
        }
        ASSERT_NE(cell.hero.get(), nullptr);
        const std::string key = cell.hero->key;
        EXPECT_EQ(HerosData::Instance()->FindByKey(key)->Tier, 2);
        EXPECT_EQ(heroes->GetHeroSlotKey(2), key);
        EXPECT_EQ(heroes->newAddHeroSlotIndex, 2);
        if (c.mode == StageMode::Research) EXPECT_EQ(InvenData::GetAmount(key), 1);  // granted once
    }
}

TEST(Cell, LockEndsWhenTheFigureDelayRunsDown) {
    BoardHarness h;
    BlockControll& cell = h.cell(2);
    cell.SetNum(4, 1);
    cell.Lock(15);
    EXPECT_EQ(cell.value, 1004);
    EXPECT_EQ(cell.hero->blockValue, 1004);
    h.StepSeconds(10);
    cell.Lock(15);  // only restarts the delay
    EXPECT_EQ(cell.value, 1004);
    h.StepSeconds(14.5);
    EXPECT_EQ(cell.value, 1004);
    const int frames = h.StepUntil([&] { return cell.value == 4; }, 120);
    EXPECT_GE(frames, 0);
    EXPECT_EQ(cell.hero->blockValue, 4);
    EXPECT_FALSE(cell.hero->IsDelayTimeFinished());
}

TEST(Cell, BurnTakesHealthEverySecondUntilTheFigureExplodes) {
    BoardHarness h;
    h.Play();
    h.cell(0).SetNum(2, 1);
    BlockControll& cell = h.cell(6);
    cell.SetNum(3, 1);
    HeroControll* figure = cell.hero.get();
    figure->stat.maxHealth = 3;
    figure->SetHealth(3);
    cell.FireBlock(10);
    EXPECT_TRUE(cell.isFire);
    std::vector<float> health;
    for (int s = 1; s <= 3; ++s) {
        h.StepSeconds(1);
        health.push_back(figure->Health());
    }
    EXPECT_EQ(health, (std::vector<float>{2, 1, 0}));
    EXPECT_EQ(cell.hero.get(), nullptr);
    EXPECT_EQ(cell.value, 0);
    EXPECT_TRUE(cell.isFire);  // the burn runs on without a figure
    EXPECT_TRUE(cell.darkUI->activeSelf());
    h.StepSeconds(7);
    EXPECT_FALSE(cell.isFire);
    EXPECT_EQ(cell.fireTime, 0);
    EXPECT_FALSE(cell.darkUI->activeSelf());
}

TEST(Cell, BurnOfTheLastFigureRefillsTheBoard) {
    BoardHarness h;
    h.Play();
    BlockControll& cell = h.cell(6);
    cell.SetNum(3, 1);
    cell.hero->SetHealth(1);
    cell.FireBlock(5);
    h.StepSeconds(1);
    EXPECT_EQ(cell.value, 0);
    EXPECT_GE(h.StepUntil([&] { return h.board().GetHeroActiveCount() == 1; }, 40), 0);
}

TEST(Cell, ShieldAddsUpInOneRoutine) {
    BoardHarness h;
    BlockControll& cell = h.cell(1);
    cell.DoShield();
    h.StepSeconds(0.5);
    cell.DoShield();
    EXPECT_EQ(cell.shieldTime, 30);
    h.StepSeconds(0.5);
    EXPECT_EQ(cell.shieldTime, 29);  // one routine: one second off per second
    h.StepSeconds(1);
    EXPECT_EQ(cell.shieldTime, 28);
    EXPECT_TRUE(cell.IsShielded());
    h.Step();
    EXPECT_TRUE(cell.defenseFX->activeSelf());
    // A cleared board drops the shield at the next tick; the seconds left wait for the next one.
    h.board().ClearAll();
    h.StepSeconds(1);
    EXPECT_FALSE(cell.isShield);
    EXPECT_EQ(cell.shieldTime, 27);
}

TEST(Cell, AGlidingFigureIsPinnedOnceItStops) {
    BoardHarness h;
    BlockControll& cell = h.cell(5);
    HeroControll* figure = cell.SetHero(2, 1, h.cell(0).Position());
    ASSERT_NE(figure, nullptr);
    EXPECT_GT(figure->moveControll->GetSpeed(), 0);
    h.Step();
    EXPECT_NE(figure->transform()->position().xy(), cell.HomePosition());  // still gliding
    EXPECT_GE(h.StepUntil([&] { return figure->moveControll->GetSpeed() <= 0; }, 60), 0);
    figure->transform()->SetPosition({9, 9, 0});
    h.Step();
    EXPECT_EQ(figure->transform()->position().xy(), cell.HomePosition());
}

TEST(Cell, EveryFigureIsDrawnWithinItsOwnCell) {
    // Every kind the squad and the boxes bring, the flier of tier 6 and the broad and tall ones of tiers 8
    // and 9 among them, and an enemy tile; drawn as the player sees them.
    BoardHarness h;
    h.Play();
    h.Fill({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 100, 105, 201, 205});
    h.Step(30);
    const engine::DrawList& frame = h.engine().System<engine::Graphics>().Collect();
    std::vector<engine::Rect> tiles;
    for (const engine::DrawCommand& c : frame.commands)
        if (c.sprite == "tile_cell_a" || c.sprite == "tile_cell_b") tiles.push_back(c.rect);
    ASSERT_EQ(tiles.size(), 16u);
    int figures = 0;
    for (const engine::DrawCommand& c : frame.commands) {
        if (c.sprite.rfind("unit_", 0) != 0) continue;
        ++figures;
        const engine::Vector2 centre = c.rect.center();
        const engine::Rect* own = nullptr;
        for (const engine::Rect& t : tiles)
            if (t.Contains(centre)) own = &t;
        ASSERT_NE(own, nullptr) << c.sprite << " stands on no cell";
        constexpr float kPixel = 0.5f;
        EXPECT_GE(c.rect.xMin(), own->xMin() - kPixel) << c.sprite;
        EXPECT_LE(c.rect.xMax(), own->xMax() + kPixel) << c.sprite;
        EXPECT_GE(c.rect.yMin(), own->yMin() - kPixel) << c.sprite;
        EXPECT_LE(c.rect.yMax(), own->yMax() + kPixel) << c.sprite;
    }
    EXPECT_EQ(figures, 16);
}
