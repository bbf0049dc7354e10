/*
 * These tests run units through a simulated battle frame by frame and check which state routine
 * plays, when it starts and what it leaves behind. SetState changes charState at once, but the
 * matching routine starts only when the runner gets to it, so the tests read the two separately:
 * charState directly, and routine starts through FramesUntilStart, Starts or onStateStart. A
 * second group sets counters and flags on a unit and lets its two-frame tick work on them.
 * Stage(), Player() and HerosData::Instance() are shared state, so a test that changes one of
 * their flags usually puts it back itself.
 */
#include <gtest/gtest.h>

#include "combat/effects.h"
#include "combat/move_controll.h"
#include "tests/combat/combat_fixture.h"

using namespace combattest;
using CS = CharacterState;

namespace {

engine::Vector3 At(float x) {
    return {x, 0, 0};
}

// A unit far from anything, with a target it cannot reach with its weapon.
HeroControll* Fighter(BattleHarness& h) {
    HeroControll* unit = h.Spawn(Whos::Player, "SheepFarmer", 1, At(-3), At(5));
    HeroControll* enemy = h.Spawn(Whos::Enemy, "Skull", 1, At(3), At(-5));
    // Both links are needed: target is the object aimed at, while the reach check works from
    // targetHero and fails without it. The two units stand 6 apart.
    unit->target = enemy->gameObject();
    unit->targetHero = enemy;
    return unit;
}

}  // namespace

TEST(Runner, ANewStateWaitsForTheRunningStepToEnd) {
    struct Case {
        const char* name;
        CS running;     // the routine running when the new state is recorded
        int maxFrames;  // the step it waits out
    };
    // At 60 frames a second the limits are 0.1 s for an Attack step (6 frames) and 0.2 s for an
    // Idle wait (12 frames).
    for (const Case& c :
         {Case{"Hit during an Attack step", CS::Attack, 6}, Case{"Hit during an Idle wait", CS::Idle, 12}}) {
        SCOPED_TRACE(c.name);
        BattleHarness h;
        HeroControll* unit = Fighter(h);
        if (c.running == CS::Attack)
            unit->SetState(CS::Attack);
        else {
            unit->targetHero->gameObject()->SetTag("Untagged");  // nothing to attack: it keeps idling
            unit->target = nullptr;
        }
        ASSERT_GT(FramesUntilStart(h, unit, c.running), 0);
        // One more frame puts the running routine inside its wait, so Hit is recorded in the
        // middle of a step and not at its start.
        h.Step();
        unit->SetState(CS::Hit);
        const int frames = FramesUntilStart(h, unit, CS::Hit);
        // More than one frame shows that SetState does not cut the running step short. The upper
        // limit shows that Hit waits for that one step only, not for the whole routine.
        EXPECT_GT(frames, 1);
        EXPECT_LE(frames, c.maxFrames);
    }
}

TEST(Runner, OnlyTheLastRecordedStatePlays) {
    {
        SCOPED_TRACE("two SetState before the routine ends");
        BattleHarness h;
        HeroControll* unit = Fighter(h);
        h.StepSeconds(0.3);
        // The recorder is created after 0.3 s so that the states the unit went through after
        // spawning are not in the list.
        Starts starts(unit);
        unit->SetState(CS::Hit);
        unit->stunValue = 1;
        // No frame passes between the two calls, so Stun replaces Hit before the runner has
        // looked. There is one recorded state, not a queue.
        unit->SetState(CS::Stun);
        h.StepSeconds(0.3);
        EXPECT_EQ(starts.list, std::vector<CS>{CS::Stun});
    }
    {
        SCOPED_TRACE("a Stun recorded during Hit is lost");
        BattleHarness h;
        HeroControll* unit = h.Spawn(Whos::Player, "SheepFarmer", 1, At(-3));
        unit->SetState(CS::Hit);
        ASSERT_GT(FramesUntilStart(h, unit, CS::Hit), 0);
        Starts starts(unit);
        // Hit is already running here, and when it ends it records its own follow-up state over
        // this Stun. The 1.2 s below is long enough for Hit to finish and the follow-up to start.
        unit->SetState(CS::Stun);
        h.StepSeconds(1.2);
        EXPECT_EQ(starts.list, std::vector<CS>{CS::Idle});  // no target: Hit ends in Idle
    }
}

