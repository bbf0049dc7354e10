#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <memory>

#include "engine/core/engine.h"
#include "engine/desktop/pixel_runs.h"
#include "engine/desktop/screenshot.h"
#include "engine/desktop/software_renderer.h"
#include "engine/render/png.h"

using engine::Color;
using engine::DrawCommand;
using engine::DrawKind;
using engine::DrawList;
using engine::FillMethod;
using engine::Rect;
using engine::SoftwareRenderer;
using engine::TextAlign;
using engine::Texture2D;

namespace fs = std::filesystem;

namespace {

const Color kBlack = Color::black();

void WriteFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WritePng(const fs::path& p, int w, int h, std::vector<Color> pixels) {
    Texture2D t(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t.SetPixel(x, y, pixels[static_cast<size_t>(y * w + x)]);
    WriteFile(p, engine::EncodePng(t));
}

// A content folder with a few pictures and styles, made once for the suite.
class Renderer : public ::testing::Test {
  protected:
    static fs::path root;
    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/renderer_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        fs::path content = root / "content";
        WritePng(content / "sprites/two.png", 2, 1, {Color::red(), Color::blue()});
        WritePng(content / "sprites/white.png", 1, 1, {Color::white()});
        WritePng(content / "sprites/deep/green.png", 1, 1, {Color::green()});
        WritePng(content / "sprites/glass.png", 3, 2,
                 {Color(1, 0, 0, 0.5f), Color(0, 1, 0, 0), Color(0, 0, 1, 1), Color(1, 1, 1, 0.2f),
                  Color(0.3f, 0.6f, 0.9f, 0.996f), Color(1, 1, 0, 0.004f)});
        WritePng(root / "outside.png", 1, 1, {Color::green()});
        WriteFile(content / "sprites/broken.png", {1, 2, 3, 4});
        std::ofstream(content / "styles.json") << R"({
            "default": {"fill": "#0000FF", "border": "#0000FF", "borderWidth": 0, "label": false},
            "styles": {
                "box_*": {"fill": "#00FF00", "border": "#FF0000", "borderWidth": 5},
                "ball_*": {"fill": "#FFFF00", "shape": "circle"},
                "named_*": {"fill": "#000000", "label": true, "labelColor": "#FFFFFF"}
            }})";
    }
    static void TearDownTestSuite() { fs::remove_all(root); }

    engine::SoftwareRendererConfig Config() const {
        engine::SoftwareRendererConfig c;
        c.contentDir = root / "content";
        return c;
    }

    // Draws the commands on a black 400 x 400 screen and keeps the picture.
    void Draw(const std::vector<DrawCommand>& commands, SoftwareRenderer* r = nullptr,
              const engine::RuntimeStyles* styles = nullptr) {
        DrawList list;
        list.width = 400;
        list.height = 400;
        list.clearColor = kBlack;
        list.commands = commands;
        list.styles = styles;
        SoftwareRenderer own(Config());
        SoftwareRenderer& use = r ? *r : own;
        use.Render(list);
        use.CaptureInto(shot);
    }

    // Screen pixels, origin at the bottom left like the draw list.
    Color At(int x, int y) const { return shot.GetPixel(x, shot.height() - 1 - y); }

    static DrawCommand Quad(Rect r, Color c, std::string sprite = {}) {
        DrawCommand d;
        d.rect = r;
        d.color = c;
        d.sprite = std::move(sprite);
        return d;
    }
    static DrawCommand Text(Rect r, std::string text, int size = 32,
                            TextAlign align = TextAlign::MiddleCenter) {
        DrawCommand d;
        d.kind = DrawKind::Text;
        d.rect = r;
        d.text = std::move(text);
        d.fontSize = size;
        d.align = align;
        return d;
    }

    // The box holding every pixel brighter than `min` in any channel; empty (w 0) when none.
    Rect Bright(float min = 0.5f) const {
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                Color c = At(x, y);
                if (c.r > min || c.g > min || c.b > min) {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
            }
        if (x1 < 0) return {};
        return Rect(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0 + 1),
                    static_cast<float>(y1 - y0 + 1));
    }

    Texture2D shot{0, 0};
};
fs::path Renderer::root;

#define EXPECT_COLOR(actual, expected)                                                                       \
    do {                                                                                                     \
        Color a_ = (actual), e_ = (expected);                                                                \
        EXPECT_TRUE(std::fabs(a_.r - e_.r) < 0.02f && std::fabs(a_.g - e_.g) < 0.02f &&                      \
                    std::fabs(a_.b - e_.b) < 0.02f)                                                          \
            << #actual << " is (" << a_.r << ", " << a_.g << ", " << a_.b << "), expected (" << e_.r << ", " \
            << e_.g << ", " << e_.b << ")";                                                                  \
    } while (0)

}  // namespace

