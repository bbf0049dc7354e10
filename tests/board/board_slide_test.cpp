// The swipe step on the board object: figures moved and merged, the record, flags, sounds' counters, the
// history, bumps that kill, reversed swipes, the duel messages, and the board against the slide rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "combat/drop_item_controll.h"
#include "combat/move_controll.h"
#include "foundation/inven_data.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "tests/board/board_fixture.h"

using namespace boardtest;

TEST(BoardSlide, FourEqualTilesMakeTwo) {
    BoardHarness h;
    BlockManager& board = h.board();
    h.Play();
    h.Fill(Rows({{2, 2, 2, 2}}));
    h.Swipe(SlideDirection::Left);
    EXPECT_EQ(h.cell(0).value, 3);
    EXPECT_EQ(h.cell(1).value, 3);
    EXPECT_EQ(h.cell(2).value, 0);
    EXPECT_EQ(board.data.score, 6);
    EXPECT_EQ(board.mergeValue, 3);
    EXPECT_EQ(board.highValue, 3);
    ASSERT_EQ(board.mergeHeros.size(), 2u);
    EXPECT_EQ(board.mergeHeros[0].get(), h.cell(0).hero.get());
    EXPECT_EQ(board.mergeHeros[0]->key, "SheepMilita");
    EXPECT_TRUE(board.isMoveBlock);
    EXPECT_FALSE(board.isNoMoreMove);
    EXPECT_EQ(board.data.moveCount, 1);
    EXPECT_EQ(board.GetBackUpCount(), 1);
    EXPECT_EQ(board.backUpBlocks[0].blocks[3].value, 2);
    EXPECT_EQ(board.mergeCombo, 1);
    EXPECT_EQ(board.mergeComboFrame, 44);  // 45, and this frame's countdown
    h.Settle();
    EXPECT_EQ(board.GetHeroActiveCount(), 3);  // and the new tile
    // The figures that joined glide away and go back to the pool.
    h.Step(30);
    int onBoard = 0;
    for (engine::GameObject* go : engine::GameObject::FindGameObjectsWithTag("PlayerBlock")) {
        (void)go;
        ++onBoard;
    }
    EXPECT_EQ(onBoard, 3);
    // The combo window closes 45 frames after the merging swipe.
    EXPECT_EQ(board.mergeCombo, 1);
    h.Step(15);
    EXPECT_EQ(board.mergeCombo, 0);
}

TEST(BoardSlide, TheMergedFigureGlidesFromTheFrontTile) {
    BoardHarness h;
    h.Play();
    h.Fill(Rows({{0}, {4}, {4}, {0}}));
    h.Swipe(SlideDirection::Up);
    ASSERT_EQ(h.cell(0).value, 5);
    HeroControll* made = h.cell(0).hero.get();
    ASSERT_NE(made, nullptr);
    EXPECT_GT(made->moveControll->GetSpeed(), 0);
    EXPECT_LT(made->transform()->position().y, h.cell(0).HomePosition().y);
    EXPECT_GE(made->transform()->position().y, h.cell(4).HomePosition().y - 0.01f);
    h.Step(10);
    EXPECT_EQ(made->transform()->position().xy(), h.cell(0).HomePosition());
}

