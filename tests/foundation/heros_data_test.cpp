/*
 * Covers the hero table: the stats and prices computed from a row, the lookups and random picks
 * over the rows, the battle squad and the spawn cool-downs. Most tests build a small table by hand
 * with Row and Table, so that expected results can be read off the row order. Script replaces the
 * gameplay random source, which makes a pick predictable. Tests that need names, saved squads or
 * the shipped rows use PlayerGame instead, and the last one checks that the shipped table has the
 * rows and categories expected of it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>

#include "foundation/heros_data.h"
#include "foundation/localization.h"
#include "foundation/player_data.h"
#include "tests/foundation/player_fixture.h"

namespace {

// A row with just the columns the tests vary. Book comes before the optional stats because the
// lookups depend on it.
SHeroDB Row(std::string key, int tier, int book, float health = 100, float attack = 10, float shield = 0) {
    SHeroDB row;
    row.Key = std::move(key);
    row.Tier = tier;
    row.Book = book;
    row.Health = health;
    row.Attack = attack;
    row.Shield = shield;
    // Fixed for these rows, so the expected damage per second is damage times 1.5.
    row.ASPDV = 1.5f;
    return row;
}

// Builds the data straight from rows, without reading a content file. The default of 17 slots is
// also the number the shipped table is checked for below.
HerosData Table(std::vector<SHeroDB> rows, int slots = 17) {
    HerosData::Table table;
    table.dataArray = std::move(rows);
    table.heroSlotCount = slots;
    return HerosData(std::move(table));
}

// The raw values are handed out in the order given. The source is shared gameplay state, so a test
// sets a new script before each group of picks it checks.
void Script(std::vector<uint32_t> raws) {
    engine::Random::Gameplay().SetSource(std::make_unique<engine::ScriptedRandom>(std::move(raws)));
}

// The two ends of the raw 32-bit range: the lowest selects the first candidate and the highest the
// last, which tests both borders of a pick.
constexpr uint32_t kLowest = 0;
constexpr uint32_t kHighest = 0xFFFFFFFFu;

}  // namespace

TEST(HeroStats, GrowTenPercentALevelInSinglePrecision) {
    struct Case {
        const char* what;
        float health, attack, shield;
        int level, rank;
        float maxHealth, damage, maxShield;
    };
    // Growth is 1.1 to the power of level - 1: level 3 gives 100 * 1.21 = 121. Rank 2 adds two
    // levels, so level 3 counts as 5 and gives 100 * 1.4641 = 146.41, while ranks 0 and 1 add
    // nothing. A health of 1 stays 1 at any level tested, and a zero attack or shield stays zero
    // even where the others reach infinity.
    const Case cases[] = {
        {"level 1 keeps the table", 100, 10, 5, 1, 0, 100, 10, 5},
        {"level 0 keeps the table", 100, 10, 5, 0, 0, 100, 10, 5},
        {"level 3", 100, 10, 0, 3, 0, 121, 12.1f, 0},
        {"health 1 never grows", 1, 10, 0, 5, 0, 1, 14.641f, 0},
        {"attack 0 never grows", 100, 0, 2, 2, 0, 110, 0, 2.2f},
        {"rank 0 leaves the level", 100, 10, 0, 3, 0, 121, 12.1f, 0},
        {"rank 1 leaves the level", 100, 10, 0, 3, 1, 121, 12.1f, 0},
        {"rank 2 counts two levels more", 100, 10, 0, 3, 2, 146.41f, 14.641f, 0},
        {"a huge level grows past the float range", 100, 10, 1, INT_MAX, 0, INFINITY, INFINITY, INFINITY},
        {"a huge level and rank", 100, 10, 0, INT_MAX, INT_MAX, INFINITY, INFINITY, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HeroStat stat =
            HerosData::GetStat(Row("Hero", 2, 1, c.health, c.attack, c.shield), c.level, c.rank);
        EXPECT_FLOAT_EQ(stat.maxHealth, c.maxHealth);
        EXPECT_FLOAT_EQ(stat.damage, c.damage);
        EXPECT_FLOAT_EQ(stat.maxShield, c.maxShield);
        // This holds for the huge levels too, as infinity times 1.5 is infinity and equal
        // infinities compare as equal.
        EXPECT_FLOAT_EQ(stat.dps, c.damage * 1.5f);
        EXPECT_EQ(stat.rankLevel, 0);
    }
}

TEST(HeroStats, CopyTheRowAndReadItsNames) {
    SHeroDB row = Row("Archer", 4, 1);
    row.Category = "Farmer";
    row.Attribute = "Water";
    row.Range = 3.5f;
    row.ASPD = 9;
    row.Bulletname = "Arrow";
    row.SpellName = "Sword";
    HeroStat stat = HerosData::GetStat(row, 2);
    EXPECT_EQ(stat.key, "Archer");
    EXPECT_EQ(stat.level, 2);
    EXPECT_EQ(stat.tier, 4);
    EXPECT_EQ(stat.category, Category::Farmer);
    EXPECT_EQ(stat.element, Element::Water);
    EXPECT_FLOAT_EQ(stat.damgeDistance, 3.5f);
    EXPECT_FLOAT_EQ(stat.attackSpeed, 9);
    EXPECT_EQ(stat.bulletName, "Arrow");
    EXPECT_EQ(stat.spellName, "Sword");
    // Names that are no member read as the zero members.
    row.Category = "Boss";
    // Member names are matched with their case, so "water" is not Water and falls back to None.
    row.Attribute = "water";
    stat = HerosData::GetStat(row, 1);
    EXPECT_EQ(stat.category, Category::Soul);
    EXPECT_EQ(stat.element, Element::None);
    // The damage level is held within -10 .. 10; values beyond either end are set to that end.
    stat.SetDamageLevel(12);
    EXPECT_EQ(stat.damageLevel(), 10);
    stat.SetDamageLevel(-11);
    EXPECT_EQ(stat.damageLevel(), -10);

    engine::Engine e;
    HerosData heroes = Table({row});
    EXPECT_TRUE(heroes.GetStat("Archer", 1, 1).has_value());
    EXPECT_FALSE(heroes.GetStat("archer", 1).has_value());
}

TEST(HeroPrices, CopiesGoldAndSoulStonesAtTheirEnds) {
    struct Case {
        const char* what;
        // One signature for the three formulas, so a single table can drive them.
        int (*formula)(int, int);
        int tier, level, expected;
    };
    // GetNextExp has no tier, so the wrapper ignores that argument to fit the shared signature.
    auto nextExp = [](int, int level) { return HerosData::GetNextExp(level); };
    // Gold doubles with each tier from 100 and grows by a tenth a level, with the fraction
    // dropped: tier 3 level 1 is 400 * 1.1 = 440, and tier 1 level 3 is 133.1, so 133. A negative
    // level counts as 0. Soul stones come in whole hundreds, so their upper end is 2147483600 and
    // not INT_MAX itself.
    const Case cases[] = {
        {"copies for level 1", nextExp, 0, 1, 1},
        {"copies for level 2", nextExp, 0, 2, 2},
        {"copies for level 3", nextExp, 0, 3, 4},
        {"copies for level 10", nextExp, 0, 10, 32},
        {"copies for a huge level stop at the 32-bit end", nextExp, 0, INT_MAX, INT_MAX},
        {"gold tier 1 level 0", HerosData::GetLevelUpCost, 1, 0, 100},
        {"gold tier 1 level 3", HerosData::GetLevelUpCost, 1, 3, 133},
        {"gold tier 3 level 1", HerosData::GetLevelUpCost, 3, 1, 440},
        {"gold with a negative level", HerosData::GetLevelUpCost, 2, -4, 200},
        {"gold past the 32-bit range stops at its end", HerosData::GetLevelUpCost, 30, 20, INT_MAX},
        {"gold of a huge tier and level", HerosData::GetLevelUpCost, INT_MAX, INT_MAX, INT_MAX},
        {"soul stones tier 1 level 1", HerosData::GetTierUpCost, 1, 1, 200},
        {"soul stones tier 1 level 2", HerosData::GetTierUpCost, 1, 2, 300},
        {"soul stones tier 1 level 3", HerosData::GetTierUpCost, 1, 3, 400},
        {"soul stones tier 1 level 4", HerosData::GetTierUpCost, 1, 4, 600},
        {"soul stones tier 1 level 5", HerosData::GetTierUpCost, 1, 5, 1000},
        {"soul stones level 0", HerosData::GetTierUpCost, 4, 0, 500},
        {"soul stones past the 32-bit range", HerosData::GetTierUpCost, 10, 100, INT_MAX / 100 * 100},
        {"soul stones of tier -1 at a huge level", HerosData::GetTierUpCost, -1, INT_MAX, 0},
        {"soul stones of a negative tier", HerosData::GetTierUpCost, -5, INT_MAX, -400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.formula(c.tier, c.level), c.expected);
    }
}

TEST(HeroTable, LookupsByKeyTierAndBook) {
    engine::Engine e;
    // The order matters for the index checks: A is row 0, Out 1, B 2, C 3 and D 4. Out has book 0,
    // which keeps it from counts by tier but not from lookups that accept book 0.
    HerosData heroes =
        Table({Row("A", 1, 1), Row("Out", 1, 0), Row("B", 1, 2), Row("C", 2, 1), Row("D", 1, 1)});
    EXPECT_EQ(heroes.FindByKey("B")->Tier, 1);
    EXPECT_EQ(heroes.FindByKey("b"), nullptr);
    EXPECT_EQ(heroes.FindByIndex(4)->Key, "D");
    EXPECT_EQ(heroes.FindByIndex(5), nullptr);
    EXPECT_EQ(heroes.FindByIndex(-1), nullptr);
    // The arguments are tier, position among the matching rows and lowest book. Position 1 in tier
    // 1 is Out when book 0 is accepted, and B when the book must be at least 1.
    EXPECT_EQ(heroes.FindByTier(1, 0, 0)->Key, "A");
    EXPECT_EQ(heroes.FindByTier(1, 1, 0)->Key, "Out");
    EXPECT_EQ(heroes.FindByTier(1, 1, 1)->Key, "B");  // book at least 1
    EXPECT_EQ(heroes.FindByTier(1, 0, 2)->Key, "B");
    EXPECT_EQ(heroes.FindByTier(1, 3, 1), nullptr);
    EXPECT_EQ(heroes.GetCountByTier(1), 3);  // the row of book 0 is out
    EXPECT_EQ(heroes.GetCountByBook(1), 3);
    // Book 1 holds A, C and D in table order, across tiers, so position 2 is D and position 3 is
    // past the end.
    EXPECT_EQ(heroes.FindByBook(1, 2)->Key, "D");
    EXPECT_EQ(heroes.FindByBook(1, 3), nullptr);
    EXPECT_EQ(heroes.FindRandByTier(9), nullptr);

    // Tier 1 has the candidates A, B and D, since Out is left out; the lowest draw takes A and the
    // highest D.
    Script({kLowest, kHighest});
    EXPECT_EQ(heroes.FindRandByTier(1)->Key, "A");
    EXPECT_EQ(heroes.FindRandByTier(1)->Key, "D");
}

TEST(HeroTable, TheBoundedPickTriesABookBelowTheBoundFirst) {
    engine::Engine e;
    // Book3 comes first on purpose: a pick that ignored the bound would return it for the lowest
    // draw.
    HerosData heroes =
        Table({Row("Book3", 5, 3), Row("Book2", 5, 2), Row("Book1", 5, 1), Row("Other", 6, 2)});
    // A bound of 1 draws nothing and looks in book 1.
    Script({});
    EXPECT_EQ(heroes.FindRandByTier(5, 1)->Key, "Book1");
    // A bound of 3 draws book 1 or 2, never 3.
    Script({kLowest});
    EXPECT_EQ(heroes.FindRandByTier(5, 3)->Key, "Book1");
    Script({kHighest});
    EXPECT_EQ(heroes.FindRandByTier(5, 3)->Key, "Book2");
    // No row of the tier in the drawn book: any row of the tier.
    Script({kLowest, kLowest});
    // The first draw chooses book 1, which has no row of tier 6; the second picks among the rows
    // of the tier, where Other is the only one.
    EXPECT_EQ(heroes.FindRandByTier(6, 3)->Key, "Other");
}

TEST(HeroNames, ItemKeysNameTextsAndHeroesTheirLanguage) {
    testgame::PlayerGame game;
    HerosData& heroes = game.heroes();
    EXPECT_EQ(heroes.GetName("Undo"), Localization::Instance()->GetString(26));
    EXPECT_EQ(heroes.GetName("Ticket"), Localization::Instance()->GetString(202));
    EXPECT_EQ(heroes.GetName("NoSuchHero"), "____");
    EXPECT_EQ(heroes.GetName("SheepFarmer"), heroes.FindByKey("SheepFarmer")->En);
    // The name follows the saved language at the time of the call, so the same lookup changes
    // without reloading the table.
    PlayerData::SaveString("Language", "Korean");
    EXPECT_EQ(heroes.GetName("SheepFarmer"), heroes.FindByKey("SheepFarmer")->Ko);
    ASSERT_NE(heroes.GetSpellSprite("Sword"), nullptr);
    EXPECT_EQ(heroes.GetSpellSprite("Nothing"), nullptr);
    EXPECT_EQ(heroes.FindCardSprite("SheepKnight")->name, "SheepKnight");
    EXPECT_EQ(heroes.FindCardSprite("Nobody"), nullptr);
}

TEST(BattleSquad, FillsFromASquadWithOrWithoutTheSoulFigure) {
    testgame::PlayerGame game;
    HerosData& heroes = game.heroes();
    PlayerData& player = game.player();
    // Slot 1 of the squad is left empty and slot 3 gets a key without a row, to show how both pass
    // into battle.
    player.SetDecSlot(1, 0, "SheepFarmer", 1);
    player.SetDecSlot(1, 2, "SheepFootman", 1);
    player.SetDecSlot(1, 3, "NotInTheTable", 1);
    // A leftover selection, set so that the reset to 0 below can be seen.
    heroes.selectedSlotTier = 4;

    heroes.SetHeroSlotFromPlayerDec(1);
    EXPECT_EQ(player.selectedHeroDecIndex, 1);
    EXPECT_EQ(heroes.selectedSlotTier, 0);
    // The soul figure takes battle slot 0 and moves the squad up by one: squad slot 2 becomes
    // battle slot 3. A negative index reads slot 0, whereas one past the end gives an empty key.
    EXPECT_EQ(heroes.GetHeroSlotKey(0), "Soul");
    EXPECT_EQ(heroes.GetHeroSlotKey(-3), "Soul");
    EXPECT_EQ(heroes.GetHeroSlotKey(1), "SheepFarmer");
    EXPECT_EQ(heroes.GetHeroSlotKey(2), "");  // an empty squad slot stays empty
    EXPECT_EQ(heroes.GetHeroSlotKey(3), "SheepFootman");
    EXPECT_EQ(heroes.heroSlots[4].key, "NotInTheTable");
    EXPECT_EQ(heroes.heroSlots[4].tier, 0);  // no row: no tier
    EXPECT_EQ(heroes.GetHeroSlotKey(99), "");

    // Filling from the slots directly adds no soul figure, so squad slot 0 is battle slot 0.
    heroes.SetHeroSlot(player.GetDec(1)->slots);
    EXPECT_EQ(heroes.GetHeroSlotKey(0), "SheepFarmer");
    EXPECT_EQ(heroes.GetHeroSlotKeyByTier(3), "SheepFootman");
    EXPECT_EQ(heroes.GetHeroSlotKeyByTier(7), "");

    heroes.SetHeroSlot(std::vector<std::string>{"Soul", "", "SheepKnight"});
    EXPECT_EQ(heroes.GetHeroSlotKey(1), "");
    EXPECT_EQ(heroes.heroSlots[2].tier, 4);
    // The result tells whether the slot exists, not whether the key is known. With 17 slots the
    // last index is 16, so 17 is refused even for a valid hero.
    EXPECT_TRUE(heroes.SetHeroSlot(2, "Unknown"));
    EXPECT_EQ(heroes.heroSlots[2].tier, 4);  // a key without a row keeps the slot's tier
    EXPECT_FALSE(heroes.SetHeroSlot(17, "SheepKnight"));
    // The new hero goes into the first empty slot, here slot 1 between the two filled ones, and
    // not after the last.
    heroes.AddHeroSlot("WizardSheep");
    EXPECT_EQ(heroes.GetHeroSlotKey(1), "WizardSheep");
}

TEST(BattleSquad, TheHighestTierLeavesOutTiersAboveEleven) {
    engine::Engine e;
    // Twelve has the highest tier and sits between the others, so it would win if it were not
    // skipped.
    HerosData heroes = Table({Row("Three", 3, 1), Row("Twelve", 12, 0), Row("Seven", 7, 1)});
    EXPECT_EQ(heroes.GetHeroSlotMaxTier(), 0);
    heroes.SetHeroSlot(std::vector<std::string>{"Three", "Twelve", "Seven"});
    EXPECT_EQ(heroes.GetHeroSlotMaxTier(), 7);
}

TEST(SpawnCoolDowns, TwoSecondsATierAndReadyOnceRunOut) {
    engine::Engine e;
    HerosData heroes = Table({});
    heroes.ResetSlotDelayTimes();
    heroes.SetSlotDelayTime(5);
    EXPECT_FLOAT_EQ(heroes.GetSlotDelayTime(5), 10);
    EXPECT_FLOAT_EQ(heroes.GetSlotDelayTimeAmount(5), 1);
    // The amount is the share still left: 10 - 2.5 = 7.5 s of 10 s is 0.75.
    heroes.PlaySlotDelayTimes(2.5f);
    EXPECT_FLOAT_EQ(heroes.GetSlotDelayTimeAmount(5), 0.75f);
    heroes.PlaySlotDelayTimes(8);
    // The last step may overshoot, 7.5 - 8 = -0.5, and the remainder is kept, so ready means 0 or
    // below and not exactly 0.
    EXPECT_FLOAT_EQ(heroes.GetSlotDelayTime(5), -0.5f);
    heroes.PlaySlotDelayTimes(1);  // below 0 it no longer runs
    EXPECT_FLOAT_EQ(heroes.GetSlotDelayTime(5), -0.5f);
    heroes.SetSlotDelayTime(13);
    EXPECT_FLOAT_EQ(heroes.GetSlotDelayTime(13), 26);
    // Outside tiers 0 .. 13, and tier 0 without a cool-down, nothing is left to wait for.
    heroes.SetSlotDelayTime(14);
    heroes.SetSlotDelayTime(0);
    // Tier 0 lasts 0 s, so its share must come out as 0 and not as the result of dividing zero by
    // zero. Tier 14 was set above, which must have no effect.
    for (int tier : {-1, 14, 0}) {
        EXPECT_EQ(heroes.GetSlotDelayTime(tier), 0) << tier;
        EXPECT_EQ(heroes.GetSlotDelayTimeAmount(tier), 0) << tier;
    }
}

TEST(HeroContent, TheTableHasTheRowsTheGameNames) {
    testgame::PlayerGame game;
    const HerosData& heroes = game.heroes();
    EXPECT_EQ(heroes.heroSlots.size(), 17u);
    for (const char* key : {"Soul", "SheepFarmer", "Castle", "SkullGolem", "Skull", "Tower", "Gate"})
        EXPECT_NE(heroes.FindByKey(key), nullptr) << key;
    for (const char* key : InvenData::kStarterHeroes)
        EXPECT_TRUE(IsHeroKey(key)) << key;
    // The stones HolyStone1 .. HolyStone6 take the tiers 11 .. 16 in order.
    for (int i = 1; i <= 6; ++i) {
        const SHeroDB* stone = heroes.FindByKey("HolyStone" + std::to_string(i));
        ASSERT_NE(stone, nullptr) << i;
        EXPECT_EQ(stone->Tier, 10 + i);
    }
    // Box1 is tier 100 and Box6 tier 105. They have book 0, so the lookup must accept a lowest
    // book of 0 to find them.
    for (int tier = 100; tier <= 105; ++tier) {
        const SHeroDB* box = heroes.FindByTier(tier, 0, 0);
        ASSERT_NE(box, nullptr) << tier;
        EXPECT_EQ(box->Key, "Box" + std::to_string(tier - 99));
        EXPECT_EQ(box->Book, 0);
    }
    std::set<std::string> categories, elements;
    bool melee = false, ranged = false, player = false, enemy = false;
    for (const SHeroDB& row : heroes.heroDB) {
        categories.insert(row.Category);
        elements.insert(row.Attribute);
        // Only fighting units are sorted here: no bullet name means melee, and a book above 0
        // marks the player's side. The four flags together show that each kind occurs at least
        // once.
        if (row.Category == "Unit" || row.Category == "Farmer") {
            (row.Bulletname.empty() ? melee : ranged) = true;
            (row.Book > 0 ? player : enemy) = true;
        }
    }
    for (const char* c : {"Soul", "Tower", "Castle", "Farmer", "Unit", "Skill", "Item", "Gate", "Holy"})
        EXPECT_TRUE(categories.count(c)) << c;
    for (const char* el : {"None", "Wind", "Fire", "Water", "Land", "Dark", "Light"})
        EXPECT_TRUE(elements.count(el)) << el;
    EXPECT_TRUE(melee && ranged && player && enemy);
}
