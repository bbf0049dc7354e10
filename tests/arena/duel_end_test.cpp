// The duel's scores and end: a score of 10, time-out and overtime, the walkover, EndBattle naming its winner,
// and what the result panel pays.
#include <gtest/gtest.h>

#include "arena/arena_battle_manager.h"
#include "arena/arena_win_ui.h"
#include "foundation/level_data.h"
#include "foundation/localization.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "kits/local_hub.h"
#include "kits/services.h"
#include "tests/support/duel/duel_scene.h"

namespace {

using testsupport::DuelInPlay;
using testsupport::DuelPair;
using testsupport::Sent;

// Looked up afresh on each call rather than kept, because the two players run on separate engines
// and the answer depends on which one is current. Call it inside A(...) or B(...), or while a
// CurrentScope is alive.
ArenaBattleManager* Duel() {
    return testsupport::DuelController();
}

// Reads the state of the player whose engine is current, so d.A(State) and d.B(State) can differ
// in the same frame.
BattleState State() {
    return StageData::Instance()->state;
}

// Goes to both players, the sender included. The same message sets playerScore on the sender's
// side and enemyScore on the opponent's: after B sends 7, B's own score is 7 and A's view of the
// other is 7.
void SendScore(int score) {
    Duel()->networkView()->RPC("SetScore", kits::RpcTarget::All, score);
}

// One player in the duel scene, alone, its engine current.
struct Alone {
    testsupport::Driver d;
    // Has to stay below the driver: members are built in order and destroyed in reverse, so the
    // scope takes an engine that exists and lets go of it before the driver is gone.
    engine::Engine::CurrentScope current{d.engine()};
    Alone() {
        // The game data is set up before the scene starts, and two frames run before a test
        // touches the scene's objects.
        testsupport::SetUpDuelGame(d);
        d.Start(testsupport::kDuelScene);
        d.StepFrames(2);
    }
};

// What one player sees at the end.
struct Seen {
    BattleState state;
    // Seen from the player being looked at, so one player's own is the other's other.
    int own, other;
    // The gain since the amount handed to Look, not the balance.
    int stones;
    // The total after the duel, whereas pointsText shows the change. The two can disagree: a
    // defeat at 0 points leaves 0 here and "-1" in the text.
    int points;
    std::string pointsText;
};

// Run it with the wanted player's engine current, and take stonesBefore on that same engine before
// the duel ends, or the payment is already in it.
Seen Look(int stonesBefore) {
    ArenaBattleManager* duel = Duel();
    ArenaWinUI* panel = duel->arenaWinUI.get();
    return {State(),
            duel->playerScore,
            duel->enemyScore,
            PlayerData::Instance()->SoulStone() - stonesBefore,
            LevelData::Instance()->ArenaRankPoint(),
            panel->victoryPointText->text};
}

TEST(DuelEnd, ReachingTenWinsAtOnceAndTheOpponentsEndBattleMakesItLose) {
    DuelInPlay d;
    ASSERT_TRUE(d.ready);
    // B's score is set by message, without moves on B's board. Clearing the outbox afterwards
    // keeps this SetScore out of the count checked below.
    d.B([] { SendScore(7); });
    d.pair.Step(2);
    d.pair.hub->ClearOutbox();
    const int stonesA = d.A([] { return PlayerData::Instance()->SoulStone(); });
    const int stonesB = d.B([] { return PlayerData::Instance()->SoulStone(); });
    // The score is one less than the highest tier, so the merge to tier 11 gives exactly the 10
    // that ends the duel.
    d.A([] {
        testsupport::Place(0, "WindGolem");
        testsupport::Place(1, "WindGolem");
        testsupport::OwnBoard()->gesture = engine::Vector2::left();  // two of tier 10 make tier 11
    });
    // The wait stops on the frame A wins, so the counts that follow show what that one move sent:
    // its score and a single EndBattle.
    ASSERT_TRUE(d.pair.StepUntil([&] { return d.A(State) == BattleState::Win; }, 30));
    EXPECT_EQ(Sent(d.pair, "SetScore"), 1);
    EXPECT_EQ(Sent(d.pair, "EndBattle"), 1);
    // A few more frames let the result reach B before both sides are looked at.
    d.pair.Step(3);
    Seen a = d.A([&] { return Look(stonesA); });
    Seen b = d.B([&] { return Look(stonesB); });
    EXPECT_EQ(a.own, 10);
    EXPECT_EQ(a.other, 7);
    EXPECT_EQ(a.stones, 400);  // 10 x 20, doubled for tier 11
    EXPECT_EQ(a.points, 3);
    EXPECT_EQ(a.pointsText, "+3");
    EXPECT_TRUE(d.A([] { return Duel()->arenaWinUI->winSpellUI->activeSelf(); }));
    EXPECT_FALSE(d.A([] { return Duel()->arenaUI->activeSelf(); }));
    EXPECT_EQ(b.state, BattleState::Defeat);
    EXPECT_EQ(b.own, 7);
    EXPECT_EQ(b.other, 10);
    // The loser is paid 10 stones for each point of its own score, 7 x 10, against the winner's
    // 20.
    EXPECT_EQ(b.stones, 70);
    EXPECT_EQ(b.points, 0);  // never below 0
    EXPECT_EQ(b.pointsText, "-1");
    // The result stays whatever arrives later.
    d.B([] { Duel()->EndBattle(DuelPair::kUserB, {}); });
    // The late EndBattle names B as winner, yet B is no longer in play, so the defeat stands.
    EXPECT_EQ(d.B(State), BattleState::Defeat);
}

// Each side wins by its own move while the other's EndBattle is still in flight. When that message
// lands the state is already Win, and a result counts only in play, so neither win is taken back.
TEST(DuelEnd, TwoPlayersReachingTenWithinOneFlightBothWin) {
    DuelInPlay d;
    ASSERT_TRUE(d.ready);
    d.pair.hub->SetLatency(0.1);  // each move is made before the other's news arrives
    for (auto* driver : {&d.pair.a(), &d.pair.b()})
        d.pair.In(*driver, [] {
            testsupport::Place(0, "WindGolem");
            testsupport::Place(1, "WindGolem");
            testsupport::OwnBoard()->gesture = engine::Vector2::left();
        });
    // Ten frames at 60 a second are about 0.17 s, longer than the 0.1 s flight, so both messages
    // have landed before the states are read.
    d.pair.Step(10);
    EXPECT_EQ(d.A(State), BattleState::Win);
    EXPECT_EQ(d.B(State), BattleState::Win);
}

TEST(DuelEnd, InPlayTheBoardSpendsArenaPointsAndItsItemsAndOutsideItTheSP) {
    DuelInPlay d;
    ASSERT_TRUE(d.ready);
    // The two amounts differ on purpose: a soulPoint of 3 can only have come from the arena points
    // and one of 5 from the SP, whose 5.7 counts as 5 whole points.
    d.A([] {
        PlayerData::Instance()->SetAP(3);
        PlayerData::Instance()->maxSP = 10;
        PlayerData::Instance()->SetSP(5.7f);
    });
    d.pair.Step(2);
    d.A([] {
        EXPECT_EQ(testsupport::OwnBoard()->soulPoint, 3);
        EXPECT_EQ(testsupport::OwnBoard()->itemPoint, 5);
        EXPECT_EQ(Duel()->stoneText->text, "5");
        // Leaving play by hand changes just the source of soulPoint. The next frames refresh it
        // from 3 to 5, while itemPoint stays at 5.
        StageData::Instance()->state = BattleState::Ready;
    });
    d.pair.Step(2);
    d.A([] {
        EXPECT_EQ(testsupport::OwnBoard()->soulPoint, 5);
        EXPECT_EQ(testsupport::OwnBoard()->itemPoint, 5);
    });
}

// The bar is filled by the seconds left out of 180. With a length of 90 it starts at 90 / 180 =
// 0.5 and falls from there; the lower bound of 0.45 is 81 seconds left, which leaves room for the
// time already played.
TEST(DuelEnd, TheClockBarIsOfThreeMinutesWhateverTheDuelsLength) {
    DuelInPlay d;
    ASSERT_TRUE(d.ready);
    d.A([] { Duel()->limitTimeTotal = 90; });
    d.pair.Step(2);
    const float fill = d.A([] { return Duel()->timeBar->fillAmount(); });
    EXPECT_GT(fill, 0.45f);
    EXPECT_LE(fill, 0.5f);
    EXPECT_EQ(d.A([] { return Duel()->timeText->text; }),
              std::to_string(d.A([] { return Duel()->limitTime; })));
}

TEST(DuelEnd, AtTimeOutTheMasterEndsByTheScoresAndEqualScoresGoIntoOvertime) {
    struct Case {
        int a, b;
        BattleState seenByA, seenByB;
    };
    const Case cases[] = {
        {6, 4, BattleState::Win, BattleState::Defeat},
        {3, 5, BattleState::Defeat, BattleState::Win},  // the master sends the other player's win
        {4, 4, BattleState::Play, BattleState::Play},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + ":" + std::to_string(c.b));
        // A new duel for each case, because a result, once reached, is not replaced.
        DuelInPlay d;
        ASSERT_TRUE(d.ready);
        d.A([&] { SendScore(c.a); });
        d.B([&] { SendScore(c.b); });
        d.pair.Step(2);
        const int stonesA = d.A([] { return PlayerData::Instance()->SoulStone(); });
        // The time left follows the hub's clock, so moving that clock on by the whole length runs
        // the duel out without stepping minutes of frames. The five frames after it let both sides
        // notice and exchange the result.
        d.pair.hub->Advance(d.A([] { return Duel()->limitTimeTotal; }));
        d.pair.Step(5);
        EXPECT_EQ(d.A([] { return Duel()->limitTime; }), 0);
        EXPECT_EQ(d.A(State), c.seenByA);
        EXPECT_EQ(d.B(State), c.seenByB);
        // Level scores keep the state at Play and show the overtime sign on both screens, though
        // the clock already stands at 0.
        const bool overtime = c.a == c.b;
        EXPECT_EQ(d.A([] { return Duel()->overTimeUI->activeSelf(); }), overtime);
        EXPECT_EQ(d.B([] { return Duel()->overTimeUI->activeSelf(); }), overtime);
        EXPECT_EQ(d.A([] { return Duel()->timeText->color; }), engine::Color::red());
        // The winner's 20 stones a point: 6 x 20. The highest tier is below 11, so nothing is
        // doubled.
        if (c.seenByA == BattleState::Win) EXPECT_EQ(d.A([&] { return Look(stonesA).stones; }), 120);
        if (!overtime) continue;
        // A move in overtime that changes a score ends the duel for both.
        d.B([] { SendScore(5); });
        // B's 5 against A's 4 breaks the tie, and a lead of one is enough in overtime; 10 need not
        // be reached.
        d.pair.Step(5);
        EXPECT_EQ(d.A(State), BattleState::Defeat);
        EXPECT_EQ(d.B(State), BattleState::Win);
    }
}

