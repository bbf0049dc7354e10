/*
 * Turns hero rows into placeholder styles and registers them under skin names. The category picks
 * the shape or rules a look out, the attribute picks the fill and letter colours from a fixed
 * table, and the side picks the border. The registering loop asks for each row's look twice, plain
 * and enemy, and stores the enemy one under two names.
 */
#include "combat/unit_looks.h"

#include <string_view>

#include "combat/unit_templates.h"
#include "engine/render/draw_list.h"
#include "engine/ui/ui_graphics.h"

namespace {

struct AttributeColours {
    std::string_view attribute;
    const char* fill;
    const char* label;
};

// The attribute colours of the hero cards; dark letters on the light ones.
constexpr AttributeColours kAttributes[] = {
    {"Wind", "#7FD8C0", "#102020"}, {"Fire", "#E8603C", "#FFFFFF"}, {"Water", "#3C8CE8", "#FFFFFF"},
    {"Land", "#A07A3C", "#FFFFFF"}, {"Dark", "#5A3C8C", "#FFFFFF"}, {"Light", "#F0E070", "#201808"},
};
// Serves the attribute "None" and also one that the table above lacks, so the lookup has an answer
// for any text.
constexpr AttributeColours kNoAttribute = {"None", "#9AA0A8", "#101418"};

constexpr const char* kPlayerBorder = "#F4F0E0";
constexpr const char* kEnemyBorder = "#8A1410";
constexpr float kPlayerBorderWidth = 3;
constexpr float kEnemyBorderWidth = 6;

engine::Color Html(const char* text) {
    engine::Color c;
    engine::ParseHtmlColor(text, &c);
    return c;
}

const AttributeColours& ColoursOf(std::string_view attribute) {
    for (const AttributeColours& a : kAttributes)
        if (a.attribute == attribute) return a;
    return kNoAttribute;
}

}  // namespace

std::string UnitLabel(const SHeroDB& row) {
    std::string label = row.Key.empty() ? std::string() : row.Key.substr(0, 1);
    const bool footUnit = row.Category == "Unit" || row.Category == "Farmer";
    // A "Unit" row with the key "Knight" and tier 3 gives "K3"; tier 0 or 100, or the category
    // "Tower", leaves the bare "K".
    if (footUnit && row.Tier >= 1 && row.Tier <= 99) label += std::to_string(row.Tier);
    return label;
}

std::optional<engine::SpriteStyle> UnitLook(const SHeroDB& row, bool enemySkin) {
    engine::SpriteStyle look;
    const std::string_view category = row.Category;
    if (category == "Unit") {
        look.shape = engine::PlaceholderShape::RoundRect;
        look.radius = 16;
    } else if (category == "Farmer") {
        look.shape = engine::PlaceholderShape::Circle;
    } else if (category == "Tower" || category == "Castle" || category == "Gate") {
        look.shape = engine::PlaceholderShape::Rect;
    } else {
        return std::nullopt;
    }
    const AttributeColours& colours = ColoursOf(row.Attribute);
    look.fill = Html(colours.fill);
    look.labelColor = Html(colours.label);
    // Foot units no chapter holds are the enemies' own; buildings serve both sides.
    const bool enemy = enemySkin || (row.Book == 0 && (category == "Unit" || category == "Farmer"));
    // A "Unit" row with Book 0 gets the enemy border even in its plain skin; a "Tower" row with
    // Book 0 gets it only when `enemySkin` is set.
    look.border = Html(enemy ? kEnemyBorder : kPlayerBorder);
    look.borderWidth = enemy ? kEnemyBorderWidth : kPlayerBorderWidth;
    look.label = true;
    look.text = UnitLabel(row);
    return look;
}

void SetUnitLooks(engine::Engine& e, const HerosData& heroes) {
    engine::Graphics& graphics = e.System<engine::Graphics>();
    for (const SHeroDB& row : heroes.heroDB) {
        const UnitPrefab* prefab = FindUnitPrefab(row.Prefab);
        if (!prefab) continue;
        // With the skeleton "unit_knight" and the key "Rook" the names are "unit_knight/Rook",
        // "unit_knight/Rook2" and "unit_knight/RookR".
        const std::string skin = std::string(prefab->skeleton) + "/" + row.Key;
        if (std::optional<engine::SpriteStyle> plain = UnitLook(row, false)) graphics.SetStyle(skin, *plain);
        if (std::optional<engine::SpriteStyle> enemy = UnitLook(row, true)) {
            graphics.SetStyle(skin + "2", *enemy);
            graphics.SetStyle(skin + "R", *enemy);
        }
    }
}
