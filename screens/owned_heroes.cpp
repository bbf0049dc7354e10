/*
 * Narrows the shared inventory to the drawable heroes of one tier and picks among them by a
 * uniform random index.
 */
#include "screens/owned_heroes.h"

#include "foundation/heros_data.h"
#include "foundation/inven_data.h"

std::vector<Inventory*> OwnedHeroes(int tier) {
    std::vector<Inventory*> owned;
    const HerosData* heroes = HerosData::Instance();
    if (!heroes) return owned;
    for (const auto& entry : InvenData::inventories()) {
        if (entry->tier != tier) continue;
        const SHeroDB* row = heroes->FindByKey(entry->key);
        // The pointers are borrowed: the inventory keeps ownership of its entries.
        if (row && row->Book >= 1) owned.push_back(entry.get());
    }
    return owned;
}

Inventory* RandomOwnedHero(const std::vector<Inventory*>& owned) {
    if (owned.empty()) return nullptr;
    // The upper bound must be exclusive: three heroes give index 0, 1 or 2.
    return owned[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(owned.size())))];
}

Inventory* RandomOwnedHero(int tier) {
    return RandomOwnedHero(OwnedHeroes(tier));
}