TEST_F(Renderer, QuadsLandWhereTheListSaysBottomLeftOrigin) {
    DrawCommand clipped = Quad(Rect(100, 100, 100, 100), Color::green());
    clipped.clip = Rect(150, 150, 100, 100);
    Draw({Quad(Rect(10, 20, 30, 40), Color::red()), Quad(Rect(300, 300, 50, 50), Color(1, 1, 1, 0.5f)),
          clipped});
    EXPECT_COLOR(At(10, 20), Color::red());
    EXPECT_COLOR(At(39, 59), Color::red());
    EXPECT_COLOR(At(9, 20), kBlack);
    EXPECT_COLOR(At(40, 59), kBlack);
    EXPECT_COLOR(At(10, 60), kBlack);
    EXPECT_COLOR(At(10, 19), kBlack);
    EXPECT_COLOR(At(320, 320), Color(0.5f, 0.5f, 0.5f));  // half transparent white over black
    EXPECT_COLOR(At(120, 120), kBlack);                   // outside the clip
    EXPECT_COLOR(At(160, 160), Color::green());
    EXPECT_COLOR(At(199, 199), Color::green());
    EXPECT_EQ(shot.GetPixel(320, 80).a, 1.0f);  // screenshots are opaque
}

TEST_F(Renderer, BadNumbersInTheModelDrawNothingAndBreakNothing) {
    const float nan = std::nanf(""), inf = INFINITY;
    std::vector<DrawCommand> bad = {
        Quad(Rect(nan, 0, 10, 10), Color::red()), Quad(Rect(0, 0, inf, 10), Color::red(), "box_a"),
        Quad(Rect(0, 0, 1e30f, 1e30f), Color::red(), "box_a"), Text(Rect(0, 0, 1e30f, 50), "huge"),
        Quad(Rect(0, 0, -5, 10), Color::red())};
    bad.push_back(Quad(Rect(0, 0, 10, 10), Color::red()));
    bad.back().rotationDeg = nan;
    bad.push_back(Quad(Rect(0, 0, 10, 10), Color::red()));
    bad.back().clip = Rect(0, 0, inf, 10);
    bad.push_back(Quad(Rect(0, 0, 10, 10), Color::red()));
    bad.back().fillAmount = nan;
    bad.back().fill = FillMethod::Radial360;
    bad.push_back(Quad(Rect(300, 300, 20, 20), Color::green()));  // still drawn after all that
    bad.push_back(
        Quad(Rect(350, 350, 3000, 3000), Color::white(), "box_big"));  // larger than placeholders go
    Draw(bad);
    EXPECT_COLOR(At(310, 310), Color::green());
    EXPECT_COLOR(At(352, 390), Color::red());  // the big box's border, scaled up
    EXPECT_COLOR(At(5, 5), kBlack);
}

TEST_F(Renderer, SpritesComeFromPngsByNameTintedAndFlipped) {
    DrawCommand flipped = Quad(Rect(0, 100, 100, 50), Color::white(), "two");
    flipped.flipX = true;
    Draw({Quad(Rect(0, 0, 100, 50), Color::white(), "two"), flipped,
          Quad(Rect(200, 0, 50, 50), Color(1, 0.5f, 0, 1), "white"),
          Quad(Rect(200, 100, 50, 50), Color::white(), "deep/green")});
    EXPECT_COLOR(At(25, 25), Color::red());
    EXPECT_COLOR(At(75, 25), Color::blue());
    EXPECT_COLOR(At(25, 125), Color::blue());
    EXPECT_COLOR(At(75, 125), Color::red());
    EXPECT_COLOR(At(225, 25), Color(1, 0.5f, 0));
    EXPECT_COLOR(At(225, 125), Color::green());
}

TEST_F(Renderer, NamesThatLeaveTheSpritesFolderOrBadPngsArePlaceholders) {
    engine::Engine e;
    std::vector<std::string> warnings;
    e.SetLogSink([&](engine::LogLevel level, std::string_view m) {
        if (level == engine::LogLevel::Warning) warnings.emplace_back(m);
    });
    SoftwareRenderer r(Config());
    for (int i = 0; i < 2; ++i)
        Draw({Quad(Rect(0, 0, 50, 50), Color::white(), "../../outside"),
              Quad(Rect(100, 0, 50, 50), Color::white(), "broken"),
              Quad(Rect(200, 0, 50, 50), Color::white(), (root / "outside").string())},
             &r);
    // The default style's blue, never the green picture outside the folder.
    EXPECT_COLOR(At(25, 25), Color::blue());
    EXPECT_COLOR(At(125, 25), Color::blue());
    EXPECT_COLOR(At(225, 25), Color::blue());
    ASSERT_EQ(warnings.size(), 1u);  // the broken picture, once
    EXPECT_NE(warnings[0].find("broken.png"), std::string::npos);
}

TEST_F(Renderer, PlaceholdersTakeTheirStyleByName) {
    DrawCommand labelled = Quad(Rect(200, 200, 160, 80), Color::white(), "named_thing");
    labelled.label = "Hi";
    Draw({Quad(Rect(0, 0, 100, 60), Color::white(), "box_a"),
          Quad(Rect(0, 200, 100, 100), Color::white(), "ball_b"),
          Quad(Rect(200, 0, 100, 100), Color(0.5f, 1, 1, 1), "ball_c"),
          Quad(Rect(300, 0, 100, 100), Color(1, 1, 1, 0.5f), "ball_c"),  // the same placeholder, another tint
          Quad(Rect(0, 100, 40, 40), Color::white(), "plain"), labelled});
    EXPECT_COLOR(At(50, 30), Color::green());  // fill
    EXPECT_COLOR(At(2, 30), Color::red());     // border
    EXPECT_COLOR(At(50, 57), Color::red());
    EXPECT_COLOR(At(50, 250), Color(1, 1, 0));        // circle: centre filled
    EXPECT_COLOR(At(3, 203), kBlack);                 // ... corners empty
    EXPECT_COLOR(At(250, 50), Color(0.5f, 1, 0));     // tinted
    EXPECT_COLOR(At(350, 50), Color(0.5f, 0.5f, 0));  // half see-through over black
    EXPECT_COLOR(At(20, 120), Color::blue());         // default style
    int white = 0;
    for (int y = 200; y < 280; ++y)
        for (int x = 200; x < 360; ++x)
            if (At(x, y).r > 0.8f && At(x, y).g > 0.8f && At(x, y).b > 0.8f) ++white;
    EXPECT_GT(white, 20);
}

