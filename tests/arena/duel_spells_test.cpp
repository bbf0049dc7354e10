// Two players' boards in a duel: spells and attacks land one second after they were sent, on both
// screens; requests are answered at once; moves are mirrored; the practice duel answers itself offline.
#include <gtest/gtest.h>

#include <string>

#include "arena/arena_battle_manager.h"
#include "board/arena_spell_controll.h"
#include "board/block_enemy_manager.h"
#include "board/block_manager.h"
#include "combat/effects.h"
#include "foundation/inven_data.h"
#include "foundation/player_data.h"
#include "kits/local_hub.h"
#include "kits/services.h"
#include "tests/support/duel/duel_scene.h"

namespace {

using testsupport::DuelPair;

using testsupport::Sent;

// The spell markers in flight or waiting on the current engine, nearest first to `at`.
ArenaSpellControll* MarkerNear(engine::Vector2 at, float within = 0.05f) {
    // Searches the current engine and returns the first marker inside the radius. The small
    // default radius picks out a marker that has just left a cell or still stands on it.
    for (ArenaSpellControll* m : engine::FindObjectsOfType<ArenaSpellControll>())
        if (engine::Vector2::Distance(m->transform()->position().xy(), at) <= within) return m;
    return nullptr;
}

using Duel = testsupport::DuelInPlay;

TEST(DuelSpells, FireFromOwnCellNineAtMirrorCellSixBurnsOneSecondAfterTheSendOnBothScreens) {
    Duel d;
    ASSERT_TRUE(d.ready);
    HeroControll* caster = d.A([] { return testsupport::Place(9, "WizardSheep"); });
    d.B([] { testsupport::Place(6, "SheepFarmer"); });
    ASSERT_NE(caster, nullptr);
    // Taken before the cast, so that the delay is measured from the send.
    const double sent = d.pair.hub->Now();
    d.A([&] {
        // Casting takes two steps: Spell puts the board into targeting, and SpellTarget then names
        // the opponent's cell and sends the message.
        ASSERT_TRUE(testsupport::OwnBoard()->Spell(caster));
        EXPECT_TRUE(testsupport::OwnBoard()->isEnemyTarget);
        testsupport::OwnBoard()->SpellTarget(6);
    });
    EXPECT_EQ(Sent(d.pair, "FireBlock"), 1);
    // One frame carries the message across. A's own cell 9 is cell 9 of B's mirror, which is where
    // B sees the marker start.
    d.pair.Step();
    // The opponent sees the marker leave its mirror's cell 9 for its own cell 6 at once.
    d.B([] {
        ArenaSpellControll* marker = MarkerNear(testsupport::Mirror()->Cell(9)->Position());
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->moveTargetPos.xy(), testsupport::OwnBoard()->Cell(6)->Position());
    });
    auto burning = [&] { return d.B([] { return testsupport::OwnBoard()->Cell(6)->isFire; }); };
    // The limit of 120 frames is two seconds, twice the expected delay, so a spell that never
    // lands fails here instead of looping on.
    ASSERT_TRUE(d.pair.StepUntil(burning, 120));
    // Late by at most one and a half frames, and never early; the 1e-9 in the next check only
    // absorbs rounding in the clock's sum.
    EXPECT_NEAR(d.pair.hub->Now(), sent + 1.0, 1.5 / 60);
    EXPECT_GE(d.pair.hub->Now(), sent + 1.0 - 1e-9);
    // The sender's mirror burns on the same cell at the same moment, without waiting for news from
    // B.
    EXPECT_TRUE(d.A([] { return testsupport::Mirror()->Cell(6)->isFire; }));
    EXPECT_EQ(d.B([] { return testsupport::OwnBoard()->Cell(6)->fireTime; }), 10);
}

// The two fogs start together one second after the send but last differently: ten seconds on the
// opponent's own board, fifteen on the mirror the sender sees.
TEST(DuelSpells, TheBlackFogSkillFogsTheOpponentOneSecondLaterAndTheSendersMirrorForFifteen) {
    Duel d;
    ASSERT_TRUE(d.ready);
    const double sent = d.pair.hub->Now();
    d.A([] { testsupport::OwnBoard()->DoBlackFog(ResType::SoulStone, 0); });
    d.pair.Step();
    EXPECT_NE(d.B([] { return MarkerNear(testsupport::Mirror()->Cell(0)->Position()); }), nullptr);
    ASSERT_TRUE(d.pair.StepUntil([&] { return d.B([] { return testsupport::OwnBoard()->isFog; }); }, 120));
    EXPECT_NEAR(d.pair.hub->Now(), sent + 1.0, 1.5 / 60);
    EXPECT_TRUE(d.A([] { return testsupport::Mirror()->isFog; }));
    // Ten seconds on, the fogs part: B's board is clear again while A's mirror stays covered for
    // five more.
    d.pair.Step(60 * 10);
    EXPECT_FALSE(d.B([] { return testsupport::OwnBoard()->isFog; }));
    EXPECT_TRUE(d.A([] { return testsupport::Mirror()->isFog; }));
    d.pair.Step(60 * 5);
    EXPECT_FALSE(d.A([] { return testsupport::Mirror()->isFog; }));
}