TEST(BoardSlide, TopTierBoxesLockedTilesAndAFullBoard) {
    BoardHarness h;
    BlockManager& board = h.board();
    h.Play();
    h.Fill(Rows({{0, 0, 12, 12}, {104, 0, 104}, {1003, 1003}}));
    h.Swipe(SlideDirection::Left);
    EXPECT_EQ(Grid(h.Values()), Grid(Rows({{12}, {105}, {1003, 1003}})));
    EXPECT_EQ(board.data.score, 12);
    EXPECT_EQ(board.highValue, 13);
    EXPECT_EQ(board.data.boxMergeCount, 1);
    EXPECT_EQ(h.cell(4).hero->key, "Box6");
    h.Settle();

    h.Play();
    h.Fill(Rows({{105, 105}, {105}}));
    for (SlideDirection d :
         {SlideDirection::Left, SlideDirection::Right, SlideDirection::Up, SlideDirection::Down}) {
        h.Swipe(d);
        h.Settle();
    }
    int boxes = 0;
    for (int v : h.Values())
        boxes += v == 105 ? 1 : 0;
    EXPECT_EQ(boxes, 3);
    EXPECT_EQ(board.data.boxMergeCount, 0);

    h.Play();
    const BoardValues full = Rows({{1, 2, 1, 2}, {2, 1, 2, 1}, {1, 2, 1, 2}, {2, 1, 2, 1}});
    h.Fill(full);
    h.Swipe(SlideDirection::Up);
    EXPECT_TRUE(board.isNoMoreMove);
    EXPECT_FALSE(board.isMoveBlock);
    EXPECT_EQ(board.GetBackUpCount(), 0);
    EXPECT_EQ(board.data.moveCount, 0);
    EXPECT_EQ(board.GetSearchCount(), 0);
    EXPECT_EQ(h.Values(), full);
}

TEST(BoardSlide, IdleMergesRiseOnlyWithAnOwnedHero) {
    BoardOptions options;
    options.mode = StageMode::IdleBattle;
    BoardHarness h(options);
    BlockManager& board = h.board();
    InvenData::Init();
    InvenData::Add("SheepFootman", 1);  // tier 3, the hero a tile of 4 shows
    h.Play();
    h.Fill(Rows({{5, 5}, {3, 3}}));
    h.Swipe(SlideDirection::Left);
    EXPECT_EQ(h.cell(0).value, 5);  // no tier-5 hero owned
    EXPECT_EQ(h.cell(4).value, 4);
    EXPECT_EQ(board.data.score, 5 + 4);
    EXPECT_EQ(board.GetBackUpCount(), 1);  // a merge without rise is a change
}

TEST(BoardSlide, ABumpHurtsTheFrontFigure) {
    BoardHarness h;
    BlockManager& board = h.board();
    h.Play();
    h.Fill(Rows({{201}, {3}}));
    HeroControll* enemy = h.cell(0).hero.get();
    ASSERT_NE(enemy, nullptr);
    const float before = enemy->Health();
    h.Swipe(SlideDirection::Up);
    EXPECT_LT(enemy->Health(), before);
    EXPECT_EQ(h.cell(0).value, 201);
    EXPECT_EQ(h.cell(4).value, 3);
    EXPECT_EQ(board.GetBackUpCount(), 0);  // nothing moved: no change

    // A bump that kills empties the cell, and that alone is no change either.
    h.Step(30);
    enemy->noDamageFrame = 0;
    enemy->noHitFrame = 0;
    enemy->shield = 0;
    enemy->SetHealth(0.01f);
    h.Swipe(SlideDirection::Up);
    EXPECT_EQ(h.cell(0).value, 0);
    EXPECT_EQ(h.cell(0).hero.get(), nullptr);
    EXPECT_EQ(h.cell(4).value, 3);
    EXPECT_EQ(board.GetBackUpCount(), 0);
    EXPECT_EQ(board.data.moveCount, 0);
    EXPECT_EQ(board.GetBlankCount(), 15);
}

