/*
 * Checks the PNG encoder and decoder against each other and against byte arrays written out by
 * hand. Textures are filled, encoded to a byte vector and decoded back, and the raw pixel vectors
 * are compared. The refusal cases look at the returned value and at the error text, so the exact
 * wording of two decoder messages is pinned here. Encoding row by row is held to the same bytes as
 * encoding a whole texture.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/png.h"

TEST(Png, RoundTripKeepsEveryPixel) {
    engine::Texture2D t(3, 2);
    // The four pixels left unset count too, since the whole pixel vector is compared at the end.
    t.SetPixel(0, 0, engine::Color(1, 0, 0, 1));
    t.SetPixel(2, 1, engine::Color(0, 0, 1, 0.5f));
    std::vector<uint8_t> png = engine::EncodePng(t);
    // The PNG signature alone takes eight bytes, so a bigger result has something after it.
    ASSERT_GT(png.size(), 8u);
    auto back = engine::DecodePng(png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width(), 3);
    EXPECT_EQ(back->height(), 2);
    EXPECT_EQ(back->pixels(), t.pixels());
}

TEST(Png, BadBytesAreAnErrorNotACrash) {
    std::string error;
    std::vector<uint8_t> junk = {1, 2, 3};
    EXPECT_FALSE(engine::DecodePng(junk, &error));
    EXPECT_FALSE(error.empty());
    engine::Texture2D kept(2, 2);
    kept.SetPixel(1, 1, engine::Color::red());
    EXPECT_FALSE(engine::DecodePngInto(junk, kept));
    EXPECT_EQ(kept.width(), 2);  // a failed decode leaves the texture as it was
    EXPECT_EQ(kept.GetPixel(1, 1), engine::Color::red());
    engine::Texture2D t(4, 4);
    std::vector<uint8_t> png = engine::EncodePng(t);
    // The half that is left still begins with the PNG signature, so this refusal comes from the
    // lost tail, unlike that of the junk above.
    png.resize(png.size() / 2);  // cut in the middle
    EXPECT_FALSE(engine::DecodePng(png, &error));
    EXPECT_TRUE(engine::EncodePng(engine::Texture2D(0, 0)).empty());
}

TEST(Png, AHeaderClaimingMoreThanItsDataCanHoldIsRefused) {
    // 16384 x 16384 grey pixels from 64 bytes of rows.
    const std::vector<uint8_t> claim = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x40, 0x00, 0x08, 0x00, 0x00, 0x00,
        0x00, 0x8c, 0xa3, 0x4f, 0x58, 0x00, 0x00, 0x00, 0x0c, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x9c, 0x63, 0x60, 0xa0, 0x0c, 0x00, 0x00, 0x00, 0x40, 0x00, 0x01, 0xb7, 0x34, 0x7c,
        0xef, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // The size is big-endian, so 00 00 40 00 is 16384. Reading it succeeds because only the
    // decoder weighs the claimed size against the data.
    int w = 0, h = 0;
    ASSERT_TRUE(engine::ReadPngSize(claim, &w, &h));
    EXPECT_EQ(w, 16384);
    std::string error;
    EXPECT_FALSE(engine::DecodePng(claim, &error));
    EXPECT_EQ(error, "PNG larger than its data can hold");
    // A large picture of one colour packs far tighter than that and still decodes.
    engine::Texture2D flat(1024, 512);
    // 1024 x 512 pixels of four bytes are 2 MiB, so a limit set too tight would refuse this valid
    // file.
    auto back = engine::DecodePng(engine::EncodePng(flat), &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->pixels(), flat.pixels());
}

TEST(Png, RowsHandedOverOneAtATimeMakeTheSameFile) {
    // Pictures of noise and of flat runs (which compress alike), odd sizes, see-through pixels.
    const struct {
        int w, h;
        bool flat;
    } cases[] = {{1, 1, false}, {37, 5, false}, {720, 64, true}, {301, 211, false}};
    // The fixed start value gives the same noise on each run. The state carries over from case to
    // case, so reordering the cases changes their pixels.
    uint32_t state = 12345;
    for (const auto& c : cases) {
        engine::Texture2D t(c.w, c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                state = state * 1664525u + 1013904223u;
                // In the flat case v steps through 0, 0.5 and 1 in blocks 50 wide and 7 high: x =
                // 120, y = 10 gives (2 + 1) % 3 = 0.
                const float v = c.flat ? static_cast<float>((x / 50 + y / 7) % 3) / 2.0f
                                       : static_cast<float>(state >> 8 & 255) / 255.0f;
                // The multiplier and the increment are both odd, so the low bit of state flips at
                // each step and pixels with alpha 1 alternate with pixels whose alpha is v.
                t.SetPixel(x, y,
                           engine::Color(v, 1 - v, static_cast<float>(state >> 24) / 255.0f,
                                         (state & 1) != 0 ? 1.0f : v));
            }
        const std::vector<uint8_t>& px = t.pixels();
        // The copy relies on rows lying back to back at four bytes a pixel: at width 37, row 2
        // starts at byte 2 * 37 * 4 = 296.
        const std::vector<uint8_t> rows = engine::EncodePngRows(c.w, c.h, [&](int y, uint8_t* out) {
            std::copy_n(px.begin() + static_cast<ptrdiff_t>(y) * c.w * 4, c.w * 4, out);
        });
        EXPECT_EQ(rows, engine::EncodePng(t)) << c.w << " x " << c.h;
    }
    EXPECT_TRUE(engine::EncodePngRows(0, 3, [](int, uint8_t*) {}).empty());
}

TEST(Png, AChunkDeclaringMoreThanTheFileHoldsIsRefusedBeforeItIsReserved) {
    // 60 x 40 pixels and then a text chunk declaring almost 2 GB, in 118 bytes.
    const std::vector<uint8_t> bytes = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
        0x00, 0x00, 0x3c, 0x00, 0x00, 0x00, 0x28, 0x08, 0x06, 0x00, 0x00, 0x00, 0xa2, 0xbb, 0x99, 0xff, 0x76,
        0x00, 0x00, 0x00, 0x69, 0x54, 0x58, 0x74, 0x43, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0xed, 0xcf, 0x01,
        0x0d, 0x00, 0x00, 0x0c, 0xc2, 0x30, 0xfc, 0x9b, 0xfe, 0x75, 0x10, 0xba, 0x64, 0x02, 0x9a, 0x4b, 0x6e,
        0xe9, 0x00, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x02,
        0xf7, 0xc7, 0x83, 0x06, 0x06, 0x03, 0x03, 0x06, 0x06, 0x06, 0x0f, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06,
        0x06, 0x06, 0x06, 0x06, 0xae, 0xef, 0x01, 0x5f, 0xcf, 0x05, 0x85, 0x4f, 0xc3, 0x8b, 0x88, 0x82};
    int w = 0, h = 0;
    // The header ends at byte 33: signature 8, length 4, type 4, data 13, checksum 4. The next
    // four bytes, 76 00 00 00, declare a chunk of 1979711488 bytes.
    ASSERT_TRUE(engine::ReadPngSize(bytes, &w, &h));
    EXPECT_EQ(w, 60);
    EXPECT_EQ(h, 40);
    // The size reads from the header alone, as from a file's first bytes.
    EXPECT_TRUE(engine::ReadPngSize(std::span(bytes).first(33), &w, &h));
    std::string error;
    EXPECT_FALSE(engine::DecodePng(bytes, &error));
    // The exact message shows that the length check refused the file, and not some later step.
    EXPECT_EQ(error, "PNG chunk longer than its file");
}
