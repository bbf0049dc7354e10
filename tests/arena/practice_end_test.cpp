// The first arena duel is the practice, told by dialogue event 34: its last step leaves the duel for the
// main menu. Played by taps, its made tiles stay and its touch steps cast from the own board onto the mirror.
#include <gtest/gtest.h>

#include "arena/arena_battle_manager.h"
#include "arena/arena_battle_scene.h"
#include "board/block_controll.h"
#include "board/block_enemy_manager.h"
#include "board/block_manager.h"
#include "combat/hero_controll.h"
#include "engine/physics/physics2d.h"
#include "engine/ui/ui_rect_transform.h"
#include "foundation/game_manager.h"
#include "screens/talk_manager.h"
#include "tests/foundation/game_fixture.h"

TEST(PracticeDuel, ItsEventEndsTheDuelAtTheMainMenu) {
    testgame::Game game;
    game.StartWithAppManager([] { BuildArenaBattleScene(); });
    engine::Engine::CurrentScope current(game.engine());
    ASSERT_TRUE(game.driver.StepUntil([] { return TalkManager::isPlay(); }, 120));
    ArenaBattleManager* duel = engine::FindObjectOfType<ArenaBattleManager>();
    ASSERT_NE(duel, nullptr);
    EXPECT_TRUE(duel->isPractics);
    TalkManager* talk = engine::FindObjectOfType<TalkManager>();
    ASSERT_NE(talk, nullptr);
    EXPECT_EQ(talk->talkKey, 34);
    game.driver.StepFrames(5);
    EXPECT_TRUE(TalkManager::isPlay());  // a step waits for the continue press
    // Continue pressed at every step until the last one has left.
    ASSERT_TRUE(game.driver.StepUntil(
        [talk = engine::Ref<TalkManager>(talk)] {
            if (TalkManager* t = talk.get(); t && TalkManager::isPlay()) t->DoNext();
            return engine::SceneManager::GetActiveScene().name() == "MainMenuScene";
        },
        600));
    EXPECT_FALSE(engine::Prefs::Encrypted().GetBool("IsPractics", true));
}

namespace {

constexpr const char* kWindow = "TalkCanvas/TalkManager/TalkUI/";

// The practice duel as a player meets it, tapping what the talk window shows.
class PracticeByTaps {
  public:
    PracticeByTaps() {
        game.StartWithAppManager([] { BuildArenaBattleScene(); });
        // The window shows from the start; taps reach it once the first fade has cleared.
        EXPECT_TRUE(game.driver.StepUntil(
            [] { return TalkManager::isPlay() && !GameManager::instance()->IsFading(); }, 300));
    }

    engine::GameObject* Shown(std::string_view path) {
        engine::GameObject* go = game.driver.Find(std::string(kWindow) + std::string(path));
        return go && go->activeInHierarchy() ? go : nullptr;
    }
    static engine::Vector2 Middle(const engine::GameObject* go) {
        const engine::Rect r = engine::GetRectTransform(go)->worldRect();
        return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    }
    // A tap on the window's object at `path`, once it shows.
    void Tap(std::string_view path) {
        ASSERT_TRUE(game.driver.StepUntil([&] { return Shown(path) != nullptr; }, 120)) << path;
        game.driver.Click(Middle(Shown(path)));
    }
    void TapPage(int page) { Tap("ArenaUI/talk_arena_" + std::to_string(page) + "/NextButton"); }

    // The marker's spot, checked over the middle of the tile `cell` seen through `camera`, then tapped.
    void TapMarkerOver(const engine::Camera& camera, const BlockControll& cell) {
        ASSERT_TRUE(game.driver.StepUntil([&] { return Shown("PointUI") != nullptr; }, 120));
        const engine::Vector2 tile = cell.GetComponent<engine::Collider2D>()->bounds().center();
        const engine::Vector2 marker = Middle(Shown("PointUI"));
        const engine::Vector2 want = camera.WorldToScreenPoint({tile.x, tile.y, 0}).xy();
        EXPECT_NEAR(marker.x, want.x, 1.0f);
        EXPECT_NEAR(marker.y, want.y, 1.0f);
        game.driver.Click(marker);
    }

    testgame::Game game;
};

}  // namespace

TEST(PracticeDuel, TappedThroughItsEventTheMadeTilesStayAndTheTouchStepsCastOntoTheMirror) {
    PracticeByTaps p;
    engine::Engine::CurrentScope current(p.game.engine());
    BlockManager* board = BlockManager::instance();
    BlockEnemyManager* mirror = BlockEnemyManager::instance();
    ASSERT_TRUE(board && mirror && mirror->blockManager);
    EXPECT_EQ(TalkManager::Instance()->talkKey, 34);

    p.TapPage(0);
    p.TapPage(1);
    // The speech shows once the board is cleared (a cleared board brings its one new tile) and both tiles
    // are made.
    p.Tap("TalkPanel");
    HeroControll* flyer = board->Cell(5)->hero.get();
    const engine::Ref<HeroControll> footman = mirror->Cell(10)->hero.get();
    ASSERT_TRUE(flyer && footman);
    EXPECT_EQ(flyer->key, "FlyingSheep");
    EXPECT_EQ(footman->key, "SheepFootman");

    // Its arrows readied on the own board, then shot at the rival's footman.
    p.TapMarkerOver(*board->mainCamera, *board->Cell(5));
    EXPECT_TRUE(board->isEnemyTarget);
    EXPECT_EQ(board->spellHero.get(), flyer);
    p.TapMarkerOver(*mirror->blockManager->mainCamera, *mirror->Cell(10));
    EXPECT_FALSE(board->isEnemyTarget);
    EXPECT_EQ(board->Cell(5)->hero.get(), flyer);  // the made tile stays
    // The arrow lands on the mirror's footman a second later.
    ASSERT_TRUE(p.game.driver.StepUntil(
        [&] { return !footman || mirror->Cell(10)->hero.get() != footman.get() || footman->Health() <= 0; },
        120));
    p.TapPage(2);
    p.TapPage(3);

    p.Tap("InfoPanel/OkButton");
    ASSERT_TRUE(p.game.driver.StepUntil(
        [] { return engine::SceneManager::GetActiveScene().name() == "MainMenuScene"; }, 600));
}
