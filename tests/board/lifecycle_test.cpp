// The board's start and intro, its pass (counts, marks, the figure a tap could spawn, the refill of an
// empty board), the end-of-duel animations and the operations on one figure.
#include <gtest/gtest.h>

#include "foundation/heros_data.h"
#include "foundation/stage_data.h"
#include "tests/board/board_fixture.h"

using namespace boardtest;

// In all three modes play starts one second after the intro ends: 1.42 s after OnStart in the
// first two, 1.96 s in Research. Frames of 0.01 s keep the tolerances of 0.015 and 0.025 s to
// about two frames.
TEST(Lifecycle, PlayBeginsOneSecondAfterTheIntro) {
    struct Case {
        StageMode mode;
        float wait;
        double intro;
    } cases[] = {{StageMode::StageBattle, 3.0f, 0.42},
                 {StageMode::IdleBattle, 0.0f, 0.42},
                 {StageMode::Research, 0.0f, 0.96}};
    for (const Case& c : cases) {
        SCOPED_TRACE(EnumName(c.mode));
        BoardOptions options;
        options.mode = c.mode;
        options.frameSeconds = 0.01;
        BoardHarness h(options);
        BlockManager& board = h.board();
        // Read before OnStart, since the harness clock may already have moved; both durations
        // below are measured from here.
        const double start = h.engine().time().time;
        board.OnStart(c.wait);
        EXPECT_FALSE(board.isPlay);
        // The first step shows at once; the last one is still hidden.
        const int last = c.mode == StageMode::Research ? 0 : 15;
        // The diagonal order ends on cell 15. Research ends on cell 0, so it reveals the board in
        // another order.
        EXPECT_FALSE(h.cell(last).gameObject()->activeSelf());
        // A negative result means the flag did not come up within the limit. 200 frames of 0.01 s
        // are 2 s, twice the longest intro.
        ASSERT_GE(h.StepUntil([&] { return board.isPopupBlocks; }, 200), 0);
        EXPECT_NEAR(h.engine().time().time - start, c.intro, 0.015);
        // StageBattle passed 3.0 to OnStart, yet once its intro is over the wait is 1.0 like the
        // others.
        EXPECT_FLOAT_EQ(board.waitTime, 1.0f);
        for (int i = 0; i < kBoardCells; ++i)
            EXPECT_TRUE(h.cell(i).gameObject()->activeSelf()) << i;
        ASSERT_GE(h.StepUntil([&] { return board.isPlay; }, 300), 0);
        EXPECT_NEAR(h.engine().time().time - start, c.intro + 1.0, 0.025);
    }
}

// Cells are numbered row by row, four to a row, so a diagonal is the cells with equal row plus
// column: 2, 5 and 8 are (0,2), (1,1) and (2,0), each with the sum 2.
TEST(Lifecycle, TheIntroRevealsAlongTheDiagonals) {
    BoardOptions options;
    options.frameSeconds = 0.01;
    BoardHarness h(options);
    h.board().OnStart(0);
    std::vector<std::vector<int>> steps;
    std::vector<bool> seen(kBoardCells, false);
    h.StepUntil(
        [&] {
            // The stop condition doubles as a recorder: on each call it collects the cells that
            // became active since the call before. Two diagonals shown in one frame would land in
            // one group and fail the comparison.
            std::vector<int> now;
            for (int i = 0; i < kBoardCells; ++i)
                if (!seen[static_cast<size_t>(i)] && h.cell(i).gameObject()->activeSelf()) {
                    seen[static_cast<size_t>(i)] = true;
                    now.push_back(i);
                }
            // Frames that reveal nothing are left out, so the list holds the order of the steps
            // and not their timing.
            if (!now.empty()) steps.push_back(now);
            return h.board().isPopupBlocks;
        },
        200);
    const std::vector<std::vector<int>> want = {{0},         {1, 4},   {2, 5, 8}, {3, 6, 9, 12},
                                                {7, 10, 13}, {11, 14}, {15}};
    EXPECT_EQ(steps, want);
}

