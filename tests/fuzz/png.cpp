// PNG decoding: a picture the decoder takes has the size the header check reads (the download gate trusts
// that check to turn away pictures over its caps before decoding), stays within the decoder's own cap, and
// encodes and decodes back to the same pixels; bytes it refuses leave the texture as it was.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/render/png.h"
#include "engine/render/texture.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    int w = -1, h = -1;
    const bool header = engine::ReadPngSize(bytes, &w, &h);
    if (header) FUZZ_CHECK(w >= 0 && h >= 0);

    engine::Texture2D texture;
    texture.Resize(2, 1);
    const std::vector<uint8_t> before = texture.pixels();
    std::string error;
    if (!engine::DecodePngInto(bytes, texture, &error)) {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(texture.width() == 2 && texture.height() == 1 && texture.pixels() == before);
        return 0;
    }
    FUZZ_CHECK(header);
    FUZZ_CHECK(texture.width() == w && texture.height() == h);
    FUZZ_CHECK(w >= 1 && h >= 1 && w <= 16384 && h <= 16384);
    FUZZ_CHECK(texture.pixels().size() == static_cast<size_t>(w) * h * 4);

    const std::vector<uint8_t> encoded = engine::EncodePng(texture);
    auto again = engine::DecodePng(encoded);
    FUZZ_CHECK(again != nullptr);
    FUZZ_CHECK(again->width() == w && again->height() == h && again->pixels() == texture.pixels());
    return 0;
}