TEST(DuelSpells, AnAttackArrivingLateAppliesOnItsFirstFrame) {
    Duel d;
    ASSERT_TRUE(d.ready);
    // The flight of 1.3 s is longer than the one-second delay, so nothing of the delay is left
    // when the attack arrives. Just the link from A to B is slowed.
    d.pair.hub->SetLinkLatency(DuelPair::kUserA, DuelPair::kUserB, 1.3);
    HeroControll* attacker = d.A([] { return testsupport::Place(4, "SheepMilita"); });
    HeroControll* defender = d.B([] { return testsupport::Place(4, "SheepKing"); });
    // Kept from before the attack, as the hit is judged by the loss of health and not by an exact
    // amount.
    const float full = defender->Health();
    const double sent = d.pair.hub->Now();
    d.A([&] { testsupport::OwnBoard()->Attack(attacker, false); });
    // Stops on the first frame B shows the marker. The health is read right after, with no frame
    // in between, so a hit put off by even one frame would be caught.
    auto arrived = [&] {
        return d.B([] { return MarkerNear(testsupport::Mirror()->Cell(4)->Position()) != nullptr; });
    };
    ASSERT_TRUE(d.pair.StepUntil(arrived, 200));
    EXPECT_GE(d.pair.hub->Now(), sent + 1.3 - 1e-9);
    // The marker and the hit on the same frame: the delay had run out before the message came.
    EXPECT_LT(defender->Health(), full);
}

TEST(DuelSpells, ALockRequestIsAnsweredWithTheCellTheOpponentsBoardLocked) {
    Duel d;
    ASSERT_TRUE(d.ready);
    // B's board holds this one figure, so the choice of cell is certain. A's mirror needs a figure
    // on the same cell, since that is where the answer marks the lock.
    d.B([] { testsupport::Place(11, "SheepFarmer"); });
    d.A([] { testsupport::Mirror()->AddNew("SheepFarmer", 11); });
    d.A([] { testsupport::OwnBoard()->DoLockEnemy(); });
    d.pair.Step(3);
    // A locked cell is recognised by a value of 1000 or more, on B's board as on the figure in A's
    // mirror.
    EXPECT_GE(d.B([] { return testsupport::OwnBoard()->Cell(11)->value; }), 1000);
    HeroControll* shown = d.A([] { return testsupport::Mirror()->Cell(11)->hero.get(); });
    ASSERT_NE(shown, nullptr);
    // The lock lasts 15 seconds; the tolerance covers the few frames already run.
    EXPECT_NEAR(shown->delayTime, 15.0f, 0.1f);
    EXPECT_GE(shown->blockValue, 1000);
    EXPECT_EQ(Sent(d.pair, "LockedEnemy"), 1);
}

TEST(DuelSpells, AMergeWithoutAPartnerFigureSendsAMoveWithItsResult) {
    Duel d;
    ASSERT_TRUE(d.ready);
    d.A([] {
        testsupport::Place(0, "SheepFarmer");
        testsupport::Place(1, "SheepFarmer");
        testsupport::OwnBoard()
            ->Cell(1)
            ->ClearHero();  // the joining cell: its value stays, its figure is gone
        // Cell 1 still counts as a tier 2, so it merges into cell 0, but it has no figure to show
        // moving.
        testsupport::OwnBoard()->MoveLeft();
    });
    d.pair.Step(2);
    // B's mirror was never told of the two tiles, so the figure it shows afterwards can only come
    // from the result carried in the MoveEnemy message.
    EXPECT_EQ(Sent(d.pair, "AddEnemy"), 0);
    EXPECT_EQ(Sent(d.pair, "MoveEnemy"), 1);
    HeroControll* shown = d.B([] { return testsupport::Mirror()->Cell(0)->hero.get(); });
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->key, "SheepMilita");
}