// Disabling and enabling the object must not leave the old pass running beside a new one, nor
// leave none. One pass runs about 30 times a second; two side by side would count about 60.
TEST(Lifecycle, ReenablingLeavesOnePass) {
    BoardHarness h;
    BlockManager& board = h.board();
    board.OnStart(0);
    h.StepUntil([&] { return board.isPlay; });
    int passes = 0;
    board.onPass = [&] { ++passes; };
    board.gameObject()->SetActive(false);
    board.gameObject()->SetActive(true);
    h.StepSeconds(1);
    EXPECT_NEAR(passes, 30, 1);
}

// An empty board is refilled by the pass itself, without a swipe, and only once: the extra second
// at the end would show a second tile or a search that never finished.
TEST(Lifecycle, AnEmptyBoardGetsOneTile) {
    BoardHarness h;
    BlockManager& board = h.board();
    h.Play();
    h.Step(2);  // a pass finds the board empty
    EXPECT_EQ(board.GetHeroCount(), 0);
    const int frames = h.StepUntil([&] { return board.GetHeroActiveCount() > 0; }, 60);
    EXPECT_GE(frames, 0);
    // One frame for each of the 16 cells the search may try, and two to spare: 18 frames at most.
    EXPECT_LE(frames, 2 + kBoardCells);
    h.StepSeconds(1);
    EXPECT_EQ(board.GetHeroActiveCount(), 1);
    EXPECT_EQ(board.GetSearchCount(), 0);
}

// GetHeroCount and GetBlankCount give what the last pass counted, which is why frames are stepped
// before reading them. GetHeroActiveCount looks at the figures themselves. In a pause the two
// disagree: 0 heroes and 16 blanks counted, while three figures still stand.
TEST(Lifecycle, APausedPassCountsEveryCellBlank) {
    BoardHarness h;
    BlockManager& board = h.board();
    h.Play();
    h.Fill(Rows({{2, 3}, {4}}));
    h.Step(3);
    EXPECT_EQ(board.GetHeroCount(), 3);
    EXPECT_EQ(board.GetBlankCount(), 13);
    board.isPause = true;
    h.Step(3);
    EXPECT_EQ(board.GetBlankCount(), 16);
    EXPECT_EQ(board.GetHeroCount(), 0);
    EXPECT_EQ(board.GetHeroActiveCount(), 3);  // and no refill while paused
}

namespace {

// Which of a figure's three marks the pass shows: frame, red frame, lock mark.
std::string Marks(const HeroControll* figure) {
    // One character per mark in a fixed order, with a dash for a hidden one: "F-L" is frame and
    // lock mark without the red frame.
    std::string m;
    m += figure->selectedBlockUI->activeSelf() ? "F" : "-";
    m += figure->selectedBlockRedUI->activeSelf() ? "R" : "-";
    m += figure->lockBlockUI->activeSelf() ? "L" : "-";
    return m;
}

}  // namespace

