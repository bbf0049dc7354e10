/*
 * Registers the unit and battle templates, then a data loader that checks the content tables
 * against them. The loader looks up the hero, pool and stage tables in the engine's data, and a
 * missing hero or stage table skips its own checks. Broken references go to ThrowContentError with
 * the row or stage that holds them.
 */
#include "combat/combat.h"

#include "combat/battle_templates.h"
#include "combat/unit_content_check.h"
#include "combat/unit_looks.h"
#include "combat/unit_templates.h"
#include "foundation/content.h"
#include "foundation/heros_data.h"
#include "foundation/object_pooler.h"
#include "foundation/stage_data.h"

void RegisterCombat(engine::Engine& e) {
    RegisterUnitTemplates(e);
    RegisterBattleTemplates(e);
    e.RegisterDataLoader([](engine::Engine& engine) {
        if (const HerosData* heroes = engine.data().FindFirst<HerosData>()) {
            CheckUnitContent(*heroes);
            SetUnitLooks(engine, *heroes);
            const PoolTable* pools = engine.data().FindFirst<PoolTable>();
            for (const SHeroDB& row : heroes->heroDB) {
                if (row.Bulletname.empty()) continue;
                bool pooled = false;
                // Without a pool table `pooled` stays false, so a row that names a projectile is
                // then reported.
                if (pools)
                    for (const PoolRecord& r : pools->records.effectPool)
                        pooled = pooled || r.tag == row.Bulletname;
                // Both halves are needed: a projectile with a template but no effect pool record
                // is reported as well.
                if (!engine.HasTemplate(row.Bulletname) || !pooled)
                    ThrowContentError("heroes.json", "row '" + row.Key + "' shoots '" + row.Bulletname +
                                                         "', which is no projectile of the effect pool");
            }
        }
        if (const StageData* stage = engine.data().FindFirst<StageData>())
            for (const StageTemplate& s : stage->stages)
                if (!engine.HasTemplate(s.prefab))
                    ThrowContentError("stage_data.json", "the stage '" + s.name + "' names the template '" +
                                                             s.prefab + "', which does not exist");
    });
}