TEST(BoardSlide, ABurnThatFinishesABumpedFigureTakesItOffTheBoard) {
    BoardOptions options;
    options.seed = 27;
    options.mode = StageMode::BlockBattle;  // where a fallen enemy unit would scatter gold
    options.squad[2] = "EmberSheep";        // tile 3 burns what it bumps
    BoardHarness h(options);
    h.Play();
    MessageRecorder& sent = h.Record();
    h.Fill(Rows({{200}, {3}}));
    HeroControll* enemy = h.cell(0).hero.get();
    ASSERT_NE(enemy, nullptr);
    std::vector<CharacterState> started;
    enemy->onStateStart = [&started](CharacterState s) { started.push_back(s); };
    const int gold = PlayerData::Instance()->Gold();

    h.Swipe(SlideDirection::Up);  // a hit with a reaction to come, and a burn
    ASSERT_GT(enemy->firedDamage, 0);
    ASSERT_GT(enemy->Health(), 0);
    // What is left goes with the burn's next tick, before the hit's reaction starts.
    enemy->SetHealth(enemy->firedDamage * 0.05f);
    ASSERT_GE(h.StepUntil([&] { return enemy->Health() <= 0; }, 12), 0);
    h.Step();
    EXPECT_EQ(h.cell(0).value, 0);
    EXPECT_EQ(h.cell(0).hero.get(), nullptr);
    EXPECT_FALSE(enemy->gameObject()->activeSelf());  // back in the pool
    EXPECT_EQ(sent.Lines(), (std::vector<std::string>{"RemoveEnemy(0)"}));

    // Figures of the same template come and go; none is held twice, none held from the pool.
    h.cell(5).SetNum(3, 1);
    h.StepSeconds(4);
    h.cell(6).SetNum(3, 1);
    h.StepSeconds(2);
    std::vector<const HeroControll*> held;
    for (int i = 0; i < kBoardCells; ++i)
        if (const HeroControll* figure = h.cell(i).hero.get()) {
            EXPECT_TRUE(figure->gameObject()->activeSelf()) << i;
            EXPECT_EQ(std::count(held.begin(), held.end(), figure), 0) << i;
            held.push_back(figure);
        }
    EXPECT_EQ(held.size(), 3u);
    EXPECT_EQ(std::count(started.begin(), started.end(), CharacterState::Dead), 0);
    EXPECT_TRUE(engine::FindObjectsOfType<DropItemControll>().empty());
    EXPECT_EQ(PlayerData::Instance()->Gold(), gold);
}

TEST(BoardSlide, ABumpedFigureStaysOnItsCell) {
    struct Case {
        const char* what;
        int bumper;  // the tile behind the enemy
    };
    const Case cases[] = {
        {"plain hit", 3},   // SheepFootman
        {"knock-back", 6},  // SheepPike
        {"stun", 9},        // SheepSiege
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoardHarness h;
        h.Play();
        h.Fill(Rows({{201}, {c.bumper}}));
        HeroControll* enemy = h.cell(0).hero.get();
        ASSERT_NE(enemy, nullptr);
        h.Swipe(SlideDirection::Up);
        ASSERT_GT(enemy->Health(), 0);
        for (int frame = 0; frame < 60; ++frame) {
            h.Step();
            ASSERT_EQ(enemy->transform()->position().xy(), h.cell(0).HomePosition()) << frame;
        }
        EXPECT_TRUE(c.bumper != 9 || enemy->charState == CharacterState::Stun);
    }
}

TEST(BoardSlide, ReversedSwipes) {
    BoardHarness h;
    h.Play();
    h.board().isReverseTouch = true;
    h.Fill(Rows({{2}}));
    h.Swipe(SlideDirection::Up);
    EXPECT_EQ(h.cell(12).value, 2);
    h.Settle();
    h.Fill(Rows({{0, 0, 0, 2}}));
    h.Swipe(SlideDirection::Right);
    EXPECT_EQ(h.cell(0).value, 2);
}