TEST(Runner, PauseDeathAndHealth) {
    {
        SCOPED_TRACE("pause: Idle on the next frame");
        BattleHarness h;
        HeroControll* unit = Fighter(h);
        unit->SetState(CS::Attack);
        ASSERT_GT(FramesUntilStart(h, unit, CS::Attack), 0);
        // The pause is set just after Attack has started, yet one frame is enough to bring Idle.
        // Unlike a SetState, it does not wait for the step to end.
        Stage().isPause = true;
        h.Step();
        EXPECT_EQ(unit->charState, CS::Idle);
        Stage().isPause = false;
    }
    {
        SCOPED_TRACE("a lethal hit records Hit, then the update records Dead");
        BattleHarness h;
        HeroControll* unit = h.Spawn(Whos::Enemy, "Skull", 1, At(2));
        h.StepSeconds(0.5);
        Starts starts(unit);
        // No frame runs between the hit and the two checks below, so they see what the hit itself
        // did: health is exactly 0, not negative, and the state is still Hit.
        h.Hit(unit, h.Stat("WindDragon", 5));
        EXPECT_EQ(unit->health, 0);
        EXPECT_EQ(unit->charState, CS::Hit);
        h.Step();
        EXPECT_EQ(unit->charState, CS::Dead);
        h.StepSeconds(0.5);
        // Hit is missing from the list because the update replaced it with Dead before its routine
        // could start.
        EXPECT_EQ(starts.list, std::vector<CS>{CS::Dead});
        EXPECT_EQ(unit->gameObject()->tag(), "Untagged");
        // With the frame and the 0.5 s above, this comes to about 3.1 s, just past the 3 s after
        // which the unit is switched off.
        h.StepSeconds(2.6);
        EXPECT_FALSE(unit->gameObject()->activeSelf());  // back in the pool 3 s after the fall
    }
    {
        SCOPED_TRACE("Hit starting at 0 health goes to Dead at once");
        BattleHarness h;
        HeroControll* unit = h.Spawn(Whos::Player, "SheepFarmer", 1, At(0));
        h.StepSeconds(0.5);
        std::vector<CS> started;
        // The hook runs as the Hit routine starts, so health reaches 0 after the state was chosen
        // but before the routine acts on it. Setting it earlier would let the update record Dead
        // first, and Hit would never start.
        unit->onStateStart = [&started, unit](CS s) {
            started.push_back(s);
            if (s == CS::Hit) unit->health = 0;  // its health ran out while the last step waited
        };
        unit->SetState(CS::Hit);
        h.StepSeconds(0.3);
        EXPECT_EQ(started, (std::vector<CS>{CS::Hit, CS::Dead}));
    }
    {
        SCOPED_TRACE("a board figure at 0 health never falls: its cell takes it away");
        BattleHarness h;
        HeroControll* figure = h.SpawnFigure(Whos::Enemy, "Skull", 200, At(0));
        h.StepSeconds(0.5);
        Starts starts(figure);
        figure->health = 0;
        figure->SetState(CS::Hit);
        // This is longer than the 3 s after which a fallen unit is switched off, so a figure that
        // had wrongly died would be inactive by now.
        h.StepSeconds(3.5);
        EXPECT_EQ(starts.list, (std::vector<CS>{CS::Hit, CS::Idle}));
        EXPECT_TRUE(figure->gameObject()->activeSelf());  // not returned to the pool under its cell
        EXPECT_EQ(figure->gameObject()->tag(), "EnemyBlock");
    }
}

