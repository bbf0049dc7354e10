// The stage battle's panels drawn as the player sees them, through the software renderer, each kept as a
// picture in the build folder (stage_*.png) to be looked at: a battle against a target boss, the pause
// panel, the win panel and the defeat panel.
#include <gtest/gtest.h>

#include <string>

#include "engine/desktop/screenshot.h"
#include "engine/desktop/software_renderer.h"
#include "modes/stage_battle_ui.h"
#include "modes/win_ui.h"
#include "tests/modes/stage_fixture.h"

namespace {

class StagePicture : public stagetest::StageScene {
  public:
    StagePicture() : renderer_({GAME_CONTENT_DIR}) {
        engine().System<engine::Graphics>().SetRenderer(&renderer_);
        engine().SetAlwaysDraw(true);
    }
    ~StagePicture() { engine().System<engine::Graphics>().SetRenderer(nullptr); }

    void Save(const std::string& name) {
        Step();
        std::string error;
        const std::filesystem::path file = std::filesystem::path(STAGE_PICTURES_DIR) / (name + ".png");
        ASSERT_TRUE(engine::SaveScreenshot(renderer_, file, &error)) << error;
        EXPECT_GT(std::filesystem::file_size(file), 1000u);
    }

  private:
    engine::SoftwareRenderer renderer_;
};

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
