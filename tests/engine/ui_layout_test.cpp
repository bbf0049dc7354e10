/*
 * Checks how anchors, pivot, size and position combine into an element's rect on the screen. The
 * fixture sets up a canvas and a parent of known place and size; a test adds children to it,
 * changes their settings or the parent's, and compares worldRect with numbers worked out by hand.
 * Rects are read straight after the setters, with no frame stepped between. The last test builds
 * its canvas inside a scene instead, to cover the path through scene start.
 */
#include <gtest/gtest.h>

#include "engine/ui/ui.h"
#include "tests/support/driver.h"
#include "tests/support/ui_builder.h"

using engine::GameObject;
using engine::Rect;
using engine::RectTransform;
using engine::Vector2;
using testsupport::Driver;

namespace {

// Four separate checks, so a failure names the coordinate that is off. The float comparison allows
// for the last-bit rounding that anchor arithmetic can leave.
void ExpectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.width, w);
    EXPECT_FLOAT_EQ(r.height, h);
}

// A 400 x 200 parent at (100, 300) of the screen, its pivot off-centre so that the tests see the
// parent's pivot play no part in where a child goes.
struct LayoutFixture : ::testing::Test {
    Driver d;
    GameObject* canvas = nullptr;
    GameObject* parent = nullptr;
    void SetUp() override {
        canvas = engine::CreateCanvas("Canvas");
        parent = testsupport::UIBox("Parent", canvas, {100, 300, 400, 200});
        auto* rt = engine::GetRectTransform(parent);
        rt->SetPivot({0.25f, 0.75f});  // keeps the anchored position: the pivot goes back on its place
        // This is where the pivot lies in a rect at (100, 300): 100 + 0.25 * 400 = 200 and 300 +
        // 0.75 * 200 = 450. Without this line the rect would have slid to (0, 150).
        rt->SetAnchoredPosition({200, 450});
    }
    // Each call adds another child with the default centred anchors and pivot, which several tests
    // rely on.
    RectTransform* Child() { return engine::GetRectTransform(engine::CreateUIObject("Child", parent)); }
};

}  // namespace

TEST_F(LayoutFixture, CanvasCoversTheScreenInScreenPixels) {
    auto* rt = engine::GetRectTransform(canvas);
    ExpectRect(rt->worldRect(), 0, 0, 720, 1280);
    ExpectRect(engine::GetRectTransform(parent)->worldRect(), 100, 300, 400, 200);
}

