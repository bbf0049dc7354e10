/*
 * Steps a simulated battle and checks how units move, how effects play and retire, and how cameras
 * and their target groups are set. Each test builds its own harness, gives an order and advances
 * time with Step or StepSeconds, so distances follow from the speed and a 60-frame second. The
 * first mover test is one long sequence in which each order starts where the last one ended, so
 * its steps cannot be reordered. The effect tests watch an object's active flag or a Ref to it,
 * depending on whether it is pooled or destroyed.
 */
#include <gtest/gtest.h>

#include "combat/camera_manager.h"
#include "combat/effects.h"
#include "combat/move_controll.h"
#include "engine/audio/audio.h"
#include "foundation/object_pooler.h"
#include "foundation/sound_manager.h"
#include "tests/combat/combat_fixture.h"

using namespace combattest;
using engine::Vector2;
using engine::Vector3;

TEST(MoveControll, MovesInStraightStepsStopsAndFaces) {
    BattleHarness h;
    HeroControll* unit = h.Spawn(Whos::Player, "SheepKnight", 1, {0, 0, 0});
    MoveControll* mover = unit->moveControll.get();
    engine::SkeletonAnimation* skel = unit->runtimeSkeletonAnimation.get();

    mover->MoveTo({3, 0}, 6);  // 0.1 a frame
    EXPECT_TRUE(skel->flipX);  // toward +x: mirrored
    h.Step(5);
    EXPECT_NEAR(unit->transform()->position().x, 0.5f, 1e-5);
    EXPECT_FLOAT_EQ(unit->anim->GetFloat("Speed"), 6);
    mover->MoveTo({-3, 0}, 0);  // speed 0 only stops
    EXPECT_EQ(mover->GetSpeed(), 0);
    // The stop leaves the old destination and the facing in place, so moveTargetPos alone does not
    // tell whether a unit is moving; GetSpeed does.
    EXPECT_EQ(mover->moveTargetPos, Vector2(3, 0));
    EXPECT_TRUE(skel->flipX);
    // A value of 0 keeps the present facing, while a positive one such as 2 brings back the
    // unmirrored figure, which looks left.
    mover->SetFlip(0);
    EXPECT_TRUE(skel->flipX);
    mover->SetFlip(2);
    EXPECT_FALSE(skel->flipX);

    mover->MoveTo({0.52f, 0.01f}, 6);  // less than a step away: there in one frame
    // From (0.5, 0) the way is about 0.022, under the 0.1 step, so the unit must land exactly on
    // the destination and not overshoot. Unlike a stop, arrival also clears the destination.
    h.Step();
    EXPECT_EQ(unit->transform()->position().xy(), Vector2(0.52f, 0.01f));
    EXPECT_EQ(mover->GetSpeed(), 0);
    EXPECT_EQ(mover->moveTargetPos, Vector2());

    mover->MoveTo({2, 0}, 6);
    // A pause freezes the mover without dropping its order: ten frames change nothing, and the
    // same move goes on once the flag clears, with no second MoveTo.
    Stage().isPause = true;
    h.Step(10);
    EXPECT_EQ(unit->transform()->position().xy(), Vector2(0.52f, 0.01f));
    Stage().isPause = false;
    h.Step(2);
    EXPECT_GT(unit->transform()->position().x, 0.52f);

    mover->MoveToSpeed({4, 0.01f}, 0);  // no time: only stops
    EXPECT_EQ(mover->GetSpeed(), 0);
    // The second argument is a time. From x of about 0.72, two steps past 0.52, the remaining 2.28
    // in 0.5 s needs about 4.56 a second.
    mover->MoveToSpeed({3, 0.01f}, 0.5f);
    h.StepSeconds(0.5);
    EXPECT_NEAR(unit->transform()->position().x, 3, 1e-4);
}

TEST(MoveControll, ALocalMoveToTheOriginReturnsTheFigureToThePoolOnArrival) {
    BattleHarness h;
    engine::GameObject* cell = engine::GameObject::Create("Cell");
    cell->transform()->SetPosition({5, 5, 0});
    HeroControll* figure = h.SpawnFigure(Whos::Player, "SheepFarmer", 1, {0, 0, 0});
    figure->transform()->SetParent(cell->transform(), false);
    figure->transform()->SetLocalPosition({0.3f, 0, 0});
    // The destination equals the value that moveTargetPos is cleared to on arrival, yet here it
    // must count as a real order, measured from the cell and not from the world origin.
    figure->moveControll->MoveToRemove({0, 0}, 3);          // 0.05 a frame
    EXPECT_FALSE(figure->runtimeSkeletonAnimation->flipX);  // toward -x: its own facing
    h.Step(4);
    EXPECT_NEAR(figure->transform()->localPosition().x, 0.1f, 1e-5);
    int frames = 4;
    // From 0.3 at 0.05 a frame the way takes 6 steps, and rounding may leave a sliver for a
    // seventh. The limit of 20 ends the loop if the figure never retires.
    while (figure->gameObject()->activeSelf() && frames < 20) {
        EXPECT_EQ(figure->transform()->parent(), cell->transform());
        h.Step();
        ++frames;
    }
    EXPECT_GE(frames, 6);  // gone in the frame it arrives
    EXPECT_LE(frames, 7);
    EXPECT_FALSE(figure->gameObject()->activeSelf());
    EXPECT_EQ(figure->transform()->parent(), nullptr);
}

