#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "tests/support/driver.h"

using engine::Camera;
using engine::CameraBrain;
using engine::GameObject;
using engine::TargetGroup;
using engine::Vector2;
using engine::Vector3;
using engine::VirtualCamera;
using testsupport::Driver;

namespace {

struct Rig {
    Driver d;
    Camera* cam = nullptr;
    CameraBrain* brain = nullptr;

    // A main camera with a brain at z = -10, and whatever `extra` builds.
    void Build(const std::function<void()>& extra = {}) {
        d.RegisterScene("S", [&, extra](engine::Scene) {
            auto* go = GameObject::Create("Main Camera");
            go->SetTag("MainCamera");
            go->transform()->SetPosition({0, 0, -10});
            cam = go->AddComponent<Camera>();
            brain = go->AddComponent<CameraBrain>();
            if (extra) extra();
        });
        d.Start("S");
    }
    Vector2 camPos() const { return cam->transform()->position().xy(); }
};

VirtualCamera* MakeVcam(const std::string& name, int priority, Vector3 pos = {}) {
    auto* go = GameObject::Create(name);
    go->transform()->SetPosition(pos);
    auto* v = go->AddComponent<VirtualCamera>();
    v->priority = priority;
    return v;
}

}  // namespace

TEST(Camera, ScreenWorldAndViewportConversions) {
    Rig r;
    r.Build();
    r.cam->transform()->SetPosition({10, 5, -10});
    r.cam->orthographicSize = 5;  // 10 high, 5.625 wide on the default 720 x 1280 screen
    EXPECT_NEAR(r.cam->aspect(), 0.5625f, 1e-6f);

    struct Case {
        Vector3 screen, world;
    };
    const Case cases[] = {
        {{360, 640, 10}, {10, 5, 0}},          // centre; z is the distance in front of the camera
        {{0, 0, 10}, {7.1875f, 0, 0}},         // bottom left
        {{720, 1280, 10}, {12.8125f, 10, 0}},  // top right
        {{360, 768, 12}, {10, 6, 2}},
    };
    for (const Case& c : cases) {
        Vector3 w = r.cam->ScreenToWorldPoint(c.screen);
        EXPECT_NEAR(w.x, c.world.x, 1e-4f);
        EXPECT_NEAR(w.y, c.world.y, 1e-4f);
        EXPECT_NEAR(w.z, c.world.z, 1e-4f);
        Vector3 s = r.cam->WorldToScreenPoint(c.world);
        EXPECT_NEAR(s.x, c.screen.x, 1e-3f);
        EXPECT_NEAR(s.y, c.screen.y, 1e-3f);
        EXPECT_NEAR(s.z, c.screen.z, 1e-4f);
    }
    Vector3 v = r.cam->ViewportToWorldPoint({1, 0.5f, 0});
    EXPECT_NEAR(v.x, 12.8125f, 1e-4f);
    EXPECT_NEAR(v.y, 5.0f, 1e-4f);

    // A camera on the lower half of the screen maps its own part of it.
    r.cam->rect = {0, 0, 1, 0.5f};
    EXPECT_NEAR(r.cam->aspect(), 1.125f, 1e-6f);
    Vector3 w = r.cam->ScreenToWorldPoint({360, 320, 0});
    EXPECT_NEAR(w.y, 5.0f, 1e-4f);
}

TEST(Camera, MainIsTheFirstEnabledTaggedCameraElseTheFirstCamera) {
    Driver d;
    Camera *plain = nullptr, *tagged = nullptr;
    d.RegisterScene("S", [&](engine::Scene) {
        plain = GameObject::Create("Board Camera")->AddComponent<Camera>();
        auto* go = GameObject::Create("Main Camera");
        go->SetTag("MainCamera");
        tagged = go->AddComponent<Camera>();
    });
    d.Start("S");
    EXPECT_EQ(Camera::main(), tagged);
    tagged->SetEnabled(false);
    EXPECT_EQ(Camera::main(), plain);
    plain->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    EXPECT_TRUE(Camera::allCameras().empty());
}

