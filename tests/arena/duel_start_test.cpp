// The duel's start: the arena's set-up (squad, spells, points, tickets, the practice and friendly flags),
// one start on the service's clock for both players, and the practice duel offline.
#include <gtest/gtest.h>

#include "arena/arena_battle_manager.h"
#include "arena/photon_manager.h"
#include "engine/storage/preferences.h"
#include "foundation/game_manager.h"
#include "foundation/heros_data.h"
#include "foundation/inven_data.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "kits/local_hub.h"
#include "kits/services.h"
#include "tests/support/duel/duel_scene.h"

namespace {

using testsupport::DuelPair;

// Checks how a duel is prepared and how it begins, on one engine for the set-up and practice cases
// and on a pair of engines sharing a hub for the online ones. The offline tests write preferences
// first, load a scene, step frames and then read the singletons that the set-up should have
// changed. The online tests run each check inside the engine of the player concerned, because
// those singletons belong to one player's run. The messages recorded by the hub show how often a
// start time was sent, which neither player's own state could tell.
int StartTimesWritten(const DuelPair& pair) {
    int n = 0;
    for (const kits::OutboxEntry& e : pair.hub->outbox())
        if (e.what == kits::OutboxEntry::What::RoomProperties && e.properties.contains("StartTime")) ++n;
    return n;
}

TEST(DuelStart, OneDriverSetsUpTheArenaByItsFlags) {
    struct Case {
        const char* name;
        bool storePractice;  // false: no "IsPractics" stored, which is a first duel: the practice
        bool friendly;
        bool unlimited;
        bool practice;
        int ticketsLeft;  // of 5
    };
    const Case cases[] = {
        {"ranked", true, false, false, false, 4},
        {"first duel", false, false, false, true, 5},
        {"friendly", true, true, false, false, 5},
        {"unlimited tickets", true, false, true, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own driver, so preferences and player data written for one case
        // cannot decide the next.
        testsupport::Driver d;
        testsupport::SetUpDuelGame(d);
        engine::Engine::CurrentScope current(d.engine());
        engine::PreferenceStore& prefs = engine::Prefs::Encrypted();
        if (c.storePractice) prefs.SetBool("IsPractics", false);
        prefs.SetBool("IsFriendlyBattle", c.friendly);
        // The unlimited period ends an hour after the current time, so it is still running at
        // set-up and the count stays at 5 instead of dropping to 4.
        if (c.unlimited) prefs.SetInt("UnlimitTicketTime", GameManager::GetCurrentTime() + 3600);
        d.Start(testsupport::kStoredFlagsScene);
        PlayerData* player = PlayerData::Instance();
        // These amounts are given after the scene is started but before the two frames are
        // stepped. All are nonzero, so the zeros expected below prove that the set-up cleared them
        // and did not merely find them empty.
        player->SetTicket(5);
        player->SetAP(4);
        player->SetSP(3);
        InvenData::Set("TierUp", 2);
        d.StepFrames(2);
        ArenaBattleManager* duel = testsupport::DuelController();
        ASSERT_NE(duel, nullptr);
        EXPECT_EQ(duel->isPractics, c.practice);
        EXPECT_EQ(duel->isFriendlyBattle, c.friendly);
        EXPECT_EQ(player->Ticket(), c.ticketsLeft);
        EXPECT_EQ(player->AP(), 0);
        EXPECT_EQ(player->SP(), 0);
        EXPECT_EQ(InvenData::GetAmount("TierUp"), 0);
        EXPECT_EQ(player->selectedHeroDecIndex, 2);
        EXPECT_EQ(HerosData::Instance()->GetHeroSlotKey(0), "Soul");
        EXPECT_EQ(HerosData::Instance()->GetHeroSlotKey(3), player->GetDecSlotKey(2, 3));
        EXPECT_EQ(StageData::Instance()->mode, StageMode::ArenaBattle);
        EXPECT_TRUE(prefs.GetBool("IsArena", false));
        // The default passed here is true, so a false result can only come from a stored value. In
        // the first duel case nothing was stored beforehand, so the set-up itself must have
        // written it.
        EXPECT_FALSE(prefs.GetBool("IsPractics", true));  // read once
        EXPECT_TRUE(testsupport::OwnBoard()->isUseSpell);
        EXPECT_EQ(kits::Services::Get().realtime().OfflineMode(), c.practice);
        // Alone, the duel never starts: the practice waits for its event, the others for a second player.
        d.StepFrames(30);
        EXPECT_EQ(StageData::Instance()->state, BattleState::Wait);
        if (c.practice) EXPECT_EQ(testsupport::OwnBoard()->highValue, ArenaBattleManager::kPracticeHighValue);
    }
}

TEST(DuelStart, ThePracticeBoardKeepsItsHighestValueWhenItStarts) {
    testsupport::Driver d;
    testsupport::SetUpDuelGame(d);
    d.Start(testsupport::kPracticeScene);
    engine::Engine::CurrentScope current(d.engine());
    ASSERT_TRUE(d.StepUntil([] { return testsupport::OwnBoard()->isPlay; }, 600));
    BlockManager* board = testsupport::OwnBoard();
    EXPECT_TRUE(board->isUseSpell);
    EXPECT_GE(board->highValue, ArenaBattleManager::kPracticeHighValue);
    EXPECT_TRUE(kits::Services::Get().realtime().OfflineMode());
}

TEST(DuelStart, BothPlayersStartOnceOnTheMastersOneStartTime) {
    testsupport::DuelInPlay d;
    ASSERT_TRUE(d.ready);
    // Read through each player's own manager. The two doubles are compared exactly, since B must
    // hold the very value A holds and not a reading of its own clock.
    auto start = [] { return PhotonManager::instance()->startTime; };
    const double a = d.A(start);
    EXPECT_GT(a, 0.0);
    EXPECT_EQ(d.B(start), a);
    for (auto* driver : {&d.pair.a(), &d.pair.b()})
        d.pair.In(*driver, [] {
            EXPECT_EQ(StageData::Instance()->state, BattleState::Play);
            ASSERT_NE(StageData::Instance()->otherPlayer, nullptr);
        });
    EXPECT_EQ(d.A([] { return StageData::Instance()->otherPlayer->userId; }), DuelPair::kUserB);
    EXPECT_EQ(d.B([] { return StageData::Instance()->otherPlayer->userId; }), DuelPair::kUserA);

    // Loaded again, a second notice of the same start: no second start time, and the board that is in play
    // is not started again (it would be emptied).
    d.A([] { testsupport::Place(5, "SheepFarmer"); });
    // B reports its level as loaded a second time, which must not make the master choose another
    // start time. The next line hands A the start time it already has, covering the repeated
    // notice as well.
    d.B([] { kits::Services::Get().realtime().SetLocalPlayerProperties({{"PlayerLoadedLevel", true}}); });
    d.A([&] { testsupport::DuelController()->OnRoomPropertiesUpdate({{"StartTime", a}}); });
    d.pair.Step(10);
    // The count covers the whole outbox, so zero relies on the outbox no longer holding the write
    // that began this duel.
    EXPECT_EQ(StartTimesWritten(d.pair), 0);
    // The hero placed in cell 5 is the marker: a board started again would have lost it.
    EXPECT_NE(d.A([] { return testsupport::OwnBoard()->Cell(5)->hero.get(); }), nullptr);
    EXPECT_EQ(d.A(start), a);
}

// The road of a real duel: both wait in a room, the master loads the duel scene for both.
struct RoomFirst {
    DuelPair pair{testsupport::SetUpDuelGame};
    bool ready = false;
    explicit RoomFirst(int rank) {
        pair.Start(testsupport::kLobbyScene);
        kits::RoomOptions options = DuelPair::TwoPlayers();
        // The rank travels as a room property, so both players can derive the friendly flag from
        // the room. Neither stores "IsFriendlyBattle" beforehand.
        options.customRoomProperties = {{"Rank", rank}};
        options.customRoomPropertiesForLobby = {"Rank"};
        for (auto* d : {&pair.a(), &pair.b()})
            pair.In(*d, [] {
                PlayerData::Instance()->SetTicket(5);
                engine::Prefs::Encrypted().SetBool("IsPractics", true);  // never played the practice
                // Set on both players before the master loads the scene, because only a client
                // with scene sync on follows the master's load. B never calls LoadLevel itself.
                kits::Services::Get().realtime().SetAutomaticallySyncScene(true);
            });
        // A failed join leaves ready false, so the test stops at its ASSERT_TRUE instead of
        // checking a duel that never began.
        if (!pair.JoinOneRoom("duel", options)) return;
        pair.In(pair.a(), [] { kits::Services::Get().realtime().LoadLevel(testsupport::kStoredFlagsScene); });
        ready = testsupport::WaitForPools(pair) && testsupport::WaitForPlay(pair);
    }
};

TEST(DuelStart, InAnOnlineRoomThePracticeFlagIsNotReadAndARankZeroRoomIsFriendly) {
    // Rank 1 is a ranked duel and takes a ticket, 5 to 4. Rank 0 is friendly and leaves all 5.
    for (int rank : {1, 0}) {
        SCOPED_TRACE(rank);
        RoomFirst r(rank);
        ASSERT_TRUE(r.ready);
        EXPECT_EQ(StartTimesWritten(r.pair), 1);
        for (auto* d : {&r.pair.a(), &r.pair.b()})
            r.pair.In(*d, [&] {
                ArenaBattleManager* duel = testsupport::DuelController();
                EXPECT_FALSE(duel->isPractics);
                EXPECT_FALSE(kits::Services::Get().realtime().OfflineMode());
                // The default is false here, so true means the stored practice flag outlived the
                // online duel and still awaits the first offline one.
                EXPECT_TRUE(engine::Prefs::Encrypted().GetBool("IsPractics", false));
                EXPECT_EQ(duel->isFriendlyBattle, rank == 0);
                EXPECT_EQ(engine::Prefs::Encrypted().GetBool("IsFriendlyBattle", false), rank == 0);
                EXPECT_EQ(PlayerData::Instance()->Ticket(), rank == 0 ? 5 : 4);
            });
    }
}

}  // namespace
