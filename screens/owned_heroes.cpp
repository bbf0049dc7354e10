#include "screens/owned_heroes.h"

#include <vector>

#include "foundation/heros_data.h"
#include "foundation/inven_data.h"

Inventory* RandomOwnedHero(int tier) {
    const HerosData* heroes = HerosData::Instance();
    if (!heroes) return nullptr;
    std::vector<Inventory*> owned;
    for (const auto& entry : InvenData::inventories()) {
        if (entry->tier != tier) continue;
        const SHeroDB* row = heroes->FindByKey(entry->key);
        if (row && row->Book >= 1) owned.push_back(entry.get());
    }
    if (owned.empty()) return nullptr;
    return owned[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(owned.size())))];
}
