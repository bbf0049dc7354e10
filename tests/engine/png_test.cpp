#include <gtest/gtest.h>

#include "engine/render/png.h"

TEST(Png, RoundTripKeepsEveryPixel) {
    engine::Texture2D t(3, 2);
    t.SetPixel(0, 0, engine::Color(1, 0, 0, 1));
    t.SetPixel(2, 1, engine::Color(0, 0, 1, 0.5f));
    std::vector<uint8_t> png = engine::EncodePng(t);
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
    png.resize(png.size() / 2);  // cut in the middle
    EXPECT_FALSE(engine::DecodePng(png, &error));
    EXPECT_TRUE(engine::EncodePng(engine::Texture2D(0, 0)).empty());
}
