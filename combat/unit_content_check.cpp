/*
 * Checks the hero table row by row against the enum member lists and the prefab table, and throws
 * at the first misfit. A failed lookup goes to one reporter that names the row, the column, the
 * value and the accepted values; the enum and prefab names in that message come from the same
 * tables the checks search.
 */
#include "combat/unit_content_check.h"

#include <string>

#include "combat/unit_templates.h"
#include "foundation/content.h"
#include "foundation/heros_data.h"

namespace {

template <class E>
bool IsMember(std::string_view name) {
    // The match is exact, so a different letter case counts as unknown.
    for (const EnumMember<E>& m : EnumTraits<E>::Members())
        if (m.name == name) return true;
    return false;
}

[[noreturn]] void Unknown(const SHeroDB& row, const char* column, const std::string& value,
                          const std::string& known) {
    ThrowContentError("heroes.json", "row '" + row.Key + "' has the unknown " + column + " '" + value +
                                         "' (known: " + known + ")");
}

template <class E>
std::string Members() {
    std::string out;
    for (const EnumMember<E>& m : EnumTraits<E>::Members())
        out += (out.empty() ? "" : ", ") + std::string(m.name);
    return out;
}

std::string PrefabNames() {
    std::string out;
    for (const UnitPrefab& p : UnitPrefabs())
        out += (out.empty() ? "" : ", ") + std::string(p.name);
    return out;
}

}  // namespace

void CheckUnitContent(const HerosData& heroes) {
    // "Holy" marks the idle run's holy stones, which the idle hero panel tells apart by this text.
    for (const SHeroDB& row : heroes.heroDB) {
        if (!IsMember<Category>(row.Category) && row.Category != "Holy")
            Unknown(row, "Category", row.Category, Members<Category>() + ", Holy");
        if (!IsMember<Element>(row.Attribute)) Unknown(row, "Attribute", row.Attribute, Members<Element>());
        const UnitPrefab* prefab = FindUnitPrefab(row.Prefab);
        // `Unknown` does not return, so `prefab` is not null when its layer is read below.
        if (!prefab) Unknown(row, "Prefab", row.Prefab, PrefabNames());
        if (row.Targettype != "All" && row.Targettype != "Land" && row.Targettype != "Air")
            Unknown(row, "Targettype", row.Targettype, "All, Land, Air");
        // A row with the Prefab "Flyer" must have the Type "Air"; "Land" there throws, though it
        // is a known layer.
        if (row.Type != prefab->layer)
            ThrowContentError("heroes.json",
                              "row '" + row.Key + "' has the Type '" + row.Type + "', but its Prefab '" +
                                  row.Prefab + "' stands on the layer '" + std::string(prefab->layer) + "'");
    }
}
