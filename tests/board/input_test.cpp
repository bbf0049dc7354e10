// The board's input: drag sectors and the swipe threshold, taps within 20 pixels, disarming on a swipe,
// a release that was never seen, a paused board, and taps that land off this board.
#include <gtest/gtest.h>

#include "board/block_controll.h"
#include "engine/physics/physics2d.h"
#include "tests/board/board_fixture.h"

using namespace boardtest;
using engine::Vector2;
using engine::Vector3;

TEST(Input, DragSectorsAndThreshold) {
    BoardHarness h;
    BlockManager& board = h.board();
    struct Case {
        Vector2 to;
        Vector2 gesture;
    } cases[] = {
        {{60, 120}, Vector2::left()},    // about 63 degrees
        {{140, 120}, Vector2::up()},     // about 297 degrees
        {{100, 141}, Vector2::left()},   // straight up, 0 degrees
        {{100, 59}, Vector2::down()},    // 180 degrees
        {{141, 100}, Vector2::right()},  // 270 degrees
        {{100, 140}, Vector2::zero()},   // exactly 40 pixels: no swipe
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.to.x << "," << c.to.y);
        board.TouchBegan({100, 100, 0});
        board.TouchMove(c.to);
        EXPECT_EQ(board.gesture, c.gesture);
        // A swipe uses the touch up; without one the touch is still there.
        EXPECT_EQ(board.touchStartPosition == Vector2::zero(), c.gesture != Vector2::zero());
        board.gesture = Vector2::zero();
    }
    EXPECT_NEAR(BlockManager::CalculateAngle({100, 100, 0}, {60, 120, 0}), 63.43f, 0.01f);
    EXPECT_NEAR(BlockManager::CalculateAngle({100, 100, 0}, {140, 120, 0}), 296.57f, 0.01f);
}

TEST(Input, ADragOnTheScreenSlidesTheBoard) {
    BoardHarness h;
    h.Play();
    h.Fill(Rows({{0, 0, 0, 2}, {0, 0, 0, 2}}));
    const Vector2 at = h.ScreenOf(3);
    h.Press(at);
    h.Step();
    h.Move(at + Vector2(-20, 20));  // not yet 40 pixels
    h.Step();
    EXPECT_EQ(h.Values()[3], 2);
    h.Move(at + Vector2(-70, 40));  // up and to the left: a left swipe
    h.Step();
    EXPECT_EQ(h.Values()[0], 2);
    EXPECT_EQ(h.Values()[4], 2);
    h.Release(at + Vector2(-70, 40));
    h.Step();
    h.Settle();
    EXPECT_EQ(h.board().data.moveCount, 1);
}

