// The first arena duel is the practice, told by dialogue event 34: its last step leaves the duel for the
// main menu.
#include <gtest/gtest.h>

#include "arena/arena_battle_manager.h"
#include "arena/arena_battle_scene.h"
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
