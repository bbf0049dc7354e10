// What the engine tells game code of the device: the input focus, the screen's density, the product name,
// and a capture of the drawn frame, in a window and headless alike.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/render/draw_list.h"
#include "tests/support/driver.h"

namespace {

// Keeps the number of quads of the last frame it drew as that frame's red channel.
class CountingRenderer : public engine::Renderer {
  public:
    void Render(const engine::DrawList& frame) override {
        ++renders;
        quads = static_cast<int>(frame.commands.size());
    }
    void CaptureInto(engine::Texture2D& out) const override {
        out.Resize(2, 1);
        out.SetPixel(0, 0, engine::Color(static_cast<float>(quads) / 255.0f, 0, 0, 1));
    }
    int renders = 0;
    int quads = 0;
};

class OneQuad : public engine::DrawSource {
  public:
    int drawOrder() const override { return 0; }
    void CollectDraw(engine::DrawList& out) override {
        for (int i = 0; i < count; ++i)
            out.commands.push_back({});
    }
    int count = 1;
};

}  // namespace

TEST(DeviceSurface, FocusDensityAndProductName) {
    engine::EngineConfig config = testsupport::DefaultTestConfig();
    testsupport::Driver plain(config);
    plain.RegisterScene("Empty", [](engine::Scene) {});
    plain.Start("Empty");
    EXPECT_EQ(engine::Screen::dpi(), 0.0f);  // unknown
    EXPECT_TRUE(engine::Application::isFocused());
    plain.engine().SetFocused(false);
    EXPECT_FALSE(engine::Application::isFocused());
    EXPECT_EQ(engine::Application::productName(), "HeroMerge");  // the content's setting

    config.screenDpi = 400;
    testsupport::Driver dense(config);
    EXPECT_EQ(engine::Screen::dpi(), 400.0f);
}

TEST(DeviceSurface, TheCaptureIsOfThisFramesDrawingOrOfTheModelDrawnForIt) {
    testsupport::Driver d;
    d.RegisterScene("S", [](engine::Scene) {});
    d.Start("S");
    engine::Graphics& graphics = d.engine().System<engine::Graphics>();
    engine::Texture2D shot(0, 0);
    EXPECT_FALSE(graphics.CaptureFrame(shot));  // no renderer that keeps pixels
    EXPECT_EQ(shot.width(), 0);

    CountingRenderer renderer;
    OneQuad source;
    graphics.SetRenderer(&renderer);
    graphics.AddSource(&source);
    d.StepFrames(1);
    EXPECT_EQ(renderer.renders, 0);  // headless: nothing drawn by itself
    ASSERT_TRUE(graphics.CaptureFrame(shot));
    EXPECT_EQ(renderer.renders, 1);  // drawn for the capture
    const int quads = renderer.quads;
    EXPECT_GE(quads, 1);
    ASSERT_TRUE(graphics.CaptureFrame(shot));
    EXPECT_EQ(renderer.renders, 1);  // once a frame

    // A frame that draws (a window's, a screenshot's): the capture is that drawing, not a new one.
    d.engine().RequestDraw();
    d.StepFrames(1);
    EXPECT_EQ(renderer.renders, 2);
    source.count = 3;
    ASSERT_TRUE(graphics.CaptureFrame(shot));
    EXPECT_EQ(renderer.renders, 2);
    EXPECT_NEAR(shot.GetPixel(0, 0).r * 255.0f, quads, 0.01);
    d.StepFrames(1);
    ASSERT_TRUE(graphics.CaptureFrame(shot));
    EXPECT_NEAR(shot.GetPixel(0, 0).r * 255.0f, quads + 2, 0.01);
    graphics.RemoveSource(&source);
    graphics.SetRenderer(nullptr);
}
