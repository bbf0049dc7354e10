/*
 * Tests the squads in PlayerData: filling slots, reading them, resetting levels, saving and
 * loading, and the badge for affordable upgrades. A squad has 16 slots, and the functions count
 * them in two ways. SetDecSlot, SetDecSlotLevel and ResetDecSlot take an index from 0, while
 * GetDecSlotKey and GetDecSlotLevel take a number from 1, the same number as a hero's tier.
 * Reading a key also selects its squad, so the order of calls can matter.
 */
#include <gtest/gtest.h>

#include "foundation/json_helper.h"
#include "tests/foundation/player_fixture.h"

using testgame::PlayerGame;

namespace {

// Fills the given slots of a squad with keys "H<slot>".
void Fill(PlayerData& p, int dec, std::initializer_list<int> slots) {
    // Slots count from 0 here, so H0 is read back with GetDecSlotKey as number 1.
    for (int s : slots)
        p.SetDecSlot(dec, s, "H" + std::to_string(s), 1);
}

}  // namespace

TEST(Squads, AddDecPutsAHeroAtItsTierAndSavesOnlyAChange) {
    PlayerGame game;
    PlayerData& p = game.player();
    // Index 2 is the place of tier 3, so this hero stands where EmberSheep has to go.
    p.SetDecSlot(1, 2, "SheepFootman", 4);  // another tier-3 hero
    p.AddDec(1, "SheepPike", false);        // tier 5
    // Neither SetDecSlot nor AddDec with false as its last argument writes to the store.
    ASSERT_FALSE(game.store().HasKey("PlayerDecs"));
    p.AddDec(1, "TideSheep", true);   // tier 2
    p.AddDec(1, "EmberSheep", true);  // tier 3: replaces the footman
    EXPECT_EQ(p.GetDecSlotKey(1, 3), "EmberSheep");
    EXPECT_EQ(p.GetDecSlotLevel(1, 3), 1);
    EXPECT_EQ(p.GetDecSlotKey(1, 5), "SheepPike");
    EXPECT_TRUE(p.isNewDec);
    const std::string saved = game.store().GetString("PlayerDecs");
    // The store and the copy of saved strings must hold the same text.
    EXPECT_EQ(*PlayerData::saveString().Find("PlayerDecs"), saved);

    p.isNewDec = false;
    // With the stored text deleted and the flag lowered, any save or change by the next calls
    // would show.
    game.store().DeleteKey("PlayerDecs");
    p.AddDec(1, "EmberSheep", true);  // already there: nothing, no save
    EXPECT_FALSE(p.isNewDec);
    EXPECT_FALSE(game.store().HasKey("PlayerDecs"));
    // Unknown keys, tiers past the squad and squads that do not exist change nothing.
    p.AddDec(1, "NoSuchHero", true);
    p.AddDec(1, "Box1", true);  // tier 100
    p.AddDec(9, "SheepPike", true);
    EXPECT_FALSE(p.isNewDec);

    // The selected squad takes a squad-less AddDec; a negative selection counts as squad 0.
    p.GetDec(2);
    p.AddDec("SheepMilita", false);
    EXPECT_EQ(p.GetDecSlotKey(2, 2), "SheepMilita");
    p.selectedHeroDecIndex = -1;
    p.AddDec("SheepMilita", false);
    EXPECT_EQ(p.GetDecSlotKey(0, 2), "SheepMilita");
}

TEST(Squads, AddDecInInvenTakesTheOwnedTier) {
    PlayerGame game;
    PlayerData& p = game.player();
    p.Load();
    p.AddDecInInven(1, "TideSheep", false);  // not owned
    EXPECT_EQ(p.GetDecSlotKey(1, 2), "");
    InvenData::Add("TideSheep", 1);
    // The owned tier wins over the hero's basic one. TideSheep starts at tier 2, but at tier 4 it
    // goes to slot number 4.
    InvenData::Find("TideSheep")->tier = 4;
    p.AddDecInInven(1, "TideSheep", false);
    EXPECT_EQ(p.GetDecSlotKey(1, 4), "TideSheep");
}

TEST(Squads, AccessNamesTheSelectedSquadAndGuardsItsEnds) {
    PlayerGame game;
    PlayerData& p = game.player();
    Fill(p, 3, {0});
    EXPECT_EQ(p.GetDecSlotKey(3, 1), "H0");
    EXPECT_EQ(p.selectedHeroDecIndex, 3);
    // Numbers run from 1 to 16, so 0 and 17 lie just outside and give level 0. Squad 5 doesn't
    // exist and gives 0 as well.
    EXPECT_EQ(p.GetDecSlotLevel(3, 0), 0);
    EXPECT_EQ(p.GetDecSlotLevel(3, 17), 0);
    EXPECT_EQ(p.GetDecSlotLevel(5, 1), 0);
    EXPECT_EQ(p.selectedHeroDecIndex, 3);  // the guarded reads change nothing
    EXPECT_EQ(p.GetDec(4), nullptr);
    // GetDecSlot counts from 0, so 16 is already one past the end.
    EXPECT_EQ(p.GetDecSlot(0, 16), nullptr);
    EXPECT_EQ(p.GetDecSlotKey(0, 1), "");
    EXPECT_TRUE(p.IsDec(3, "H0"));
    EXPECT_FALSE(p.IsDec(2, "H0"));
    EXPECT_EQ(p.FindSlot("H0"), &p.decs[3].slots[0]);
    EXPECT_EQ(p.FindSlot("nobody"), nullptr);
    // Index 0 here and number 1 in the next line mean the same slot.
    p.SetDecSlotLevel(3, 0, 7);
    EXPECT_EQ(p.GetDecSlotLevel(3, 1), 7);
}

