// The spell marker: a shot waits 0.5 s, crosses any distance in 0.5 s and is back in its pool 2.0 s after
// the shot; an arrival plays where it stands for 1.5 s; a marker taken back early is reused cleanly.
#include <gtest/gtest.h>

#include "board/arena_spell_controll.h"
#include "foundation/object_pooler.h"
#include "tests/board/board_fixture.h"

namespace {

using boardtest::BoardHarness;

ArenaSpellControll* Take(engine::Vector3 at) {
    engine::GameObject* obj = ObjectFastPooler::Instance()->SpawnFromPool("SpellAttackFX", at, {});
    return obj ? obj->GetComponent<ArenaSpellControll>() : nullptr;
}

TEST(SpellProjectile, ShotsOfAnyLengthArriveOneSecondAfterTheShotAndAreGoneAtTwo) {
    BoardHarness h;
    struct Case {
        engine::Vector2 from, to;
    };
    for (const Case& c : {Case{{-5, 0}, {5, 0}}, Case{{0, 0}, {1.2f, 1.6f}}}) {
        SCOPED_TRACE(engine::Vector2::Distance(c.from, c.to));
        ArenaSpellControll* shot = Take(c.from);
        ASSERT_NE(shot, nullptr);
        shot->Shoot(c.to, "Fire");
        EXPECT_EQ(shot->icon->sprite, "icon_spell_fire");
        h.StepSeconds(0.45);
        EXPECT_EQ(shot->transform()->position().xy(), c.from);  // still at the caster
        h.StepSeconds(0.5);
        EXPECT_GT(engine::Vector2::Distance(shot->transform()->position().xy(), c.to), 0.01f);
        h.StepSeconds(0.05);
        EXPECT_NEAR(engine::Vector2::Distance(shot->transform()->position().xy(), c.to), 0, 1e-3);
        h.StepSeconds(0.95);
        EXPECT_TRUE(shot->gameObject()->activeSelf());
        h.StepSeconds(0.05);
        EXPECT_FALSE(shot->gameObject()->activeSelf());
    }
}

TEST(SpellProjectile, AnArrivalPlaysInPlaceAndAMarkerTakenBackEarlyStopsItsRoutines) {
    BoardHarness h;
    ArenaSpellControll* done = Take({1, 1, 0});
    done->Done({3, 3}, "Shield");
    h.StepSeconds(1.4);
    EXPECT_EQ(done->transform()->position(), engine::Vector3(1, 1, 0));
    EXPECT_TRUE(done->gameObject()->activeSelf());
    h.StepSeconds(0.1);
    EXPECT_FALSE(done->gameObject()->activeSelf());

    ArenaSpellControll* waiting = Take({2, 0, 0});
    waiting->Shoot({-2, 0}, "Arrow");
    h.StepSeconds(0.7);
    ObjectFastPooler::Instance()->Despawn(waiting->gameObject());
    waiting->gameObject()->SetActive(true);
    waiting->transform()->SetPosition({0, 0, 0});
    waiting->Set("Lock");
    h.StepSeconds(2.5);
    // The old flight neither moved it nor took it back.
    EXPECT_EQ(waiting->transform()->position(), engine::Vector3(0, 0, 0));
    EXPECT_TRUE(waiting->gameObject()->activeSelf());
    EXPECT_EQ(waiting->icon->sprite, "icon_spell_lock");
}

}  // namespace
