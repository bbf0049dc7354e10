/*
 * Checks the player's profile: its currencies, level, tickets, badges, switches and names, and how
 * a hero levels up. A test changes the player through its setters, then looks at the fields, at
 * the game's store and, where it matters, at the copies for the save file. Those places can
 * differ: currency setters save the profile at once, badges and switches go to the store alone,
 * and summon points stay in memory. Ticket refills depend on the game's clock, which the tests
 * move forward with Jump and then have checked by UpdateTickets.
 */
#include <gtest/gtest.h>

#include "kits/services.h"
#include "services/gpg_manager.h"
#include "tests/foundation/player_fixture.h"

using testgame::PlayerGame;

TEST(PlayerProfile, AFreshInstallLoadsTheStartingValues) {
    PlayerGame game;
    PlayerData& p = game.player();
    p.Load();
    EXPECT_EQ(p.Level(), 1);
    EXPECT_EQ(p.Exp(), 0);
    EXPECT_EQ(p.Gold(), 0);
    EXPECT_EQ(p.Cristal(), 10);
    EXPECT_EQ(p.SoulStone(), 0);
    EXPECT_EQ(p.Star(), 0);
    EXPECT_EQ(p.highStage, 1);
    EXPECT_EQ(p.Book(), 1);
    EXPECT_EQ(p.Ticket(), 5);
    // Every badge starts at 0; the ten starter heroes that the inventory guarantees light the hero badges.
    for (int b = 0; b < 24; ++b) {
        // Ten new heroes each raise both hero badges by one during the load, so these two counters
        // stand at 10.
        const bool hero = b == static_cast<int>(CHECKBADGE::idleHeroMenu) ||
                          b == static_cast<int>(CHECKBADGE::homeHeroMenu);
        EXPECT_EQ(p.GetBadge(static_cast<CHECKBADGE>(b)), hero ? 10 : 0) << b;
    }
    EXPECT_EQ(p.playSwtichs, engine::Bytes(4, 0));
    EXPECT_EQ(p.nextExp, game.player().GetNextExp(1));
}

TEST(PlayerProfile, CurrencyWritesStopAtZeroAndSaveTheProfileAtOnce) {
    PlayerGame game;
    PlayerData& p = game.player();
    p.Load();
    p.SetGold(-5);
    EXPECT_EQ(p.Gold(), 0);
    // The fallback of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(game.store().GetInt("PlayerGold", -1), 0);
    p.SetCristal(42);
    p.SetSoulStone(7);
    p.SetStar(3);
    p.SetTicket(9);  // above the refill cap is kept
    p.SetBook(2);
    // Writing the field saves nothing by itself. The AddGold that follows saves the whole profile,
    // and that is how the 4 gets into the store.
    p.highStage = 4;
    p.AddGold(250);
    // The soul stones are stored under "PlayerCube", so the stored name differs from the field's.
    for (const auto& [key, value] : std::vector<std::pair<const char*, int>>{{"PlayerGold", 250},
                                                                             {"PlayerCristal", 42},
                                                                             {"PlayerCube", 7},
                                                                             {"PlayerStar", 3},
                                                                             {"PlayerTicket", 9},
                                                                             {"PlayerBook", 2},
                                                                             {"PlayerHighStage", 4}}) {
        EXPECT_EQ(game.store().GetInt(key, -1), value) << key;
        EXPECT_EQ(*PlayerData::saveInt().Find(key), value) << key;
    }
    EXPECT_EQ(game.store().GetInt("GameSaveVerTime", 0), GameManager::GetVersionTime());
    // Gold never wraps round to a negative amount.
    p.SetGold(INT_MAX - 1);
    // The sum would be 8 above the largest int, and signed overflow is undefined in C++. The
    // result has to stop at INT_MAX.
    p.AddGold(10);
    EXPECT_EQ(p.Gold(), INT_MAX);

    // What was saved comes back in the next run.
    PlayerData fresh(PlayerData::Settings{});
    // This second object has loaded nothing before, so the values it shows can only come from the
    // store.
    fresh.LoadRes();
    EXPECT_EQ(fresh.gold, INT_MAX);
    EXPECT_EQ(fresh.cristal, 42);
    EXPECT_EQ(fresh.ticket, 9);
    EXPECT_EQ(fresh.highStage, 4);
}