// EndBattle compares the id it is given with the player's own: a match is a win, and anything
// else, the empty id included, is a defeat. Outside play the call leaves the state alone.
TEST(DuelEnd, EndBattleCountsOnlyInPlayAndNamesItsWinner) {
    struct Case {
        const char* name;
        BattleState before;
        const char* winner;
        BattleState after;
    };
    const Case cases[] = {
        {"own id in play", BattleState::Play, DuelPair::kUserA, BattleState::Win},
        {"the other's id", BattleState::Play, DuelPair::kUserB, BattleState::Defeat},
        {"no id", BattleState::Play, "", BattleState::Defeat},
        {"before play", BattleState::Ready, DuelPair::kUserA, BattleState::Ready},
        {"after a defeat", BattleState::Defeat, DuelPair::kUserA, BattleState::Defeat},
    };
    DuelInPlay d;
    ASSERT_TRUE(d.ready);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d.A([&] {
            // The cases share one duel, so the state is put back by hand before each call;
            // otherwise the first result would block those after it.
            StageData::Instance()->state = c.before;
            Duel()->EndBattle(c.winner, {});
            EXPECT_EQ(State(), c.after);
            // The score counts only in play too.
            kits::MessageInfo fromOther;
            // Called directly with a default message info, which is not the local player's, so an
            // accepted score would go to enemyScore. By now no case is in play, and it stays 0.
            Duel()->SetScore(3, fromOther);
            EXPECT_EQ(Duel()->enemyScore, c.after == BattleState::Play ? 3 : 0);
        });
    }
}