// A figure's value tells its kind: 1003 is a locked hero 3, 102 a box, 201 an enemy. Each case
// builds its own board, so a skill armed in one cannot reach the next.
TEST(Lifecycle, MarksByModeArmedSkillAndValue) {
    struct Case {
        const char* what;
        StageMode mode;
        // Arms a skill on the board; nullptr leaves everything unarmed.
        std::function<void(BlockManager&)> arm;
        int value;
        const char* marks;
    };
    const Case cases[] = {
        {"locked", StageMode::StageBattle, nullptr, 1003, "FRL"},
        {"box, nothing armed", StageMode::StageBattle, nullptr, 102, "F--"},
        {"box, remove armed", StageMode::StageBattle, [](BlockManager& b) { b.isRemove = true; }, 102, "---"},
        {"enemy, nothing armed", StageMode::StageBattle, nullptr, 201, "F--"},
        {"hero, remove armed", StageMode::StageBattle, [](BlockManager& b) { b.isRemove = true; }, 9, "F--"},
        // The "Soul" figure of value 1 has tier 0: capture passes it over and no points cover it.
        {"value 1, capture armed", StageMode::StageBattle, [](BlockManager& b) { b.isCapture = true; }, 1,
         "---"},
        {"tier 2, capture armed", StageMode::StageBattle, [](BlockManager& b) { b.isCapture = true; }, 2,
         "F--"},
        {"tier 6, capture armed", StageMode::StageBattle, [](BlockManager& b) { b.isCapture = true; }, 6,
         "F--"},
        {"level up below the top", StageMode::StageBattle, [](BlockManager& b) { b.isLevelUp = true; }, 5,
         "F--"},
        {"level up at the top", StageMode::StageBattle, [](BlockManager& b) { b.isLevelUp = true; }, 9,
         "---"},
        {"link without a pair", StageMode::StageBattle, [](BlockManager& b) { b.isLink = true; }, 7, "---"},
        {"affordable tier", StageMode::StageBattle, nullptr, 3, "F--"},
        {"tier above the points", StageMode::StageBattle, nullptr, 6, "---"},
        {"arena, a spell icon", StageMode::ArenaBattle, nullptr, 3, "F--"},
        {"arena, no spell", StageMode::ArenaBattle, nullptr, 1, "---"},
        {"arena, enemy target waiting", StageMode::ArenaBattle,
         [](BlockManager& b) { b.isEnemyTarget = true; }, 3, "---"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoardOptions options;
        options.mode = c.mode;
        BoardHarness h(options);
        BlockManager& board = h.board();
        h.Play();
        // The figure under test stands on cell 5, the second cell of the second row; the 9 on cell
        // 0 is only company.
        h.Fill(Rows({{9}, {0, c.value}}));
        board.highValue = 9;
        // A hero's tier is its value less one. With 4 points value 3 (tier 2) is affordable and
        // gets the frame, while value 6 (tier 5) is not. With remove armed the points don't
        // matter: value 9 is framed too.
        board.soulPoint = 4;
        if (c.arm) c.arm(board);
        // The marks change only when a pass runs, so the arming above needs a few frames to show.
        h.Step(3);
        EXPECT_EQ(Marks(h.cell(5).hero.get()), c.marks);
    }
}

TEST(Lifecycle, SpawnableIsTheLastAffordableFigureInSearchOrder) {
    BoardHarness h;
    BlockManager& board = h.board();
    h.Play();
    h.Fill(Rows({{0, 3}, {3}}));  // tier-2 figures on cells 1 and 4
    board.soulPoint = 3;
    h.Step(3);
    // Both figures have tier 2 and are affordable with 3 points, so the order decides. Cell 1 wins
    // over cell 4, hence the search reaches it later and does not follow the cell numbers upwards.
    EXPECT_EQ(board.spawnAbleHero.get(), h.cell(1).hero.get());
    // A figure in its own cool-down shows the lock mark; one whose tier cools down the red frame.
    h.cell(4).hero->SetDelayTime(5);
    // The tier cool-downs live in a shared instance. They are cleared first so that only tier 2
    // cools down, and cleared again below so that the figure's own cool-down is the only one left.
    HerosData::Instance()->ResetSlotDelayTimes();
    HerosData::Instance()->SetSlotDelayTime(2);
    h.Step(3);
    EXPECT_EQ(Marks(h.cell(1).hero.get()), "FR-");
    HerosData::Instance()->ResetSlotDelayTimes();
    h.Step(3);
    EXPECT_EQ(Marks(h.cell(4).hero.get()), "F-L");
}

// Dead runs from cell 15 back to cell 0 and empties the cells as it goes. A board full of 2 gives
// each cell a value to lose.
TEST(Lifecycle, DeadAndLightRunCellByCell) {
    BoardOptions options;
    options.frameSeconds = 0.01;
    BoardHarness h(options);
    BlockManager& board = h.board();
    h.Play();
    BoardValues all{};
    all.fill(2);
    h.Fill(all);
    board.Dead();
    EXPECT_EQ(h.cell(15).value, 0);  // step 0 at once
    EXPECT_NE(h.cell(14).value, 0);
    // 23 frames of 0.01 s are 0.23 s; the next one reaches 0.24 s, when cells 7 and 10, both on
    // the diagonal with the sum 4, are emptied together.
    h.Step(23);
    EXPECT_NE(h.cell(7).value, 0);
    EXPECT_NE(h.cell(10).value, 0);
    h.Step(1);
    EXPECT_EQ(h.cell(7).value, 0);
    EXPECT_EQ(h.cell(10).value, 0);
    EXPECT_NE(h.cell(0).value, 0);
    h.StepSeconds(0.6);
    EXPECT_EQ(h.cell(0).value, 0);
    EXPECT_EQ(h.cell(0).anim->currentStateName(), "Dead");

    // Light: a spiral from the top-left, clockwise; cell 9 is the last at 0.9 s.
    board.Light();
    // The spiral reaches cell 9 as its sixteenth cell, fifteen gaps of 0.06 s after cell 0. These
    // two frames and the 0.9 s below come to 0.92 s, just past its turn; until then it keeps the
    // state "Dead" left from before.
    h.Step(2);
    EXPECT_EQ(h.cell(0).anim->currentStateName(), "Light");
    EXPECT_EQ(h.cell(9).anim->currentStateName(), "Dead");
    h.StepSeconds(0.9);
    EXPECT_EQ(h.cell(9).anim->currentStateName(), "Light");
}

TEST(Lifecycle, OneFigureOperations) {
    BoardHarness h;
    BlockManager& board = h.board();
    h.Play();
    h.Fill(Rows({{0, 0, 3}, {0, 0, 0, 5}}));
    HeroControll* three = h.cell(2).hero.get();
    EXPECT_EQ(board.GetBlockIndex(three), 2);
    // The lookup goes by the figure's key: no tile here is a "SheepSiege", and the 5 on cell 7 is
    // the "SheepKnight".
    EXPECT_EQ(board.GetBlock("SheepSiege"), nullptr);
    EXPECT_EQ(board.GetBlock("SheepKnight"), &h.cell(7));
    board.Clear(three);  // no network view: silent
    EXPECT_EQ(h.cell(2).value, 0);
    board.Clear(three);  // a figure no cell holds: nothing

    // Recording starts after the silent clears, and cell 2 has to be filled again because they
    // emptied it.
    MessageRecorder& sent = h.Record();
    h.Fill(Rows({{0, 0, 3}, {0, 0, 0, 5}}));
    board.Attack(h.cell(7).hero.get(), true);
    board.Clear(h.cell(2).hero.get());
    // Stops on any other count, because the next lines index both entries. Exactly two also shows
    // that the attack sent a single message.
    ASSERT_EQ(sent.Lines().size(), 2u);
    EXPECT_EQ(sent.Lines()[0], "AttackEnemy(7, 7, \"SheepKnight\", 1, 200f, 18f)");
    EXPECT_EQ(sent.Lines()[1], "RemoveEnemy(2)");
    EXPECT_EQ(h.cell(7).value, 0);  // the attacker's cell is emptied without "RemoveEnemy"
}

// RemoveAll empties the board and drops shields, but play and the undo history go on, and a new
// first tile follows. OnStopAll ends play, so the board stays empty.
TEST(Lifecycle, ClearAndRefillThenStop) {
    BoardHarness h;
    BlockManager& board = h.board();
    h.Play();
    h.Fill(Rows({{2, 3}, {101}}));
    board.AddBackUpCurrentBlocks();
    h.cell(1).DoShield();
    board.RemoveAll();
    EXPECT_EQ(board.GetHeroActiveCount(), 0);
    EXPECT_FALSE(h.cell(1).isShield);
    ASSERT_GE(h.StepUntil([&] { return board.isPopupBlocks && board.GetHeroActiveCount() == 1; }, 120), 0);
    EXPECT_TRUE(board.isPlay);  // play went on
    h.StepSeconds(0.5);
    EXPECT_EQ(board.GetHeroActiveCount(), 1);
    EXPECT_EQ(board.GetBackUpCount(), 1);  // the history outlives the clear, and a restart
    board.OnStart(0);
    EXPECT_EQ(board.GetBackUpCount(), 1);

    h.StepUntil([&] { return board.isPlay && board.GetHeroActiveCount() > 0; });
    // A refill tile is a "Soul". Its figure is kept before the stop, so that the object can still
    // be examined once the board has let go of it.
    HeroControll* figure = board.GetBlock("Soul")->hero.get();
    board.OnStopAll();
    EXPECT_FALSE(board.isPlay);
    EXPECT_FALSE(figure->gameObject()->activeSelf());
    h.StepSeconds(1);
    EXPECT_EQ(board.GetHeroActiveCount(), 0);  // stopped: no refill
}

TEST(Lifecycle, AFullBoardClearedGetsItsNextTiles) {
    BoardHarness h;
    BlockManager& board = h.board();
    h.Play();
    // No two neighbours alike: the board is stuck, the state a clear is used for.
    h.Fill(Rows({{2, 3, 2, 3}, {3, 2, 3, 2}, {2, 3, 2, 3}, {3, 2, 3, 2}}));
    h.Step(3);  // a pass counts no blank cell
    ASSERT_EQ(board.GetBlankCount(), 0);
    // The last count is still 0 blanks at this moment. A refill that relied on it would see a full
    // board and never place a tile.
    board.RemoveAll();
    EXPECT_EQ(board.GetHeroActiveCount(), 0);
    ASSERT_GE(h.StepUntil([&] { return board.isPopupBlocks && board.GetHeroActiveCount() == 1; }, 120), 0);
    // Play goes on as on any board: a swipe that moves the lone tile brings the next one.
    h.Swipe(SlideDirection::Up);
    // A lone tile cannot stand on the top and the bottom row at once, so one of the two swipes has
    // to move it.
    if (!board.isMoveBlock) h.Swipe(SlideDirection::Down);  // it stood on the top row
    ASSERT_TRUE(board.isMoveBlock);
    h.Settle();
    EXPECT_EQ(board.GetHeroActiveCount(), 2);
}

TEST(Lifecycle, FiguresLeavingTheBoard) {
    BoardHarness h;
    BlockManager& board = h.board();
    h.Play();
    MessageRecorder& sent = h.Record();
    h.Fill(Rows({{3, 3, 0, 4}}));
    // Kept here because the cell drops its figure at once, while the object lives on until its
    // glide ends.
    HeroControll* joining = h.cell(1).hero.get();
    board.ClearMoveAndRemove(joining, h.cell(0).hero.get());
    EXPECT_EQ(h.cell(1).value, 0);
    EXPECT_EQ(h.cell(1).hero.get(), nullptr);
    EXPECT_TRUE(joining->gameObject()->activeSelf());  // gliding onto its target
    h.Step(20);
    EXPECT_FALSE(joining->gameObject()->activeSelf());
    HeroControll* walker = h.cell(3).hero.get();
    board.Spawn(walker);
    EXPECT_EQ(h.cell(3).value, 0);
    EXPECT_EQ(walker->charState, CharacterState::Spawn);
    // Two figures left but only one message went out: ClearMoveAndRemove reports the cell it
    // emptied, Spawn does not.
    EXPECT_EQ(sent.Lines(), (std::vector<std::string>{"RemoveEnemy(1)"}));
}