TEST(DuelSpells, TheMergeSpellsOfAMoveActOnceEach) {
    Duel d;
    ASSERT_TRUE(d.ready);
    d.A([] {
        for (int i : {0, 1})
            testsupport::Place(i, "Soul");
        for (int i : {2, 3})
            testsupport::Place(i, "SheepFarmer");
        testsupport::OwnBoard()->gesture = engine::Vector2::left();  // 1 1 2 2 -> 2 3
    });
    // The row 1 1 2 2 merges into two figures, each with a spell: the tier 2 on cell 0 has
    // "Attack", the tier 3 on cell 1 has "Sword".
    d.pair.Step(3);
    EXPECT_EQ(Sent(d.pair, "AttackEnemy"), 1);  // the new "Sword" figure on cell 1
    d.A([] {
        EXPECT_EQ(PlayerData::Instance()->AP(), 1);  // the new "Attack" figure on cell 0
        EXPECT_EQ(InvenData::GetAmount("Attack"), 1);
        for (int i : {0, 1}) {
            HeroControll* made = testsupport::OwnBoard()->Cell(i)->hero.get();
            ASSERT_NE(made, nullptr);
            EXPECT_FALSE(made->spellIcon->gameObject()->activeSelf()) << i;
        }
        // Figures wait in this list for their merge spell. It has to be emptied once they have
        // acted, or the next frame would cast them again.
        EXPECT_TRUE(testsupport::OwnBoard()->mergeHeros.empty());
    });
    // Further frames give a repeated cast its chance; the count of attacks must still be 1.
    d.pair.Step(3);
    EXPECT_EQ(Sent(d.pair, "AttackEnemy"), 1);
}

TEST(DuelSpells, AMergeSpellActsByItsNameAndAnUnknownOrMissingNameLeavesTheIcon) {
    struct Case {
        const char* spell;
        int ap, tierUp;
        bool iconShown;
    };
    // "Attack" gives an arena point and one item of its name, "TierUp" just the item. An unknown
    // or empty name gives nothing and leaves the icon shown, since nothing was cast.
    const Case cases[] = {
        {"Attack", 1, 0, false}, {"TierUp", 0, 1, false}, {"NoSuchSpell", 0, 0, true}, {"", 0, 0, true}};
    testsupport::Driver d;
    testsupport::SetUpDuelGame(d);
    d.Start(testsupport::kPracticeScene);
    engine::Engine::CurrentScope current(d.engine());
    ASSERT_TRUE(d.StepUntil([] { return testsupport::OwnBoard()->isPlay; }, 600));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spell);
        // One game serves all cases, so the boards, points and items are reset each time.
        testsupport::ClearBoards();
        PlayerData::Instance()->SetAP(0);
        InvenData::Set("Attack", 0);
        InvenData::Set("TierUp", 0);
        HeroControll* figure = testsupport::Place(6, "SheepFarmer");
        ASSERT_NE(figure, nullptr);
        // The spell's name is replaced on this figure, so one kind of figure can stand for every
        // case.
        figure->stat.spellName = c.spell;
        figure->spellIcon->gameObject()->SetActive(true);
        BlockManager* board = testsupport::OwnBoard();
        // Listed by hand and handled directly: no frame runs in between, so the board's own pass
        // cannot take the figure first.
        board->mergeHeros = {figure};
        testsupport::DuelController()->MergeSpells();
        // The list is emptied for the unknown names too; they are not kept for another try.
        EXPECT_TRUE(board->mergeHeros.empty());
        EXPECT_EQ(PlayerData::Instance()->AP(), c.ap);
        EXPECT_EQ(InvenData::GetAmount("Attack"), c.ap);
        EXPECT_EQ(InvenData::GetAmount("TierUp"), c.tierUp);
        EXPECT_EQ(figure->spellIcon->gameObject()->activeSelf(), c.iconShown);
    }
}

