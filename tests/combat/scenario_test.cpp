// Battles from a fixed seed against their recorded traces (tests/combat/golden). Run with
// UPDATE_GOLDEN=1 to record them again after a change that is meant to alter them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/combat/combat_fixture.h"
#include "tests/support/golden.h"

using namespace combattest;

namespace {

void ExpectGolden(const std::string& name, const BattleHarness& h) {
    testsupport::ExpectGolden("combat", name, h.TraceText());
}

// Hits at fixed times from now, each from a hero's stat, while frames run.
void Script(BattleHarness& h, HeroControll* target, const std::vector<std::pair<double, std::string>>& hits,
            double until) {
    const double start = h.time();
    for (const auto& [at, key] : hits) {
        h.StepSeconds(start + at - h.time());
        h.Note("hit from " + key);
        h.Hit(target, h.Stat(key, 3));
    }
    h.StepSeconds(start + until - h.time());
}

}  // namespace

TEST(Scenario, StatusSkillsOnAWalkingUnit) {
    BattleHarness h;
    HeroControll* unit = h.Spawn(Whos::Enemy, "ShadeSheep", 5, {4, 0, 0});
    h.StepSeconds(0.2);
    h.Note("walks left");
    UnitOrders::MoveTo(*unit, {-4, 0, 0}, unit->stat.speed);
    Script(h, unit,
           {{1.0, "SkullArcher"},
            {2.0, "TideSheep"},
            {2.6, "TideSheep"},
            {3.4, "EmberSheep"},
            {4.5, "SheepSiege"},
            {5.0, "SheepSiege"}},
           8.0);
    ExpectGolden("status_skills", h);
}

TEST(Scenario, GuardAndKnockBack) {
    BattleHarness h;
    HeroControll* golem = h.Spawn(Whos::Enemy, "SkullGolem", 2, {3, 0, 0});
    h.StepSeconds(0.3);
    // Light hits wear the guard down; the hit that finds it broken is the one that pushes.
    auto phase = [&](int hits) {
        for (int i = 0; i < hits; ++i) {
            const char* key = golem->shield <= 0 && golem->noHitFrame == 0 ? "StoneRam" : "SheepMilita";
            h.Note(std::string("hit from ") + key);
            h.Hit(golem, h.Stat(key, 3));
            h.StepSeconds(0.25);
        }
        h.StepSeconds(1.5);
    };
    phase(12);
    h.Note("now a boss");
    golem->isBoss = true;
    phase(12);
    ExpectGolden("guard_knockback", h);
}

TEST(Scenario, AWeaponSwingOverTwoEnemies) {
    BattleHarness h;
    HeroControll* knight = h.Spawn(Whos::Player, "SheepKnight", 3, {0, 0, 0}, {5, 0, 0});
    HeroControll* skull = h.Spawn(Whos::Enemy, "Skull", 2, {1.2f, 0, 0});
    HeroControll* skullKnight = h.Spawn(Whos::Enemy, "SkullKnight", 1, {1.4f, 0.1f, 0});
    h.StepSeconds(0.3);
    h.Note("the knight attacks the skull");
    knight->target = skull->gameObject();
    knight->targetHero = skull;
    knight->SetState(CharacterState::Attack);
    h.StepSeconds(9.0);
    (void)skullKnight;
    ExpectGolden("weapon_swing", h);
}

TEST(Scenario, MeleeDuel) {
    BattleHarness h;
    h.Spawn(Whos::Player, "SheepKnight", 3, {-3, 0, 0}, {3, 0, 0});
    h.Spawn(Whos::Enemy, "SkullKnight", 1, {3, 0, 0}, {-3, 0, 0});
    h.StepSeconds(24);
    ExpectGolden("melee_duel", h);
}

TEST(Scenario, RangedAgainstMelee) {
    BattleHarness h;
    h.Spawn(Whos::Player, "WizardSheep", 2, {-3.5f, 0, 0}, {3, 0, 0});
    h.Spawn(Whos::Enemy, "SkullKnight", 2, {3.5f, 0, 0}, {-3, 0, 0});
    h.Spawn(Whos::Enemy, "Skull", 3, {4.5f, 0.2f, 0}, {-3, 0, 0});
    h.StepSeconds(14);
    ExpectGolden("ranged_melee", h);
}

// Outside the campaign: the buildings give stars, the boss gold and a box.
TEST(Scenario, ATowerAndACastleFall) {
    BattleOptions o;
    o.mode = StageMode::SpawnBattle;
    BattleHarness h(o);
    h.SpawnCastle(Whos::Enemy, "Castle", 1, {4.5f, 0, 0});
    h.Spawn(Whos::Enemy, "Tower", 1, {2.5f, 0, 0});
    h.Spawn(Whos::Enemy, "SkullRhino", 2, {3.5f, 0.2f, 0}, {-3, 0, 0})->isBoss = true;
    h.Spawn(Whos::Player, "SheepKing", 6, {-3, 0, 0}, {3, 0, 0});
    h.Spawn(Whos::Player, "WindDragon", 4, {-3.5f, 0.3f, 0}, {3, 0, 0});
    h.StepSeconds(42);
    ExpectGolden("tower_castle", h);
}
