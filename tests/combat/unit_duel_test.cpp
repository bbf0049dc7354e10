// Units in a duel of two players: only the owner's copy decides, its calls move both copies (the other
// player's mirrored), a death crosses once, and the other copy takes its health from the owner's stream.
#include <gtest/gtest.h>

#include <string>

#include "combat/hero_controll.h"
#include "combat/move_controll.h"
#include "kits/local_hub.h"
#include "kits/network_view.h"
#include "kits/services.h"
#include "tests/support/duel/duel_scene.h"

namespace {

using testsupport::DuelPair;

using testsupport::Sent;

// The owner's unit with a target on its own side of the field, and the other player's copy of it.
struct WalkingUnit {
    DuelPair pair{testsupport::SetUpDuelGame};
    HeroControll* mine = nullptr;
    HeroControll* copy = nullptr;
    int viewId = 0;

    WalkingUnit() {
        pair.Start(testsupport::kDuelScene);
        if (!testsupport::WaitForPools(pair) || !pair.JoinOneRoom()) return;
        pair.In(pair.a(), [&] {
            mine = testsupport::SpawnNetworked("SheepFarmer", {-3, 0, 0});
            testsupport::SpawnLocal(Whos::Enemy, "Skull", {3, 0, 0})->stat.speed = 0;
        });
        if (!mine) return;
        viewId = mine->networkView()->ViewID();
        pair.Step();
        copy = pair.In(pair.b(), [&] {
            HeroControll* c = testsupport::CopyOf(viewId);
            // The other player sees the unit on the opposite side.
            if (c) c->SetBattle(Whos::Enemy, "SheepFarmer", 1, 0, {3, 0, 0}, {3, 0, 0});
            return c;
        });
    }
    bool ready() const { return mine && copy; }
};

TEST(UnitDuel, AUnitWalkingOnOneSideWalksToTheMirroredPointOnTheOtherAndDiesOnBothWithOneDoDead) {
    WalkingUnit w;
    ASSERT_TRUE(w.ready());
    DuelPair& pair = w.pair;
    ASSERT_TRUE(pair.StepUntil([&] { return Sent(pair, "MoveTo") > 0; }, 120));
    pair.Step();
    MoveControll* ownMover = w.mine->moveControll.get();
    MoveControll* copyMover = w.copy->moveControll.get();
    EXPECT_GT(ownMover->GetSpeed(), 0);
    EXPECT_GT(copyMover->GetSpeed(), 0);
    EXPECT_FLOAT_EQ(copyMover->moveTargetPos.x, -ownMover->moveTargetPos.x);
    EXPECT_GT(ownMover->moveTargetPos.x, -3);
    pair.Step(30);
    EXPECT_GT(w.mine->transform()->position().x, -3);
    EXPECT_LT(w.copy->transform()->position().x, 3);
    EXPECT_NEAR(w.copy->transform()->position().x, -w.mine->transform()->position().x, 0.2);

    pair.In(pair.a(), [&] { w.mine->SetHealth(0); });
    pair.Step(3);
    EXPECT_EQ(w.mine->charState, CharacterState::Dead);
    EXPECT_EQ(w.copy->charState, CharacterState::Dead);
    pair.Step(240);
    EXPECT_FALSE(w.mine->gameObject()->activeSelf());
    EXPECT_FALSE(w.copy->gameObject()->activeSelf());

    EXPECT_EQ(Sent(pair, "DoDead"), 1);
    EXPECT_EQ(Sent(pair, "DoDead", DuelPair::kUserA), 1);
    // The other copy decided nothing.
    for (const char* order : {"MoveTo", "MoveStop", "DoAttack", "DoDead"})
        EXPECT_EQ(Sent(pair, order, DuelPair::kUserB), 0) << order;
}

TEST(UnitDuel, AStreamedHealthOfZeroKillsTheOtherCopyWithoutADoDead) {
    WalkingUnit w;
    ASSERT_TRUE(w.ready());
    DuelPair& pair = w.pair;
    pair.Step(30);
    EXPECT_FLOAT_EQ(w.copy->health, w.mine->health);  // the owner's stream
    pair.In(pair.b(), [&] {
        kits::NetworkStream stream(kits::NetArray{0.0f, engine::Vector2{5, 0}});
        w.copy->OnSerializeView(stream, kits::MessageInfo{});
    });
    pair.Step();
    EXPECT_EQ(w.copy->charState, CharacterState::Dead);
    EXPECT_NE(w.mine->charState, CharacterState::Dead);
    pair.Step(10);
    EXPECT_EQ(Sent(pair, "DoDead"), 0);
}

TEST(UnitDuel, OfflineAWalkingUnitSendsNothingAndACallDoesNotMoveADeadCopy) {
    DuelPair pair(testsupport::SetUpDuelGame);
    pair.Start(testsupport::kDuelScene);
    ASSERT_TRUE(testsupport::WaitForPools(pair));
    HeroControll* unit = pair.In(pair.a(), [&] {
        pair.realtimeA().SetOfflineMode(true);
        HeroControll* u = testsupport::SpawnLocal(Whos::Player, "SheepFarmer", {-3, 0, 0});
        testsupport::SpawnLocal(Whos::Enemy, "Skull", {3, 0, 0})->stat.speed = 0;
        EXPECT_TRUE(pair.realtimeA().AllocateViewID(*u->networkView()));
        return u;
    });
    pair.Step(90);
    EXPECT_GT(unit->transform()->position().x, -3);
    EXPECT_TRUE(pair.hub->outbox().empty());

    // A copy whose health is gone does not walk on a call.
    pair.In(pair.a(), [&] {
        HeroControll* other = testsupport::SpawnLocal(Whos::Player, "SheepFarmer", {-5, 0, 0});
        other->stat.speed = 0;
        other->health = 0;
        kits::MessageInfo fromOther;
        other->MoveTo(engine::Vector3{-1, 0, 0}, 2.0f, fromOther);
        EXPECT_EQ(other->moveControll->GetSpeed(), 0);
    });
}

}  // namespace
