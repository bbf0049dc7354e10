// The scenes that run only the board: the waiting room's squad and board, the practice scene's way back
// and its pool, the mine's frame rate.
#include <gtest/gtest.h>

#include "board/board_only_scenes.h"
#include "foundation/heros_data.h"
#include "foundation/stage_data.h"
#include "tests/modes/scene_fixture.h"

namespace {

// Each test builds its own SceneGame, sets squad and player state first, then loads a scene by
// name and looks its objects up by type. The state has to be in place before Load, because the
// checks read what the scene made of it. The tests then step frames until the board is in play
// with one figure on it.
template <class T>
T* Find() {
    return engine::FindObjectOfType<T>();
}

// Searches anew on each call, so a lambda that calls it after a scene change doesn't hold on to
// the old board.
BlockManager* Board() {
    return Find<BlockManager>();
}

}  // namespace

TEST(BoardOnlyScenes, TheWaitingRoomPlaysTheSelectedSquadOrTheArenaSquad) {
    struct Case {
        int selected;
        int used;
        const char* tier2;
        int maxValue;
    };
    // With squad 1 selected, slot 1 holds SheepMilita and maxValue is 11; with -1, squad 2 is used
    // and its three heroes give maxValue 3.
    for (const Case& c : {Case{1, 1, "SheepMilita", 11}, Case{-1, 2, "TideSheep", 3}}) {
        scenetest::SceneGame game;
        game.SetSquad(1, scenetest::kTiers1To14);
        game.SetSquad(2, {"SheepFarmer", "TideSheep", "EmberSheep"});
        game.player().selectedHeroDecIndex = c.selected;
        // Set to true so that the check after loading proves the scene clears it.
        StageData::Instance()->isNetworkBattle = true;
        game.player().SetUserID("12");  // the waiting room needs a player id to stay
        game.Load("RoomScene");
        ASSERT_NE(Find<RoomManager>(), nullptr);
        EXPECT_EQ(Find<RoomManager>()->blockManager.get(), Board());
        EXPECT_EQ(game.player().selectedHeroDecIndex, c.used) << "selected " << c.selected;
        EXPECT_EQ(HerosData::Instance()->GetHeroSlotKey(1), c.tier2) << "selected " << c.selected;
        EXPECT_EQ(HerosData::Instance()->GetHeroSlotKey(0), "SheepFarmer") << "no leading figure";
        EXPECT_EQ(Board()->maxValue, c.maxValue) << "selected " << c.selected;
        EXPECT_FALSE(StageData::Instance()->isNetworkBattle);
        EXPECT_TRUE(game.StepUntil([] { return Board()->isPlay && Board()->GetHeroActiveCount() == 1; }));
        // The message is built only on failure, so front() is not called on an empty list.
        EXPECT_TRUE(game.errors().empty()) << game.errors().front();
    }
}

TEST(BoardOnlyScenes, PracticeGoesBackToTheMenuAndReturnsThePoolWhenDestroyed) {
    scenetest::SceneGame game;
    game.SetSquad(1, scenetest::kTiers1To14);
    HerosData::Instance()->SetHeroSlot(scenetest::kTiers1To14);
    game.Load("PracticeScene");
    PracticeManager* practice = Find<PracticeManager>();
    ASSERT_NE(practice, nullptr);
    EXPECT_EQ(PracticeManager::instance(), practice);
    ASSERT_TRUE(game.StepUntil([] { return Board()->isPlay && Board()->GetHeroActiveCount() == 1; }));
    const BlockControll* cell = nullptr;
    // The wait above left one figure on the board, so this search finds a cell before it is
    // dereferenced.
    for (int i = 0; i < kBoardCells && !cell; ++i)
        if (Board()->Cell(i)->hero) cell = Board()->Cell(i);
    engine::Ref<HeroControll> figure = cell->hero;
    engine::Destroy(practice->gameObject());
    game.Step();
    // Still existing but inactive means pooled, not destroyed with the manager.
    ASSERT_TRUE(figure);
    EXPECT_FALSE(figure->gameObject()->activeSelf());
    EXPECT_EQ(PracticeManager::instance(), nullptr);

    game.Load("PracticeScene");
    // Called by name, so renaming the method would break this at run time, not at compile time.
    Find<PracticeManager>()->gameObject()->SendMessage("Back");
    EXPECT_TRUE(
        game.StepUntil([] { return engine::SceneManager::GetActiveScene().name() == "MainMenuScene"; }));
    EXPECT_TRUE(game.errors().empty()) << game.errors().front();
}

TEST(BoardOnlyScenes, TheMineRunsAt40FramesASecondAndStartsItsBoard) {
    scenetest::SceneGame game;
    HerosData::Instance()->SetHeroSlot(scenetest::kTiers1To14);
    game.Load("MineScene");
    // Read before any frame is stepped, so loading alone must set the rate.
    EXPECT_EQ(engine::Time::targetFrameRate(), 40);
    EXPECT_TRUE(game.StepUntil([] { return Board()->isPlay && Board()->GetHeroActiveCount() == 1; }));
}
