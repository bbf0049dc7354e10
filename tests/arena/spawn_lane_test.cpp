// The spawn-lane duel's rules on two players in play: the tap's gate, SP, spawns and their mirror, the
// skill rows, the castle falls, the master's decisions on the server clock, the win's pay and the cameras.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/level_data.h"
#include "modes/win_ui.h"
#include "screens/box_data.h"
#include "tests/arena/spawn_lane_fixture.h"

namespace {

using namespace lanetest;

TEST(SpawnLane, BothCastlesAndTowersAreRecordedOnBothDevicesTheOpponentsMirrored) {
    LaneDuel d;
    ASSERT_TRUE(d.ready);
    for (testsupport::Driver* driver : {&d.pair.a(), &d.pair.b()})
        d.pair.In(*driver, [] {
            StageData& s = Stage();
            ASSERT_TRUE(s.castles[0] && s.castles[1]);
            EXPECT_FLOAT_EQ(s.castles[0]->transform()->position().x, -8);
            EXPECT_FLOAT_EQ(s.castles[1]->transform()->position().x, 8);
            EXPECT_EQ(s.castles[1]->whos, Whos::Enemy);
            ASSERT_TRUE(s.playerTowers[0] && s.playerTowers[1] && s.enemyTowers[0] && s.enemyTowers[1]);
            EXPECT_FLOAT_EQ(s.playerTowers[0]->transform()->position().x, -5);
            EXPECT_FLOAT_EQ(s.playerTowers[1]->transform()->position().x, -2.5f);
            EXPECT_FLOAT_EQ(s.enemyTowers[0]->transform()->position().x, 5);
            EXPECT_FLOAT_EQ(s.enemyTowers[1]->transform()->position().x, 2.5f);
            EXPECT_FLOAT_EQ(s.GetMaxHealth(Whos::Player), 3000 + 2 * 1200);
            EXPECT_FLOAT_EQ(s.GetMaxHealth(Whos::Enemy), 3000 + 2 * 1200);
            EXPECT_EQ(s.mode, StageMode::SpawnBattle);
        });
}

}  // namespace
