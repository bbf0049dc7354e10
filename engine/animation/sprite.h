#pragma once
// A sprite is a picture by name with its size in pixels; the renderer finds the picture by the name.
#include <string>

#include "engine/core/math.h"

namespace engine {

struct Sprite {
    std::string name;
    Vector2 size;
    Sprite() = default;
    Sprite(std::string name_, Vector2 size_ = {}) : name(std::move(name_)), size(size_) {}
    bool empty() const { return name.empty(); }
    bool operator==(const Sprite&) const = default;
};

}  // namespace engine
