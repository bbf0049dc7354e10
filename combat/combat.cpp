#include "combat/combat.h"

#include "combat/unit_content_check.h"
#include "combat/unit_templates.h"
#include "foundation/heros_data.h"

void RegisterCombat(engine::Engine& e) {
    RegisterUnitTemplates(e);
    e.RegisterDataLoader([](engine::Engine& engine) {
        if (const HerosData* heroes = engine.data().FindFirst<HerosData>()) CheckUnitContent(*heroes);
    });
}
