// Two players through the spawn lane's test entry: heroes sent both ways, a tower's star, the master's
// castle falling with both panels agreeing, and a duel decided by stars at time-up.
#include <gtest/gtest.h>

#include "arena/photon_manager.h"
#include "modes/win_ui.h"
#include "tests/arena/spawn_lane_fixture.h"

namespace {

using namespace lanetest;

int Units(Whos side, const char* name) {
    int n = 0;
    for (engine::GameObject* obj : engine::GameObject::FindGameObjectsWithTag(EnumName(side)))
        n += obj->activeInHierarchy() && obj->name() == name ? 1 : 0;
    return n;
}

// A tap on a tier-3 hero with the SP for it.
void SendFootman() {
    BlockManager* board = BlockManager::instance();
    board->ClearAll();
    ASSERT_TRUE(Place(6, "SheepFootman"));
    PlayerData::Instance()->maxSP = 10;
    PlayerData::Instance()->SetSP(3);
    const engine::Vector2 at = CellOnScreen(6);
    Lane()->TouchBegan(engine::Vector3(at));
    Lane()->TouchRelease(engine::Vector3(at));
    EXPECT_EQ(board->Cell(6)->hero.get(), nullptr);  // sent
}

void FellOwnTower() {
    Stage().playerTowers[0]->health = 0;
}

int StarsShown(const std::vector<engine::Ref<engine::GameObject>>& marks) {
    int n = 0;
    for (const auto& mark : marks)
        n += mark->activeSelf() ? 1 : 0;
    return n;
}

TEST(SpawnLaneScenario, HeroesBothWaysATowersStarAndTheMastersCastleFallsWithBothPanelsAgreeing) {
    LaneDuel d;
    ASSERT_TRUE(d.ready);
    d.A(SendFootman);
    d.B(SendFootman);
    ASSERT_TRUE(d.pair.StepUntil(
        [&] {
            return d.A([] { return Units(Whos::Enemy, "BattleKnight"); }) == 1 &&
                   d.B([] { return Units(Whos::Enemy, "BattleKnight"); }) == 1;
        },
        10));
    EXPECT_EQ(d.A([] { return Units(Whos::Player, "BattleKnight"); }), 1);

    // B's first tower falls on its owner: a star for A on both devices.
    d.B(FellOwnTower);
    ASSERT_TRUE(d.pair.StepUntil([&] { return d.A([] { return Stage().stars[0]; }) == 1; }, 30));
    d.pair.Step(2);
    EXPECT_EQ(d.B([] { return Stage().stars[1]; }), 1);
    EXPECT_EQ(d.A([] { return StarsShown(Lane()->playerStars); }), 1);
    EXPECT_EQ(d.B([] { return StarsShown(Lane()->enemyStars); }), 1);
    EXPECT_EQ(d.A([] { return StarsShown(Lane()->enemyStars); }), 0);

    // The master's castle and towers fall.
    d.A([] {
        Stage().castles[0]->health = 0;
        for (auto& tower : Stage().playerTowers)
            tower->health = 0;
    });
    ASSERT_TRUE(d.pair.StepUntil(
        [&] {
            return d.A([] { return Stage().state == BattleState::Defeat; }) &&
                   d.B([] { return Stage().state == BattleState::Win; });
        },
        30));
    EXPECT_EQ(d.B([] { return Stage().castles[1]->health; }), 0);
    d.pair.Step(90);
    d.A([] {
        EXPECT_TRUE(Lane()->defeatUI->gameObject()->activeSelf());
        EXPECT_FALSE(Lane()->winUI->gameObject()->activeSelf());
        EXPECT_EQ(Lane()->defeatUI->totalCubeText->text, "50");  // its one star
    });
    d.B([] {
        EXPECT_TRUE(Lane()->winUI->gameObject()->activeSelf());
        EXPECT_FALSE(Lane()->defeatUI->gameObject()->activeSelf());
        EXPECT_EQ(Lane()->winUI->totalCubeText->text, "150");  // the enemy castle down: three
    });
}

TEST(SpawnLaneScenario, AtTimeUpTheSideWithMoreStarsWins) {
    LaneDuel d;
    ASSERT_TRUE(d.ready);
    d.A(FellOwnTower);
    ASSERT_TRUE(d.pair.StepUntil([&] { return d.B([] { return Stage().stars[0]; }) == 1; }, 30));
    d.pair.Step(2);
    EXPECT_EQ(d.A([] { return Stage().state; }), BattleState::Play);
    // The duel's clock runs out on the master.
    d.pair.hub->SetTime(d.pair.hub->Now() + 1000);
    d.A([] {
        PhotonManager::instance()->ResetPlayTime(kits::Services::Get().realtime().ServerTime() - 180);
    });
    ASSERT_TRUE(d.pair.StepUntil(
        [&] {
            return d.A([] { return Stage().state == BattleState::Defeat; }) &&
                   d.B([] { return Stage().state == BattleState::Win; });
        },
        30));
    d.pair.Step(90);
    EXPECT_EQ(d.B([] { return Lane()->winUI->totalCubeText->text; }), "50");
    EXPECT_EQ(d.A([] { return Lane()->defeatUI->totalCubeText->text; }), "0");
}

}  // namespace