TEST_F(Renderer, PlaceholdersThatChangeSizeAreScaledFromAFewPictures) {
    // A labelled tile in a scale tween, 90 to 130 pixels and back, twice, plain and tinted: a handful of
    // pictures is made on the first way up and none after; every frame shows what a renderer that never
    // drew the tween shows at that size, so the window and a headless screenshot agree.
    SoftwareRenderer r(Config());
    auto tile = [](int size, Color tint) {
        DrawCommand d = Quad(
            Rect(200 - size * 0.5f, 200 - size * 0.5f, static_cast<float>(size), static_cast<float>(size)),
            tint, "named_tile");
        d.label = "Tile";
        return d;
    };
    const Color tints[] = {Color::white(), Color(1, 0.5f, 0.5f, 1)};
    uint64_t firstRound = 0;
    for (int round = 0; round < 2; ++round) {
        for (int step = 0; step <= 80; ++step) {
            const int size = 90 + (step <= 40 ? step : 80 - step);
            Draw({tile(size, tints[step % 2])}, &r);
            if (round == 1 && size % 11 == 0) {
                const std::vector<uint8_t> seen = shot.pixels();
                Draw({tile(size, tints[step % 2])});
                ASSERT_EQ(seen, shot.pixels()) << "size " << size;
            }
        }
        if (round == 0) firstRound = r.placeholderPicturesMade();
    }
    EXPECT_LE(firstRound, 6u);
    EXPECT_EQ(r.placeholderPicturesMade(), firstRound);

    // Scaled, the label is still written across the tile.
    Draw({tile(123, Color::white())});
    Rect label = Bright(0.9f);
    EXPECT_GT(label.width, 40);
    EXPECT_GT(label.height, 15);
}

TEST_F(Renderer, APlaceholderDrawnAtOneSizeKeepsOnlyItsCopy) {
    // A tinted labelled tile drawn between grid sizes (100 pixels, on the grid's 99) keeps one picture,
    // its copy at the size drawn; made from the untinted grid picture and tinted, it shows what a copy of
    // the tinted grid picture shows.
    auto tile = [](int side) {
        DrawCommand d = Quad(Rect(100, 100, static_cast<float>(side), static_cast<float>(side)),
                             Color(1, 0.5f, 0.25f, 1), "named_tile");
        d.label = "Tile";
        return d;
    };
    SoftwareRenderer once(Config());
    Draw({tile(100)}, &once);
    const std::vector<uint8_t> copied = shot.pixels();
    EXPECT_LT(once.keptPictureBytes(), size_t{100 * 100 * 4} * 3 / 2);

    SoftwareRenderer fromTinted(Config());
    Draw({tile(99)}, &fromTinted);  // drawn at its grid size: the tinted grid picture is kept
    Draw({tile(100)}, &fromTinted);
    EXPECT_EQ(shot.pixels(), copied);
}

TEST_F(Renderer, ALargePictureGoesWhenAFrameDoesNotDrawItAndComesBackTheSame) {
    // A labelled placeholder of 560 x 560 pixels (partly off the screen) is kept while frames draw it,
    // let go by the first frame without it (well within the budget), and made again the same.
    DrawCommand big = Quad(Rect(-80, -80, 560, 560), Color::white(), "named_panel");
    big.label = "Panel";
    const DrawCommand small = Quad(Rect(10, 10, 64, 64), Color::white(), "box_small");
    SoftwareRenderer r(Config());
    Draw({big}, &r);
    const std::vector<uint8_t> first = shot.pixels();
    EXPECT_GE(r.keptPictureBytes(), size_t{560 * 560 * 4});
    Draw({big, small}, &r);
    EXPECT_GE(r.keptPictureBytes(), size_t{560 * 560 * 4});
    Draw({small}, &r);
    EXPECT_LT(r.keptPictureBytes(), size_t{1} << 20);
    Draw({big}, &r);
    EXPECT_EQ(shot.pixels(), first);
}

TEST_F(Renderer, ALargePictureGrowingInLooksAsEachSizeDrawnAlone) {
    // A tinted labelled panel growing in frame by frame lets its pictures at the sizes before go as it is
    // drawn at the next; each frame shows what a fresh renderer shows, also where a frame draws the panel
    // at a new size and then again at the last frame's.
    auto panel = [](float side, float x = -40) {
        DrawCommand d = Quad(Rect(x, -40, side, side), Color(0.9f, 0.6f, 0.3f, 1), "named_panel");
        d.label = "Panel";
        return d;
    };
    const std::vector<std::vector<DrawCommand>> frames = {
        {panel(520)}, {panel(545)}, {panel(575)}, {panel(610), panel(575, 200)}, {panel(640)}, {panel(520)}};
    SoftwareRenderer growing(Config());
    for (size_t n = 0; n < frames.size(); ++n) {
        Draw(frames[n], &growing);
        const std::vector<uint8_t> drawn = shot.pixels();
        SoftwareRenderer alone(Config());
        Draw(frames[n], &alone);
        EXPECT_EQ(drawn, shot.pixels()) << "frame " << n;
    }
}

