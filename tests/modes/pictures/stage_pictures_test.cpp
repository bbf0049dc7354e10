// The stage battle's panels drawn as the player sees them, through the software renderer, each kept as a
// picture in the build folder (stage_*.png) to be looked at: a battle against a target boss, the pause
// panel, the wait after a win, the win panel and the defeat panel.
#include <gtest/gtest.h>

#include <string>

#include "modes/stage_battle_ui.h"
#include "modes/win_ui.h"
#include "tests/modes/pictures/picture.h"
#include "tests/modes/stage_fixture.h"

namespace {

using StagePicture = picturetest::Pictured<stagetest::StageScene>;

TEST(StagePictures, ABossBattleAndItsPausePanel) {
    StagePicture g;
    g.Enter(3, 3);
    g.Step(8 * 60);
    g.Save("stage_boss");
    g.manager().DoPause();
    g.Save("stage_pause");
    EXPECT_TRUE(g.manager().pause->pauseUI->activeSelf());
}

TEST(StagePictures, TheWinPanelAndTheDefeatPanel) {
    for (const bool win : {true, false}) {
        StagePicture g;
        g.Enter(1, 1);
        g.Step(60);
        g.manager().playTimer = 150;
        const size_t loser = win ? 1 : 0;
        g.stages().castles[loser]->health = 0;
        if (win) {
            // The wait before the panel: the win is already paid, the field plays on under no panel.
            ASSERT_TRUE(g.StepUntil([&g] { return g.stages().state == BattleState::Win; }, 10));
            g.Step(60);
            g.Save("stage_win_wait");
            EXPECT_FALSE(g.manager().winUI->gameObject()->activeSelf());
        }
        ASSERT_TRUE(g.StepUntil(
            [&g, win] {
                return win ? g.manager().winUI->gameObject()->activeSelf()
                           : g.manager().defeatUI->activeSelf();
            },
            400));
        g.Step(90);
        g.Save(win ? "stage_win" : "stage_defeat");
    }
}

}  // namespace
