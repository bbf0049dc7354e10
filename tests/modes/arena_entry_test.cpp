// The battle tab's way into the arena: its button opens the squad editor on the arena squad, whose start
// leads to the waiting room.
#include <gtest/gtest.h>

#include "foundation/stage_data.h"
#include "screens/heros_dec.h"
#include "tests/screens/screens_fixture.h"

namespace {

TEST(ArenaEntry, TheBattleTabsArenaButtonOpensTheSquadEditorOnTheArenaSquad) {
    screenstest::ScreensGame game;
    game.Start();
    GameManager::LoadScene("MainMenuScene");
    game.driver.StepFrames(2);
    HerosDecManager* editor = engine::FindObjectOfType<HerosDecManager>();
    ASSERT_NE(editor, nullptr);
    ASSERT_FALSE(editor->window->activeSelf());
    game.Click("MainMenuCanvas/Menu/Pages/BattlePage/ArenaButton");
    game.driver.StepFrames(2);
    EXPECT_TRUE(editor->window->activeSelf());
    EXPECT_EQ(editor->stageMode, StageMode::ArenaBattle);
    EXPECT_EQ(editor->decIndex, 2);
    EXPECT_TRUE(game.errors.empty()) << game.errors.front();
}

}  // namespace
