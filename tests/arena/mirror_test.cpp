// The opponent's mirror on one player's screen: what its operations show, its effects' timing, and the
// taps that aim a waiting spell.
#include <gtest/gtest.h>

#include "board/block_enemy_manager.h"
#include "board/block_manager.h"
#include "combat/move_controll.h"
#include "tests/support/duel/duel_scene.h"

namespace {

// One player in the practice duel, in play, both boards empty.
struct Screen {
    testsupport::Driver d;
    // Built from d's engine and so declared after d: members are made in this order and destroyed
    // in reverse.
    engine::Engine::CurrentScope current{d.engine()};
    // Stays null when the duel does not get into play; each test asserts it first, since a
    // constructor cannot end the test.
    BlockEnemyManager* mirror = nullptr;
    BlockManager* board = nullptr;
    Screen() {
        testsupport::SetUpDuelGame(d);
        d.Start(testsupport::kPracticeScene);
        if (!d.StepUntil(
                [] {
                    return testsupport::OwnBoard() && testsupport::OwnBoard()->isPlay &&
                           testsupport::TouchesReachTheBoards();
                },
                1200))
            return;
        testsupport::ClearBoards();
        mirror = testsupport::Mirror();
        board = testsupport::OwnBoard();
    }
    // Press, move and release each get a frame of their own, so the game meets them as three
    // separate pointer steps.
    void Tap(engine::Vector2 from, engine::Vector2 to) {
        d.PressPointer(from);
        d.StepFrames(1);
        d.MovePointer(to);
        d.StepFrames(1);
        d.ReleasePointer(to);
        d.StepFrames(1);
    }
    engine::Vector2 ScreenOfMirror(int i) { return testsupport::ScreenOf(mirror->Cell(i)->HomePosition()); }
};

TEST(Mirror, AMoveKeepsTheFiguresDelayAndAMergeGlidesItsPartnerAway) {
    Screen s;
    ASSERT_TRUE(s.mirror);
    s.mirror->AddNew(2, "SheepFarmer", 7);
    s.mirror->Cell(7)->hero->SetDelayTime(4);
    // The delay has to travel with the figure from cell 7 to cell 4; the last argument of the
    // move, 12, becomes the score.
    s.mirror->MoveEnemy(2, "SheepFarmer", 7, 4, 12);
    ASSERT_NE(s.mirror->Cell(4)->hero.get(), nullptr);
    EXPECT_FLOAT_EQ(s.mirror->Cell(4)->hero->delayTime, 4.0f);
    EXPECT_EQ(s.mirror->Cell(7)->hero.get(), nullptr);
    EXPECT_EQ(s.mirror->score, 12);

    s.mirror->AddNew(2, "SheepFarmer", 5);
    s.mirror->AddNew(2, "SheepFarmer", 6);
    // Held before the merge, because cell 6 no longer leads to it afterwards. It is switched off
    // rather than destroyed at the end of its glide, so it can still be read a second later.
    HeroControll* partner = s.mirror->Cell(6)->hero.get();
    s.mirror->AddEnemy(3, "SheepMilita", 5, 6, 4, 20);
    HeroControll* made = s.mirror->Cell(4)->hero.get();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->key, "SheepMilita");
    EXPECT_EQ(made->blockValue, 3);
    EXPECT_EQ(s.mirror->Cell(5)->hero.get(), nullptr);
    EXPECT_EQ(s.mirror->Cell(6)->hero.get(), nullptr);
    // The result glides from cell 5, the partner from cell 6 onto cell 4, where it leaves the board.
    EXPECT_GT(made->moveControll->GetSpeed(), 0);
    EXPECT_TRUE(partner->moveControll->isRemove);
    s.d.StepSeconds(1);
    EXPECT_FALSE(partner->gameObject()->activeSelf());
    EXPECT_EQ(made->transform()->position().xy(), s.mirror->Cell(4)->HomePosition());
}

TEST(Mirror, ItsReversalHitAtZeroAndTenSecondsLastsUntilTwentyFive) {
    Screen s;
    ASSERT_TRUE(s.mirror);
    s.mirror->ReverseTouch();
    s.d.StepSeconds(10);
    EXPECT_TRUE(s.mirror->isReverseTouch);
    // A second hit restarts the 15 seconds instead of adding to them: 10 + 15 = 25, checked at
    // 24.9 and 25.1. The first hit alone would have ended at 15, and adding the two would give 30.
    s.mirror->ReverseTouch();
    s.d.StepSeconds(14.9);
    EXPECT_TRUE(s.mirror->isReverseTouch);
    s.d.StepSeconds(0.2);
    EXPECT_FALSE(s.mirror->isReverseTouch);
}

TEST(Mirror, TapsAimOnlyAWaitingSpellAndOnlyAtAMirrorCell) {
    Screen s;
    ASSERT_TRUE(s.mirror);
    for (int i : {3, 9})
        s.mirror->AddNew(2, "SheepFarmer", i);
    HeroControll* archer = testsupport::Place(0, "FlyingSheep");  // "Arrow"

    // Nothing waits: a tap on the mirror does nothing.
    s.Tap(s.ScreenOfMirror(3), s.ScreenOfMirror(3));
    // Waits longer than the 1.1 seconds an aimed shot is given below, so a delayed hit would show.
    s.d.StepSeconds(1.2);
    EXPECT_NE(s.mirror->Cell(3)->hero.get(), nullptr);

    ASSERT_TRUE(s.board->Spell(archer));
    ASSERT_TRUE(s.board->isEnemyTarget);
    struct Case {
        const char* what;
        engine::Vector2 from, to;
    };
    const engine::Vector2 own = testsupport::ScreenOf(s.board->Cell(9)->HomePosition());
    // Neither tap may use up the aim: the first slides 25 pixels, the second lands off the mirror.
    // The tap after the loop drifts by (10, 5), about 11 pixels, and still counts.
    for (const Case& c :
         {Case{"a tap that moved too far", s.ScreenOfMirror(3), s.ScreenOfMirror(3) + engine::Vector2{25, 0}},
          Case{"a tap on the own board", own, own}}) {
        SCOPED_TRACE(c.what);
        s.Tap(c.from, c.to);
        EXPECT_TRUE(s.board->isEnemyTarget);
    }
    s.Tap(s.ScreenOfMirror(9), s.ScreenOfMirror(9) + engine::Vector2{10, 5});
    EXPECT_FALSE(s.board->isEnemyTarget);
    s.d.StepSeconds(1.1);
    // The practice duel's answer: the aimed unit dies, the other stays.
    EXPECT_EQ(s.mirror->Cell(9)->hero.get(), nullptr);
    EXPECT_NE(s.mirror->Cell(3)->hero.get(), nullptr);
}

}  // namespace