TEST_F(Renderer, LabelsOfFlippedPlaceholdersReadTheRightWayRound) {
    // A labelled rect (symmetric, drawn at a size its pictures are made at) shows the same pixels however
    // it is flipped: the shape turns onto itself and the label is not mirrored.
    auto tile = [](bool flipX, bool flipY) {
        DrawCommand d = Quad(Rect(100, 100, 128, 64), Color::white(), "named_unit");
        d.label = "F7";
        d.flipX = flipX;
        d.flipY = flipY;
        return d;
    };
    Draw({tile(false, false)});
    const std::vector<uint8_t> upright = shot.pixels();
    ASSERT_GT(Bright(0.9f).width, 10);  // the label is there
    const struct { bool flipX, flipY; } cases[] = {{true, false}, {false, true}, {true, true}};
    SoftwareRenderer r(Config());
    for (const auto& c : cases) {
        Draw({tile(c.flipX, c.flipY)}, &r);
        EXPECT_EQ(shot.pixels(), upright) << "flipX " << c.flipX << " flipY " << c.flipY;
    }
}

TEST_F(Renderer, TheGamesOwnStylesComeBeforeTheFileAndTheirTextBeforeTheLabel) {
    engine::RuntimeStyles own;
    engine::SpriteStyle magenta;
    magenta.fill = magenta.border = Color(1, 0, 1, 1);
    magenta.label = false;
    own.byName["box_a"] = magenta;
    engine::SpriteStyle written;
    written.fill = written.border = kBlack;
    written.text = "Q";
    written.labelColor = Color::white();
    own.byName["named_hero"] = written;
    own.version = 1;

    SoftwareRenderer r(Config());
    const DrawCommand box = Quad(Rect(0, 0, 100, 60), Color::white(), "box_a");
    Draw({box}, &r, &own);
    EXPECT_COLOR(At(50, 30), Color(1, 0, 1));
    Draw({box}, &r);  // a list without the game's styles
    EXPECT_COLOR(At(50, 30), Color::green());

    // A changed style is drawn anew.
    own.byName["box_a"].fill = Color::white();
    ++own.version;
    Draw({box}, &r, &own);
    EXPECT_COLOR(At(50, 30), Color::white());

    // The style's text is written whatever label the quad carries (a clip name), from one picture.
    DrawCommand hero = Quad(Rect(200, 200, 128, 128), Color::white(), "named_hero");
    hero.label = "Idle";
    Draw({hero}, &r, &own);
    const std::vector<uint8_t> idle = shot.pixels();
    const uint64_t made = r.placeholderPicturesMade();
    hero.label = "Attack";
    Draw({hero}, &r, &own);
    EXPECT_EQ(shot.pixels(), idle);
    EXPECT_EQ(r.placeholderPicturesMade(), made);
    const Rect q = Bright(0.9f);
    EXPECT_GT(q.width, 5);
    EXPECT_LT(q.width, 40);  // one letter, not "Attack"
}

TEST_F(Renderer, FillAmountsShowPartOfTheQuad) {
    auto bar = [](Rect r, FillMethod m, float amount, int origin, std::string sprite = {}) {
        DrawCommand d = Quad(r, Color::white(), std::move(sprite));
        d.fill = m;
        d.fillAmount = amount;
        d.fillOrigin = origin;
        return d;
    };
    Draw({bar(Rect(0, 0, 100, 20), FillMethod::Horizontal, 0.5f, 0),
          bar(Rect(0, 40, 100, 20), FillMethod::Horizontal, 0.3f, 1),
          bar(Rect(0, 80, 20, 100), FillMethod::Vertical, 0.5f, 0),
          bar(Rect(200, 200, 100, 100), FillMethod::Radial360, 0.25f, 2),
          bar(Rect(0, 300, 100, 20), FillMethod::Horizontal, 0.5f, 1, "two"),
          bar(Rect(200, 0, 100, 20), FillMethod::Horizontal, 0.0f, 0)});
    EXPECT_COLOR(At(25, 10), Color::white());
    EXPECT_COLOR(At(75, 10), kBlack);
    EXPECT_COLOR(At(85, 50), Color::white());
    EXPECT_COLOR(At(50, 50), kBlack);
    EXPECT_COLOR(At(10, 100), Color::white());
    EXPECT_COLOR(At(10, 160), kBlack);
    EXPECT_COLOR(At(270, 270), Color::white());  // a quarter from the top, clockwise: the top-right
    EXPECT_COLOR(At(230, 270), kBlack);
    EXPECT_COLOR(At(270, 230), kBlack);
    EXPECT_COLOR(At(75, 310), Color::blue());  // the picture stays in place; only its right half shows
    EXPECT_COLOR(At(25, 310), kBlack);
    EXPECT_COLOR(At(250, 10), kBlack);
}