TEST_F(LayoutFixture, AnchorsPivotAndSizePlaceTheRect) {
    struct Case {
        const char* what;
        Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchored;
        Rect screen;
    };
    // The size is the anchors' span of the parent plus sizeDelta; the pivot lands at its share of
    // that span plus the anchored offset. For the top right row the anchor is (500, 500), the
    // pivot (490, 495), and taking off 40 x 20 gives (450, 475). For the full stretch the size is
    // 400 - 20 by 200 - 40, centred on (300, 400), which gives (110, 320).
    const Case cases[] = {
        {"centre point anchor",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {40, 20},
         {0, 0},
         {280, 390, 40, 20}},
        {"top right corner, pivot there", {1, 1}, {1, 1}, {1, 1}, {40, 20}, {-10, -5}, {450, 475, 40, 20}},
        {"bottom left, moved", {0, 0}, {0, 0}, {0, 0}, {40, 20}, {15, 25}, {115, 325, 40, 20}},
        {"full stretch with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -40}, {0, 0}, {110, 320, 380, 160}},
        {"top band stretched across", {0, 1}, {1, 1}, {0.5f, 1}, {0, 50}, {0, 0}, {100, 450, 400, 50}},
        {"left column, pivot left", {0, 0}, {0, 1}, {0, 0.5f}, {60, 0}, {5, 0}, {105, 300, 60, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new child for each row, so no setting carries over from the row before.
        RectTransform* rt = Child();
        rt->SetAnchors(c.anchorMin, c.anchorMax);
        rt->SetPivot(c.pivot);
        rt->SetSizeDelta(c.sizeDelta);
        rt->SetAnchoredPosition(c.anchored);
        ExpectRect(rt->worldRect(), c.screen.x, c.screen.y, c.screen.width, c.screen.height);
        // The transform's position is the pivot's place: world reads agree with the rect.
        EXPECT_FLOAT_EQ(rt->position().x, c.screen.x + c.pivot.x * c.screen.width);
        EXPECT_FLOAT_EQ(rt->position().y, c.screen.y + c.pivot.y * c.screen.height);
        EXPECT_EQ(rt->anchoredPosition(), c.anchored);
    }
}

TEST_F(LayoutFixture, ChildrenFollowTheParentsRectWhenItChanges) {
    RectTransform* stretched = Child();
    stretched->SetAnchors({0, 0}, {1, 1});
    stretched->SetSizeDelta({-20, -20});
    stretched->SetAnchoredPosition({0, 0});
    RectTransform* corner = Child();
    corner->SetAnchors({1, 1}, {1, 1});
    corner->SetPivot({1, 1});
    corner->SetSizeDelta({30, 30});
    corner->SetAnchoredPosition({0, 0});
    auto* grandchild =
        engine::GetRectTransform(testsupport::UIBox("G", stretched->gameObject(), {0, 0, 10, 10}));

    engine::GetRectTransform(parent)->SetSizeDelta({600, 300});  // grows around its pivot (0.25, 0.75)
    // The pivot stays at (200, 450), so the left edge goes to 200 - 0.25 * 600 = 50 and the bottom
    // to 450 - 0.75 * 300 = 225. The top right corner is then (650, 525), and the 30 x 30 corner
    // child hangs from it at (620, 495).
    ExpectRect(engine::GetRectTransform(parent)->worldRect(), 50, 225, 600, 300);
    ExpectRect(stretched->worldRect(), 60, 235, 580, 280);
    ExpectRect(corner->worldRect(), 620, 495, 30, 30);
    ExpectRect(grandchild->worldRect(), 60, 235, 10, 10);  // stays at its parent's bottom left
    EXPECT_EQ(corner->anchoredPosition(), Vector2(0, 0));
}

TEST_F(LayoutFixture, OffsetsAndInsetFromParentEdge) {
    RectTransform* rt = Child();
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetOffsetMin({10, 20});
    rt->SetOffsetMax({-30, -40});
    // Each offset is measured from its own anchor corner: left 100 + 10, bottom 300 + 20, right
    // 500 - 30 = 470, top 500 - 40 = 460. The size is what lies between, 360 x 140.
    ExpectRect(rt->worldRect(), 110, 320, 360, 140);
    EXPECT_EQ(rt->offsetMin(), Vector2(10, 20));
    EXPECT_EQ(rt->offsetMax(), Vector2(-30, -40));

    // Pinned to the left and top edges at inset 0 with its own size (how toasts are placed).
    RectTransform* toast = Child();
    toast->SetSizeDelta({120, 30});
    // Each of these calls settles one axis and leaves the other alone: Left gives x 100, Top gives
    // y 500 - 30 = 470.
    toast->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, 0, 120);
    toast->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 0, 30);
    ExpectRect(toast->worldRect(), 100, 470, 120, 30);
    // Right takes over the horizontal axis from Left, 500 - 5 - 50 = 445, while y stays as Top set
    // it.
    toast->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Right, 5, 50);
    ExpectRect(toast->worldRect(), 445, 470, 50, 30);

    toast->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 60);
    EXPECT_FLOAT_EQ(toast->rect().height, 60);
}

TEST_F(LayoutFixture, MovingTheTransformMovesTheRect) {
    RectTransform* rt = Child();
    rt->SetSizeDelta({40, 20});
    rt->SetPosition({200, 200, 0});  // world (screen) position of the pivot
    ExpectRect(rt->worldRect(), 180, 190, 40, 20);
    EXPECT_EQ(rt->anchoredPosition(), Vector2(-100, -200));  // from the parent's centre (300, 400)

    // Scale and rotation reach the corners.
    rt->SetLocalScale({2, 2, 1});
    // Scaling works around the pivot, which stays at (200, 200), so the box reaches 40 to each
    // side and 20 up and down.
    ExpectRect(rt->worldRect(), 160, 180, 80, 40);
    rt->SetLocalEulerAngles({0, 0, 90});
    // worldRect gives the upright bounds of the turned box, so a quarter turn swaps width and
    // height. The tolerance covers rounding in the rotation.
    Rect r = rt->worldRect();
    EXPECT_NEAR(r.width, 40, 1e-3);
    EXPECT_NEAR(r.height, 80, 1e-3);
    // These two points tell the turned box from the unturned one: it now spans x 180 to 220 and y
    // 160 to 240. Before the turn both answers would have been the opposite.
    EXPECT_TRUE(rt->ContainsWorldPoint({200, 235}));
    EXPECT_FALSE(rt->ContainsWorldPoint({230, 200}));
}

TEST(Layout, ACanvasBuiltInASceneCoversTheScreenOnceAwake) {
    Driver d;
    // The canvas is put together from bare components, without CreateCanvas, so nothing in this
    // builder gives it a size. The bar is placed by anchors alone and can follow the size the
    // canvas takes later.
    d.RegisterScene("Menu", [](engine::Scene) {
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<engine::Canvas>();
        auto* bar = engine::GetRectTransform(engine::CreateUIObject("TopBar", canvas));
        bar->SetAnchors({0, 1}, {1, 1});
        bar->SetPivot({0.5f, 1});
        bar->SetSizeDelta({0, 100});
        bar->SetAnchoredPosition({0, 0});
    });
    d.Start("Menu");
    // The bar hangs from the top edge, 1280 - 100 = 1180, and its zero sizeDelta across keeps it
    // as wide as the canvas.
    ExpectRect(engine::GetRectTransform(d.Find("Canvas/TopBar"))->worldRect(), 0, 1180, 720, 100);
}
