/*
 * Checks what the UI hands over for drawing and for reading as text: the draw commands, the colour
 * runs of tagged text and the dump of a scene. The drawing tests build objects while a Driver is
 * alive, then take the command list from the Graphics system through Collect and compare its
 * order, placement, colour and clipping. Coordinates are screen pixels with y growing upward, and
 * a box is given from its parent's bottom left corner. The tag parser works on plain strings and
 * needs no engine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/ui/ui.h"
#include "tests/support/driver.h"
#include "tests/support/ui_builder.h"

using engine::Color;
using engine::DrawCommand;
using engine::DrawKind;
using engine::GameObject;
using engine::Rect;
using testsupport::AddImage;
using testsupport::AddText;
using testsupport::Driver;
using testsupport::UIBox;

namespace {

// Keeps the draw order, so one comparison covers both which elements are drawn and when. The
// suffix tells texts from quads: a text labelled "Title" becomes "Title:text", an image labelled
// "Icon" stays "Icon".
std::vector<std::string> Labels(const engine::DrawList& list) {
    std::vector<std::string> out;
    for (const DrawCommand& c : list.commands)
        out.push_back(c.label + (c.kind == DrawKind::Text ? ":text" : ""));
    return out;
}

// The Driver goes unread, since the system is reached through the Engine singleton, but asking for
// one means a caller must have an engine running. The result is a reference, so tests finish
// reading it before they change the scene and collect again.
const engine::DrawList& Collect(Driver&) {
    return engine::Engine::Get().System<engine::Graphics>().Collect();
}

}  // namespace

// Front is created first yet drawn last, because its order 10 beats Back's 0. Within Back a parent
// comes before its children, and a whole subtree before the next sibling: Panel, Title, Icon, then
// Footer. Hidden (inactive), Off (disabled image) and Empty (no characters) must leave no command,
// so five labels remain.
TEST(UIDraw, CanvasesBySortOrderThenHierarchyDepthFirst) {
    Driver d;
    GameObject* front = engine::CreateCanvas("Front", 10);
    GameObject* back = engine::CreateCanvas("Back", 0);
    GameObject* panel = UIBox("Panel", back, {0, 0, 100, 100});
    AddImage(panel, "panel");
    AddText(UIBox("Title", panel, {0, 0, 100, 20}), "Hi");
    AddImage(UIBox("Icon", panel, {0, 0, 10, 10}));
    AddImage(UIBox("Footer", back, {0, 0, 100, 10}));
    AddImage(UIBox("Popup", front, {0, 0, 10, 10}));
    GameObject* hidden = UIBox("Hidden", back, {0, 0, 10, 10});
    AddImage(hidden);
    hidden->SetActive(false);
    AddImage(UIBox("Off", back, {0, 0, 10, 10}))->SetEnabled(false);
    AddText(UIBox("Empty", back, {0, 0, 10, 10}), "");

    EXPECT_EQ(Labels(Collect(d)),
              (std::vector<std::string>{"Panel", "Title:text", "Icon", "Footer", "Popup"}));

    // Sibling order is draw order.
    engine::GetRectTransform(d.Find("Back/Footer"))->SetAsFirstSibling();
    EXPECT_EQ(Labels(Collect(d)).front(), "Footer");

    // The list reaches a renderer at the drawing step of a frame that draws.
    d.engine().RequestDraw();
    // Moving Footer changed the order but not the number, so the drawn frame holds the same five
    // commands.
    d.StepFrames(1);
    EXPECT_EQ(d.engine().System<engine::Graphics>().lastFrame().commands.size(), 5u);
}

TEST(UIDraw, CommandsCarryPlacementColourFillAndText) {
    Driver d;
    GameObject* canvas = engine::CreateCanvas("Canvas");
    GameObject* bar = UIBox("Bar", canvas, {100, 200, 300, 40});
    auto* img = AddImage(bar, "hp_bar");
    img->type = engine::Image::Type::Filled;
    img->fillMethod = engine::FillMethod::Horizontal;
    img->fillOrigin = 1;
    img->SetFillAmount(0.25f);
    img->color = Color(1, 0, 0, 0.5f);
    auto* group = canvas->AddComponent<engine::CanvasGroup>();
    // The group sits on the canvas, above the bar, so its alpha has to travel down to a child.
    group->alpha = 0.5f;
    auto* label = AddText(UIBox("Label", canvas, {10, 10, 200, 30}), "<color=#00ff00>3</color>/4");
    label->fontSize = 20;
    label->alignment = engine::TextAlign::MiddleCenter;
    GameObject* spinner = UIBox("Spinner", canvas, {0, 0, 50, 50});
    // An image without a texture still yields a quad, which is why the spinner is the third
    // command.
    AddImage(spinner)->texture = nullptr;
    spinner->transform()->SetLocalEulerAngles({0, 0, -15});
    spinner->transform()->SetLocalScale({-2, 1, 1});

    const auto& cmds = Collect(d).commands;
    // A fatal check, because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(cmds.size(), 3u);
    const DrawCommand& q = cmds[0];
    EXPECT_EQ(q.kind, DrawKind::Quad);
    EXPECT_EQ(q.sprite, "hp_bar");
    // The quad keeps the bar's full 300 x 40 although only a quarter is filled; the fill travels
    // beside the rect and does not shrink it.
    EXPECT_EQ(q.rect, Rect(100, 200, 300, 40));
    EXPECT_EQ(q.fill, engine::FillMethod::Horizontal);
    EXPECT_FLOAT_EQ(q.fillAmount, 0.25f);
    EXPECT_EQ(q.fillOrigin, 1);
    EXPECT_FLOAT_EQ(q.color.a, 0.25f);  // its own alpha times the canvas group's
    const DrawCommand& t = cmds[1];
    EXPECT_EQ(t.kind, DrawKind::Text);
    // The command carries the text as written, tags included.
    EXPECT_EQ(t.text, "<color=#00ff00>3</color>/4");
    EXPECT_EQ(t.fontSize, 20);
    EXPECT_EQ(t.align, engine::TextAlign::MiddleCenter);
    const DrawCommand& s = cmds[2];
    EXPECT_NEAR(s.rotationDeg, -15, 1e-3);
    EXPECT_TRUE(s.flipX);
    // The pivot lies on the box's left edge at x 0, so the span 0 to 50 times -2 becomes 0 to
    // -100: a rect starting at -100 and 100 wide. The -15 degree turn does not widen it, since
    // that is reported in rotationDeg alone.
    EXPECT_FLOAT_EQ(s.rect.width, 100);  // scaled 2 x, drawn flipped around the pivot
    EXPECT_FLOAT_EQ(s.rect.x, -100);

    // A text scaled to nothing (a popup shrunk away) draws nothing.
    canvas->transform()->SetLocalScale({0, 0, 1});
    EXPECT_TRUE(std::none_of(Collect(d).commands.begin(), Collect(d).commands.end(),
                             [](const DrawCommand& c) { return c.kind == DrawKind::Text; }));
}

TEST(UIDraw, FillAmountIsClamped) {
    Driver d;
    auto* img = AddImage(UIBox("Bar", engine::CreateCanvas("C"), {0, 0, 10, 10}));
    // NaN needs its own row: it compares false with every number, so a clamp made of plain
    // comparisons can let it through. It has to end at 0, while infinity ends at 1 just as 1.5
    // does.
    const struct {
        float in, out;
    } cases[] = {{0.5f, 0.5f},
                 {-1, 0},
                 {1.5f, 1},
                 {std::numeric_limits<float>::quiet_NaN(), 0},
                 {std::numeric_limits<float>::infinity(), 1}};
    for (const auto& c : cases) {
        img->SetFillAmount(c.in);
        EXPECT_EQ(img->fillAmount(), c.out) << c.in;
    }
}

TEST(UIDraw, ScrollViewClipsItsContent) {
    Driver d;
    GameObject* canvas = engine::CreateCanvas("Canvas");
    GameObject* view = UIBox("View", canvas, {100, 100, 200, 200});
    AddImage(view, "frame");
    GameObject* viewport = UIBox("Viewport", view, {10, 10, 180, 180});
    auto* scroll = view->AddComponent<engine::ScrollRect>();
    scroll->viewport = engine::GetRectTransform(viewport);
    // In screen terms the viewport covers y 110 to 290 and the content's origin is at 110 - 420 =
    // -310. That puts Inside at y 190 to 240, Half at 80 to 130, Below at -310 to -260 and
    // Labelled at 140 to 190.
    GameObject* content = UIBox("Content", viewport, {0, -420, 180, 600});
    scroll->content = engine::GetRectTransform(content);
    AddImage(UIBox("Inside", content, {0, 500, 180, 50}));
    AddImage(UIBox("Half", content, {0, 390, 180, 50}));  // straddles the viewport's bottom edge
    AddImage(UIBox("Below", content, {0, 0, 180, 50}));   // wholly outside
    AddImage(UIBox("Bar", view, {190, 0, 10, 200}));      // the scroll view's own part, not clipped
    AddImage(UIBox("Labelled", content, {0, 450, 180, 40}))->label = "Caption";  // a label of its own

    // Bar is created before Labelled yet drawn after it: order follows the hierarchy, and Bar is a
    // sibling behind the whole Viewport subtree. Viewport and Content have no graphic and add no
    // command.
    const auto& cmds = Collect(d).commands;
    ASSERT_EQ(cmds.size(), 5u);  // what is clipped away entirely is not drawn
    EXPECT_EQ(cmds[0].clip, Rect{});
    EXPECT_EQ(cmds[1].label, "Inside");
    // The clip is the viewport's whole rect even for a part that fits inside it, not the overlap
    // of the two.
    EXPECT_EQ(cmds[1].clip, Rect(110, 110, 180, 180));
    EXPECT_EQ(cmds[2].label, "Half");
    EXPECT_EQ(cmds[2].clip, Rect(110, 110, 180, 180));
    EXPECT_EQ(cmds[3].label, "Caption");
    EXPECT_EQ(cmds[4].label, "Bar");
    EXPECT_EQ(cmds[4].clip, Rect{});

    // Clipped parts are not hit either: "Half" reaches down to y 80, the viewport only to 110.
    EXPECT_EQ(engine::UISystem::Get().Raycast({150, 120}), d.Find("Canvas/View/Viewport/Content/Half"));
    // y 105 is within Half's own rect but below the viewport, so the hit falls through to the
    // frame image of View, which starts at y 100.
    EXPECT_EQ(engine::UISystem::Get().Raycast({150, 105}), d.Find("Canvas/View"));
}

TEST(UIText, ColorTagsSplitIntoRuns) {
    const Color base = Color::white();
    const Color green(0, 1, 0, 1);
    struct Case {
        const char* text;
        std::vector<engine::TextRun> runs;
    };
    // Open tags nest like a stack: a closing tag returns to the enclosing colour, so "d" is red
    // again and "e" is back at the base. Eight hex digits carry an alpha, and 80 in hex is 128,
    // hence 128/255. Tag names ignore case and a value may stand in quotes. An unclosed tag
    // colours the rest of the text.
    const Case cases[] = {
        {"plain", {{"plain", base}}},
        {"<color=#00ff00>3</color>/4", {{"3", green}, {"/4", base}}},
        {"a<color=red>b<color=#0000ff80>c</color>d</color>e",
         {{"a", base},
          {"b", Color::red()},
          {"c", Color(0, 0, 1, 128.0f / 255.0f)},
          {"d", Color::red()},
          {"e", base}}},
        {"<COLOR=\"#00FF00\">x</COLOR>", {{"x", green}}},
        {"<color=nope>x</color>", {{"<color=nope>x</color>", base}}},  // not a colour: kept as written
        {"<b>bold</b> <i>it</i>", {{"bold it", base}}},                // style tags never show
        {"<color=red>open", {{"open", Color::red()}}},
        {"</color>stray", {{"</color>stray", base}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(engine::ParseColorTags(c.text, base), c.runs);
    }
    EXPECT_EQ(engine::StripColorTags("Lv <color=yellow>7</color>"), "Lv 7");
    // A fading text fades its coloured runs with it.
    EXPECT_EQ(engine::ParseColorTags("<color=red>x</color>", Color(1, 1, 1, 0.5f)),
              (std::vector<engine::TextRun>{{"x", Color(1, 0, 0, 0.5f)}}));
}

TEST(UIDump, OneLinePerVisibleElementIndentedByDepth) {
    Driver d;
    GameObject* canvas = engine::CreateCanvas("Canvas");
    GameObject* panel = UIBox("Panel", canvas, {100, 100, 300, 200});
    AddImage(panel, "panel")->color = Color(1, 1, 1, 0.5f);
    int clicks = 0;
    auto* ok = testsupport::MakeButton("OK", panel, {10, 10, 80, 30}, &clicks);
    AddText(UIBox("Label", ok->gameObject(), {0, 0, 80, 30}), "<color=red>O</color>K");
    auto* bar = AddImage(UIBox("Exp", panel, {0, 150, 300, 10}), "bar");
    bar->type = engine::Image::Type::Filled;
    bar->SetFillAmount(0.75f);
    GameObject* off = UIBox("Off", panel, {0, 0, 1, 1});
    off->SetActive(false);
    testsupport::MakeButton("Locked", canvas, {0, 0, 50, 50}, nullptr)->interactable = false;

    // Rects are in screen pixels: OK at (10, 10) inside Panel at (100, 100) prints as 110,110.
    // Panel's half alpha, Exp's fill and Locked's lost interactivity show up, while lines without
    // such settings leave those fields out. Label's colour tags are stripped, and the inactive Off
    // has no line.
    EXPECT_EQ(engine::DumpUI(),
              "Canvas \"Canvas\" [0,0 720x1280]\n"
              "  Image \"Panel\" [100,100 300x200] sprite=panel color=(1,1,1,0.5)\n"
              "    Image+Button \"OK\" [110,110 80x30] sprite=button\n"
              "      Text \"Label\" [110,110 80x30] text=\"OK\"\n"
              "    Image \"Exp\" [100,250 300x10] sprite=bar fill=0.75\n"
              "  Image+Button \"Locked\" [0,0 50x50] sprite=button interactable=false\n");
    // A dump from one object starts its indent at zero again but keeps the screen coordinates.
    EXPECT_EQ(engine::DumpUI(ok->gameObject()),
              "Image+Button \"OK\" [110,110 80x30] sprite=button\n"
              "  Text \"Label\" [110,110 80x30] text=\"OK\"\n");
}