TEST_F(Renderer, RotationTurnsAroundThePivot) {
    DrawCommand centre = Quad(Rect(150, 190, 100, 20), Color::red());
    centre.rotationDeg = 90;
    DrawCommand corner = Quad(Rect(300, 100, 80, 20), Color::green());
    corner.rotationDeg = 90;  // counter-clockwise around the bottom-left corner: it now points up
    corner.pivot = {0, 0};
    DrawCommand picture = Quad(Rect(0, 300, 80, 40), Color::white(), "two");  // red left, blue right
    picture.rotationDeg = 90;                                                 // now red below, blue above
    DrawCommand mirrored = picture;
    mirrored.rect.x = 100;
    mirrored.flipX = true;  // mirrored first, then turned
    DrawCommand diamond = Quad(Rect(320, 320, 60, 60), Color::white(), "white");  // opaque, turned 45
    diamond.rotationDeg = 45;
    Draw({centre, corner, picture, mirrored, Quad(Rect(300, 300, 100, 100), Color::green()), diamond});
    EXPECT_COLOR(At(350, 350), Color::white());
    EXPECT_COLOR(At(312, 312), Color::green());  // the turned copy's empty corners let the green through
    EXPECT_COLOR(At(40, 300), Color::red());
    EXPECT_COLOR(At(40, 340), Color::blue());
    EXPECT_COLOR(At(10, 320), kBlack);
    EXPECT_COLOR(At(140, 300), Color::blue());
    EXPECT_COLOR(At(140, 340), Color::red());
    EXPECT_COLOR(At(200, 240), Color::red());
    EXPECT_COLOR(At(200, 160), Color::red());
    EXPECT_COLOR(At(240, 200), kBlack);
    EXPECT_COLOR(At(290, 170), Color::green());
    EXPECT_COLOR(At(340, 110), kBlack);
}

TEST_F(Renderer, RunTimeTexturesAreUploadedAgainWhenTheyChange) {
    SoftwareRenderer r(Config());
    auto tex = std::make_unique<Texture2D>(1, 1);
    tex->SetPixel(0, 0, Color::red());
    DrawCommand d = Quad(Rect(0, 0, 40, 40), Color::white(), "white");
    d.texture = tex.get();
    Draw({d}, &r);
    EXPECT_COLOR(At(20, 20), Color::red());
    tex->SetPixel(0, 0, Color::green());
    Draw({d}, &r);
    EXPECT_COLOR(At(20, 20), Color::green());
    tex->Resize(2, 1);
    tex->SetPixel(0, 0, Color::blue());
    tex->SetPixel(1, 0, Color::red());
    Draw({d}, &r);
    EXPECT_COLOR(At(10, 20), Color::blue());
    EXPECT_COLOR(At(30, 20), Color::red());
    tex.reset();  // gone: the sprite is drawn instead
    Draw({d}, &r);
    EXPECT_COLOR(At(10, 20), Color::white());
}

TEST_F(Renderer, TextsAreWrittenAlignedColouredAndWrapped) {
    const Rect box(0, 0, 400, 120);
    struct Case {
        TextAlign align;
        float xMin, xMax, yMin, yMax;  // where the text's pixels must fall
    } cases[] = {
        {TextAlign::UpperLeft, 0, 200, 60, 120},
        {TextAlign::MiddleCenter, 100, 300, 30, 90},
        {TextAlign::LowerRight, 200, 400, 0, 60},
    };
    for (const auto& c : cases) {
        Draw({Text(box, "Hello", 32, c.align)});
        Rect b = Bright();
        ASSERT_GT(b.width, 40) << static_cast<int>(c.align);
        EXPECT_GE(b.xMin(), c.xMin);
        EXPECT_LE(b.xMax(), c.xMax);
        EXPECT_GE(b.yMin(), c.yMin);
        EXPECT_LE(b.yMax(), c.yMax);
    }

    Draw({Text(Rect(0, 0, 400, 400), "<color=#FF0000>Red</color> <b>text</b>")});
    int red = 0, white = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x) {
            Color p = At(x, y);
            if (p.r > 0.9f && p.g < 0.1f) ++red;
            if (p.r > 0.9f && p.g > 0.9f) ++white;
        }
    EXPECT_GT(red, 30);
    EXPECT_GT(white, 30);

    Draw({Text(Rect(0, 0, 90, 400), "one two three four five", 24)});
    Rect wrapped = Bright();
    EXPECT_LE(wrapped.xMax(), 90);
    EXPECT_GT(wrapped.height, 3 * 24);  // four lines or more

    Draw({Text(Rect(0, 0, 400, 100), "영웅 전투")});
    EXPECT_GT(Bright().width, 40);  // Hangul drawn with the Korean font
}

TEST_F(Renderer, TextsOfManySizesLookAsEachSizeAlone) {
    // One renderer writing texts at sizes that change from text to text and frame to frame (wrapped,
    // Hangul, labels baked into placeholders) gives, frame by frame, the pixels of a renderer that
    // writes that frame alone.
    const int sizes[] = {12, 31, 12, 18, 44, 9, 31};
    SoftwareRenderer kept(Config());
    for (int frame = 0; frame < 5; ++frame) {
        std::vector<DrawCommand> list;
        for (int i = 0; i < 6; ++i) {
            const int size = sizes[(frame * 3 + i) % 7];
            const float y = static_cast<float>(i) * 64;
            const char* texts[] = {"Stage 12", "영웅 7 Lv", "Wrap me round please, twice over", "1234 gold"};
            list.push_back(Text(Rect(4, y, 180 + static_cast<float>(frame) * 10, 64), texts[(frame + i) % 4],
                                size, TextAlign::UpperLeft));
            DrawCommand tile =
                Quad(Rect(220, y, 90 + static_cast<float>(size), 58), Color::white(), "named_tile");
            tile.label = "T" + std::to_string(size + frame);
            list.push_back(tile);
        }
        Draw(list, &kept);
        const std::vector<uint8_t> seen = shot.pixels();
        Draw(list);
        ASSERT_EQ(seen, shot.pixels()) << "frame " << frame;
    }
}