TEST(Squads, ActiveWithoutGapsAndFullArenaSquads) {
    struct Case {
        const char* what;
        std::vector<int> filled;
        bool active, activeAll;
    };
    // A squad is active when no filled slot comes after a blank one, which makes an empty squad
    // active too. The full check looks at the first ten slots alone: with 0 to 9 and 11 filled it
    // passes, while the gap at 10 fails the other.
    const Case cases[] = {
        {"empty", {}, true, false},
        {"slots 0 and 1", {0, 1}, true, false},
        {"a gap at slot 1", {0, 2}, false, false},
        {"a gap at the start", {1}, false, false},
        {"slots 0 to 8", {0, 1, 2, 3, 4, 5, 6, 7, 8}, true, false},
        {"slots 0 to 9", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, true, true},
        {"slots 0 to 9 and a gap after", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerGame game;
        PlayerData& p = game.player();
        for (int s : c.filled)
            p.SetDecSlot(2, s, "H" + std::to_string(s), 1);
        EXPECT_EQ(p.IsActiveSlot(2), c.active);
        EXPECT_EQ(p.IsActiveSlotAll(2), c.activeAll);
    }
    PlayerGame game;
    PlayerData& p = game.player();
    // The four squads have the indexes 0 to 3, so the two added ones become 4 and 5.
    p.decs.push_back(PlayerDec{});
    EXPECT_TRUE(p.IsActiveSlot(4));  // a squad with no slots is active
    p.decs.push_back(PlayerDec{std::vector<PlayerSlot>(9)});
    // Fills all nine slots, so that the full check can fail for no reason but the missing tenth.
    for (int s = 0; s < 9; ++s)
        p.SetDecSlot(5, s, "H", 1);
    EXPECT_FALSE(p.IsActiveSlotAll(5));  // fewer than 10 slots
    p.SetDecSlot(5, 3, "", 1);           // an empty text is a blank slot
    EXPECT_FALSE(p.IsActiveSlot(5));
}

TEST(Squads, EmptiedSlotsHaveLevelZeroAndNewOnesLevelOne) {
    PlayerGame game;
    PlayerData& p = game.player();
    // A new slot starts at level 1, whereas a reset one gets 0. That difference tells the two
    // apart, although both have an empty key.
    EXPECT_EQ(PlayerSlot{}.level, 1);
    Fill(p, 1, {0, 1});
    p.ResetDecSlot(1, 0);
    EXPECT_EQ(p.decs[1].slots[0].key, "");
    EXPECT_EQ(p.decs[1].slots[0].level, 0);
    p.SetDecSlotLevel(1, 1, 5);
    p.ResetDecSlotLevelAll(1);
    EXPECT_EQ(p.decs[1].slots[1].level, 1);
    EXPECT_EQ(p.decs[1].slots[0].level, 0);  // only filled slots
    p.ResetDecAll();
    EXPECT_EQ(p.decs[1].slots[1].key, "");
}

TEST(Squads, ResetDecLevelPutsTheHolyStonesBackAndSaves) {
    PlayerGame game;
    PlayerData& p = game.player();
    // Slots 10 and 15 get foreign keys to show that the holy stones displace them.
    Fill(p, 0, {0, 10, 15});
    p.SetDecSlotLevel(0, 0, 9);
    p.ResetDecLevel(0);
    // The six stones take the indexes 10 to 15 with numbers from 1: index 10 holds HolyStone1 and
    // index 15 holds HolyStone6.
    for (int s = 10; s <= 15; ++s)
        EXPECT_EQ(p.decs[0].slots[static_cast<size_t>(s)].key, "HolyStone" + std::to_string(s - 9));
    // Blank slots are included, so after this reset they have level 1 and not the 0 of an emptied
    // slot.
    for (const PlayerSlot& slot : p.decs[0].slots)
        EXPECT_EQ(slot.level, 1);
    EXPECT_EQ(p.decs[0].slots[0].key, "H0");
    EXPECT_TRUE(game.store().HasKey("PlayerDecs"));
}

TEST(Squads, SaveAndLoadAllSquadsWithTheHolyStonesGuaranteed) {
    PlayerGame game;
    PlayerData& p = game.player();
    p.SetDecSlot(0, 0, "SheepFarmer", 3);
    p.SetDecSlot(0, 10, "HolyStone1", 5);
    // Puts an ordinary hero on the place of HolyStone2, which loading has to correct.
    p.SetDecSlot(0, 11, "SheepKnight", 2);
    p.SetDecSlot(2, 4, "SheepPike", 2);
    p.SaveDecs();
    EXPECT_EQ(game.store().GetInt("GameSaveVerTime", 0), GameManager::GetVersionTime());
    // One text per squad, each holding every slot, empty ones too.
    auto squads = JsonHelper::FromJson<std::string>(game.store().GetString("PlayerDecs"));
    ASSERT_TRUE(squads);
    ASSERT_EQ(squads->size(), 4u);
    auto arena = JsonHelper::FromJson<PlayerSlot>((*squads)[2]);
    ASSERT_TRUE(arena);
    EXPECT_EQ(arena->size(), 16u);
    EXPECT_EQ((*arena)[4].key, "SheepPike");
    EXPECT_EQ((*arena)[0].key, "");

    // Clears the squads in memory, so that what is found after loading comes from the store.
    p.ResetDecAll();
    p.LoadDecs();
    EXPECT_EQ(p.GetDecSlotKey(0, 1), "SheepFarmer");
    EXPECT_EQ(p.GetDecSlotLevel(0, 1), 3);
    EXPECT_EQ(p.GetDecSlotLevel(0, 11), 5);           // its own holy stone keeps its level
    EXPECT_EQ(p.GetDecSlotKey(0, 12), "HolyStone2");  // another key gives way to the holy stone
    EXPECT_EQ(p.GetDecSlotLevel(0, 12), 1);
    EXPECT_EQ(p.GetDecSlotKey(2, 5), "SheepPike");
    // Loading passes over slots stored empty. Had it built them anew, they would have the default
    // level 1.
    EXPECT_EQ(p.decs[1].slots[0].level, 0);  // stored empty: as the reset left it
}

TEST(Squads, StoredSquadsThatDoNotFitOrCannotBeReadAreLeftOutAndKeptAside) {
    PlayerGame game;
    PlayerData& p = game.player();
    // Twenty slots are four more than a squad holds, and the six squads below are two more than
    // the player has. Both surpluses must be dropped.
    std::vector<PlayerSlot> longSquad(20, PlayerSlot{"SheepFarmer", 2});
    std::vector<std::string> squads = {JsonHelper::ToJson(longSquad), "not json",
                                       JsonHelper::ToJson(longSquad), "{}",
                                       JsonHelper::ToJson(longSquad), JsonHelper::ToJson(longSquad)};
    const std::string stored = JsonHelper::ToJson(squads);
    game.store().SetString("PlayerDecs", stored);
    p.LoadDecs();
    EXPECT_EQ(p.decs.size(), 4u);
    EXPECT_EQ(p.decs[0].slots.size(), 16u);
    // In squad 0 the holy stone replaces the stored hero at the last slot, while squad 2 keeps the
    // hero at the same place.
    EXPECT_EQ(p.GetDecSlotKey(0, 16), "HolyStone6");
    EXPECT_EQ(p.GetDecSlotKey(1, 1), "");  // the squad that could not be read stays empty
    EXPECT_EQ(p.GetDecSlotKey(2, 16), "SheepFarmer");
    // The complete original text is kept, including the squads that could be read.
    EXPECT_EQ(game.store().GetString("PlayerDecs.unreadable"), stored);

    game.store().SetString("PlayerDecs", "[[[");
    p.LoadDecs();
    // Squad 2 held SheepFarmer after the first load, so the blank shows that unreadable text
    // leaves no old heroes behind.
    EXPECT_EQ(p.GetDecSlotKey(2, 1), "");
    EXPECT_EQ(game.store().GetString("PlayerDecs.unreadable"), "[[[");
}

TEST(Squads, UpgradeBadgeCountsAffordableSlotsBelowTheHighValue) {
    struct Case {
        const char* what;
        int highValue, gold, expected;
    };
    // Slots 1 to 4 filled at level 1: their upgrades cost 100, 200, 300, 400.
    const Case cases[] = {
        {"high value 1", 1, 100000, 0},
        {"high value 2 looks at nothing", 2, 100000, 0},
        {"high value 5 looks at slots 1 to 3", 5, 100000, 3},
        {"only what the gold pays", 5, 250, 2},
        {"past the squad every slot counts", 99, 100000, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerGame game;
        PlayerData& p = game.player();
        // Slot 0 is filled too but is never counted, which is why the highest result is 4 and not
        // 5.
        Fill(p, 0, {0, 1, 2, 3, 4});
        p.gold = c.gold;
        EXPECT_EQ(p.CheckUpgradeSlot(0, c.highValue), c.expected);
    }
    // The cost is the product of both numbers times 100: 3 * 4 * 100 = 1200. A product too large
    // for an int stops at INT_MAX instead of wrapping to a negative price.
    EXPECT_EQ(PlayerData::GetUpgradeSlotCost(3, 4), 1200);
    EXPECT_EQ(PlayerData::GetUpgradeSlotCost(INT_MAX, 3), INT_MAX);
}
