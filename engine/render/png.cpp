#include "engine/render/png.h"

#include <algorithm>

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>

namespace engine {

namespace {

// Every chunk's declared length fits in the bytes that follow it. libpng reserves a chunk's declared length
// before it reads it: a 200-byte file declaring a 2-GB text chunk would take 2 GB.
bool ChunksFit(std::span<const uint8_t> bytes) {
    size_t at = 8;
    while (at + 12 <= bytes.size()) {
        const uint32_t length = uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 |
                                uint32_t{bytes[at + 2]} << 8 | uint32_t{bytes[at + 3]};
        if (length > bytes.size() - at - 12) return false;
        if (std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0) return true;
        at += 12 + size_t{length};
    }
    return false;
}

}  // namespace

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
    if (!ChunksFit(bytes)) return fail("PNG chunk longer than its file");
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return fail("unreadable PNG");
    image.format = PNG_FORMAT_RGBA;
    if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384)
        return fail("PNG size out of range");
    // Deflate packs at most 1032 bytes into one, and a row takes at least its filter byte and a bit a pixel:
    // a header claiming more than the file's bytes can hold is refused before its w x h x 4 bytes of pixels
    // are reserved (a 69-byte file claiming 16384 x 16384 would take 1 GiB).
    const uint64_t leastRowBytes = uint64_t{image.height} * (1 + (uint64_t{image.width} + 7) / 8);
    if (leastRowBytes > uint64_t{bytes.size()} * 1032) return fail("PNG larger than its data can hold");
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
    // The header chunk alone, read here: the file may be only its first bytes, and libpng would reserve the
    // declared length of any chunk before the pixels.
    if (bytes.size() < 33 || png_sig_cmp(bytes.data(), 0, 8) != 0) return false;
    auto word = [&](size_t at) {
        return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 |
               uint32_t{bytes[at + 3]};
    };
    if (word(8) != 13 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return false;
    if (crc32(crc32(0, nullptr, 0), bytes.data() + 12, 17) != word(29)) return false;
    const uint32_t w = word(16), h = word(20);
    if (w == 0 || h == 0 || w > 0x7fffffff || h > 0x7fffffff) return false;
    if (width) *width = static_cast<int>(w);
    if (height) *height = static_cast<int>(h);
    return true;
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

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

void StopOnError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

}  // namespace

// The header, colour space and rows as libpng's simplified writer sets them for 8-bit RGBA, so both give
// the same file.
std::vector<uint8_t> EncodePngRows(int width, int height, const std::function<void(int, uint8_t*)>& row) {
    if (width <= 0 || height <= 0 || width > (1 << 24) / 4) return {};
    std::vector<uint8_t> out;
    std::vector<uint8_t> line(static_cast<size_t>(width) * 4);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, StopOnError, IgnoreWarning);
    if (!png) return {};
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        row(y, line.data());
        png_write_row(png, line.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> EncodePng(const Texture2D& texture) {
    if (texture.width() == 0 || texture.height() == 0) return {};
    return EncodePng(texture.pixels().data(), texture.width(), texture.height());
}

}  // namespace engine
