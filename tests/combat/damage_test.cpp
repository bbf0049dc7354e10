/*
 * Sends scripted hits into units of a battle harness and checks what each does to health, guard,
 * reaction, sound and status effects. A test spawns a unit, lets a moment pass, hangs a recorder
 * on its hit hook and then hits it with a hand-built attacker, reading the report and the unit's
 * fields. Timed effects are followed by stepping the harness. The gameplay random source is
 * shared, so a test that scripts it puts the default back before going on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/audio/audio.h"
#include "foundation/object_pooler.h"
#include "tests/combat/combat_fixture.h"

using namespace combattest;
using Outcome = HitReport::Outcome;

namespace {

engine::Vector3 At(float x) {
    return {x, 0, 0};
}

// An attacker of the category Unit, since a Skill would break through the guard. A skill is given
// by its name and one value, which is seconds for Poison, Freeze, Fired and Stun but the strength
// of the push for KnuckBack.
HeroStat Attacker(float damage, Element element = Element::None, const char* skill = "", float value = 0) {
    HeroStat att;
    att.key = "Scripted";
    att.damage = damage;
    att.element = element;
    att.category = Category::Unit;
    att.skillName = skill;
    att.skillValue = value;
    return att;
}

// The reports of every hit the unit takes.
struct Reports {
    std::vector<HitReport> list;
    // The hook holds this object's address, so the recorder must stay where it is while hits come
    // in. It also takes the place of a hook set earlier on the unit.
    explicit Reports(HeroControll* unit) {
        unit->onHit = [this](const HitReport& r) { list.push_back(r); };
    }
    // Needs at least one recorded hit; on an empty list back() is undefined.
    const HitReport& last() const { return list.back(); }
};

// Draws that the scripted source hands out: all at the low or all at the high end of their range.
size_t DrawsWith(uint32_t raw, const std::function<void()>& f) {
    // Eight equal raw values are more than the cases here use (two at most), so the number left
    // tells how many draws were made. The plain pointer is kept because the source itself is moved
    // into the generator.
    auto source = std::make_unique<engine::ScriptedRandom>(std::vector<uint32_t>(8, raw));
    engine::ScriptedRandom* s = source.get();
    engine::Random::Gameplay().SetSource(std::move(source));
    f();
    // Counted before the source is replaced, as the pointer may not outlive that.
    const size_t used = 8 - s->remaining();
    engine::Random::Gameplay().SetSource(nullptr);
    return used;
}

}  // namespace

TEST(Damage, ElementWeightsAtTheEndsOfTheirRanges) {
    BattleHarness h;
    HeroControll* unit = h.Spawn(Whos::Enemy, "Skull", 1, At(2));
    // The ranges show in the numbers for damage 10: a strong element weighs 1.5 to 2 (15 to 20), a
    // weak one 0.5 to 0.75 (5 to 7.5). Light and Dark against each other weigh twice, with a draw
    // for each: 10 * 1.5 * 1.5 = 22.5 and 10 * 2 * 2 = 40. A neutral pair must make no draw at
    // all, or it would shift the random sequence for whatever draws next.
    struct Case {
        Element attacker, defender;
        float low, high;  // damage 10 at the low and the high end of every draw
        size_t draws;
    };
    const Case cases[] = {
        {Element::Water, Element::Fire, 15, 20, 1},    {Element::Fire, Element::Water, 15, 20, 1},
        {Element::Wind, Element::Fire, 15, 20, 1},     {Element::Land, Element::Wind, 15, 20, 1},
        {Element::Wind, Element::Water, 10, 10, 0},    {Element::Fire, Element::Fire, 10, 10, 0},
        {Element::Light, Element::Dark, 22.5f, 40, 2}, {Element::Dark, Element::Light, 22.5f, 40, 2},
        {Element::Dark, Element::Fire, 15, 20, 1},     {Element::Light, Element::Water, 15, 20, 1},
        {Element::Fire, Element::Light, 5, 7.5f, 1},   {Element::Wind, Element::Dark, 5, 7.5f, 1},
        {Element::None, Element::Fire, 10, 10, 0},     {Element::Dark, Element::None, 10, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(EnumName(c.attacker) + " against " + EnumName(c.defender));
        unit->stat.element = c.defender;
        const HeroStat att = Attacker(10, c.attacker);
        float low = 0, high = 0;
        // Raw 0 lands on the low end of a range and all bits set on the high end. GetDamage is
        // asked directly, so guard and immunity play no part.
        EXPECT_EQ(DrawsWith(0, [&] { low = unit->GetDamage(att); }), c.draws);
        EXPECT_EQ(DrawsWith(0xFFFFFFFFu, [&] { high = unit->GetDamage(att); }), c.draws);
        EXPECT_FLOAT_EQ(low, c.low);
        EXPECT_FLOAT_EQ(high, c.high);
    }
    HeroStat boosted = Attacker(10);
    // The level is a share added to the damage: 10 * (1 + 0.5) = 15. With no element on the
    // attacker, no weight mixes in.
    boosted.SetDamageLevel(0.5f);
    EXPECT_FLOAT_EQ(unit->GetDamage(boosted), 15);
}

TEST(Damage, HitsThatAreIgnoredChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(HeroControll*)> prepare;
        size_t draws;  // gameplay draws made before the hit is turned away
    };
    // The draw counts pin the order of the checks. A Dark hit on a Fire unit costs one draw once
    // its damage is worked out, so the first four cases are turned away before that and
    // firstShield only after it.
    const Case cases[] = {
        {"dead", [](HeroControll* u) { u->charState = CharacterState::Dead; }, 0},
        {"leaving", [](HeroControll* u) { u->charState = CharacterState::GoAway; }, 0},
        {"no health", [](HeroControll* u) { u->health = 0; }, 0},
        {"noDamageFrame", [](HeroControll* u) { u->noDamageFrame = 1; }, 0},
        {"firstShield", [](HeroControll* u) { u->firstShield = 1; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BattleHarness h;
        HeroControll* unit = h.Spawn(Whos::Enemy, "SheepKnight", 1, At(2));  // Fire, guard 20
        h.StepSeconds(0.3);
        Reports reports(unit);
        // The state is prepared before health and guard are noted, because one case sets health to
        // 0 itself.
        c.prepare(unit);
        const float health = unit->health, guard = unit->shield;
        EXPECT_EQ(DrawsWith(0, [&] { h.Hit(unit, Attacker(10, Element::Dark)); }), c.draws);
        // An ignored hit is still reported, once and without a sound.
        ASSERT_EQ(reports.list.size(), 1u);
        EXPECT_EQ(reports.last().outcome, Outcome::Ignored);
        EXPECT_EQ(reports.last().sound, -1);
        EXPECT_EQ(unit->health, health);
        EXPECT_EQ(unit->shield, guard);
        EXPECT_FALSE(unit->isNewState);
    }
    BattleHarness h;
    HeroControll* unit = h.Spawn(Whos::Enemy, "SheepKnight", 1, At(2));
    h.StepSeconds(0.3);
    Reports reports(unit);
    HeroStat weakened = Attacker(10);
    // 10 * (1 - 1) = 0, so this hit passes the state checks and is ignored for its damage alone.
    weakened.SetDamageLevel(-1);  // deals 0: no sound, no reaction
    h.Hit(unit, weakened);
    EXPECT_EQ(reports.last().outcome, Outcome::Ignored);
    EXPECT_EQ(unit->health, unit->stat.maxHealth);
}

TEST(Damage, TheGuardDecidesBetweenABlockAndAReactionAndRefills) {
    BattleHarness h;
    HeroControll* knight = h.Spawn(Whos::Enemy, "SheepKnight", 1, At(2));  // guard 20, walks
    h.StepSeconds(0.3);
    Reports reports(knight);
    // A hit that causes a reaction leaves noDamageFrame at 4, which would make the next one
    // Ignored. Clearing it lets the hits follow each other without stepping time.
    auto hit = [&](const HeroStat& att) {
        knight->noDamageFrame = 0;
        h.Hit(knight, att);
        return reports.last();
    };
    const float full = knight->stat.maxHealth;
    // A guard of 20 takes three hits of 8: 12, 4, -4. The third is still blocked although it takes
    // the guard below zero; it is the fourth, finding it already down, that gets the reaction.
    for (float guard : {12.0f, 4.0f, -4.0f}) {
        HitReport r = hit(Attacker(8));
        EXPECT_EQ(r.outcome, Outcome::Blocked);
        EXPECT_TRUE(r.sound == 5 || r.sound == 6) << r.sound;
        EXPECT_FLOAT_EQ(knight->shield, guard);
    }
    // A block stops the reaction, not the damage: 3 * 8 = 24 is gone.
    EXPECT_FLOAT_EQ(knight->health, full - 24);
    EXPECT_FALSE(knight->isNewState);
    HitReport broken = hit(Attacker(8));
    EXPECT_EQ(broken.outcome, Outcome::Hit);
    EXPECT_TRUE(broken.sound >= 1 && broken.sound <= 3) << broken.sound;
    EXPECT_FLOAT_EQ(knight->shield, 20 - 8);  // refilled, then lowered by the hit itself
    // The push of a plain hit; a KnuckBack skill puts its own value here instead.
    EXPECT_FLOAT_EQ(knight->knuckBackValue, 0.2f);
    EXPECT_EQ(knight->charState, CharacterState::Hit);
    EXPECT_EQ(knight->noDamageFrame, 4);

    knight->shield = 0;
    knight->noHitFrame = 5;
    HitReport quiet = hit(Attacker(8));
    EXPECT_EQ(quiet.outcome, Outcome::Blocked);  // no reaction, and silent without a guard
    EXPECT_EQ(quiet.sound, -1);
    EXPECT_FLOAT_EQ(quiet.damage, 8);

    HeroStat skill = Attacker(8);
    skill.category = Category::Skill;
    // A guard of 10 would have blocked the same 8 from a Unit.
    knight->shield = 10;
    EXPECT_EQ(hit(skill).outcome, Outcome::Hit);  // a skill breaks through

    knight->shield = 0;
    knight->noHitFrame = 0;
    knight->isBoss = true;
    hit(Attacker(8, Element::None, "KnuckBack", 1.5f));
    // A boss refills to its guard plus its own damage, and the hit then takes its 8 off that.
    EXPECT_FLOAT_EQ(knight->shield, 20 + knight->stat.damage - 8);
    EXPECT_FLOAT_EQ(knight->knuckBackValue, 1.5f);

    HeroControll* tower = h.Spawn(Whos::Enemy, "Tower", 1, At(5));  // cannot walk: no push
    h.Hit(tower, Attacker(8, Element::None, "KnuckBack", 1.5f));
    EXPECT_EQ(tower->knuckBackValue, 0);

    // The reports only carry a sound number. The audio log shows that a clip for one of the two
    // block sounds, 5 or 6, was really played.
    std::vector<std::string> played;
    for (const auto& r : h.engine().System<engine::Audio>().recording()->log())
        if (r.action == engine::RecordingAudioBackend::Action::Play) played.push_back(r.clip);
    EXPECT_TRUE(std::find(played.begin(), played.end(), "sfx_05") != played.end() ||
                std::find(played.begin(), played.end(), "sfx_06") != played.end());
}

TEST(Damage, PoisonDealsItsDamageOverItsSecondsWithoutAReaction) {
    BattleHarness h;
    HeroControll* unit = h.Spawn(Whos::Enemy, "PlainSheep", 1, At(2));  // no element, no guard
    h.StepSeconds(0.3);
    Reports reports(unit);
    const float full = unit->health;
    // 30 damage over 3 seconds makes 10 a second.
    h.Hit(unit, Attacker(30, Element::None, "Poison", 3));
    EXPECT_EQ(reports.last().outcome, Outcome::NoReaction);
    EXPECT_EQ(reports.last().sound, -1);
    EXPECT_FALSE(unit->isNewState);
    EXPECT_FLOAT_EQ(unit->poisonDamage, 10);
    ASSERT_TRUE(unit->poisonFX);
    EXPECT_EQ(unit->poisonFX->transform()->parent(), unit->transform());
    const float expected[] = {full, full - 10, full - 20, full - 30, full - 30};
    // Starting at 0.95 s puts each reading just before a full second, clear of the moment the
    // poison strikes. The readings at 0.95, 1.95, 2.95 and 3.95 s show 0, 10, 20 and 30 lost, and
    // the one at 4.95 s that nothing follows.
    h.StepSeconds(0.95);
    for (float health : expected) {
        EXPECT_FLOAT_EQ(unit->health, health);
        h.StepSeconds(1.0);
    }
    EXPECT_EQ(unit->poisonDamage, 0);
    EXPECT_EQ(unit->runtimeSkeletonAnimation->color, engine::Color::white());
}

TEST(Damage, FreezeAndBurnReplaceTheHitAndStackOnlyTheirDuration) {
    BattleHarness h;
    HeroControll* unit = h.Spawn(Whos::Enemy, "PlainSheep", 1, At(2));
    h.StepSeconds(0.3);
    Reports reports(unit);
    const float full = unit->health;
    h.Hit(unit, Attacker(20, Element::None, "Freeze", 2));
    EXPECT_EQ(reports.last().outcome, Outcome::Hit);
    EXPECT_FLOAT_EQ(unit->health, full - 1);  // a tenth of a second of its 10 a second, at once
    h.StepSeconds(0.5);
    EXPECT_FLOAT_EQ(unit->runtimeSkeletonAnimation->timeScale, 0.4f);
    // Without this a leftover immunity could turn the second freeze away and the test would see
    // Ignored.
    unit->noDamageFrame = 0;
    h.Hit(unit, Attacker(20, Element::None, "Freeze", 2));
    EXPECT_EQ(reports.last().outcome, Outcome::NoReaction);  // already frozen
    // Two freezes of 2 leave 2, not 4, so a repeat does not add its seconds on top; 2.2 s later
    // the freeze is over and the animation runs at full speed again.
    EXPECT_FLOAT_EQ(unit->frozenFrame, 2);
    h.StepSeconds(2.2);
    EXPECT_EQ(unit->frozenFrame, 0);
    EXPECT_FLOAT_EQ(unit->runtimeSkeletonAnimation->timeScale, 1);

    // A Dark unit takes half the burn.
    HeroControll* plain = h.Spawn(Whos::Enemy, "SheepFootman", 1, At(3));  // Water
    HeroControll* dark = h.Spawn(Whos::Enemy, "ShadeSheep", 1, At(4));     // Dark
    h.StepSeconds(0.3);
    const float plainFull = plain->health, darkFull = dark->health;
    // The guard is cleared so that it has no part in the comparison with the Dark unit.
    plain->shield = 0;
    h.Hit(plain, Attacker(20, Element::None, "Fired", 1));
    h.Hit(dark, Attacker(20, Element::None, "Fired", 1));
    h.StepSeconds(1.5);
    EXPECT_GT(plainFull - plain->health, 0);
    // The two losses are compared with each other, so the test does not depend on how many burn
    // steps fit into the time.
    EXPECT_FLOAT_EQ(darkFull - dark->health, (plainFull - plain->health) / 2);
    EXPECT_EQ(plain->firedFrame, 0);
}

TEST(Damage, OnlyTheOwnersCopyInPlayLosesDirectAndPoisonDamage) {
    BattleHarness h;
    HeroControll* a = h.Spawn(Whos::Enemy, "PlainSheep", 1, At(2));
    HeroControll* b = h.Spawn(Whos::Enemy, "PlainSheep", 1, At(3));
    h.StepSeconds(0.3);
    const float full = a->health;
    // No frame may pass between this line and the hit, or the unit would count as the owner's copy
    // again.
    a->isMine = false;  // the other player's copy (until its next frame)
    h.Hit(a, Attacker(20));
    EXPECT_EQ(a->health, full);
    EXPECT_EQ(a->charState, CharacterState::Hit);  // it still reacts
    b->isMine = false;
    h.Hit(b, Attacker(20, Element::None, "Freeze", 2));
    // Both sheep have the same key and level, so the full health read from the first serves for
    // the second. The 1 is the first tenth of a second of 20 / 2 = 10 a second.
    EXPECT_FLOAT_EQ(b->health, full - 1);  // freeze lowers health on every copy

    h.StepSeconds(1.5);
    // Frames have passed since isMine was cleared, so both units are the owner's copies again and
    // the battle state alone is what keeps the poison from working.
    Stage().state = BattleState::Wait;
    a->noDamageFrame = b->noDamageFrame = 0;
    const float before = a->health, frozen = b->health;
    h.Hit(a, Attacker(20, Element::None, "Poison", 2));
    h.StepSeconds(2.1);
    EXPECT_EQ(a->health, before);  // outside Play poison does nothing
    EXPECT_EQ(a->poisonDamage, 0);
    b->noDamageFrame = 0;
    h.Hit(b, Attacker(20, Element::None, "Fired", 1));
    h.StepSeconds(0.5);
    EXPECT_LT(b->health, frozen);  // burn does
}

TEST(Damage, StunKeepsTheLargerValueAndSkillsWithoutDurationArePlainHits) {
    BattleHarness h;
    HeroControll* unit = h.Spawn(Whos::Enemy, "PlainSheep", 1, At(2));
    h.StepSeconds(0.3);
    Reports reports(unit);
    // Set by hand above the 1.5 of the coming hit: the smaller stun still causes the Stun reaction
    // but must not shorten the one that is running.
    unit->stunValue = 2;
    h.Hit(unit, Attacker(5, Element::None, "Stun", 1.5f));
    EXPECT_FLOAT_EQ(unit->stunValue, 2);
    EXPECT_EQ(reports.last().outcome, Outcome::Stun);
    EXPECT_EQ(unit->charState, CharacterState::Stun);
    h.StepSeconds(0.2);
    ASSERT_TRUE(unit->stunFX);
    // From 2 the value goes 1.5, 1, 0.5, 0, which takes two seconds; the 0.2 s before and the 2.2
    // s here cover that with some to spare.
    h.StepSeconds(2.2);  // four half-second steps from 2
    EXPECT_FALSE(unit->stunFX);
    EXPECT_LE(unit->stunValue, 0);
    EXPECT_GE(unit->noHitFrame, 45);  // 60 when the stun ended, a few ticks ago
    EXPECT_NE(unit->charState, CharacterState::Stun);

    // These skills spread their damage over their seconds, and 0 seconds would mean 12 / 0. The
    // hit must fall back to a plain 12 taken once, with health finite and nothing more lost in the
    // time after.
    for (const char* skill : {"Poison", "Freeze", "Fired"}) {
        SCOPED_TRACE(skill);
        BattleHarness fresh;
        HeroControll* u = fresh.Spawn(Whos::Enemy, "PlainSheep", 1, At(2));
        fresh.StepSeconds(0.3);
        Reports r(u);
        const float full = u->health;
        fresh.Hit(u, Attacker(12, Element::None, skill, 0));
        EXPECT_EQ(r.last().outcome, Outcome::Hit);
        EXPECT_FLOAT_EQ(u->health, full - 12);
        fresh.StepSeconds(1.5);
        EXPECT_TRUE(std::isfinite(u->health));
        EXPECT_FLOAT_EQ(u->health, full - 12);
    }
}

TEST(Damage, AResetEndsEveryStatusSoAReusedUnitStartsClean) {
    BattleHarness h;
    HeroControll* unit = h.Spawn(Whos::Enemy, "PlainSheep", 1, At(2));
    h.StepSeconds(0.3);
    h.Hit(unit, Attacker(20, Element::None, "Freeze", 3));
    // A stun is left running next to the freeze, so the reset has two statuses to end.
    unit->stunValue = 4;
    h.StepSeconds(0.3);
    ObjectPooler::Instance()->Despawn(unit->gameObject());
    HeroControll* again = h.Spawn(Whos::Enemy, "PlainSheep", 1, At(2));
    // The pool must hand out the same object; on another one the checks below would prove nothing
    // about the reset.
    ASSERT_EQ(again, unit);
    EXPECT_EQ(unit->frozenFrame, 0);
    EXPECT_EQ(unit->stunValue, 0);
    EXPECT_EQ(unit->runtimeSkeletonAnimation->timeScale, 1);
    h.StepSeconds(0.3);
    Reports reports(unit);
    h.Hit(unit, Attacker(20, Element::None, "Freeze", 3));
    // A unit that still counted as frozen would report NoReaction here.
    EXPECT_EQ(reports.last().outcome, Outcome::Hit);  // a first freeze again, not a second one
}

TEST(Damage, AReusedFigureComesBackWithoutShieldSeconds) {
    BattleHarness h;
    HeroControll* figure = h.SpawnFigure(Whos::Player, "SheepKnight", 4, At(0));
    // Despawned after about two of its ten seconds, the figure goes back to the pool with most of
    // the shield still to run.
    figure->DoShield(10);
    h.StepSeconds(2.05);
    ObjectPooler::Instance()->Despawn(figure->gameObject());
    HeroControll* again = h.SpawnFigure(Whos::Player, "SheepKnight", 4, At(0));
    ASSERT_EQ(again, figure);
    EXPECT_FALSE(figure->isShield);
    EXPECT_EQ(figure->shieldTime, 0);
    // Its next shield lasts what that shield gives, nothing left over from before.
    figure->DoShield(2);
    // Just past the two seconds given; with seconds left over from the first shield it would still
    // be up.
    h.StepSeconds(2.05);
    EXPECT_FALSE(figure->isShield);
}

TEST(Damage, TheSpellShieldRunsForTheSecondsAdded) {
    BattleHarness h;
    HeroControll* figure = h.SpawnFigure(Whos::Player, "SheepKnight", 4, At(0));
    figure->DoShield(2);
    EXPECT_TRUE(figure->isShield);
    h.StepSeconds(1.05);
    figure->DoShield(1);
    // One of the two seconds has run out at 1.05 s, so adding 1 gives 2 again: a new shield
    // extends the running one and does not replace it.
    EXPECT_FLOAT_EQ(figure->shieldTime, 2);
    // The extra 0.05 s keeps each reading just past a full second: the shield is still up at 2.05
    // s, when the first one alone would have ended, and down at 3.05 s.
    h.StepSeconds(1.0);
    EXPECT_TRUE(figure->isShield);
    h.StepSeconds(1.0);
    EXPECT_FALSE(figure->isShield);
    EXPECT_EQ(figure->shieldTime, 0);
}
