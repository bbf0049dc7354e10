// What a duel needs of the content: every arena spell named by a hero row and pictured, the spell effects
// in the effect pool, and a network view on every unit.
#include <gtest/gtest.h>

#include "combat/hero_controll.h"
#include "combat/unit_templates.h"
#include "foundation/heros_data.h"
#include "foundation/object_pooler.h"
#include "kits/network_view.h"
#include "tests/board/board_fixture.h"

namespace {

TEST(DuelContent, SpellsHeroesEffectsAndUnitViews) {
    boardtest::BoardHarness h;
    engine::Engine::CurrentScope scope(h.engine());
    const HerosData* heroes = HerosData::Instance();
    for (const char* spell :
         {"Sword", "Arrow", "Lock", "Fire", "TierUp", "Shield", "ShieldBlock", "Fog", "Reverse", "Attack"}) {
        SCOPED_TRACE(spell);
        EXPECT_NE(heroes->GetSpellSprite(spell), nullptr);
        bool named = false;
        for (const SHeroDB& row : heroes->heroDB)
            named = named || row.SpellName == spell;
        EXPECT_TRUE(named);
    }
    for (const char* tag :
         {"SpellAttackFX", "SwordHit", "SoulExplosion", "ShieldBlockFX", "ReverseGoundFX", "FogBlack"}) {
        SCOPED_TRACE(tag);
        engine::GameObject* fx = ObjectFastPooler::Instance()->SpawnFromPool(tag, {}, {});
        ASSERT_NE(fx, nullptr);
        ObjectFastPooler::Instance()->Despawn(fx);
    }
    int units = 0;
    for (const UnitPrefab& prefab : UnitPrefabs())
        for (const std::string& name : {std::string(prefab.name), "Battle" + std::string(prefab.name)}) {
            engine::GameObject* unit = ObjectPooler::Instance()->SpawnFromPool(name);
            if (!unit) continue;  // not every template has a pool
            EXPECT_NE(unit->GetComponent<kits::NetworkView>(), nullptr) << name;
            ++units;
            ObjectPooler::Instance()->Despawn(unit);
        }
    EXPECT_GE(units, 20);  // the pools of data/pools.json
}

}  // namespace