TEST(FrameTick, CountersCountTicksAndTheDamageLevelRunsOutIn150) {
    BattleHarness h;
    HeroControll* unit = h.Spawn(Whos::Player, "SheepFarmer", 1, At(-2));
    // The tick started when the unit was enabled: one every two frames from here.
    unit->noHitFrame = 5;
    unit->noDamageFrame = 3;
    unit->firstShield = 2.5f;
    unit->stat.SetDamageLevel(1);
    // Two frames make one tick, so each counter drops by one: 5 to 4, 3 to 2, and 2.5 to 1.5.
    h.Step(2);
    EXPECT_EQ(unit->noHitFrame, 4);
    EXPECT_EQ(unit->noDamageFrame, 2);
    EXPECT_FLOAT_EQ(unit->firstShield, 1.5f);
    EXPECT_TRUE(unit->spUI->activeSelf());
    // Three more ticks. noHitFrame goes from 4 to 1, noDamageFrame stops at 0 after two of them,
    // and firstShield goes 1.5, 0.5, -0.5 and then stays.
    h.Step(6);
    EXPECT_EQ(unit->noHitFrame, 1);
    EXPECT_EQ(unit->noDamageFrame, 0);
    EXPECT_FLOAT_EQ(unit->firstShield, -0.5f);  // falls only while above 0
    // This brings the total to 1 + 3 + 145 = 149 ticks, one short of the end of the damage level.
    // The next two frames are tick 150.
    h.Step(2 * 145);
    EXPECT_GT(unit->stat.damageLevel(), 0);
    h.Step(2);
    EXPECT_EQ(unit->stat.damageLevel(), 0);
    // The indicator goes out one tick after the level has reached 0, so the check needs another
    // two frames.
    h.Step(2);
    EXPECT_FALSE(unit->spUI->activeSelf());
}