TEST(DuelSpells, BoardMovesReachOnlyAShownMirrorAndAShieldsBlockShowsOnTheAttackersMirror) {
    Duel d;
    ASSERT_TRUE(d.ready);
    // The boards' passes count their empty cells; B's board, left empty, brings a tile of its own.
    d.pair.Step(3);
    d.A([] { testsupport::OwnBoard()->AddNewBlock(); });
    d.pair.Step(3);
    // Counted for A alone, because B's empty board sends an AddNew of its own.
    ASSERT_EQ(Sent(d.pair, "AddNew", DuelPair::kUserA), 1);
    EXPECT_EQ(d.B([] { return testsupport::Mirror()->GetHeroCount(); }), 1);

    // A message that reaches a hidden mirror is dropped, not kept for later: A has sent two tiles,
    // yet B's mirror still holds one when shown again.
    d.B([] { testsupport::Mirror()->gameObject()->SetActive(false); });
    d.A([] { testsupport::OwnBoard()->AddNewBlock(); });
    d.pair.Step(3);
    ASSERT_EQ(Sent(d.pair, "AddNew", DuelPair::kUserA), 2);
    d.B([] { testsupport::Mirror()->gameObject()->SetActive(true); });
    EXPECT_EQ(d.B([] { return testsupport::Mirror()->GetHeroCount(); }), 1);  // lost while hidden
    // Shown again, its pass marks its figures again: the lock of a "LockHero" answer shows.
    d.B([] { testsupport::Mirror()->AddNew("SheepFarmer", 15); });
    // Reduced to one figure, A's board can lock nothing but cell 15, the cell B's mirror has just
    // been given a figure for.
    d.A([] {
        testsupport::ClearBoards();
        testsupport::Place(15, "SheepFarmer");
    });
    d.B([] { testsupport::OwnBoard()->DoLockEnemy(); });
    d.pair.Step(5);
    EXPECT_TRUE(d.B([] {
        const HeroControll* locked = testsupport::Mirror()->Cell(15)->hero.get();
        return locked && locked->lockBlockUI->activeSelf();
    }));

    // B's shielded cell stops A's attack; A's mirror shows the shield.
    HeroControll* attacker = d.A([] { return testsupport::Place(2, "SheepMilita"); });
    HeroControll* defender = d.B([] {
        HeroControll* h = testsupport::Place(2, "SheepKing");
        // The shield is put on the cell, not the figure, and it takes the whole hit.
        testsupport::OwnBoard()->Cell(2)->DoShield();
        return h;
    });
    const float full = defender->Health();
    d.A([&] { testsupport::OwnBoard()->Attack(attacker, false); });
    // B reports the block once the attack lands after its one-second flight; 120 frames allow two
    // seconds for it.
    ASSERT_TRUE(d.pair.StepUntil([&] { return Sent(d.pair, "ShieldBlockFX") == 1; }, 120));
    d.pair.Step(2);
    EXPECT_FLOAT_EQ(defender->Health(), full);
    // A blocked attack is answered with the shield message in place of the one for a hit.
    EXPECT_EQ(Sent(d.pair, "AttackedEnemy"), 0);
    const bool shown = d.A([] {
        // The effect is looked for by both name and place, so that one playing on another cell, or
        // a different effect on this one, does not pass.
        const engine::Vector2 at = testsupport::Mirror()->Cell(2)->HomePosition();
        for (FXControll* fx : engine::FindObjectsOfType<FXControll>())
            if (fx->gameObject()->name() == "ShieldBlockFX" &&
                engine::Vector2::Distance(fx->transform()->position().xy(), at) < 0.05f)
                return true;
        return false;
    });
    EXPECT_TRUE(shown);
}

TEST(DuelSpells, ThePracticeDuelsSwordKillsTheMirrorsUnitOneSecondLaterAndNothingLeaves) {
    // A pair is used for its hub: the outbox would show whatever the practice duel sent. Only A's
    // driver is stepped once play is awaited.
    DuelPair pair(testsupport::SetUpDuelGame);
    pair.Start(testsupport::kPracticeScene);
    ASSERT_TRUE(testsupport::WaitForPools(pair));
    pair.In(pair.a(), [&] {
        ASSERT_TRUE(pair.a().StepUntil([] { return testsupport::OwnBoard()->isPlay; }, 600));
        // Removes the figures dealt so far, leaving caster and target alone on the two boards'
        // cell 5.
        testsupport::ClearBoards();
        HeroControll* caster = testsupport::Place(5, "SheepMilita");
        testsupport::Mirror()->AddNew("SheepFarmer", 5);
        ASSERT_TRUE(testsupport::OwnBoard()->Spell(caster));
        // The icon goes out at the cast, not when the blow lands.
        EXPECT_FALSE(caster->spellIcon->gameObject()->activeSelf());
        // The checks at 0.95 s and 1.05 s close in on the one-second delay from both sides.
        pair.a().StepSeconds(0.95);
        EXPECT_NE(testsupport::Mirror()->Cell(5)->hero.get(), nullptr);
        pair.a().StepSeconds(0.1);
        EXPECT_EQ(testsupport::Mirror()->Cell(5)->hero.get(), nullptr);
    });
    // Nothing was sent although the mirror's figure died, so the offline duel resolves the attack
    // by itself.
    EXPECT_TRUE(pair.hub->outbox().empty());
}

}  // namespace