TEST_F(Renderer, MissingFontsSkipTextsWithOneWarning) {
    engine::Engine e;
    std::vector<std::string> warnings;
    e.SetLogSink([&](engine::LogLevel level, std::string_view m) {
        if (level == engine::LogLevel::Warning) warnings.emplace_back(m);
    });
    engine::SoftwareRendererConfig c = Config();
    c.latinFont = root / "no-such-font.ttf";
    SoftwareRenderer r(c);
    DrawCommand labelled = Quad(Rect(0, 200, 100, 50), Color::white(), "named_x");
    Draw({Text(Rect(0, 0, 400, 100), "one"), Text(Rect(0, 100, 400, 100), "two", 20), labelled}, &r);
    Draw({Text(Rect(0, 0, 400, 100), "three")}, &r);
    EXPECT_EQ(Bright().width, 0);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("no-such-font.ttf"), std::string::npos);
}

TEST_F(Renderer, ScreenshotsAreThePngOfTheLastFrame) {
    SoftwareRenderer r(Config());
    std::string error;
    EXPECT_FALSE(engine::SaveScreenshot(r, root / "early.png", &error));
    EXPECT_FALSE(fs::exists(root / "early.png"));

    Draw({Quad(Rect(0, 0, 200, 400), Color::red())}, &r);
    ASSERT_TRUE(engine::SaveScreenshot(r, root / "shot.png", &error)) << error;
    std::ifstream in(root / "shot.png", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto decoded = engine::DecodePng(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixels(), shot.pixels());
    EXPECT_FALSE(fs::exists(root / "shot.png.tmp"));

    EXPECT_FALSE(engine::SaveScreenshot(r, root / "no-folder" / "x.png", &error));
    EXPECT_NE(error.find("no-folder"), std::string::npos);

    // A frame of another size replaces the picture.
    DrawList small;
    small.width = 30;
    small.height = 50;
    r.Render(small);
    r.CaptureInto(shot);
    EXPECT_EQ(shot.width(), 30);
    EXPECT_EQ(shot.height(), 50);
}

TEST(Screenshot, FileNamesCarryTheLocalTime) {
    // 2026-01-02 03:04:05.678 UTC, shown nine hours east and five west.
    int64_t utc =
        (engine::Clock::DaysFromCivil(2026, 1, 2) * 86400 + 3 * 3600 + 4 * 60 + 5) * 1000000LL + 678000;
    EXPECT_EQ(engine::ScreenshotFileName(utc, 9 * 3600), "screenshot-20260102-120405-678.png");
    EXPECT_EQ(engine::ScreenshotFileName(utc, -5 * 3600), "screenshot-20260101-220405-678.png");
}

namespace {

// A small fixed-seed generator for scenes.
struct Dice {
    uint32_t state;
    uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    int Int(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint32_t>(hi - lo + 1)); }
    float Real(float lo, float hi) {
        return lo + (hi - lo) * static_cast<float>(Next() % 100000) / 100000.0f;
    }
    bool Chance(int percent) { return Int(1, 100) <= percent; }
};

// The game's own styles for the scenes: see-through fills, round corners, rings and boxes of one colour.
engine::RuntimeStyles SceneStyles() {
    engine::RuntimeStyles own;
    auto style = [&](const char* name, Color fill, Color border, float width, engine::PlaceholderShape shape,
                     bool label) {
        engine::SpriteStyle s;
        s.fill = fill;
        s.border = border;
        s.borderWidth = width;
        s.shape = shape;
        s.radius = 9;
        s.label = label;
        own.byName[name] = s;
    };
    using engine::PlaceholderShape;
    style("glass_panel", Color(0.14f, 0.2f, 0.29f, 0.9f), Color(0.06f, 0.1f, 0.15f, 1), 3,
          PlaceholderShape::RoundRect, false);
    style("tile_gold", Color(0.88f, 0.69f, 0.25f, 1), Color(0.48f, 0.35f, 0.06f, 1), 2,
          PlaceholderShape::RoundRect, true);
    style("ring", Color(0, 0, 0, 0), Color(0.9f, 0.75f, 0.4f, 1), 4, PlaceholderShape::Circle, false);
    style("fog", Color(0.3f, 0.5f, 0.4f, 0.37f), Color(0.3f, 0.5f, 0.4f, 0.37f), 0, PlaceholderShape::Rect,
          false);
    style("odd_colour", Color(0.1234f, 0.5678f, 0.9012f, 0.3456f), Color::white(), 0, PlaceholderShape::Rect,
          false);
    own.version = 1;
    return own;
}

// One frame of everything a quad or a text can ask for, from `seed`: placeholders of every kind, sprites
// with and without see-through pixels, run-time textures, texts; tinted, see-through, flipped, turned,
// filled, clipped, at fractional places, partly off the screen.
std::vector<DrawCommand> Scene(uint32_t seed, const Texture2D* runtime) {
    Dice dice{seed};
    const char* sprites[] = {"box_a", "ball_b", "named_x", "plain", "glass_panel", "tile_gold",
                             "ring",  "fog",    "two",     "glass", "odd_colour",  "named_wide"};
    std::vector<DrawCommand> out;
    for (int i = 0; i < 90; ++i) {
        DrawCommand d;
        d.rect = Rect(dice.Real(-70, 390), dice.Real(-70, 390), dice.Real(0.5f, 220), dice.Real(0.5f, 160));
        if (dice.Chance(15)) {
            d.kind = DrawKind::Text;
            const char* texts[] = {"Stage 3", "<color=#FFD040>1234</color> gold", "영웅 7",
                                   "Wrap me round please"};
            d.text = texts[dice.Int(0, 3)];
            d.fontSize = dice.Int(10, 40);
            d.align = static_cast<TextAlign>(dice.Int(0, 8));
            d.color = dice.Chance(70) ? Color::white() : Color(1, 0.8f, 0.2f, dice.Chance(50) ? 1.0f : 0.6f);
        } else {
            d.sprite = sprites[dice.Int(0, 11)];
            if (runtime && dice.Chance(8)) d.texture = const_cast<Texture2D*>(runtime);
            d.label = dice.Chance(50) ? "Lv " + std::to_string(dice.Int(1, 30)) : std::string();
            const int tint = dice.Int(0, 9);
            d.color = tint < 6    ? Color::white()
                      : tint < 8  ? Color(1, 0.5f, 0.5f, 1)
                      : tint == 8 ? Color(1, 1, 1, 0.5f)
                                  : Color(0.2f, 0.9f, 0.7f, 0.8f);
            d.flipX = dice.Chance(30);
            d.flipY = dice.Chance(10);
            const int fill = dice.Int(0, 9);
            if (fill == 7) d.fill = FillMethod::Horizontal;
            if (fill == 8) d.fill = FillMethod::Vertical;
            if (fill == 9) d.fill = FillMethod::Radial360;
            d.fillAmount = dice.Real(0.05f, 1);
            d.fillOrigin = dice.Int(0, 1);
        }
        if (dice.Chance(8)) d.rotationDeg = dice.Real(-40, 40);
        if (dice.Chance(12))
            d.clip = Rect(dice.Real(0, 300), dice.Real(0, 300), dice.Real(1, 200), dice.Real(1, 200));
        out.push_back(std::move(d));
    }
    return out;
}

// The frame's pixels as the renderer holds them, alpha and all.
std::vector<uint8_t> FrameBytes(const SoftwareRenderer& r) {
    const SDL_Surface* s = r.surface();
    std::vector<uint8_t> out;
    for (int y = 0; s && y < s->h; ++y) {
        const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
        out.insert(out.end(), row, row + s->w * 4);
    }
    return out;
}

}  // namespace