TEST(FrameTick, MagicItemsAndLeavingActOnTheirSide) {
    BattleHarness h;
    HeroControll* player = h.Spawn(Whos::Player, "SheepKnight", 1, At(-2));
    HeroControll* enemy = h.Spawn(Whos::Enemy, "SkullKnight", 1, At(2));
    // Both sides start wounded, so one tick shows that the healer fills the player's unit and
    // leaves the enemy at 10.
    player->health = enemy->health = 10;
    Player().isMagicHealer = true;
    Player().isMagicPower = true;
    h.Step(2);
    EXPECT_EQ(player->health, player->stat.maxHealth);
    EXPECT_EQ(player->stat.damageLevel(), 1);
    EXPECT_EQ(enemy->health, 10);
    EXPECT_EQ(enemy->stat.damageLevel(), 0);
    EXPECT_FLOAT_EQ(player->healthUI[0]->fillAmount(), 1.0f);
    // The side decides which health bar is used: index 0 for the player's unit, with index 1
    // hidden, and index 1 for the enemy.
    EXPECT_FALSE(player->healthUI[1]->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(enemy->healthUI[1]->fillAmount(), 10 / enemy->stat.maxHealth);
    Player().isMagicHealer = Player().isMagicPower = false;

    Starts starts(player);
    // Leaving takes health to 0 and removes the tag like a death, but through the GoAway routine,
    // which switches the unit off after about 2 s.
    player->isLeave = true;
    h.StepSeconds(0.3);
    EXPECT_TRUE(starts.Has(CS::GoAway));
    EXPECT_FALSE(starts.Has(CS::Dead));  // the update records Dead meanwhile, but GoAway runs to its end
    EXPECT_EQ(player->health, 0);
    EXPECT_EQ(player->gameObject()->tag(), "Untagged");
    h.StepSeconds(2.0);
    EXPECT_FALSE(player->gameObject()->activeSelf());
}

TEST(FrameTick, SummonPointsOfTierOneUnitsAccrueBySecondsNotFrames) {
    for (double dt : {1.0 / 60, 1.0 / 30, 1.0 / 20}) {
        SCOPED_TRACE(dt);
        BattleOptions options;
        options.frameSeconds = dt;
        BattleHarness h(options);
        // The maximum is far above the expected gain, so the cap cannot hide a wrong rate.
        Player().maxSP = 10;
        Player().SetSP(0);
        h.Spawn(Whos::Player, "SheepFarmer", 1, At(-2));  // tier 1, damage 6
        h.Spawn(Whos::Enemy, "Skull", 1, At(2));          // tier 1, damage 5: either side pays
        h.Spawn(Whos::Player, "SheepKnight", 1, At(-1));  // tier 4: nothing
        h.StepSeconds(2.0);
        // Each tier 1 unit yields a tenth of its damage per second: 2 s * (6 + 5) * 0.1 = 2.2 at
        // each of the three frame lengths. The tolerance covers the part of a tick left over at
        // the end.
        EXPECT_NEAR(Player().SP(), 2.0 * (6 + 5) * 0.1, 0.05);
    }
}

TEST(FrameTick, OwnCoolDownTintsUntilItRunsOutAndTheTierTextFollows) {
    BattleHarness h;
    HeroControll* figure = h.SpawnFigure(Whos::Player, "SheepKnight", 4, At(0));
    h.Step(2);
    figure->SetDelayTime(0.05f);
    EXPECT_FALSE(figure->IsDelayTimeFinished());
    h.Step(2);
    EXPECT_TRUE(figure->timeUI->activeSelf());
    // One tick takes 2/60 s from the 0.05 s, which leaves about 0.0167 s, a third of the bar.
    EXPECT_NEAR(figure->timeBar->fillAmount(), (0.05f - 1 / 30.0f) / 0.05f, 1e-4);
    EXPECT_EQ(figure->tierText->color, engine::Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(figure->runtimeSkeletonAnimation->color, engine::Color(0.3f, 0.3f, 0.3f, 1));
    EXPECT_EQ(figure->tierText->text, "4");
    h.Step(2);  // the tick that takes it below 0
    // The second tick would give about -0.0167, so the exact 0 shows that the remaining time is
    // clamped.
    EXPECT_EQ(figure->delayTime, 0);
    EXPECT_TRUE(figure->IsDelayTimeFinished());
    EXPECT_FALSE(figure->timeUI->activeSelf());
    EXPECT_EQ(figure->tierText->color, engine::Color::white());
    EXPECT_EQ(figure->runtimeSkeletonAnimation->color, engine::Color::white());

    // Without its own cool-down the bar follows the tier's spawn cool-down.
    HerosData::Instance()->ResetSlotDelayTimes();
    // Slot 4 matches the figure's own tier. The slot's time does not run down during the two
    // frames below, so the bar still reads full.
    HerosData::Instance()->SetSlotDelayTime(4);
    figure->delayMaxTime = 0;
    h.Step(2);
    EXPECT_TRUE(figure->timeUI->activeSelf());
    EXPECT_FLOAT_EQ(figure->timeBar->fillAmount(), 1.0f);
    EXPECT_EQ(figure->tierText->color, engine::Color::yellow());
    HerosData::Instance()->ResetSlotDelayTimes();
}

TEST(FrameTick, HoldToActBarIdleRecordAndBlockBattleHealth) {
    BattleHarness h;
    HeroControll* figure = h.SpawnFigure(Whos::Player, "SheepFarmer", 1, At(0));
    // 1.5 of 4 fills the bar to 0.375. A maximum of 0 in the later call hides the bar and resets
    // its text.
    figure->SetTouchTime(1.5f, 4);
    EXPECT_TRUE(figure->touchTimeUI->activeSelf());
    EXPECT_FLOAT_EQ(figure->touchTimeBar->fillAmount(), 0.375f);
    EXPECT_EQ(figure->touchTimeText->text, "2");
    figure->SetTouchTime(1, 0);
    EXPECT_FALSE(figure->touchTimeUI->activeSelf());
    EXPECT_EQ(figure->touchTimeText->text, "0");

    Stage().mode = StageMode::BlockBattle;
    figure->health = 42.5f;
    h.Step(2);
    EXPECT_EQ(figure->tierText->text, "43");  // rounded up: a wounded figure never reads 0
    figure->health = 0.2f;
    h.Step(2);
    EXPECT_EQ(figure->tierText->text, "1");

    Stage().mode = StageMode::IdleBattle;
    // The record is emptied first so that the 0 expected in slot 4 can only mean that the player's
    // unit did not write there.
    Stage().idleEnemyUnitsHealth = {};
    HeroControll* enemy = h.Spawn(Whos::Enemy, "Skull", 1, At(2));
    HeroControll* player = h.Spawn(Whos::Player, "SheepFarmer", 1, At(-2));
    enemy->squadIndex = 3;
    player->squadIndex = 4;
    h.Step(2);
    EXPECT_EQ(Stage().idleEnemyUnitsHealth[3], enemy->health);
    EXPECT_EQ(Stage().idleEnemyUnitsHealth[4], 0);  // only enemy units write the record
}

TEST(Runner, OneShotRoutinesRunToTheirEnd) {
    struct Case {
        CS state;
        double seconds;  // until the routine has ended
        bool backInPool;
        const char* trigger;
    };
    const Case cases[] = {{CS::Create, 3.0, false, "Create"},
                          {CS::LevelUp, 1.0, false, "LevelUp"},
                          {CS::WindUp, 3.0, false, "WindUp"},
                          {CS::Spawn, 1.5, true, "Spawn"},
                          {CS::GoAway, 2.0, true, "GoAway"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(EnumName(c.state));
        BattleHarness h;
        HeroControll* unit = h.Spawn(Whos::Player, "SheepKnight", 1, At(-2));
        // The unit is set walking so that the LevelUp check further down can show that the routine
        // stops it.
        unit->moveControll->MoveTo({-5, 0}, 1);
        unit->SetState(c.state);
        ASSERT_GT(FramesUntilStart(h, unit, c.state), 0);
        // The animator may already have used up the trigger and entered the state, so either sign
        // counts as the clip having been requested.
        EXPECT_TRUE(unit->anim->GetBool(c.trigger) ||
                    unit->anim->GetCurrentAnimatorStateInfo().name == c.trigger);
        if (c.state == CS::LevelUp) EXPECT_EQ(unit->moveControll->GetSpeed(), 0);
        Starts starts(unit);
        // The end is bracketed: nothing may have happened 0.05 s before the expected time, and the
        // routine must be over 0.05 s after it. With no target around, a unit that stays in play
        // goes on to Idle.
        h.StepSeconds(c.seconds - 0.05);
        EXPECT_TRUE(starts.list.empty());
        EXPECT_TRUE(unit->gameObject()->activeSelf());
        h.StepSeconds(0.1);
        if (c.backInPool)
            EXPECT_FALSE(unit->gameObject()->activeSelf());
        else
            EXPECT_EQ(starts.list, std::vector<CS>{CS::Idle});
    }
}

TEST(Runner, LeavingTheTileFadesTheShadowsOut) {
    BattleHarness h;
    HeroControll* figure = h.SpawnFigure(Whos::Player, "SheepKnight", 4, At(0));
    // Switched on by hand, so that the check after the start proves Spawn turns it off.
    figure->selectedBlockUI->SetActive(true);
    figure->SetState(CS::Spawn);
    ASSERT_GT(FramesUntilStart(h, figure, CS::Spawn), 0);
    EXPECT_FALSE(figure->selectedBlockUI->activeSelf());
    EXPECT_TRUE(figure->selectedShadow->gameObject()->activeSelf());
    // Both shadows have lost half their alpha after 0.6 s. By 1.25 s the fade is complete, before
    // the 1.5 s Spawn routine ends and the figure is switched off.
    h.StepSeconds(0.6);
    EXPECT_NEAR(figure->shadow->color.a, 0.5f, 0.03f);
    EXPECT_NEAR(figure->selectedShadow->color.a, 0.5f, 0.03f);
    h.StepSeconds(0.65);
    EXPECT_LE(figure->shadow->color.a, 0.0f);
}

TEST(SpineAnimationBehaviour, AClipThatDoesNotLoopLeavesItsStateOnceItHasPlayedThrough) {
    BattleHarness h;
    HeroControll* unit = h.Spawn(Whos::Player, "SheepKnight", 1, At(-2));
    h.Step();
    engine::Animator* anim = unit->anim.get();
    EXPECT_EQ(anim->currentStateName(), "Idle");
    EXPECT_EQ(unit->runtimeSkeletonAnimation->GetCurrent(0)->animationName(), "Idle");
    // The trigger goes straight to the animator, without SetState, so only the link between
    // animator state and skeleton clip is tested.
    anim->SetTrigger("Hit");  // a 0.4 s clip
    h.Step();
    EXPECT_EQ(anim->currentStateName(), "Hit");
    EXPECT_EQ(unit->runtimeSkeletonAnimation->GetCurrent(0)->animationName(), "Hit");
    int hitFrames = 1;
    // The step above already counts as the first Hit frame. 0.4 s is 24 frames at 60 a second, and
    // the upper limit leaves two for the change of state. The cap of 100 ends the loop if the
    // state is never left.
    while (anim->currentStateName() == "Hit" && hitFrames < 100) {
        h.Step();
        ++hitFrames;
    }
    EXPECT_GE(hitFrames, 24);  // the whole clip, then "Transition"
    EXPECT_LE(hitFrames, 26);
    EXPECT_EQ(anim->currentStateName(), "Idle");
    h.StepSeconds(3.0);  // a looping clip never fires it
    EXPECT_EQ(anim->currentStateName(), "Idle");
    EXPECT_FALSE(anim->GetBool("Transition"));
}