TEST(DuelEnd, AMoveThatKeepsTheHighestTierSendsNoScore) {
    DuelInPlay d;
    ASSERT_TRUE(d.ready);
    d.A([] {
        // Tier 3 on cell 0 and tier 2 on cell 3 of the same row: the move left slides the second
        // next to the first without a merge, so the highest tier stays 3 and the score stays 2.
        testsupport::Place(0, "SheepMilita");
        testsupport::Place(3, "SheepFarmer");
    });
    d.pair.Step(2);
    d.A([] { SendScore(2); });  // the score of the tier-3 figure on the board
    d.pair.hub->ClearOutbox();
    d.A([] { testsupport::OwnBoard()->gesture = engine::Vector2::left(); });
    d.pair.Step(5);
    // Shows that the move really took place; without it the missing SetScore would prove nothing.
    ASSERT_GT(d.A([] { return testsupport::OwnBoard()->data.moveCount; }), 0);
    EXPECT_EQ(Sent(d.pair, "SetScore"), 0);
}

TEST(DuelEnd, TheOpponentWhoLeavesLosesTenSecondsLaterByTheScores) {
    DuelInPlay d;
    ASSERT_TRUE(d.ready);
    d.A([] { SendScore(5); });
    d.B([] { SendScore(5); });
    d.pair.Step(2);
    const int stones = d.A([] { return PlayerData::Instance()->SoulStone(); });
    d.B([] { kits::Services::Get().realtime().LeaveRoom(false); });
    ASSERT_TRUE(d.pair.StepUntil([&] { return d.A([] { return Duel()->isLeftOhterPlayer; }); }, 30));
    // Five of the ten seconds: the duel still runs and the bar is half way. The tolerance of 0.11
    // is about a second of the countdown.
    d.pair.Step(60 * 5);
    EXPECT_EQ(d.A(State), BattleState::Play);
    EXPECT_TRUE(d.A([] { return Duel()->leftTimerUI->activeSelf(); }));
    EXPECT_NEAR(d.A([] { return Duel()->leftTimerBar->fillAmount(); }), 0.5f, 0.11f);
    // Six more seconds are allowed where five remain, which leaves a margin for the frames before
    // the leave was noticed.
    ASSERT_TRUE(d.pair.StepUntil([&] { return d.A(State) == BattleState::Win; }, 60 * 6));
    Seen a = d.A([&] { return Look(stones); });
    EXPECT_EQ(a.stones, 100);
    // In a walkover the points depend on the scores: 3 when ahead, 2 when level, 1 when behind.
    // Here it is 5:5.
    EXPECT_EQ(a.points, 2);  // level at the leave
    EXPECT_EQ(a.pointsText, "+2");
    EXPECT_EQ(d.A([] { return Duel()->arenaWinUI->finishText->text; }),
              d.A([] { return Localization::Instance()->GetString(251); }));
}

