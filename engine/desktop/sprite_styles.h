#pragma once
// How a sprite without a picture is drawn: a placeholder shape styled by the sprite's name, from
// data/styles.json (see the README for the format).
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/sprite_style.h"

namespace engine {

class SpriteStyles {
  public:
    // Reads the file; a missing or bad file, or a bad field, logs a warning and keeps the defaults.
    void Load(const std::filesystem::path& file);
    // The same from JSON text; false with `error` set when it cannot be used at all.
    bool Parse(std::string_view json, std::string* error);

    // The style of an exact name; else of the glob (`*` any run, `?` one character) with the most
    // literal characters that matches, the first of equals; else the default.
    const SpriteStyle& Find(std::string_view spriteName) const;
    const SpriteStyle& defaultStyle() const { return default_; }

  private:
    struct Entry {
        std::string pattern;
        bool glob = false;
        size_t literals = 0;
        SpriteStyle style;
    };
    SpriteStyle default_;
    std::vector<Entry> entries_;  // file order
};

bool GlobMatch(std::string_view pattern, std::string_view name);

}  // namespace engine