TEST(Camera, TheLiveVirtualCameraOfHighestPriorityDrivesTheMainCamera) {
    Rig r;
    VirtualCamera *wide = nullptr, *unit = nullptr, *boss = nullptr;
    r.Build([&] {
        wide = MakeVcam("Wide", 10, {1, 1, 0});
        unit = MakeVcam("Unit", 10, {2, 2, 0});
        boss = MakeVcam("Boss", 10, {3, 3, 0});
        wide->orthographicSize = 9;
    });
    r.d.StepFrames(2);
    // All at 10: the one enabled last wins.
    EXPECT_EQ(r.brain->activeVirtualCamera(), boss);
    EXPECT_EQ(r.camPos(), Vector2(3, 3));
    EXPECT_EQ(r.cam->transform()->position().z, -10.0f);  // the brain keeps the camera's z

    // The switch a battle makes: every camera at 10, the chosen one at 20.
    wide->priority = 20;
    r.d.StepFrames(1);
    EXPECT_EQ(r.brain->activeVirtualCamera(), wide);
    EXPECT_TRUE(wide->IsLive());
    EXPECT_EQ(r.camPos(), Vector2(1, 1));
    EXPECT_EQ(r.cam->orthographicSize, 9.0f);

    // Disabling the live one hands over; enabling an equal one again makes it the latest.
    wide->SetEnabled(false);
    r.d.StepFrames(1);
    EXPECT_EQ(r.brain->activeVirtualCamera(), boss);
    unit->SetEnabled(false);
    unit->SetEnabled(true);
    r.d.StepFrames(1);
    EXPECT_EQ(r.brain->activeVirtualCamera(), unit);

    // Without any virtual camera the main camera stays where it was.
    unit->SetEnabled(false);
    boss->gameObject()->SetActive(false);
    r.d.StepFrames(1);
    EXPECT_EQ(r.camPos(), Vector2(2, 2));
}

TEST(Camera, FollowTargetGroupFramingAndBlend) {
    Rig r;
    VirtualCamera *follow = nullptr, *group = nullptr;
    GameObject *hero = nullptr, *left = nullptr, *right = nullptr;
    r.Build([&] {
        hero = GameObject::Create("Hero");
        hero->transform()->SetPosition({4, 1, 0});
        follow = MakeVcam("Follow", 20);
        follow->follow = hero->transform();
        left = GameObject::Create("PlayerSpawn");
        left->transform()->SetPosition({-10, 0, 0});
        right = GameObject::Create("EnemySpawn");
        right->transform()->SetPosition({14, 2, 0});
        auto* tg = GameObject::Create("Group")->AddComponent<TargetGroup>();
        tg->AddMember(left->transform(), 1, 1);
        tg->AddMember(right->transform(), 1, 1);
        group = MakeVcam("Group Camera", 10);
        group->targetGroup = tg;
    });
    r.d.StepFrames(2);
    EXPECT_EQ(r.camPos(), Vector2(4, 1));
    hero->transform()->SetPosition({6, 1, 0});
    r.d.StepFrames(1);
    EXPECT_EQ(r.camPos(), Vector2(6, 1));
    // An offset moves the point looked at: the follow target here, the group's centre below.
    follow->trackedOffset = {0, 1.5f};
    r.d.StepFrames(1);
    EXPECT_EQ(r.camPos(), Vector2(6, 2.5f));
    follow->trackedOffset = {};

    // The group spans x -11 .. 15 (26 wide with radii) and y -1 .. 3; at aspect 0.5625 the width decides:
    // 26 / 0.8 of the view width gives a half height of 13 / 0.5625 / 0.8.
    group->priority = 30;
    r.d.StepFrames(1);
    EXPECT_NEAR(r.camPos().x, 2.0f, 1e-4f);
    EXPECT_NEAR(r.camPos().y, 1.0f, 1e-4f);
    EXPECT_NEAR(r.cam->orthographicSize, 13.0f / 0.5625f / 0.8f, 1e-3f);
    group->trackedOffset = {-1, 0.5f};
    r.d.StepFrames(1);
    EXPECT_NEAR(r.camPos().x, 1.0f, 1e-4f);
    EXPECT_NEAR(r.camPos().y, 1.5f, 1e-4f);
    EXPECT_NEAR(r.cam->orthographicSize, 13.0f / 0.5625f / 0.8f, 1e-3f);  // the size is the group's own
    group->trackedOffset = {};
    // A member of weight 0 is left out.
    group->targetGroup->targets[0].weight = 0;
    r.d.StepFrames(1);
    EXPECT_NEAR(r.camPos().x, 14.0f, 1e-4f);
    EXPECT_NEAR(r.cam->orthographicSize, 1.0f / 0.5625f / 0.8f, 1e-4f);  // 2 wide around a radius-1 member

    // A blend eases from the old view to the new one over its time.
    r.brain->blendTime = 1.0f;
    follow->priority = 40;  // to (6, 1)
    r.d.StepFrames(1);      // the switch frame holds the old view
    EXPECT_NEAR(r.camPos().x, 14.0f, 1e-4f);
    r.d.StepFrames(30);  // half way: eased 0.5
    EXPECT_NEAR(r.camPos().x, 10.0f, 1e-3f);
    EXPECT_TRUE(r.brain->isBlending());
    r.d.StepFrames(30);
    EXPECT_NEAR(r.camPos().x, 6.0f, 1e-4f);
    EXPECT_FALSE(r.brain->isBlending());
}

