#pragma once
// PNG encode and decode (libpng), to and from RGBA textures.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/render/texture.h"

namespace engine {

// Any PNG (palette, grey, 16-bit, interlaced) as 8-bit RGBA, resizing `into`; false (and `into` left as
// it was) for bytes that are not a valid PNG.
bool DecodePngInto(std::span<const uint8_t> bytes, Texture2D& into, std::string* error = nullptr);
// The width and height a PNG declares, read from its header without decoding the pixels; false for bytes
// that are not a PNG.
bool ReadPngSize(std::span<const uint8_t> bytes, int* width, int* height);
// The same into a new texture; null on failure.
std::unique_ptr<Texture2D> DecodePng(std::span<const uint8_t> bytes, std::string* error = nullptr);
// Writes RGBA pixels as a PNG; empty when the texture has no pixels.
std::vector<uint8_t> EncodePng(const Texture2D& texture);
std::vector<uint8_t> EncodePng(const uint8_t* rgba, int width, int height);
// The same file from rows handed over one at a time: `row(y, out)` writes row y (0 at the top) as
// width x 4 RGBA bytes into `out`. Needs one row of memory, not a picture's; empty on a failure.
std::vector<uint8_t> EncodePngRows(int width, int height, const std::function<void(int, uint8_t*)>& row);

}  // namespace engine