TEST(DuelEnd, AWalkoverBeforePlayPaysLikeALevelOne) {
    Alone one;
    ASSERT_EQ(State(), BattleState::Wait);
    auto gone = std::make_shared<kits::RealtimePlayer>();
    gone->actorNumber = 2;
    Duel()->OnPlayerLeftRoom(gone);
    // The repeated notice must neither shorten the countdown nor pay again: the state is still
    // Wait after 9.9 s, and the points end at 2, not 4.
    Duel()->OnPlayerLeftRoom(gone);  // the second notice, when its time-to-live has run out
    one.d.StepSeconds(9.9);
    EXPECT_EQ(State(), BattleState::Wait);
    one.d.StepSeconds(0.2);
    EXPECT_EQ(State(), BattleState::Win);
    // No score was made, so 0:0 counts as level.
    EXPECT_EQ(LevelData::Instance()->ArenaRankPoint(), 2);
    EXPECT_EQ(Duel()->arenaWinUI->rewardCube, 0);
}

TEST(DuelEnd, TheResultPanelPaysARankedDuelByItsScores) {
    struct Case {
        const char* name;
        bool win;
        int own, other;
        int highValue;
        bool friendly, walkover;
        int startPoints;
        int stones, points;
        const char* pointsText;
        int caption;  // text row of the caption; 0: left as it was
    };
    // A win pays own score x 20, doubled at tier 11; a defeat pays own score x 10. A friendly duel
    // pays nothing and leaves the points alone, even with a tier 11 on the board. For example, 2:5
    // in a walkover gives 2 x 20 = 40 stones and one point, 50 to 51.
    const Case cases[] = {
        {"10:7 by the score", true, 10, 7, 11, false, false, 50, 400, 53, "+3", 250},
        {"6:4 at time-out", true, 6, 4, 7, false, false, 50, 120, 53, "+3", 249},
        {"walkover 2:5", true, 2, 5, 3, false, true, 50, 40, 51, "+1", 251},
        {"walkover 4:1", true, 4, 1, 5, false, true, 50, 80, 53, "+3", 251},
        {"defeat 7:10", false, 7, 10, 8, false, false, 50, 70, 49, "-1", 0},
        {"defeat at 0 points", false, 7, 10, 8, false, false, 0, 70, 0, "-1", 0},
        {"friendly win", true, 6, 4, 11, true, false, 50, 0, 50, "0", 0},
        {"friendly defeat", false, 4, 6, 5, true, false, 50, 0, 50, "0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh game for each case, so that no payment or open panel carries over.
        Alone one;
        LevelData::Instance()->SetArenaRankPoint(c.startPoints);
        ArenaBattleManager* duel = Duel();
        // The duel is not played: the values the panel reads are written straight into the
        // controller and board, and Win or Defeat is then called directly.
        duel->playerScore = c.own;
        duel->enemyScore = c.other;
        duel->isFriendlyBattle = c.friendly;
        duel->isLeftOhterPlayer = c.walkover;
        testsupport::OwnBoard()->highValue = c.highValue;
        const int stones = PlayerData::Instance()->SoulStone();
        if (c.win)
            duel->Win();
        else
            duel->Defeat();
        ArenaWinUI* panel = duel->arenaWinUI.get();
        EXPECT_TRUE(panel->gameObject()->activeSelf());
        EXPECT_EQ(panel->playerWinUI->activeSelf(), c.win);
        EXPECT_EQ(panel->enemyWinUI->activeSelf(), !c.win);
        EXPECT_EQ(PlayerData::Instance()->SoulStone() - stones, c.stones);
        EXPECT_EQ(LevelData::Instance()->ArenaRankPoint(), c.points);
        EXPECT_EQ(panel->victoryPointText->text, c.pointsText);
        EXPECT_EQ(panel->playerScorePoint->text, std::to_string(c.own));
        EXPECT_EQ(panel->enemyScorePoint->text, std::to_string(c.other));
        if (c.caption) EXPECT_EQ(panel->finishText->text, Localization::Instance()->GetString(c.caption));
    }
}

TEST(DuelEnd, TheInfoPanelShowsTheShadowOfTheSideItSpeaksOf) {
    Alone one;
    ArenaBattleInfo* info = ArenaBattleInfo::instance();
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->infoFrame->activeSelf());
    struct Case {
        Whos whos;
        bool player, enemy;
    };
    // The panel stays open between cases, so each call also has to switch off the shadow the one
    // before it left on. A value outside the three named sides shows no shadow, as NPC does.
    for (const Case& c : {Case{Whos::Player, true, false}, Case{Whos::Enemy, false, true},
                          Case{Whos::NPC, false, false}, Case{static_cast<Whos>(7), false, false}}) {
        SCOPED_TRACE(static_cast<int>(c.whos));
        info->OpenInfo(249, c.whos);
        EXPECT_TRUE(info->infoFrame->activeSelf());
        EXPECT_EQ(info->infoText->text, Localization::Instance()->GetString(249));
        EXPECT_EQ(info->playerShadow->activeSelf(), c.player);
        EXPECT_EQ(info->enemyShadow->activeSelf(), c.enemy);
    }
    info->CloseInfo();
    EXPECT_FALSE(info->infoFrame->activeSelf());
}

}  // namespace
