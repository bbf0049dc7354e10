// Drawing frames in the software renderer: a test scene of 300 sprites (placeholders of a few styles, some
// tinted, turned, flipped or filled) and 50 texts over a full-screen background, and a battle screen,
// whose `ratio` is its drawing time over a 60 Hz frame (bound 0.1).
#include <benchmark/benchmark.h>

#include <algorithm>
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

// A battle screen, 720 x 1280: the field with 60 units, shots and effects, the 4 x 4 board's 16 tiles, and
// 100 UI graphics (icons, health bars, skill buttons, numbers). The tiles come right after the board.
constexpr size_t kFirstTile = 62;

// A squash and stretch on every tile, each at its own phase: width and height swing 15 % either way with
// different periods, so each changes by a pixel or so every frame and a pair of sizes seldom comes back.
void SetTileSizes(engine::DrawList& list, int frame) {
    auto swing = [](int t, int period) {
        const int at = t % period;
        return 4.0f * static_cast<float>(std::min(at, period - at)) / static_cast<float>(period) - 1.0f;
    };
    for (int i = 0; i < 16; ++i) {
        const float w = 110.0f * (1.0f + 0.15f * swing(frame + i * 7, 64));
        const float h = 110.0f * (1.0f + 0.15f * swing(frame + i * 11, 90));
        const float cx = 130.0f + static_cast<float>(i % 4) * 150.0f;
        const float cy = 100.0f + static_cast<float>(i / 4) * 115.0f;
        list.commands[kFirstTile + static_cast<size_t>(i)].rect =
            engine::Rect(cx - w * 0.5f, cy - h * 0.5f, w, h);
    }
}

engine::DrawList BattleScreen() {
    engine::DrawList list;
    engine::DrawCommand bg;
    bg.rect = engine::Rect(0, 560, 720, 720);
    bg.sprite = "bg_field";
    list.commands.push_back(bg);
    const char* units[] = {"hero_knight", "hero_archer", "enemy_slime", "enemy_orc", "boss_dragon"};
    for (int i = 0; i < 60; ++i) {
        engine::DrawCommand d;
        const bool shot = i % 3 == 2;
        const float size = shot ? 24.0f : 64.0f + static_cast<float>(i % 4) * 12.0f;
        d.rect = engine::Rect(static_cast<float>((i * 47) % 640), 600.0f + static_cast<float>((i * 29) % 560),
                              size, size);
        d.sprite = shot ? "fx_shot" : units[i % 5];
        d.label = shot ? std::string() : "Lv " + std::to_string(1 + i % 9);
        if (i % 5 >= 2) d.flipX = true;
        if (i % 7 == 3) d.color = engine::Color(1, 0.5f, 0.5f, 1);  // hit flash
        list.commands.push_back(d);
    }
    engine::DrawCommand board;
    board.rect = engine::Rect(40, 40, 640, 480);
    board.sprite = "panel_board";
    list.commands.push_back(board);
    for (int i = 0; i < 16; ++i) {
        engine::DrawCommand t;
        t.sprite = "tile_" + std::to_string(1 + i % 6);
        t.label = "Tile " + std::to_string(i);
        list.commands.push_back(t);
    }
    SetTileSizes(list, 0);
    for (int i = 0; i < 100; ++i) {
        engine::DrawCommand u;
        const float x = static_cast<float>((i % 10) * 72),
                    y = 1180.0f - static_cast<float>((i / 10) % 3) * 40.0f;
        switch (i % 5) {
            case 0:
                u.sprite = "icon_gold";
                u.rect = engine::Rect(x, y, 36, 36);
                break;
            case 1:
                u.sprite = "bar_hp_back";
                u.rect = engine::Rect(x, y, 64, 12);
                break;
            case 2:
                u.sprite = "bar_hp";
                u.rect = engine::Rect(x + 2, y + 2, 60, 8);
                u.fill = engine::FillMethod::Horizontal;
                u.fillAmount = 0.3f + 0.07f * static_cast<float>(i % 10);
                break;
            case 3:
                u.sprite = "btn_skill";
                u.label = "Skill";
                u.rect = engine::Rect(x, 530, 68, 28);
                break;
            default:
                u.kind = engine::DrawKind::Text;
                u.rect = engine::Rect(x, y - 20, 72, 20);
                u.fontSize = 16;
                u.text = std::to_string(i * 137);
                break;
        }
        list.commands.push_back(u);
    }
    return list;
}

// Arg 1: the tiles' tween runs; 0: they stand still.
void BM_BattleScreen(benchmark::State& state) {
    engine::SoftwareRenderer renderer({GAME_CONTENT_DIR});
    const bool tween = state.range(0) != 0;
    engine::DrawList list = BattleScreen();
    int frame = 0;
    for (; frame < 600; ++frame) {  // ten seconds of it, as a player has seen before
        if (tween) SetTileSizes(list, frame);
        renderer.Render(list);
    }
    const uint64_t made = renderer.placeholderPicturesMade();
    int64_t measured = 0;
    for (auto _ : state) {
        if (tween) SetTileSizes(list, frame++);
        renderer.Render(list);
        ++measured;
    }
    state.counters["commands"] = static_cast<double>(list.commands.size());
    // The share of a 60 Hz frame (16.7 ms) the drawing takes: the elapsed time over the iterations' frames.
    state.counters["ratio"] = benchmark::Counter(static_cast<double>(measured) / 60.0,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["pictures_per_frame"] = static_cast<double>(renderer.placeholderPicturesMade() - made) /
                                           static_cast<double>(std::max<int64_t>(1, measured));
}
BENCHMARK(BM_BattleScreen)->Arg(0)->Arg(1)->ArgName("tween")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