TEST(Input, TapsWithinTwentyPixels) {
    BoardHarness h;
    BlockManager& board = h.board();
    h.Play();
    h.Fill(Rows({{0, 102}}));
    const Vector2 at = h.ScreenOf(1);
    struct Case {
        float distance;
        bool tap;
    } cases[] = {{0, true}, {19, true}, {20, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        board.touchHero = nullptr;
        board.TouchBegan(Vector3(at));
        board.TouchRelease(Vector3(at + Vector2(0, c.distance)));
        EXPECT_EQ(board.touchHero.get() != nullptr, c.tap);
        EXPECT_EQ(board.touchStartPosition, Vector2::zero());
    }
    // A tap on the box with capture armed is used, and capture stays armed.
    board.isCapture = true;
    board.TouchBegan(Vector3(at));
    board.TouchRelease(Vector3(at));
    EXPECT_EQ(board.touchHero.get(), h.cell(1).hero.get());
    EXPECT_TRUE(board.isCapture);
    // A tap on an empty cell disarms it.
    board.TouchBegan(Vector3(h.ScreenOf(0)));
    board.TouchRelease(Vector3(h.ScreenOf(0)));
    EXPECT_FALSE(board.isCapture);
    // A plain hero tap is the caller's: not used by the board.
    h.Fill(Rows({{3}}));
    board.touchHero = nullptr;
    board.TouchBegan(Vector3(h.ScreenOf(0)));
    board.TouchRelease(Vector3(h.ScreenOf(0)));
    EXPECT_EQ(board.touchHero.get(), nullptr);
}

TEST(Input, ASwipeDisarmsTapSkillsButNotLevelUp) {
    BoardHarness h;
    BlockManager& board = h.board();
    board.isRemove = true;
    board.isClone = true;
    board.cloneValue = 4;
    board.skillResType = ResType::Cristal;
    board.skillResValue = 30;
    board.skillResName = "Remove";
    board.TouchBegan({100, 100, 0});
    board.TouchMove({100, 200});
    EXPECT_FALSE(board.isRemove);
    EXPECT_FALSE(board.isClone);
    EXPECT_EQ(board.cloneValue, 0);
    EXPECT_EQ(board.skillResType, ResType::SoulStone);
    EXPECT_EQ(board.skillResValue, 0);
    EXPECT_EQ(board.skillResName, "");

    board.isLevelUp = true;
    board.TouchBegan({100, 100, 0});
    board.TouchMove({100, 200});
    EXPECT_TRUE(board.isLevelUp);

    // With spells in use a swipe cancels a target choice.
    board.isUseSpell = true;
    board.isSpellTarget = true;
    board.TouchBegan({100, 100, 0});
    board.TouchMove({100, 200});
    EXPECT_FALSE(board.isSpellTarget);
    EXPECT_FALSE(board.isLevelUp);
}

TEST(Input, AReleaseNeverSeenIsATapWhereTheTouchBegan) {
    BoardHarness h;
    BlockManager& board = h.board();
    h.Play();
    h.Fill(Rows({{0, 0, 101}}));
    board.TouchBegan(Vector3(h.ScreenOf(2)));  // the finger went up over an interface element
    h.Step();
    EXPECT_EQ(board.touchHero.get(), h.cell(2).hero.get());
    EXPECT_EQ(board.touchStartPosition, Vector2::zero());
}

TEST(Input, APausedBoardForgetsItsTouch) {
    BoardHarness h;
    BlockManager& board = h.board();
    h.Play();
    h.Fill(Rows({{0, 0, 101}}));
    board.TouchBegan(Vector3(h.ScreenOf(2)));
    board.isPause = true;
    h.Step();
    EXPECT_EQ(board.touchStartPosition, Vector2::zero());
    board.isPause = false;
    h.Step();
    EXPECT_EQ(board.touchHero.get(), nullptr);
    // Touches while paused do nothing.
    board.isPause = true;
    h.Press(h.ScreenOf(2));
    h.Step();
    h.Release(h.ScreenOf(2));
    h.Step();
    EXPECT_EQ(board.touchHero.get(), nullptr);
}

TEST(Input, ATapOffThisBoardIsNothing) {
    BoardOptions options;
    // A cell of another board above this one.
    options.extraScene = [] {
        engine::GameObject* other = engine::GameObject::Create("OtherBoardCell");
        other->SetTag("GroundBlock");
        other->transform()->SetPosition({0, 4.8f, 0});
        other->AddComponent<engine::BoxCollider2D>()->size = {1.5f, 1.5f};
        other->AddComponent<BlockControll>();
    };
    BoardHarness h(options);
    BlockManager& board = h.board();
    h.Play();
    auto* other = engine::GameObject::Find("OtherBoardCell")->GetComponent<BlockControll>();
    other->SetNum(101, 1);
    ASSERT_NE(other->hero.get(), nullptr);
    const Vector2 at = engine::Camera::main()->WorldToScreenPoint({0, 4.8f, 0}).xy();
    ASSERT_EQ(board.CastRay(at), other->gameObject());
    board.isCapture = true;
    board.TouchBegan(Vector3(at));
    board.TouchRelease(Vector3(at));
    EXPECT_EQ(board.touchHero.get(), nullptr);
    EXPECT_TRUE(board.isCapture);  // not even an empty cell of this board
}
