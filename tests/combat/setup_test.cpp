/*
 * Spawns units and board figures and checks what set-up leaves on them: level, stats, tile value,
 * skin, tag, facing and their place in the stage's tower and castle lists. Battle units come from
 * Spawn and board figures from SpawnFigure, and some tests hand copies back with Despawn before
 * they spawn again. Expected stats are looked up in the hero table through Row, and one test
 * writes tiers into that table before spawning. Registration is checked over two spawns of the
 * same copy, with the stage's records cleared in between.
 */
#include <gtest/gtest.h>

#include "foundation/object_pooler.h"
#include "tests/combat/combat_fixture.h"

using namespace combattest;

namespace {

engine::Vector3 At(float x) {
    return {x, 0, 0};
}

// Hands out the live table row and not a copy, so a change made through it is seen by later
// spawns. The key must exist in the table.
const SHeroDB& Row(std::string_view key) {
    return *HerosData::Instance()->FindByKey(key);
}

}  // namespace

TEST(UnitSetUp, RanksCountTwoLevelsFromTheSecondOn) {
    // Each rank past the first adds two levels: 5 + 2 * (3 - 1) = 9. Ranks 0 and 1 add nothing.
    EXPECT_EQ(HeroControll::EffectiveLevel(5, 0), 5);
    EXPECT_EQ(HeroControll::EffectiveLevel(5, 1), 5);
    EXPECT_EQ(HeroControll::EffectiveLevel(5, 3), 9);
    BattleHarness h;
    HeroControll* rank0 = h.Spawn(Whos::Player, "SheepKnight", 5, At(-3), At(-3), 0);
    HeroControll* rank1 = h.Spawn(Whos::Player, "SheepKnight", 5, At(-2), At(-2), 1);
    HeroControll* rank3 = h.Spawn(Whos::Player, "SheepKnight", 5, At(-1), At(-1), 3);
    EXPECT_EQ(rank0->stat.maxHealth, rank1->stat.maxHealth);
    EXPECT_EQ(rank3->stat.level, 9);
    EXPECT_EQ(rank3->stat.maxHealth, HerosData::GetStat(Row("SheepKnight"), 9).maxHealth);
    EXPECT_EQ(rank3->health, rank3->stat.maxHealth);
    EXPECT_EQ(rank3->shield, rank3->stat.maxShield);
    // The level field keeps the plain 5, while stat.level has the rank worked in. SetLevel then
    // takes its number as final: 2 stays 2 and does not become the 6 that rank 3 would make of it.
    EXPECT_EQ(rank3->level, 5);
    EXPECT_EQ(rank3->rankLevel, 3);
    rank3->SetLevel(2);
    EXPECT_EQ(rank3->stat.level, 2);
}

TEST(UnitSetUp, BoardFiguresTileValueTierTextAndTag) {
    BattleHarness h;
    struct Case {
        const char* key;
        int tier;  // written into the row for the case
        int tile;
        int blockValue;
        bool tierShown;
    };
    // Tile 0 still counts as a block value of 1. The tier text shows at tiers 1 and 99 and is
    // hidden at 0 and 100.
    const Case cases[] = {
        {"SheepFarmer", 0, 0, 1, false}, {"SheepFarmer", 1, 1, 1, true},
        {"SheepFarmer", 99, 5, 5, true}, {"SheepFarmer", 100, 100, 100, false},
        {"Box1", 100, 100, 100, false},
    };
    SHeroDB& farmer = const_cast<SHeroDB&>(Row("SheepFarmer"));
    const int tier = farmer.Tier;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " tier " + std::to_string(c.tier));
        // The figure takes its tier from the table during the spawn, so the row has to be written
        // first.
        const_cast<SHeroDB&>(Row(c.key)).Tier = c.tier;
        HeroControll* figure = h.SpawnFigure(Whos::Enemy, c.key, c.tile, At(0));
        ASSERT_NE(figure, nullptr);
        EXPECT_FALSE(figure->isBattle);
        EXPECT_EQ(figure->blockValue, c.blockValue);
        EXPECT_EQ(figure->tier, c.tier);
        EXPECT_EQ(figure->tierText->gameObject()->activeSelf(), c.tierShown);
        EXPECT_EQ(figure->gameObject()->tag(), "EnemyBlock");
        ObjectPooler::Instance()->Despawn(figure->gameObject());
        farmer.Tier = tier;
    }
}

TEST(UnitSetUp, SkinBySideCategoryAndPrefab) {
    BattleHarness h;
    struct Case {
        Whos side;
        const char* key;
        const char* skin;
    };
    const Case cases[] = {
        {Whos::Enemy, "SheepKnight", "SheepKnight2"},  // Knight, Unit
        {Whos::Player, "SheepKnight", "SheepKnight"},
        {Whos::Enemy, "SkullRhino", "SkullRhino2"},   // Rhino, Farmer
        {Whos::Enemy, "Skull", "Skull2"},             // Hero, Unit
        {Whos::Enemy, "SkullGolem", "SkullGolem2"},   // Golem, Unit
        {Whos::Enemy, "FlyingSheep", "FlyingSheep"},  // another template keeps its skin
        {Whos::Enemy, "Tower", "TowerR"},
        {Whos::Player, "Tower", "Tower"},
        {Whos::Enemy, "Castle", "Castle"},
        {Whos::Enemy, "Gate", "Gate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.side == Whos::Enemy ? " enemy" : " player"));
        HeroControll* unit = h.Spawn(c.side, c.key, 1, At(0));
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->runtimeSkeletonAnimation->skin(), c.skin);
        EXPECT_EQ(unit->gameObject()->tag(), c.side == Whos::Enemy ? "Enemy" : "Player");
        EXPECT_FALSE(unit->tierText->gameObject()->activeSelf());
        EXPECT_TRUE(unit->battleUI->activeSelf());
        // A unit carries a health bar for either side and shows just its own: index 0 for the
        // player, 1 for the enemy.
        EXPECT_EQ(unit->healthUI[0]->gameObject()->activeSelf(), c.side == Whos::Player);
        EXPECT_EQ(unit->healthUI[1]->gameObject()->activeSelf(), c.side == Whos::Enemy);
        ObjectPooler::Instance()->Despawn(unit->gameObject());
    }
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(h.errors().empty()) << h.errors().front();
}

