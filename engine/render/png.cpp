#include "engine/render/png.h"

#include <algorithm>

#include <png.h>

#include <cstring>

namespace engine {

bool DecodePngInto(std::span<const uint8_t> bytes, Texture2D& into, std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    auto fail = [&](const char* what) {
        if (error) *error = image.message[0] ? std::string(image.message) : std::string(what);
        png_image_free(&image);
        return false;
    };
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return fail("not a PNG");
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return fail("unreadable PNG");
    image.format = PNG_FORMAT_RGBA;
    if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384)
        return fail("PNG size out of range");
    std::vector<uint8_t> px(static_cast<size_t>(image.width) * image.height * 4);
    if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) return fail("damaged PNG");
    into.Resize(static_cast<int>(image.width), static_cast<int>(image.height));
    into.mutablePixels().swap(px);
    return true;
}

std::unique_ptr<Texture2D> DecodePng(std::span<const uint8_t> bytes, std::string* error) {
    auto tex = std::make_unique<Texture2D>();
    if (!DecodePngInto(bytes, *tex, error)) return nullptr;
    return tex;
}

bool ReadPngSize(std::span<const uint8_t> bytes, int* width, int* height) {
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    const bool ok = png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) != 0;
    if (ok) {
        if (width) *width = static_cast<int>(std::min<png_uint_32>(image.width, 0x7fffffff));
        if (height) *height = static_cast<int>(std::min<png_uint_32>(image.height, 0x7fffffff));
    }
    png_image_free(&image);
    return ok;
}

std::vector<uint8_t> EncodePng(const uint8_t* rgba, int width, int height) {
    if (!rgba || width <= 0 || height <= 0) return {};
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba, 0, nullptr)) return {};
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba, 0, nullptr)) return {};
    out.resize(size);
    return out;
}

std::vector<uint8_t> EncodePng(const Texture2D& texture) {
    if (texture.width() == 0 || texture.height() == 0) return {};
    return EncodePng(texture.pixels().data(), texture.width(), texture.height());
}

}  // namespace engine
