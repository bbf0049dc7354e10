// The arena spells on one board: incoming attacks, the random attack, reversal and fog, and the target
// choices of the own-target spells.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "board/block_manager.h"
#include "foundation/heros_data.h"
#include "tests/board/board_fixture.h"

namespace {

using boardtest::BoardHarness;
using boardtest::BoardOptions;

BoardOptions Arena() {
    BoardOptions o;
    o.mode = StageMode::ArenaBattle;
    return o;
}

// Tile values of the harness's squad.
constexpr int kFarmer = 2;       // "SheepFarmer"
constexpr int kSoul = 1;         // "Soul", whose stats deal nothing
constexpr int kWindDragon = 11;  // "TierUp"

// Reads the damage from the shared hero data through a pointer that is not checked, so the key
// must name an entry, and a harness must have been built first.
float DamageOf(std::string_view key) {
    return HerosData::Instance()->GetStat(key, 1)->damage;
}

// Plays one attack per case on a figure in cell 5 and checks both what the board sends and what is
// left of the figure. The attack's health decides how many blows it lasts, and each of those blows
// costs the figure the attack's damage.
TEST(ArenaSpells, AnAttackCountsItsHealthInTheDefendersBlows) {
    struct Case {
        const char* what;
        int value;
        float figureHealth;
        bool shielded;
        float attackHealth;  // in blows of the defender: a multiple of its damage
        float attackDamage;
        // Expected messages in sending order, in the text form of MessageRecorder::Lines(), where
        // a trailing f marks a float.
        std::vector<std::string> sent;
        float left;  // -1: cleared
    };
    // In the first case the attack lasts 4 blows of 30, so the figure loses 120 of its 150 and
    // keeps 30. With 100 health the same attack kills it, and the removal is sent before the
    // health of 0. A shield leaves the 100 untouched.
    const Case cases[] = {
        {"survives", kFarmer, 150, false, 4, 30, {"AttackedEnemy(5, 30f)"}, 30},
        {"dies", kFarmer, 100, false, 4, 30, {"RemoveEnemy(5)", "AttackedEnemy(5, 0f)"}, -1},
        {"shielded", kFarmer, 100, true, 4, 30, {"ShieldBlockFX(5)"}, 100},
        {"defender deals nothing", kSoul, 1, false, 2, 5, {"RemoveEnemy(5)", "AttackedEnemy(5, 0f)"}, -1},
        {"nothing against nothing", kSoul, 1, false, 0, 5, {"AttackedEnemy(5, 1f)"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new harness per case, so no tile, shield or message carries over to the next one.
        BoardHarness h(Arena());
        engine::Engine::CurrentScope scope(h.engine());
        h.Play();
        h.board().SetNumber(5, c.value, 1);
        HeroControll* figure = h.cell(5).hero.get();
        ASSERT_NE(figure, nullptr);
        figure->health = c.figureHealth;
        if (c.shielded) h.cell(5).DoShield();
        h.Step(3);  // the board's pass counts its cells
        // Recording starts only after the setup, so the lines compared below come from the attack
        // alone.
        auto& sent = h.Record();
        const float blow = DamageOf("SheepFarmer");
        // The farmer's damage is the unit of a blow. Soul deals nothing and gives no such unit, so
        // its cases use the attack health as it stands.
        const float health = c.value == kSoul ? c.attackHealth : c.attackHealth * blow;
        h.board().AttackEnemy(5, "SheepMilita", 1, health, c.attackDamage);
        EXPECT_EQ(sent.Lines(), c.sent);
        // A cleared case looks at the cell and not at `figure`, because that pointer must not be
        // followed once the figure is gone.
        if (c.left < 0) {
            EXPECT_EQ(h.cell(5).hero.get(), nullptr);
            // The board was left without figures: a new tile comes.
            h.Settle();
            int figures = 0;
            for (int i = 0; i < kBoardCells; ++i)
                figures += h.cell(i).hero ? 1 : 0;
            EXPECT_EQ(figures, 1);
        } else {
            EXPECT_FLOAT_EQ(figure->Health(), c.left);
        }
    }
}

// 600 attacks over three occupied cells should give about 200 hits each. For a fair choice the
// standard deviation is about 11.5, the root of 600 * 1/3 * 2/3, so a margin of 45 is nearly four
// of them.
TEST(ArenaSpells, ARandomAttackHitsEachOccupiedCellAlike) {
    BoardHarness h(Arena());
    engine::Engine::CurrentScope scope(h.engine());
    h.Play();
    for (int i : {2, 7, 12})
        h.board().SetNumber(i, kFarmer, 1);
    auto& sent = h.Record();
    std::array<int, kBoardCells> hits{};
    for (int n = 0; n < 600; ++n)
        h.board().AttackRand("SheepMilita", 1, 0, 0);  // hits that take nothing, only reported
    // The first field of each message is taken as the index of the cell that was hit.
    for (const auto& s : sent.sent)
        ++hits[static_cast<size_t>(s.fields[0].AsInt())];
    // Empty cells get an exact check: a single hit on one of them fails the test.
    for (int i = 0; i < kBoardCells; ++i) {
        if (i == 2 || i == 7 || i == 12)
            EXPECT_NEAR(hits[static_cast<size_t>(i)], 200, 45) << i;
        else
            EXPECT_EQ(hits[static_cast<size_t>(i)], 0) << i;
    }
}

// The second hit restarts the ten seconds instead of adding to them. At 6 + 9.9 = 15.9 seconds the
// reversal still holds, past the first hit's end at 10, and at 16.1 it is over.
TEST(ArenaSpells, AReversalHitAtZeroAndSixSecondsLastsUntilSixteen) {
    BoardHarness h(Arena());
    engine::Engine::CurrentScope scope(h.engine());
    h.Play();
    h.board().ReverseTouch();
    h.StepSeconds(6);
    h.board().ReverseTouch();
    EXPECT_TRUE(h.board().isReverseTouch);
    h.StepSeconds(9.9);
    EXPECT_TRUE(h.board().isReverseTouch);
    h.StepSeconds(0.2);
    EXPECT_FALSE(h.board().isReverseTouch);
    // The fog counts alike.
    h.board().BlackFog();
    // One hit this time: the fog is still there after 9.9 seconds and gone after 10.1.
    h.StepSeconds(9.9);
    EXPECT_TRUE(h.board().isFog);
    h.StepSeconds(0.2);
    EXPECT_FALSE(h.board().isFog);
    // Cut short by a restart of the board, a reversal ends with it and the next hit starts it again.
    h.board().ReverseTouch();
    // The restart comes while the reversal is still running, so the flag has to drop at once,
    // without any frame being stepped.
    h.board().OnStart(0);
    EXPECT_FALSE(h.board().isReverseTouch);
    h.board().ReverseTouch();
    EXPECT_TRUE(h.board().isReverseTouch);
}

TEST(ArenaSpells, ATierUpAtTheHighestValueIsRefusedAndASwipeCancelsItWithTheIconKept) {
    BoardHarness h(Arena());
    engine::Engine::CurrentScope scope(h.engine());
    h.Play();
    h.board().isUseSpell = true;
    h.board().SetNumber(0, kWindDragon, 1);
    h.board().SetNumber(15, 3, 1);
    // Set by hand after both placements, so that the target's 3 counts as the highest value
    // although an 11 also lies on the board.
    h.board().highValue = 3;
    HeroControll* caster = h.cell(0).hero.get();
    HeroControll* target = h.cell(15).hero.get();
    // Checked before the cast, so that the last check of the test shows an icon that was kept.
    ASSERT_TRUE(caster->spellIcon->gameObject()->activeSelf());
    ASSERT_TRUE(h.board().Spell(caster));
    EXPECT_TRUE(h.board().isSpellTarget);
    // A refused target returns false, leaves the choice open and does not change the tile.
    EXPECT_FALSE(h.board().SpellDone(target, false));
    EXPECT_TRUE(h.board().isSpellTarget);
    EXPECT_EQ(h.cell(15).value, 3);

    // A swipe that starts ends the choice.
    const engine::Vector2 start = h.ScreenOf(5);
    // The swipe goes through the real pointer path. Press and move each get a frame of their own,
    // so the board sees a drag of 120 pixels to the left.
    h.Press(start);
    h.Step();
    h.Move(start + engine::Vector2{-120, 0});
    h.Step();
    h.Release(start + engine::Vector2{-120, 0});
    h.Step(2);
    EXPECT_FALSE(h.board().IsSpellSelect());
    EXPECT_EQ(h.board().spellFX.get(), nullptr);
    EXPECT_TRUE(caster->spellIcon->gameObject()->activeSelf());
}

// Runs the same loss of a caster for both kinds of target choice, since each kind has its own
// waiting flag on the board.
TEST(ArenaSpells, ACasterBurntAwayWhileItsSpellWaitsCancelsIt) {
    struct Case {
        const char* what;
        int value;
        bool enemyTarget;
    };
    const Case cases[] = {
        {"enemy-target spell", 7, true},           // "FlyingSheep": Arrow
        {"own-target spell", kWindDragon, false},  // TierUp
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoardHarness h(Arena());
        engine::Engine::CurrentScope scope(h.engine());
        h.Play();
        h.board().isUseSpell = true;
        h.board().SetNumber(15, kFarmer, 1);
        h.board().SetNumber(6, c.value, 1);
        HeroControll* caster = h.cell(6).hero.get();
        ASSERT_TRUE(h.board().Spell(caster));
        ASSERT_EQ(c.enemyTarget ? h.board().isEnemyTarget : h.board().isSpellTarget, true);
        // With 1 health left, the figure is burnt away within the 1.05 seconds (63 frames) stepped
        // below; the assertion after them makes sure of it.
        caster->SetHealth(1);
        h.cell(6).FireBlock(5);
        h.StepSeconds(1.05);
        ASSERT_EQ(h.cell(6).hero.get(), nullptr);
        EXPECT_FALSE(h.board().IsSpellSelect());
        // The board must let go of the caster and of the effect too, or the waiting spell would
        // still refer to a figure that is gone.
        EXPECT_EQ(h.board().spellHero.get(), nullptr);
        EXPECT_EQ(h.board().spellFX.get(), nullptr);
        // Another figure can cast again.
        h.board().SetNumber(6, c.value, 1);
        EXPECT_TRUE(h.board().Spell(h.cell(6).hero.get()));
    }
}

}  // namespace
