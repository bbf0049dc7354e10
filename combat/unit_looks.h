#pragma once
// How units and board figures look while they have no pictures, read from their hero row so that the
// board and the field can be told apart at a glance: the colour of the row's attribute, the shape of its
// category, the initial of its key and its tier written on it, and a red border on enemies (rows that no
// chapter holds, and the skins that units of the enemy side wear).
#include <optional>
#include <string>

#include "engine/core/engine.h"
#include "engine/render/sprite_style.h"
#include "foundation/heros_data.h"

// The look of `row` in its plain skin, or with `enemySkin` in the skins "2" and "R" of the enemy side.
// None for the kinds that keep their pattern of data/styles.json (the Soul figure, holy stones, boxes,
// skills).
std::optional<engine::SpriteStyle> UnitLook(const SHeroDB& row, bool enemySkin);
// The initial of the row's key; a hero's or an enemy's followed by its tier (1 to 99, the board's tiers).
std::string UnitLabel(const SHeroDB& row);
// Gives every skin of every row with a look that look, by the name its skeleton draws.
void SetUnitLooks(engine::Engine& e, const HerosData& heroes);
