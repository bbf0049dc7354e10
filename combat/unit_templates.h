#pragma once
// The unit templates, one pair per hero-table `Prefab`: the board figure under the Prefab's name and the
// battle unit under "Battle" + the name, both on the layer of the Prefab's rows' `Type`; and the effect
// templates the units take from the effect pool.
#include <span>
#include <string_view>

#include "engine/core/engine.h"

struct UnitPrefab {
    std::string_view name;      // the rows' Prefab
    std::string_view skeleton;  // data/skeletons/<skeleton>.json
    std::string_view layer;     // the rows' Type: "Land" or "Air"
    float lift = 0;             // height of the skeleton above the ground (fliers)
    bool weapon = false;        // a weapon hit box follows the attack clip's "weapon" box
};

// The layers units stand on.
inline constexpr int kLandLayer = 8;
inline constexpr int kAirLayer = 9;

std::span<const UnitPrefab> UnitPrefabs();
const UnitPrefab* FindUnitPrefab(std::string_view name);

// Names the unit layers and registers every unit and effect template.
void RegisterUnitTemplates(engine::Engine& e);
