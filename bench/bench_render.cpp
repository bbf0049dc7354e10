// Drawing one frame of a test scene in the software renderer: 300 sprites (placeholders of a few styles,
// some tinted, turned, flipped or filled) and 50 texts over a full-screen background, 720 x 1280.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/desktop/software_renderer.h"
#include "engine/render/draw_list.h"

namespace {

engine::DrawList TestScene() {
    engine::DrawList list;
    engine::DrawCommand bg;
    bg.rect = engine::Rect(0, 0, 720, 1280);
    bg.sprite = "bg_field";
    list.commands.push_back(bg);
    const char* names[] = {"hero_knight", "enemy_slime", "tile_3", "btn_play", "icon_gold", "frame_gold"};
    for (int i = 0; i < 300; ++i) {
        engine::DrawCommand d;
        float size = 48.0f + static_cast<float>(i % 5) * 20.0f;
        d.rect =
            engine::Rect(static_cast<float>((i * 37) % 660), static_cast<float>((i * 53) % 1200), size, size);
        d.sprite = names[i % 6];
        d.label = "Lv " + std::to_string(i % 30);
        if (i % 4 == 1) d.color = engine::Color(1, 0.6f, 0.6f, 0.9f);
        if (i % 10 == 3) d.rotationDeg = 15.0f * static_cast<float>(i % 7);
        if (i % 6 == 5) d.flipX = true;
        if (i % 15 == 7) {
            d.fill = engine::FillMethod::Horizontal;
            d.fillAmount = 0.4f;
        }
        if (i % 30 == 11) {
            d.fill = engine::FillMethod::Radial360;
            d.fillAmount = 0.7f;
        }
        list.commands.push_back(d);
    }
    for (int i = 0; i < 50; ++i) {
        engine::DrawCommand t;
        t.kind = engine::DrawKind::Text;
        t.rect =
            engine::Rect(static_cast<float>((i * 71) % 500), static_cast<float>((i * 97) % 1200), 220, 60);
        t.fontSize = 18 + (i % 4) * 6;
        t.text = i % 5 == 0 ? "<color=#FFD040>" + std::to_string(i * 1234) + "</color> gold"
                            : "Stage " + std::to_string(i) + " clear";
        if (i % 7 == 0) t.text = "영웅 " + std::to_string(i);
        t.align = static_cast<engine::TextAlign>(i % 9);
        list.commands.push_back(t);
    }
    return list;
}

void BM_RenderFrame(benchmark::State& state) {
    engine::SoftwareRenderer renderer({GAME_CONTENT_DIR});
    engine::DrawList list = TestScene();
    renderer.Render(list);  // pictures, glyph runs and layouts made once
    for (auto _ : state)
        renderer.Render(list);
    state.counters["commands"] = static_cast<double>(list.commands.size());
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