TEST(BoardSlide, DuelMessagesOfASlide) {
    BoardHarness h;
    h.Play();
    MessageRecorder& sent = h.Record();
    h.Fill(Rows({{2, 2, 0, 3}, {0, 4}, {0, 4}}));
    h.cell(10).value = 4;  // a tile whose figure is gone: its partner merges without one joining
    h.Swipe(SlideDirection::Left);
    h.Settle();
    const std::vector<std::string> lines = sent.Lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "AddEnemy(3, \"SheepMilita\", 0, 1, 0, 3)");
    EXPECT_EQ(lines[1], "MoveEnemy(3, \"SheepMilita\", 3, 1, 3)");
    EXPECT_EQ(lines[2], "MoveEnemy(4, \"SheepFootman\", 5, 4, 3)");
    EXPECT_EQ(lines[3], "MoveEnemy(5, \"SheepKnight\", 9, 8, 8)");
    EXPECT_EQ(lines[4].substr(0, 16), "AddNew(1, \"Soul\"");
    EXPECT_EQ(sent.sent[4].fields[2].AsInt(), h.board().GetBlockIndex(h.board().GetBlock("Soul")));
}

TEST(BoardSlide, TheBoardFollowsTheSlideRule) {
    BoardHarness h;
    BlockManager& board = h.board();
    h.Play();
    std::mt19937 rng(7);
    const int kinds[] = {0, 0, 0, 0, 1, 2, 2, 3, 3, 4, 5, 6, 12, 12, 100, 101, 104, 104, 105, 200, 201, 1003};
    std::uniform_int_distribution<size_t> pick(0, std::size(kinds) - 1);
    for (int round = 0; round < 48; ++round) {
        BoardValues values{};
        for (int& v : values)
            v = kinds[pick(rng)];
        const SlideDirection d = static_cast<SlideDirection>(round % 4);
        SCOPED_TRACE(Grid(values) + " #" + std::to_string(round));
        h.Fill(values);
        // No bump may kill here: the rule cannot know the figures' health.
        for (int i = 0; i < kBoardCells; ++i)
            if (HeroControll* figure = h.cell(i).hero.get()) {
                figure->stat.maxHealth = 1e6f;
                figure->SetHealth(1e6f);
            }
        const SlideResult rule = Slide(values, d, board.maxValue, board.CurrentRiseRule());
        const int score = board.data.score;
        const int boxMerges = board.data.boxMergeCount;
        board.mergeValue = 0;
        const bool changed = d == SlideDirection::Up     ? board.MoveUp()
                             : d == SlideDirection::Down ? board.MoveDown()
                             : d == SlideDirection::Left ? board.MoveLeft()
                                                         : board.MoveRight();
        EXPECT_EQ(Grid(h.Values()), Grid(rule.grid));
        EXPECT_EQ(changed, rule.changed);
        EXPECT_EQ(board.data.score - score, rule.scoreGain);
        EXPECT_EQ(board.data.boxMergeCount - boxMerges, rule.boxMerges);
        EXPECT_EQ(board.mergeValue, rule.mergeValue);
        for (int i = 0; i < kBoardCells; ++i) {
            const HeroControll* figure = h.cell(i).hero.get();
            const int v = rule.grid[static_cast<size_t>(i)];
            // Every tile has its figure, showing its value.
            if (v == 0) {
                EXPECT_EQ(figure, nullptr) << i;
            } else {
                ASSERT_NE(figure, nullptr) << i;
                EXPECT_EQ(figure->blockValue, v) << i;
            }
        }
        h.Step(16);  // the joining figures arrive and go back to the pool
    }
}

TEST(BoardSlide, TwentyFiveSwipesKeepTwentySnapshots) {
    BoardHarness h;
    BlockManager& board = h.board();
    h.Play();
    for (int i = 0; i < 25; ++i) {
        h.Fill(Rows({{i % 2 ? 0 : 2, 0, 0, i % 2 ? 2 : 0}}));
        h.Swipe(i % 2 ? SlideDirection::Left : SlideDirection::Right);
        h.Settle();
    }
    EXPECT_EQ(board.data.moveCount, 25);
    ASSERT_EQ(board.GetBackUpCount(), 20);
    // The oldest five (swipes 0 to 4) are gone: the oldest kept is swipe 5's, a tile on column 3.
    EXPECT_EQ(board.backUpBlocks.front().blocks[3].value, 2);
    EXPECT_EQ(board.backUpBlocks.back().blocks[0].value, 2);
}
