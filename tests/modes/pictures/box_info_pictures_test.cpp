// The box info popup over the idle run and over the block battle, each opened for a tapped box tile and
// scrolled to its row, drawn through the software renderer and kept in the build folder (box_info_*.png).
#include <gtest/gtest.h>

#include "modes/block_battle_manager.h"
#include "screens/screen_entries.h"
#include "tests/modes/idle_fixture.h"
#include "tests/modes/pictures/picture.h"
#include "tests/modes/scene_fixture.h"

namespace {

// Puts box `value` on cell 5 and taps it.
template <class Game>
void TapBox(Game& g, BlockManager& board, engine::Camera& camera, int value) {
    {
        engine::Engine::CurrentScope scope(g.engine());
        board.ClearAll();
    }
    g.Step(2);
    {
        engine::Engine::CurrentScope scope(g.engine());
        board.SetBox(5, value, 1);
    }
    ASSERT_TRUE(g.StepUntil([&] { return board.GetSearchCount() == 0 && board.Cell(5)->hero; }));
    g.Step(10);
    ASSERT_TRUE(g.StepUntil([] { return !GameManager::instance()->IsFading(); }));
    const engine::Vector2 world = board.Cell(5)->GetComponent<engine::Collider2D>()->bounds().center();
    const engine::Vector2 at = camera.WorldToScreenPoint({world.x, world.y, 0}).xy();
    g.Touch(at, at);
    g.Step(30);
}

}  // namespace

TEST(BoxInfoPictures, OverTheIdleRunAndTheBlockBattle) {
    {
        picturetest::Pictured<idletest::IdleGame> g;
        g.Enter();
        ASSERT_TRUE(g.StepUntil([&] { return g.board().isPlay; }));
        TapBox(g, g.board(), *g.manager().blockCamera, 103);
        ASSERT_TRUE(g.manager().boxInfoManager->gameObject()->activeSelf());
        g.Save("box_info_idle");
    }
    picturetest::Pictured<scenetest::SceneGame> g;
    g.SetSquad(1, {scenetest::kTiers1To14.begin(), scenetest::kTiers1To14.begin() + 11});
    g.SelectSquad(1);
    g.Load("BlockBattleScene");
    ASSERT_TRUE(g.StepUntil([] {
        const auto* m = engine::FindObjectOfType<BlockBattleManager>();
        return m && m->playState == BlockBattleManager::RESEARCHSTATE::Play;
    }));
    BlockBattleManager& m = *engine::FindObjectOfType<BlockBattleManager>();
    ASSERT_TRUE(g.StepUntil([&] { return m.blockManager->isPlay; }));
    TapBox(g, *m.blockManager, *m.mainCamera, 105);
    ASSERT_TRUE(m.boxInfoManager->gameObject()->activeSelf());
    g.Save("box_info_block");
}
