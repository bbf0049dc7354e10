#pragma once
// How a sprite without a picture is drawn: a placeholder shape of a style. The desktop renderer reads the
// styles of data/styles.json by name; the game may set styles of its own by name at run time (Graphics).
#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/core/math.h"

namespace engine {

enum class PlaceholderShape : uint8_t { Rect, RoundRect, Circle };

struct SpriteStyle {
    Color fill = Color(0.55f, 0.55f, 0.55f, 1);
    Color border = Color(0.24f, 0.24f, 0.24f, 1);
    float borderWidth = 2;
    PlaceholderShape shape = PlaceholderShape::Rect;
    float radius = 12;  // corner radius of a round rect, pixels
    bool label = true;  // write the label (or the sprite's name) on it
    Color labelColor = Color::white();
    std::string text;  // when set, written in place of the label
};

// Styles set by exact sprite name while the game runs; `version` grows with every change, so a renderer
// knows when the pictures it made from them are out of date.
struct RuntimeStyles {
    std::unordered_map<std::string, SpriteStyle> byName;
    uint64_t version = 0;
};

}  // namespace engine