TEST(PlayerProfile, ExperienceRaisesTheLevelOneStepAWrite) {
    struct Case {
        const char* what;
        int level, exp;
        int expectedLevel;
        bool levelUp;
    };
    // data/levels.json: level 3 is passed at 90, level 4 at 140; maxLevel is 30.
    const Case cases[] = {
        {"below the threshold", 3, 89, 3, false},
        {"at the threshold", 3, 90, 4, true},
        {"past several thresholds: one step only", 3, 250, 4, true},
        {"at the cap nothing rises", 30, 999999, 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerGame game;
        PlayerData& p = game.player();
        p.Load();
        // The level has to be set first, because SetExp compares the new exp with the threshold of
        // the current level.
        p.SetLevel(c.level);
        p.SetExp(c.exp);
        EXPECT_EQ(p.level, c.expectedLevel);
        EXPECT_EQ(p.isLevelUp, c.levelUp);
        EXPECT_EQ(p.exp, c.exp);  // a running total, not lowered
        EXPECT_EQ(p.nextExp, p.GetNextExp(c.expectedLevel));
        EXPECT_EQ(game.store().GetInt("PlayerLevel", 0), c.expectedLevel);
        EXPECT_EQ(game.store().GetInt("PlayerExp", -1), c.exp);
    }
    PlayerGame game;
    PlayerData& p = game.player();
    p.Load();
    p.SetExp(-4);
    EXPECT_EQ(p.exp, 0);
    // Levels are held between 1 and 30, so 99 becomes 30 and -2 becomes 1.
    p.SetLevel(99);
    EXPECT_EQ(p.level, 30);
    p.SetLevel(-2);
    EXPECT_EQ(p.level, 1);
    EXPECT_EQ(p.GetNextExp(0), 0);
    // The field is written directly, since SetLevel would raise the 0 to 1 and leave nothing to
    // test in the getter.
    p.level = 0;
    EXPECT_EQ(p.Level(), 1);  // read as 1 before the first load
}

TEST(PlayerProfile, SummonAndArenaPointsStayInTheirBoundsInMemory) {
    PlayerGame game;
    PlayerData& p = game.player();
    p.maxSP = 10;
    EXPECT_FALSE(p.AddSP(4));
    // 4 + 9 = 13 is cut to the maximum of 10, and the result is true once the points are full.
    EXPECT_TRUE(p.AddSP(9));
    EXPECT_FLOAT_EQ(p.SP(), 10);
    p.SetSP(-3);
    EXPECT_FLOAT_EQ(p.SP(), 0);
    // SetAP cuts 14 to 10. AddAP then makes 10 + 5 = 15 and keeps it, so the two differ above the
    // limit.
    p.SetAP(14);
    EXPECT_EQ(p.AP(), 10);
    EXPECT_TRUE(p.AddAP(5));
    EXPECT_EQ(p.ap, 15);  // no upper clamp when added
    // A missing key shows that the summon points were not saved.
    EXPECT_FALSE(game.store().HasKey("SP"));
}

TEST(Tickets, RefillOneAnHourUpToTheCap) {
    PlayerGame game;
    PlayerData& p = game.player();
    p.Load();
    p.UpdateTickets();
    EXPECT_EQ(p.nextTimeToTicket, 0);  // full: nothing pending

    p.SetTicket(4);
    // Below the cap of 5 and with nothing pending, this call pays no ticket; it sets the due time
    // one hour ahead.
    p.UpdateTickets();
    const int due = game.Now() + 3600;
    EXPECT_EQ(p.nextTimeToTicket, due);
    // The ticket is paid when the clock is past the due time, not when it is equal to it. One more
    // second makes the difference.
    game.Jump(3600);  // exactly the due second still waits
    p.UpdateTickets();
    EXPECT_EQ(p.Ticket(), 4);
    game.Jump(1);
    p.UpdateTickets();
    EXPECT_EQ(p.Ticket(), 5);
    EXPECT_EQ(game.store().GetInt("PlayerTicket", 0), 5);
    // The ticket came one second late, but the next due time is still a full hour after the old
    // one, so late calls do not push the schedule back. Being full is noticed at the next call,
    // which resets the time to 0.
    EXPECT_EQ(p.nextTimeToTicket, due + 3600);  // from the old due time, not from now
    p.UpdateTickets();
    EXPECT_EQ(p.nextTimeToTicket, 0);

    // After a long pause each call pays one ticket until the cap.
    p.SetTicket(1);
    // This call starts the countdown. Without it there would be no due time for the long jump to
    // pass.
    p.UpdateTickets();
    game.Jump(10 * 3600);
    // Ten hours would be worth ten tickets, but going from 1 to 5 takes four calls with one ticket
    // each. The fifth call pays nothing and clears the pending time.
    for (int expected : {2, 3, 4, 5, 5}) {
        p.UpdateTickets();
        EXPECT_EQ(p.Ticket(), expected);
    }
    EXPECT_EQ(p.nextTimeToTicket, 0);
}

TEST(Badges, CountToNinetyNineAndClearStraightToTheStore) {
    PlayerGame game;
    PlayerData& p = game.player();
    p.Load();
    // Counter 4 is homeBattleMenu. It is set directly and saved, so the store holds a known 98 to
    // compare with.
    p.checkBadges[4] = 98;
    p.SaveRes();
    p.SetBadge(CHECKBADGE::homeBattleMenu);
    EXPECT_EQ(p.GetBadge(CHECKBADGE::homeBattleMenu), 99);
    // At 99 another call changes nothing.
    p.SetBadge(CHECKBADGE::homeBattleMenu);
    EXPECT_EQ(p.GetBadge(CHECKBADGE::homeBattleMenu), 99);
    EXPECT_EQ(game.store().GetBytes("SetBadge").at(4), 98);  // not saved by SetBadge

    p.SetBadge(CHECKBADGE::Clone);
    p.SetBadge(static_cast<CHECKBADGE>(23));  // the unnamed ones exist
    // Clearing a badge writes the whole set of counters. The two badges raised just before, not
    // yet saved themselves, reach the store with it.
    p.CheckBadgeOK(CHECKBADGE::homeBattleMenu);
    engine::Bytes stored = game.store().GetBytes("SetBadge");
    ASSERT_EQ(stored.size(), 24u);
    EXPECT_EQ(stored[4], 0);
    EXPECT_EQ(stored[11], 1);
    EXPECT_EQ(stored[23], 1);
    // Badges stay on the device: the save file gets no copy of them.
    EXPECT_FALSE(PlayerData::saveString().Contains("SetBadge"));
    // Outside the counters nothing is read or written.
    p.SetBadge(static_cast<CHECKBADGE>(24));
    EXPECT_EQ(p.GetBadge(static_cast<CHECKBADGE>(24)), 0);
}

TEST(PlaySwitches, AreWrittenStraightAndGuardTheirEnd) {
    PlayerGame game;
    PlayerData& p = game.player();
    p.Load();
    p.SetPlaySwitch(PLAYSWITCH::ShopMenu, 1);
    EXPECT_EQ(p.GetPlaySwitch(PLAYSWITCH::ShopMenu), 1);
    // ShopMenu is the third of four switches, and the stored bytes are the complete set.
    EXPECT_EQ(game.store().GetBytes("PlaySwitch"), (engine::Bytes{0, 0, 1, 0}));
    // With the key deleted, a write caused by the call below would show up as the key coming back.
    game.store().DeleteKey("PlaySwitch");
    p.SetPlaySwitch(PLAYSWITCH::Length, 1);
    EXPECT_FALSE(game.store().HasKey("PlaySwitch"));
    EXPECT_EQ(p.GetPlaySwitch(PLAYSWITCH::Length), 0);
}

TEST(PlayerProfile, StoredBadgesAndSwitchesOfAnotherLengthAreReadIntoTheirOwnSize) {
    PlayerGame game;
    PlayerData& p = game.player();
    // Two stored bytes fill the first two counters and the rest are 0; nine stored switches are
    // cut to four.
    game.store().SetBytes("SetBadge", engine::Bytes{7, 8});
    game.store().SetBytes("PlaySwitch", engine::Bytes(9, 1));
    // The two loaders are called directly because a full Load would also add the starter heroes
    // and raise the hero badge above the stored 8.
    p.LoadPlaySwtich();
    p.LoadRes();
    ASSERT_EQ(p.checkBadges.size(), 24u);
    EXPECT_EQ(p.GetBadge(CHECKBADGE::idleHeroMenu), 8);
    EXPECT_EQ(p.GetBadge(CHECKBADGE::idleQuestMenu), 0);
    EXPECT_EQ(p.playSwtichs, engine::Bytes(4, 1));
}

TEST(PlayerIdentity, UsesTheServerIdOnceIssuedAndTheGamesServiceName) {
    PlayerGame game;
    PlayerData& p = game.player();
    p.SetUserID("local-7");
    EXPECT_EQ(p.UserID(), "local-7");
    EXPECT_EQ(p.NickName(), "Vaelkinlocal-7");
    // Once the server has issued an id it replaces the local one, in the store too, and the
    // nickname built from the id changes with it.
    VexConnector::Instance()->SetUniqID("12");
    EXPECT_EQ(p.UserID(), "12");
    EXPECT_EQ(game.store().GetString("PlayerUserID"), "12");
    EXPECT_EQ(p.NickName(), "Vaelkin12");
    EXPECT_EQ(p.PhotonUserID(), "S12");

    auto* games = kits::Services::Get().localGamesService();
    games->SetPlayer("Rin", "g-1");
    games->Authenticate(nullptr);
    // The login is checked after a frame has run, so a sign-in that finishes with the frame update
    // has had its turn.
    game.driver.StepFrames(1);
    ASSERT_TRUE(GPGManager::IsLogin());
    EXPECT_EQ(p.NickName(), "Rin");
    // The service's name is also kept in the field, not just returned.
    EXPECT_EQ(p._nickName, "Rin");
}

TEST(HeroLevelUp, SpendsTheCopiesOfTheLevelAndReportsThePlayersLevel) {
    PlayerGame game;
    PlayerData& p = game.player();
    p.Load();
    p.SetLevel(6);
    // The starter copy and these five make 6. The three level-ups below cost 1, 2 and 4 copies, so
    // exp goes 6, 5, 3 and then 0.
    InvenData::Add("SheepKnight", 5);  // 1 + 5 copies
    // Cleared so that the single event expected below is the one from LevelUp.
    game.ClearLogs();
    ASSERT_TRUE(p.LevelUp("SheepKnight"));
    const Inventory* knight = InvenData::Find("SheepKnight");
    EXPECT_EQ(knight->level, 2);
    EXPECT_EQ(knight->exp, 5);  // 6 - 1 for level 1
    EXPECT_TRUE(p.isNewDec);
    namespace a = kits::analytics;
    ASSERT_EQ(game.events().size(), 1u);
    // The level reported is the player's 6, not the hero's new level 2. It is stored as int64_t,
    // so the expected value needs that type as well.
    EXPECT_EQ(game.events()[0],
              (kits::AnalyticsEvent{std::string(a::kLevelUp),
                                    {{std::string(a::kCharacter), std::string("SheepKnight")},
                                     {std::string(a::kLevel), int64_t{6}}}}));
    ASSERT_TRUE(p.LevelUp("SheepKnight"));
    EXPECT_EQ(knight->exp, 3);
    // Three copies do not cover the cost of 4, yet the call succeeds and exp stops at 0 instead of
    // going negative.
    ASSERT_TRUE(p.LevelUp("SheepKnight"));  // 3 - 4 stops at 0
    EXPECT_EQ(knight->exp, 0);
    EXPECT_FALSE(p.LevelUp("NotOwned"));
    // Loading reads the list from the store again, so level 4 proves that three level-ups from
    // level 1 were written. The hero is looked up anew by key, not through the pointer taken
    // earlier.
    InvenData::Load();  // each level-up was saved
    EXPECT_EQ(InvenData::GetLevel("SheepKnight"), 4);
}

// An integer would silently pick the float or the bool entry point; it does not compile.
template <class T>
concept SaveFloatTakes = requires(T value) {
    // The call is not run; the compiler merely checks whether it would be accepted for a value of
    // type T.
    PlayerData::SaveFloat("key", value);
};
// Both checks happen while compiling, so a change to the overloads stops the build instead of
// failing a test run.
static_assert(SaveFloatTakes<float> && SaveFloatTakes<bool>);
static_assert(!SaveFloatTakes<int>);