TEST_F(Renderer, OwnBlitsGiveTheVeryPixelsOfSdlsBlits) {
    // Frames of every kind of quad and text, drawn by the own blits and by SDL's alone, byte for byte the
    // same; the later frames move and resize one scene frame by frame, so kept pictures are drawn again
    // and pictures that change size are resampled on the way.
    ASSERT_TRUE(engine::OwnBlendMatchesSdl());
    engine::SoftwareRendererConfig sdlOnly = Config();
    sdlOnly.ownBlits = false;
    SoftwareRenderer own(Config()), reference(sdlOnly);
    const engine::RuntimeStyles styles = SceneStyles();
    Texture2D runtime(5, 3);
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 3; ++y)
            runtime.SetPixel(x, y,
                             Color(0.2f * static_cast<float>(x), 0.3f * static_cast<float>(y), 0.7f,
                                   x == 0   ? 0.0f
                                   : x == 4 ? 1.0f
                                            : 0.25f * static_cast<float>(x)));
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        DrawList list;
        list.width = 400;
        list.height = 400;
        list.clearColor = Color(0.19f, 0.3f, 0.47f, 1);
        list.styles = &styles;
        list.commands = Scene(std::min(seed, 6u), &runtime);
        if (seed > 6)  // the last scene again, a little larger and further right every frame, as in a tween
            for (DrawCommand& d : list.commands) {
                d.rect.x += static_cast<float>(seed - 6) * 0.37f;
                d.rect.width *= 1.0f + 0.02f * static_cast<float>(seed - 6);
                d.rect.height *= 1.0f + 0.01f * static_cast<float>(seed - 6);
            }
        own.Render(list);
        reference.Render(list);
        ASSERT_EQ(FrameBytes(own), FrameBytes(reference)) << "frame of seed " << seed;
    }
}