TEST(Camera, BoundingShapeKeepsTheViewInside) {
    Rig r;
    VirtualCamera* v = nullptr;
    engine::PolygonCollider2D* lShape = nullptr;
    r.Build([&] {
        auto* bg = GameObject::Create("Background");
        auto* box = bg->AddComponent<engine::BoxCollider2D>();
        box->size = {40, 12};  // x -20 .. 20, y -6 .. 6
        box->isTrigger = true;
        box->SetEnabled(false);  // only its geometry is used
        // An L: the lower band x 0 .. 30, y 0 .. 10, and a tower x 0 .. 10 up to y 30.
        auto* l = GameObject::Create("L");
        lShape = l->AddComponent<engine::PolygonCollider2D>();
        lShape->points = {{0, 0}, {30, 0}, {30, 10}, {10, 10}, {10, 30}, {0, 30}};
        v = MakeVcam("Vcam", 10);
        v->boundingShape = box;
    });
    // View half size: 5 high, 2.8125 wide.
    struct Case {
        Vector2 wanted, seen;
    };
    const Case inBox[] = {
        {{0, 0}, {0, 0}},
        {{100, 0}, {17.1875f, 0}},
        {{-100, -100}, {-17.1875f, -1}},
        {{5, 3}, {5, 1}},
    };
    for (const Case& c : inBox) {
        v->transform()->SetPosition(c.wanted);
        r.d.StepFrames(1);
        EXPECT_NEAR(r.camPos().x, c.seen.x, 1e-4f);
        EXPECT_NEAR(r.camPos().y, c.seen.y, 1e-4f);
    }
    // Larger than the shape along y: centred on it along y, still clamped along x.
    v->orthographicSize = 8;
    v->transform()->SetPosition({100, 3});
    r.d.StepFrames(1);
    EXPECT_NEAR(r.camPos().y, 0.0f, 1e-4f);
    EXPECT_NEAR(r.camPos().x, 20.0f - 8.0f * 0.5625f, 1e-4f);

    // In the L, a view asked for at the inner corner's far side ends where the whole view fits.
    v->orthographicSize = 4;  // 8 high, 4.5 wide
    v->boundingShape = lShape;
    for (Vector2 wanted : {Vector2{20, 20}, Vector2{5, 20}, Vector2{25, 5}, Vector2{12, 12}}) {
        v->transform()->SetPosition(wanted);
        r.d.StepFrames(1);
        Vector2 c = r.camPos();
        for (Vector2 corner :
             {Vector2{-2.25f, -4}, Vector2{2.25f, -4}, Vector2{2.25f, 4}, Vector2{-2.25f, 4}}) {
            Vector2 p = c + corner * 0.999f;
            EXPECT_TRUE(lShape->OverlapPoint(p))
                << "view at " << c.x << "," << c.y << " asked " << wanted.x << "," << wanted.y;
        }
    }
    v->transform()->SetPosition({5, 20});  // fits in the tower as asked
    r.d.StepFrames(1);
    EXPECT_NEAR(r.camPos().x, 5.0f, 1e-4f);
    EXPECT_NEAR(r.camPos().y, 20.0f, 1e-4f);
}
