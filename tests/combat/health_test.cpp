// Writing a unit's health: kept within 0 .. its maximum, and no death by the write itself.
#include <gtest/gtest.h>

#include "tests/combat/combat_fixture.h"

using namespace combattest;

TEST(Health, AWriteIsKeptWithinZeroAndTheMaximumAndStartsNoDeath) {
    BattleHarness h;
    HeroControll* unit = h.Spawn(Whos::Player, "SheepKnight", 1, engine::Vector3(-2, 0, 0));
    h.StepSeconds(0.3);
    const float max = unit->stat.maxHealth;
    ASSERT_GT(max, 10.0f);
    struct Case {
        float written, read;
    };
    for (const Case& c : {Case{max + 50, max}, Case{10, 10}, Case{-5, 0}, Case{0, 0}}) {
        unit->SetHealth(c.written);
        EXPECT_EQ(unit->Health(), c.read) << c.written;
    }
    // The write itself starts nothing: the unit's own tick finds it out of health.
    EXPECT_NE(unit->charState, CharacterState::Dead);
    EXPECT_FALSE(unit->isNewState);
    EXPECT_TRUE(unit->gameObject()->CompareTag("Player"));
}