namespace {

engine::GameObject* TakeEffect(const char* tag) {
    return ObjectFastPooler::Instance()->SpawnFromPool(tag, {0, 0, 0}, engine::Quaternion::identity());
}

}  // namespace

TEST(Effects, EachKindReturnsToThePoolWhenItHasPlayed) {
    BattleHarness h;
    struct Case {
        const char* tag;
        double aliveAt, goneBy;  // seconds
    };
    for (const Case& c : {Case{"FX_Hit", 0.2, 0.4},                   // its clip's "Remove" at 0.3 s
                          Case{"BulletFatExplosionBlue", 0.3, 0.55},  // checked every 0.5 s
                          Case{"FXHeal", 0.9, 1.1}}) {                // after its 1 s
        SCOPED_TRACE(c.tag);
        engine::GameObject* fx = TakeEffect(c.tag);
        ASSERT_NE(fx, nullptr);
        h.StepSeconds(c.aliveAt);
        EXPECT_TRUE(fx->activeSelf());
        // StepSeconds goes on from the present, so only the difference is stepped. A pooled copy
        // is switched off and not destroyed, which is why fx can still be read afterwards.
        h.StepSeconds(c.goneBy - c.aliveAt);
        EXPECT_FALSE(fx->activeSelf());
        EXPECT_TRUE(fx->survivesSceneChanges());
    }
    engine::GameObject* stun = TakeEffect("FX_Stun");  // a looping effect never retires by itself
    h.StepSeconds(2);
    EXPECT_TRUE(stun->activeSelf());
}

TEST(Effects, AParticleEffectPlaysItsSoundAndMayBeDestroyedInstead) {
    BattleHarness h;
    h.engine().RegisterTemplate("LoudSpark", [](engine::GameObject& root) {
        auto* p = root.AddComponent<engine::ParticleEffect>();
        p->duration = 0.2f;
        auto* fx = root.AddComponent<FXControll>();
        fx->sfxClip = engine::Engine::Get().System<engine::Audio>().FindClip("sfx_coin");
        fx->OnlyDeactivate = false;
    });
    // Counts over the whole recorded log, so each result is a running total for this test and not
    // the plays since the last call.
    auto played = [&] {
        int n = 0;
        for (const auto& r : h.engine().System<engine::Audio>().recording()->log())
            if (r.action == engine::RecordingAudioBackend::Action::Play && r.clip == "sfx_coin") ++n;
        return n;
    };
    engine::GameObject* spark = engine::Instantiate("LoudSpark");
    EXPECT_EQ(played(), 0);  // the making enable is silent
    // Switching the object off and on imitates being taken from a pool; this second enable is the
    // one that plays the clip.
    spark->SetActive(false);
    spark->SetActive(true);
    EXPECT_EQ(played(), 1);
    engine::Ref<engine::GameObject> ref(spark);
    h.StepSeconds(0.6);
    EXPECT_FALSE(ref);  // destroyed, not pooled

    engine::GameObject* silent = TakeEffect("BulletFatExplosionBlue");
    EXPECT_EQ(played(), 1);
    EXPECT_TRUE(silent->activeSelf());
}

TEST(CameraManager, PrioritiesGroupsAndBoundary) {
    BattleHarness h;
    CameraManager* cameras = h.cameraManager();
    EXPECT_EQ(CameraManager::mainCamera(), engine::Camera::main());
    cameras->FocusCamera(CameraFocus::Target);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(cameras->cameras[i]->priority, i == 4 ? 20 : 10) << i;
    EXPECT_TRUE(cameras->cameras[4]->IsLive());
    cameras->ChangeCamera(7);  // no such camera: all at 10
    for (const auto& c : cameras->cameras)
        EXPECT_EQ(c->priority, 10);

    engine::GameObject* a = engine::GameObject::Create("A");
    engine::GameObject* b = engine::GameObject::Create("B");
    engine::TargetGroup* player = cameras->playerGroup.get();
    engine::TargetGroup* enemy = cameras->enemyGroup.get();
    cameras->SetSpawnPoints({a->transform(), b->transform()});
    EXPECT_EQ(player->targets[0].target.get(), a->transform());
    EXPECT_EQ(enemy->targets[0].target.get(), b->transform());
    // The raw pointers fetched above still reach the groups after the manager lets go of them, so
    // the last check can show that the player group kept its old target.
    cameras->playerGroup = nullptr;  // a scene without the side groups
    cameras->enemyGroup = nullptr;
    cameras->SetSpawnPoints({b->transform(), a->transform()});
    EXPECT_EQ(cameras->targetGroup->targets[0].target.get(), b->transform());
    EXPECT_EQ(cameras->targetGroup->targets[1].target.get(), a->transform());
    EXPECT_EQ(player->targets[0].target.get(), a->transform());

    cameras->SetTargetPoints(a->transform());
    EXPECT_EQ(cameras->enemyTargetGroup->targets[0].target.get(), a->transform());
    auto* bounds = engine::GameObject::Create("Bounds")->AddComponent<engine::PolygonCollider2D>();
    cameras->SetCollider2D(bounds);
    for (const auto& c : cameras->cameras)
        EXPECT_EQ(c->boundingShape.get(), bounds);
}
