#pragma once
// RGBA pixels: textures made at run time (downloads, loaded pictures, captures) and decoded images.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class Texture2D : public Object {
  public:
    Texture2D(int width = 2, int height = 2) { Resize(width, height); }

    int width() const { return width_; }
    int height() const { return height_; }
    // Row 0 is the top row; 4 bytes per pixel, R G B A.
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    std::vector<uint8_t>& mutablePixels() {
        ++version_;
        return pixels_;
    }
    void Resize(int width, int height) {
        width_ = width > 0 ? width : 0;
        height_ = height > 0 ? height : 0;
        pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
        ++version_;
    }
    void SetPixel(int x, int y, Color c);
    Color GetPixel(int x, int y) const;
    // Grows whenever the pixels change, so a renderer knows when to upload them again.
    uint64_t version() const { return version_; }

  private:
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
    uint64_t version_ = 0;
};

}  // namespace engine
