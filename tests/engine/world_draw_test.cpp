/*
 * Builds small scenes and checks the draw list that Graphics collects from them: which objects
 * appear, in what order and in which screen pixels, and how long particle effects stay alive.
 * Scene functions are registered first and run by Start, so the pointers they fill in are usable
 * only after it. The expected rectangles follow from the camera's size, position and viewport on a
 * 720 x 1280 screen with y growing upwards.
 */
#include <gtest/gtest.h>

#include "engine/animation/particles.h"
#include "engine/animation/skeleton.h"
#include "engine/animation/sprite_renderer.h"
#include "engine/render/camera.h"
#include "engine/render/draw_list.h"
#include "tests/support/driver.h"

using engine::DrawCommand;
using engine::GameObject;
using engine::ParticleEffect;
using engine::Rect;
using engine::SpriteRenderer;
using engine::Vector3;
using testsupport::Driver;

namespace {

// The object's name is also its sprite name, which lets Sprites and Find recognise its command in
// the draw list.
SpriteRenderer* MakeSprite(const std::string& name, Vector3 pos, int order = 0) {
    auto* go = GameObject::Create(name);
    go->transform()->SetPosition(pos);
    auto* s = go->AddComponent<SpriteRenderer>();
    s->sprite = name;
    s->sortingOrder = order;
    return s;
}

std::vector<std::string> Sprites(const engine::DrawList& list) {
    std::vector<std::string> out;
    for (const DrawCommand& c : list.commands)
        out.push_back(c.sprite);
    return out;
}

// Returns the first match as a pointer into list.commands, so it must not be kept longer than the
// list. Null means that nothing was drawn under this name.
const DrawCommand* Find(const engine::DrawList& list, const std::string& sprite) {
    for (const DrawCommand& c : list.commands)
        if (c.sprite == sprite) return &c;
    return nullptr;
}

void ExpectRect(const Rect& r, Rect want) {
    EXPECT_NEAR(r.x, want.x, 1e-3f);
    EXPECT_NEAR(r.y, want.y, 1e-3f);
    EXPECT_NEAR(r.width, want.width, 1e-3f);
    EXPECT_NEAR(r.height, want.height, 1e-3f);
}

}  // namespace

TEST(WorldDraw, SpritesSkeletonsAndEffectsInScreenPixelsBySortingOrderThenCreation) {
    Driver d;
    engine::Camera* cam = nullptr;
    engine::SkeletonAnimation* skel = nullptr;
    d.RegisterScene("S", [&](engine::Scene) {
        auto* go = GameObject::Create("Main Camera");
        go->SetTag("MainCamera");
        go->transform()->SetPosition({0, 0, -10});
        cam = go->AddComponent<engine::Camera>();  // size 5: 128 pixels per unit on 720 x 1280
        cam->backgroundColor = engine::Color(0.1f, 0.2f, 0.3f, 1);
        MakeSprite("a", {1, 0, 0}, 5);
        auto* sk = GameObject::Create("Unit");
        sk->transform()->SetPosition({0, -2, 0});
        skel = sk->AddComponent<engine::SkeletonAnimation>();
        skel->skeletonName = "sample";
        skel->sortingOrder = 5;
        MakeSprite("b", {0, 0, 0}, 0);
        MakeSprite("far", {100, 0, 0});                   // off the screen
        MakeSprite("clear", {0, 0, 0})->color.a = 0;      // invisible
        MakeSprite("off", {0, 0, 0})->SetEnabled(false);  // disabled
        auto* turned = MakeSprite("turned", {0, 3, 0}, 9);
        turned->transform()->SetEulerAngles({0, 0, 30});
        // The 2 doubles the width and the minus sign becomes flipX, so the expected rectangle has
        // a positive width of 256. The rotation is reported apart from the rectangle, which stays
        // unrotated.
        turned->transform()->SetLocalScale({-2, 1, 1});
        auto* fx = GameObject::Create("FX_Hit")->AddComponent<ParticleEffect>();
        fx->duration = 0.1f;
        fx->sortingOrder = 10;
    });
    d.Start("S");
    skel->SetSkin("Red");
    skel->SetAnimation(0, "Loop", true);
    skel->flipX = true;

    const engine::DrawList& list = d.engine().System<engine::Graphics>().Collect();
    EXPECT_EQ(list.clearColor, cam->backgroundColor);
    // Orders 0, 5, 5, 9 and 10: a comes before the skeleton of the same order because it was
    // created first. The skeleton goes by its name and skin, the effect by its object's name.
    EXPECT_EQ(Sprites(list), (std::vector<std::string>{"b", "a", "sample/Red", "turned", "FX_Hit"}));
    // The camera's position falls on the screen centre (360, 640). One unit to the right puts the
    // sprite's centre at 360 + 128 = 488, and half its size off each axis gives (424, 576).
    ExpectRect(Find(list, "a")->rect, {424, 576, 128, 128});
    const DrawCommand* body = Find(list, "sample/Red");
    ExpectRect(body->rect, {296, 384, 128, 256});  // 1 x 2 units standing on the root at y = -2
    EXPECT_EQ(body->label, "Loop");
    EXPECT_TRUE(body->flipX);
    const DrawCommand* turnedCmd = Find(list, "turned");
    EXPECT_NEAR(turnedCmd->rotationDeg, 30.0f, 1e-3f);
    EXPECT_TRUE(turnedCmd->flipX);  // a negative scale flips
    ExpectRect(turnedCmd->rect, {232, 960, 256, 128});

    // Effects are drawn while they live.
    d.StepFrames(6);
    EXPECT_EQ(Find(d.engine().System<engine::Graphics>().Collect(), "FX_Hit"), nullptr);

    // The camera moving moves everything the other way.
    cam->transform()->SetPosition({1, 0, -10});
    ExpectRect(Find(d.engine().System<engine::Graphics>().Collect(), "a")->rect, {296, 576, 128, 128});
}

