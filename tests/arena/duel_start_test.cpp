// The duel's start: spells on the own board for the whole duel; the practice duel plays offline with its
// highest value at 10.
#include <gtest/gtest.h>

#include "arena/arena_battle_manager.h"
#include "kits/services.h"
#include "tests/support/duel/duel_scene.h"

namespace {

TEST(DuelStart, TheOwnBoardCastsSpellsAndThePracticeDuelPlaysOffline) {
    for (const char* scene : {testsupport::kDuelScene, testsupport::kPracticeScene}) {
        SCOPED_TRACE(scene);
        testsupport::Driver d;
        testsupport::SetUpDuelGame(d);
        d.Start(scene);
        engine::Engine::CurrentScope current(d.engine());
        const bool practice = std::string_view(scene) == testsupport::kPracticeScene;
        ASSERT_TRUE(d.StepUntil([] { return testsupport::OwnBoard()->isPlay; }, 600));
        BlockManager* board = testsupport::OwnBoard();
        EXPECT_TRUE(board->isUseSpell);
        EXPECT_EQ(board->highValue >= 10, practice);
        EXPECT_EQ(kits::Services::Get().realtime().OfflineMode(), practice);
    }
}

}  // namespace