TEST(UnitSetUp, BattleEntryFacesItsDestinationAndStaysHome) {
    BattleHarness h;
    HeroControll* unit = h.Spawn(Whos::Player, "SheepKnight", 1, At(-4), At(3));
    EXPECT_TRUE(unit->runtimeSkeletonAnimation->flipX);  // heading right: mirrored
    // startPos holds the destination and not the spawn point: the unit appears at -4 but belongs
    // at 3.
    EXPECT_EQ(unit->startPos, At(3));
    EXPECT_EQ(unit->squadIndex, -1);
    h.StepSeconds(1);
    EXPECT_EQ(unit->transform()->position(), At(-4));  // nothing walks outside the idle mode
    HeroControll* enemy = h.Spawn(Whos::Enemy, "SkullKnight", 1, At(4), At(-3));
    EXPECT_FALSE(enemy->runtimeSkeletonAnimation->flipX);
}

TEST(UnitSetUp, TowersPlayCreateFirstAndRegisterOncePerSpawn) {
    BattleHarness h;
    HeroControll* enemy = h.Spawn(Whos::Enemy, "Skull", 1, At(3));
    HeroControll* tower = h.Spawn(Whos::Player, "Tower", 1, At(-3));
    // The tower has a target from the start, so a late attack can only be due to the Create state
    // and not to a missing enemy.
    tower->target = enemy->gameObject();
    tower->targetHero = enemy;
    Starts starts(tower);
    h.StepSeconds(3.1);  // Create starts at the end of the first idle step, 0.2 s in
    EXPECT_EQ(starts.list, std::vector<CharacterState>{CharacterState::Create});
    // Create began at 0.2 s, was still running at 3.1 s and must have given way to Idle by 3.25 s.
    h.StepSeconds(0.15);
    EXPECT_EQ(starts.list, (std::vector<CharacterState>{CharacterState::Create, CharacterState::Idle}));
    h.StepSeconds(0.3);
    EXPECT_EQ(starts.list.back(), CharacterState::Attack);  // only now does it act
    ASSERT_EQ(Stage().playerTowers[0], tower);
    EXPECT_FLOAT_EQ(Stage().playerMaxHealth, tower->stat.maxHealth);

    // The same copy again, in a new battle: the enable handler's re-entry registers nothing, the spawn does.
    ObjectPooler::Instance()->Despawn(tower->gameObject());
    // The entries are emptied but the size is kept, so the respawn finds slot 0 free again.
    Stage().playerTowers.assign(Stage().playerTowers.size(), nullptr);
    Stage().playerMaxHealth = 0;
    HeroControll* again = h.Spawn(Whos::Player, "Tower", 1, At(-2));
    ASSERT_EQ(again, tower);
    EXPECT_EQ(Stage().playerTowers[0], tower);
    // An empty second slot and a total of one tower's health show a single registration; a double
    // one would take slot 1 or count the health twice.
    EXPECT_EQ(Stage().playerTowers[1], nullptr);
    EXPECT_FLOAT_EQ(Stage().playerMaxHealth, tower->stat.maxHealth);

    HeroControll* gate = h.Spawn(Whos::Enemy, "Gate", 1, At(5));
    EXPECT_EQ(Stage().castles[1], gate);
    EXPECT_EQ(gate->runtimeSkeletonAnimation->GetCurrent(0)->animationName(), "Idle");
}

TEST(UnitSetUp, FiguresByKeyAndByTileValue) {
    BattleHarness h;
    HeroControll* figure = h.SpawnFigure(Whos::Player, "SheepFarmer", 1, At(0));
    figure->Set(3, Whos::Enemy, "", 2);  // no key: nothing changes
    EXPECT_EQ(figure->key, "SheepFarmer");
    // The stat level follows the last argument, 2; the 3 in front is the tile value.
    figure->Set(3, Whos::Enemy, "SheepPike", 2);
    EXPECT_EQ(figure->key, "SheepPike");
    EXPECT_EQ(figure->stat.level, 2);
    EXPECT_EQ(figure->spellIcon->sprite.name, "icon_spell_lock");  // by key the icon shows the spell
    HerosData::Instance()->SetHeroSlot(std::vector<std::string>{"Soul", "SheepMilita"});
    // Without a key the tile value chooses one: 2 picks the second hero slot, and the side goes
    // back to Player. Tile 102 gives Box3, counting from Box1 at 100 as in the tier cases.
    figure->Set(2, 1);
    EXPECT_EQ(figure->key, "SheepMilita");
    EXPECT_EQ(figure->whos, Whos::Player);
    figure->Set(102, 1);
    EXPECT_EQ(figure->key, "Box3");
}