TEST(WorldDraw, EachCameraDrawsItsLayersInDepthOrderInsideItsRect) {
    Driver d;
    d.RegisterScene("S", [&](engine::Scene) {
        auto* main = GameObject::Create("Main Camera");
        main->SetTag("MainCamera");
        auto* battle = main->AddComponent<engine::Camera>();
        battle->cullingMask = ~(1 << 8);
        battle->depth = 0;
        auto* boardGo = GameObject::Create("Board Camera");
        boardGo->transform()->SetPosition({50, 0, -10});
        auto* board = boardGo->AddComponent<engine::Camera>();
        board->cullingMask = 1 << 8;
        board->depth = 1;
        board->rect = {0, 0, 1, 0.5f};  // the lower half: 720 x 640 pixels, 64 per unit at size 5
        board->orthographicSize = 5;
        // Created before unit but expected after it: the depth of the camera that draws a sprite
        // counts before the order of creation.
        MakeSprite("tile", {50, 0, 0})->gameObject()->SetLayer(8);
        MakeSprite("unit", {0, 0, 0});
    });
    d.Start("S");
    const engine::DrawList& list = d.engine().System<engine::Graphics>().Collect();
    ASSERT_EQ(Sprites(list), (std::vector<std::string>{"unit", "tile"}));
    const DrawCommand* tile = Find(list, "tile");
    // The tile is at the board camera's centre, (360, 320) in the lower half, and 64 pixels wide,
    // hence 328 and 288. Its clip is that camera's area, while the full-screen camera leaves an
    // empty one.
    ExpectRect(tile->rect, {328, 288, 64, 64});
    ExpectRect(tile->clip, {0, 0, 720, 640});
    EXPECT_EQ(list.commands[0].clip, Rect());
}

TEST(Particles, AliveWhilePlayingOnScaledTime) {
    Driver d;
    ParticleEffect *fx = nullptr, *child = nullptr, *looping = nullptr;
    d.RegisterScene("S", [&](engine::Scene) {
        auto* go = GameObject::Create("FX");
        fx = go->AddComponent<ParticleEffect>();
        fx->duration = 0.5f;
        auto* c = GameObject::Create("Sparks", go);
        child = c->AddComponent<ParticleEffect>();
        child->duration = 1.0f;
        looping = GameObject::Create("Smoke")->AddComponent<ParticleEffect>();
        looping->loop = true;
    });
    d.Start("S");
    EXPECT_TRUE(fx->isPlaying());  // plays when enabled
    // Half a second is 30 frames, so the effect is still alive after 29 and over one frame later.
    d.StepFrames(29);
    EXPECT_TRUE(fx->IsAlive(false));
    d.StepFrames(1);
    EXPECT_FALSE(fx->IsAlive(false));
    EXPECT_TRUE(fx->IsAlive());  // its child still plays
    d.StepFrames(30);
    EXPECT_FALSE(fx->IsAlive());
    EXPECT_TRUE(looping->IsAlive());
    looping->Stop();
    EXPECT_FALSE(looping->IsAlive());

    // Time scale 0 holds it; a pooled effect plays again from its start when enabled again.
    fx->Play();
    engine::Time::SetTimeScale(0);
    // At normal speed 100 frames would outlast the 0.5 seconds more than three times.
    d.StepFrames(100);
    EXPECT_TRUE(fx->IsAlive(false));
    EXPECT_EQ(fx->time(), 0.0f);
    engine::Time::SetTimeScale(1);
    d.StepFrames(10);
    fx->gameObject()->SetActive(false);
    EXPECT_FALSE(fx->IsAlive());
    fx->gameObject()->SetActive(true);
    EXPECT_TRUE(fx->isPlaying());
    EXPECT_EQ(fx->time(), 0.0f);
}