TEST_F(Renderer, AFrameThatKeepsNoPicturesLooksAsOneThatKeepsThem) {
    // Frames of every kind of quad and text, and a labelled tile drawn at two sizes and then at the first
    // again within one frame, drawn by a renderer that keeps its pictures and by one that lets each go
    // once drawn: byte for byte the same, the second keeping nothing after a frame.
    engine::SoftwareRendererConfig once = Config();
    once.keepPictures = false;
    SoftwareRenderer keeping(Config()), forgetting(once);
    const engine::RuntimeStyles styles = SceneStyles();
    auto tile = [](float x, float side) {
        DrawCommand d = Quad(Rect(x, 20, side, side), Color(1, 0.5f, 0.25f, 1), "named_tile");
        d.label = "Tile";
        return d;
    };
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        DrawList list;
        list.width = 400;
        list.height = 400;
        list.clearColor = Color(0.19f, 0.3f, 0.47f, 1);
        list.styles = &styles;
        list.commands = Scene(std::min(seed, 6u), nullptr);
        for (float x : {10.0f, 150.0f, 260.0f})
            list.commands.push_back(tile(x, x == 150.0f ? 104.0f + static_cast<float>(seed) : 96.0f));
        keeping.Render(list);
        forgetting.Render(list);
        ASSERT_EQ(FrameBytes(keeping), FrameBytes(forgetting)) << "frame of seed " << seed;
        EXPECT_EQ(forgetting.keptPictureBytes(), 0u);
    }
    EXPECT_GT(keeping.keptPictureBytes(), 0u);
}

TEST_F(Renderer, LargePlainShapesGiveTheVeryPixelsOfSdlsOneCall) {
    // Plain (untextured) shapes taller than a few bands over a busy scene, drawn in bands by the own path
    // and in one call by SDL's alone: a screen shade, turned, clipped and radially filled ones, each at
    // fractional places, byte for byte the same.
    engine::SoftwareRendererConfig sdlOnly = Config();
    sdlOnly.ownBlits = false;
    SoftwareRenderer own(Config()), reference(sdlOnly);
    const engine::RuntimeStyles styles = SceneStyles();
    Dice dice{41};
    for (int frame = 0; frame < 6; ++frame) {
        DrawList list;
        list.width = 400;
        list.height = 400;
        list.clearColor = Color(0.19f, 0.3f, 0.47f, 1);
        list.styles = &styles;
        list.commands = Scene(static_cast<uint32_t>(frame + 1), nullptr);
        for (int i = 0; i < 8; ++i) {
            DrawCommand d =
                Quad(Rect(dice.Real(-40, 200), dice.Real(-40, 200), dice.Real(70, 420), dice.Real(70, 420)),
                     Color(dice.Real(0, 1), dice.Real(0, 1), dice.Real(0, 1), dice.Real(0.05f, 1)));
            if (i == 0) d.rect = Rect(0, 0, 400, 400);
            if (dice.Chance(40)) d.rotationDeg = dice.Real(-50, 50);
            if (dice.Chance(30)) {
                d.fill = FillMethod::Radial360;
                d.fillAmount = dice.Real(0.1f, 0.95f);
            }
            if (dice.Chance(30))
                d.clip = Rect(dice.Real(0, 200), dice.Real(0, 200), dice.Real(20, 300), dice.Real(90, 300));
            list.commands.push_back(d);
        }
        own.Render(list);
        reference.Render(list);
        ASSERT_EQ(FrameBytes(own), FrameBytes(reference)) << "frame " << frame;
    }
}

TEST(OwnBlend, EveryRowLengthMixesAsOnePixelAtATime) {
    // The four-pixel steps and the tail of a row agree with the one-pixel mix, on every alpha.
    Dice dice{7};
    for (int n = 1; n <= 19; ++n) {
        std::vector<uint32_t> src(static_cast<size_t>(n)), dst(static_cast<size_t>(n));
        for (int round = 0; round < 64; ++round) {
            for (int i = 0; i < n; ++i) {
                const uint32_t alpha = static_cast<uint32_t>(1 + (round * 19 + i * 7) % 254);
                src[static_cast<size_t>(i)] = alpha << 24 | (dice.Next() & 0xffffff);
                dst[static_cast<size_t>(i)] = dice.Next() << 8 | (dice.Next() & 255);
            }
            std::vector<uint32_t> mixed = dst;
            engine::BlendRow(src.data(), mixed.data(), n);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(mixed[static_cast<size_t>(i)],
                          engine::BlendPixel(src[static_cast<size_t>(i)], dst[static_cast<size_t>(i)]))
                    << "pixel " << i << " of " << n;
        }
    }
}

TEST_F(Renderer, KeptPicturesStayWithinTheirBudgetAndComeBackTheSame) {
    // Screens of large labelled tiles, each screen its own, under a budget of two screens: the pictures
    // kept never take more, and the first screen drawn again after all the others looks as it did.
    engine::SoftwareRendererConfig config = Config();
    config.pictureBudget = size_t{2} << 20;
    SoftwareRenderer r(config);
    auto screen = [](int n) {
        std::vector<DrawCommand> tiles;
        for (int i = 0; i < 4; ++i) {
            DrawCommand d =
                Quad(Rect(static_cast<float>(i % 2) * 200, static_cast<float>(i / 2) * 200, 190, 190),
                     Color::white(), "named_tile");
            d.label = "S" + std::to_string(n) + " T" + std::to_string(i);
            tiles.push_back(d);
        }
        return tiles;
    };
    Draw(screen(0), &r);
    const std::vector<uint8_t> first = shot.pixels();
    for (int n = 1; n < 12; ++n) {
        Draw(screen(n), &r);
        EXPECT_LE(r.keptPictureBytes(), config.pictureBudget) << "screen " << n;
    }
    const uint64_t made = r.placeholderPicturesMade();
    Draw(screen(0), &r);
    EXPECT_EQ(shot.pixels(), first);
    EXPECT_GT(r.placeholderPicturesMade(), made);  // made anew: they had gone
}
