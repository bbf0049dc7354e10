/*
 * These tests follow a unit from choosing a target to striking it. FindTarget scans the other side
 * and sets both target and targetHero, while a sight contact sets target alone. The reach check
 * needs targetHero, and its result decides whether the unit strikes, walks closer or waits. In the
 * idle mode units strike from home without closing the distance, and walk only to get back there.
 * Most tests set the enemy's damage or speed to 0 so that only the unit under test acts.
 */
#include <gtest/gtest.h>

#include "combat/hero_sight.h"
#include "combat/move_controll.h"
#include "tests/combat/combat_fixture.h"

using namespace combattest;
using CS = CharacterState;

namespace {

engine::Vector3 At(float x, float y = 0) {
    return {x, y, 0};
}

// The harness is returned as a temporary, so it is built directly in the caller's variable and is
// neither copied nor moved.
BattleHarness Harness(StageMode mode) {
    BattleOptions o;
    o.mode = mode;
    o.trace = false;
    return BattleHarness(o);
}

}  // namespace

TEST(Targeting, TheNearestUnitOfTheOtherSideThatTheRowMayTake) {
    struct Enemy {
        const char* key;
        float x;
        bool untagged = false;
    };
    struct Case {
        const char* name;
        StageMode mode;
        const char* hunter;
        std::vector<Enemy> enemies;
        int chosen;  // index into enemies, -1 for none
    };
    // In the first row the distances are 3 and 2, so index 1 wins. Putting the nearer enemy second
    // makes the test fail for a scan that simply keeps the first match.
    const Case cases[] = {
        {"the nearer one", StageMode::StageBattle, "SheepFarmer", {{"Skull", 3}, {"Skull", -2}}, 1},
        {"equal distance: the later in the scan",
         StageMode::StageBattle,
         "SheepFarmer",
         {{"Skull", 2}, {"Skull", -2}},
         1},
        {"a Land row ignores a flier", StageMode::StageBattle, "SheepFarmer", {{"FlyingSheep", 1}}, -1},
        {"... and takes the land unit behind it",
         StageMode::StageBattle,
         "SheepFarmer",
         {{"FlyingSheep", 1}, {"Skull", 4}},
         1},
        {"an All row takes the flier",
         StageMode::StageBattle,
         "WizardSheep",
         {{"FlyingSheep", 1}, {"Skull", 4}},
         0},
        {"in the idle mode any row takes the flier",
         StageMode::IdleBattle,
         "SheepFarmer",
         {{"FlyingSheep", 1}, {"Skull", 4}},
         0},
        {"a dying (untagged) unit is not taken",
         StageMode::StageBattle,
         "SheepFarmer",
         {{"Skull", 1, true}, {"Skull", 5}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BattleHarness h = Harness(c.mode);
        HeroControll* hunter = h.Spawn(Whos::Player, c.hunter, 1, At(0));
        std::vector<HeroControll*> enemies;
        for (const Enemy& e : c.enemies) {
            // The flier's own side would be the enemy's; only the row's type matters here.
            HeroControll* u = h.Spawn(Whos::Enemy, e.key, 1, At(e.x));
            if (e.untagged) u->gameObject()->SetTag("Untagged");
            enemies.push_back(u);
        }
        // It carries the enemy tag but has no HeroControll, so a scan that trusted the tag alone
        // would trip over it.
        engine::GameObject* wall = engine::GameObject::Create("Wall");  // of the other side, no unit
        wall->SetTag("Enemy");
        h.StepSeconds(0.15);
        HeroControll* want = c.chosen < 0 ? nullptr : enemies[static_cast<size_t>(c.chosen)];
        // The return value and the two stored links must agree. When nobody qualifies, all three
        // are null.
        EXPECT_EQ(hunter->FindTarget(), want);
        EXPECT_EQ(hunter->targetHero.get(), want);
        EXPECT_EQ(hunter->target.get(), want ? want->gameObject() : nullptr);
    }
}

TEST(Targeting, ASightContactAimsWithoutChangingTheTargetUnit) {
    BattleHarness h = Harness(StageMode::StageBattle);
    HeroControll* unit = h.Spawn(Whos::Player, "SheepFarmer", 1, At(0));
    engine::GameObject* eye = engine::GameObject::Create("Sight", unit->gameObject());
    auto* sight = eye->AddComponent<HeroSight>();
    // The sight object gets its unit and its tag from its parent during these frames, so the
    // contacts below must come after them.
    h.Step(2);
    EXPECT_EQ(sight->heroControll.get(), unit);
    EXPECT_EQ(eye->tag(), "Player");
    engine::GameObject* coin = engine::GameObject::Create("Coin");
    coin->SetTag("DropItem");
    auto* coinBody = coin->AddComponent<engine::BoxCollider2D>();
    // The key is one used for enemies elsewhere, but the unit is spawned on the player's side. The
    // contact is judged by tag, not by key.
    auto* friendBody = h.Spawn(Whos::Player, "Skull", 1, At(1))->collider2d.get();
    sight->OnTriggerEnter2D(friendBody);  // its own tag: nothing
    EXPECT_EQ(unit->target.get(), nullptr);
    sight->OnTriggerEnter2D(coinBody);
    EXPECT_EQ(unit->target.get(), coin);
    // With targetHero still null, the coin can be aimed at but never counts as in reach.
    EXPECT_EQ(unit->targetHero.get(), nullptr);
}

TEST(Targeting, ReachIsTheRangePlusHalfTheTargetsWidthAndNoMore) {
    BattleHarness h = Harness(StageMode::StageBattle);
    HeroControll* unit = h.Spawn(Whos::Player, "SheepFarmer", 1, At(0));
    HeroControll* enemy = h.Spawn(Whos::Enemy, "Skull", 1, At(5));
    // The width is read from the live collider, so the test still holds if the unit's size or
    // range changes in the data.
    const float edge = unit->stat.damgeDistance + 0.5f * enemy->collider2d->bounds().size().x;
    unit->target = enemy->gameObject();
    unit->targetHero = enemy;
    enemy->transform()->SetPosition(At(edge, 2.0f));  // the height does not count
    EXPECT_TRUE(unit->IsTargetInReach());
    EXPECT_EQ(unit->AimPoint(), At(edge, 0));
    // nextafter gives the very next float above the edge, which proves that the limit itself is
    // included and nothing beyond it is.
    enemy->transform()->SetPosition(At(std::nextafter(edge, 10.0f)));
    EXPECT_FALSE(unit->IsTargetInReach());
    // The same distance on the other side also counts, so reach does not depend on direction.
    enemy->transform()->SetPosition(At(-edge));
    EXPECT_TRUE(unit->IsTargetInReach());
    unit->targetHero = nullptr;  // a target that is no unit has no reach
    EXPECT_FALSE(unit->IsTargetInReach());
}

TEST(Targeting, TheFirstAttackStartsInTheFirstStepAndThenEveryInterval) {
    BattleHarness h = Harness(StageMode::StageBattle);
    HeroControll* unit = h.Spawn(Whos::Player, "SheepKnight", 1, At(0), At(5));
    HeroControll* enemy = h.Spawn(Whos::Enemy, "Skull", 1, At(1));
    enemy->stat.damage = 0;  // it stands still and never fights back
    enemy->stat.speed = 0;
    ASSERT_GT(FramesUntilStart(h, unit, CS::Attack), 0);
    EXPECT_NEAR(SecondsUntilClip(h, unit, "Attack"), 0.1, 1e-6);
    // This measurement starts where the previous one stopped, at the first clip, so it covers one
    // full interval. attackSpeed is therefore a time in seconds, and a larger value means slower
    // attacks.
    EXPECT_NEAR(SecondsUntilClip(h, unit, "Attack"), unit->stat.attackSpeed, 1e-6);
}

TEST(Targeting, WalkingIntoReachAndStopping) {
    BattleHarness h = Harness(StageMode::StageBattle);
    HeroControll* unit = h.Spawn(Whos::Player, "SheepFarmer", 1, At(-3), At(5));
    HeroControll* enemy = h.Spawn(Whos::Enemy, "Skull", 1, At(3));
    enemy->stat.damage = 0;
    enemy->stat.speed = 0;
    h.StepSeconds(1.0);
    EXPECT_GT(unit->moveControll->GetSpeed(), 0);
    EXPECT_GT(unit->transform()->position().x, -3);
    // After 7 s in all, the unit has closed the gap of 6, stopped by itself and landed at least
    // one blow on an enemy that never moved.
    h.StepSeconds(6.0);
    EXPECT_TRUE(unit->IsTargetInReach());
    EXPECT_EQ(unit->moveControll->GetSpeed(), 0);
    EXPECT_LT(enemy->health, enemy->stat.maxHealth);
}

TEST(Targeting, AUnitThatCannotWalkWaitsForItsTargetToComeIntoReach) {
    BattleHarness h = Harness(StageMode::StageBattle);
    HeroControll* castle = h.SpawnCastle(Whos::Player, "Castle", 1, At(-6));
    HeroControll* enemy = h.Spawn(Whos::Enemy, "Skull", 1, At(3));
    enemy->stat.speed = 0;
    // -1 means that no clip started within the 3 s. The castle has entered Attack all the same and
    // waits inside that routine, 9 away from its target.
    EXPECT_EQ(SecondsUntilClip(h, castle, "Shoot", 3.0), -1);
    EXPECT_EQ(castle->charState, CS::Attack);
    EXPECT_EQ(castle->transform()->position(), At(-6));
    // The gap shrinks from 9 to 4, and the waiting routine notices it without a new SetState.
    enemy->transform()->SetPosition(At(-2));
    EXPECT_GT(SecondsUntilClip(h, castle, "Shoot", 1.0), 0);
}

TEST(Targeting, IdleUnitsFightFromHomeAtAnIntervalShortenedByTheirPower) {
    BattleHarness h = Harness(StageMode::IdleBattle);
    HeroControll* unit = h.Spawn(Whos::Player, "SheepKnight", 1, At(-4), At(-4));
    HeroControll* enemy = h.Spawn(Whos::Enemy, "Skull", 1, At(6), At(6));
    enemy->stat.damage = 0;
    const float interval = unit->stat.attackSpeed;
    struct Row {
        float damageLevel, interval;
    } rows[] = {{1, interval * 0.5f}, {0.5f, interval * 0.75f}, {0, interval}, {-1, interval}};
    for (const Row& r : rows) {
        unit->stat.SetDamageLevel(r.damageLevel);
        EXPECT_FLOAT_EQ(unit->IdleAttackInterval(), r.interval) << r.damageLevel;
    }
    unit->stat.SetDamageLevel(0);
    ASSERT_GT(FramesUntilStart(h, unit, CS::Attack), 0);
    // The enemy is 10 away, and the attack still plays without a step towards it.
    EXPECT_GT(SecondsUntilClip(h, unit, "Attack", 1.0), 0);  // across the field, from home
    EXPECT_EQ(unit->transform()->position(), At(-4));
    // Pushed from home it walks back before it attacks again.
    unit->transform()->SetPosition(At(-5));
    h.StepSeconds(0.5);
    EXPECT_GT(unit->transform()->position().x, -5);
}
