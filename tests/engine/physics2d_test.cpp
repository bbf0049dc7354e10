/*
 * Drives 2D contacts and spatial queries through small scenes stepped frame by frame. Make builds
 * box objects, World starts the scene, and ContactLog components append their enter and exit
 * messages to a Log that the test compares with the expected order. That Log is declared before
 * the World, so it outlives the components that point to it. Contacts start at a step, while
 * disabling a collider ends them at once; queries go by the current transforms without a step. Two
 * randomised tests compare the system's results with a plain loop over the colliders.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/physics/physics2d.h"
#include "engine/render/camera.h"
#include "tests/support/driver.h"

using engine::BoxCollider2D;
using engine::CircleCollider2D;
using engine::Collider2D;
using engine::GameObject;
using engine::Physics2D;
using engine::PolygonCollider2D;
using engine::Rigidbody2D;
using engine::Vector2;
using engine::Vector3;
using testsupport::Driver;
using Log = std::vector<std::string>;

namespace {

// Writes "<object>.<label>:enter:<other object>" and the same for exits.
class ContactLog : public engine::Component {
  public:
    // Keeps a bare pointer to the caller's log; the label tells apart two of these on one object,
    // as in Unit.log and Unit.off.
    ContactLog(Log* log, std::string label = "log") : log_(log), label_(std::move(label)) {}
    void OnTriggerEnter2D(Collider2D* other) override { Write("enter", other); }
    void OnTriggerExit2D(Collider2D* other) override { Write("exit", other); }

  private:
    // Reads the other object's name during delivery, so that object must still exist then, even
    // when an exit comes from DestroyImmediate.
    void Write(const char* what, Collider2D* other) {
        log_->push_back(gameObject()->name() + "." + label_ + ":" + what + ":" + other->gameObject()->name());
    }
    Log* log_;
    std::string label_;
};

// Size and trigger flag are set after the collider is added, so the physics must pick up values
// that change after the collider has joined. The default size reaches 0.5 to each side of pos, and
// a null log leaves the object without a listener.
GameObject* Make(const std::string& name, Vector3 pos, bool body, bool trigger, Log* log,
                 Vector2 size = {1, 1}) {
    auto* go = GameObject::Create(name);
    go->transform()->SetPosition(pos);
    if (body) go->AddComponent<Rigidbody2D>();
    auto* box = go->AddComponent<BoxCollider2D>();
    box->size = size;
    box->isTrigger = trigger;
    if (log) go->AddComponent<ContactLog>(log);
    return go;
}

struct World {
    Driver d;
    // The builder has run by the time Build returns, so tests use the pointers it stored right
    // away. The scene callback holds its own copy of the builder, but the test's locals that the
    // builder refers to must still be alive.
    void Build(std::function<void()> builder) {
        d.RegisterScene("S", [builder](engine::Scene) { builder(); });
        d.Start("S");
    }
    engine::Physics2DSystem& physics() { return d.engine().System<engine::Physics2DSystem>(); }
};

}  // namespace

TEST(Physics2D, EnterOncePerOverlapStartOnEveryComponentAndExitWhenParting) {
    Log log;
    World w;
    w.Build([&] {
        auto* unit = Make("Unit", {0, 0, 0}, true, false, &log);
        // Disabled components hear contacts too.
        unit->AddComponent<ContactLog>(&log, "off")->SetEnabled(false);
        Make("Shot", {5, 0, 0}, false, true, &log);
    });
    w.d.StepFrames(2);
    EXPECT_TRUE(log.empty());

    GameObject* shot = w.d.Find("Shot");
    // Boxes centred 0.5 apart on both axes overlap. Five steps with the overlap unchanged still
    // give one enter per listener; the earlier-made object is told first, and its components in
    // the order they were added.
    shot->transform()->SetPosition({0.5f, 0.5f, 0});
    w.d.StepFrames(5);
    EXPECT_EQ(log, (Log{"Unit.log:enter:Shot", "Unit.off:enter:Shot", "Shot.log:enter:Unit"}));

    log.clear();
    shot->transform()->SetPosition({1.0f, 0, 0});  // edges touching still count
    w.d.StepFrames(1);
    EXPECT_TRUE(log.empty());
    // The unit ends at x = 0.5 and the shot now begins at 1.01 - 0.5 = 0.51, a gap of 0.01. Three
    // steps give a single exit per listener.
    shot->transform()->SetPosition({1.01f, 0, 0});
    w.d.StepFrames(3);
    EXPECT_EQ(log, (Log{"Unit.log:exit:Shot", "Unit.off:exit:Shot", "Shot.log:exit:Unit"}));
}

TEST(Physics2D, ObjectsCreatedOverlappingGetTheirEnter) {
    Log log;
    World w;
    w.Build([&] {
        Make("A", {0, 0, 0}, true, true, &log);
        Make("B", {0.2f, 0, 0}, false, false, &log);  // built overlapping
    });
    w.d.StepFrames(1);
    EXPECT_EQ(log, (Log{"A.log:enter:B", "B.log:enter:A"}));

    // Made during a frame, inside another: the next contact step tells both.
    log.clear();
    // C also overlaps B, but neither of those has a body, so just the pair with A is expected.
    struct Spawner : engine::Component {
        Log* log = nullptr;
        void Update() override {
            if (engine::Time::frameCount() == 3) Make("C", {-0.2f, 0, 0}, false, true, log);
        }
    };
    auto* sp = GameObject::Create("Spawner")->AddComponent<Spawner>();
    sp->log = &log;
    w.d.StepFrames(3);  // frames 2, 3 (spawn), 4 (contact step sees it)
    EXPECT_EQ(log, (Log{"A.log:enter:C", "C.log:enter:A"}));
}

TEST(Physics2D, WhichPairsMakeContacts) {
    struct Case {
        const char* name;
        std::function<void(GameObject* a, GameObject* b)> setup;
        bool contact;
    };
    // a: a unit-sized box with a body and a trigger, b: a box; both at the origin unless moved.
    const Case cases[] = {
        {"trigger with body", [](GameObject*, GameObject*) {}, true},
        {"no body on either side",
         [](GameObject* a, GameObject*) { engine::DestroyImmediate(a->GetComponent<Rigidbody2D>()); }, false},
        {"no trigger on either side",
         [](GameObject* a, GameObject*) { a->GetComponent<BoxCollider2D>()->isTrigger = false; }, false},
        {"a disabled body counts for nothing",
         [](GameObject* a, GameObject*) { a->GetComponent<Rigidbody2D>()->SetEnabled(false); }, false},
        {"a collider below the body belongs to it; parts of one body never touch",
         [](GameObject* a, GameObject* b) { b->transform()->SetParent(a->transform()); }, false},
        {"layers set to ignore each other",
         [](GameObject* a, GameObject* b) {
             // The pair is ignored with the layers given as 9, 8 while a has 8 and b has 9, so the
             // argument order must not matter.
             a->SetLayer(8);
             b->SetLayer(9);
             Physics2D::IgnoreLayerCollision(9, 8);
         },
         false},
        {"apart",
         [](GameObject*, GameObject* b) {
             b->transform()->SetPosition({3, 0, 0});
         },
         false},
        {"a scaled box reaches",
         [](GameObject*, GameObject* b) {
             b->transform()->SetPosition({3, 0, 0});
             b->transform()->SetLocalScale({5.5f, 1, 1});  // half width 2.75: reaches x = 0.25
         },
         true},
        {"an offset moves the shape",
         [](GameObject*, GameObject* b) {
             b->transform()->SetPosition({3, 0, 0});
             // The centre moves to 3 - 2.2 = 0.8, so the left side is at 0.3 and passes a's edge
             // at 0.5.
             b->GetComponent<BoxCollider2D>()->offset = {-2.2f, 0};
         },
         true},
        {"a box turned 45 degrees reaches its corner",
         [](GameObject*, GameObject* b) {
             b->transform()->SetPosition({1.15f, 0, 0});  // corner at 1.15 - 0.707 = 0.44
             b->transform()->SetEulerAngles({0, 0, 45});
         },
         true},
        {"an unturned box that far does not",
         [](GameObject*, GameObject* b) {
             b->transform()->SetPosition({1.15f, 0, 0});
         },
         false},
        {"circle near the corner but outside it",
         [](GameObject*, GameObject* b) {
             // The box goes at once, so the collider looked up after the step is the new shape and
             // not the box.
             engine::DestroyImmediate(b->GetComponent<BoxCollider2D>());
             b->AddComponent<CircleCollider2D>()->radius = 0.3f;
             // The circle's bounds begin at about 0.5 on both axes and so meet the box; just the
             // true distance to the corner rules the contact out.
             b->transform()->SetPosition({0.8f, 0.8f, 0});  // 0.42 from the corner (0.5, 0.5)
         },
         false},
        {"circle scaled by the larger axis reaches the corner",
         [](GameObject*, GameObject* b) {
             engine::DestroyImmediate(b->GetComponent<BoxCollider2D>());
             b->AddComponent<CircleCollider2D>()->radius = 0.3f;
             b->transform()->SetPosition({0.8f, 0.8f, 0});
             // 0.3 * 1.5 = 0.45 now exceeds the 0.42 to the corner; with the x scale of 1 it would
             // not.
             b->transform()->SetLocalScale({1, 1.5f, 1});  // radius 0.45
         },
         true},
        {"concave polygon: the box sits in its notch",
         [](GameObject*, GameObject* b) {
             // Treating the polygon as its convex outline would fill the notch and report a
             // contact; the box keeps 0.2 clear of the walls and floor.
             engine::DestroyImmediate(b->GetComponent<BoxCollider2D>());
             // A U shape around the origin box, open at the top, inner walls at x = +-0.7, floor at y = -0.7.
             b->AddComponent<PolygonCollider2D>()->points = {
                 {-2, -2}, {2, -2}, {2, 2}, {0.7f, 2}, {0.7f, -0.7f}, {-0.7f, -0.7f}, {-0.7f, 2}, {-2, 2}};
         },
         false},
        {"concave polygon: its arm reaches in",
         [](GameObject*, GameObject* b) {
             engine::DestroyImmediate(b->GetComponent<BoxCollider2D>());
             b->AddComponent<PolygonCollider2D>()->points = {
                 {-2, -2}, {2, -2}, {2, 2}, {0.4f, 2}, {0.4f, -0.7f}, {-0.7f, -0.7f}, {-0.7f, 2}, {-2, 2}};
         },
         true},
        {"a polygon wholly inside the box",
         [](GameObject*, GameObject* b) {
             engine::DestroyImmediate(b->GetComponent<BoxCollider2D>());
             // No edges cross here, so the contact has to be found by containment.
             b->AddComponent<PolygonCollider2D>()->points = {{-0.1f, -0.1f}, {0.1f, -0.1f}, {0, 0.1f}};
         },
         true},
        {"a polygon of two points touches nothing",
         [](GameObject*, GameObject* b) {
             engine::DestroyImmediate(b->GetComponent<BoxCollider2D>());
             b->AddComponent<PolygonCollider2D>()->points = {{-1, 0}, {1, 0}};
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        World w;
        GameObject *a = nullptr, *b = nullptr;
        w.Build([&] {
            a = Make("A", {0, 0, 0}, true, true, &log);
            b = Make("B", {0, 0, 0}, false, false, nullptr);
        });
        // Changes the pair after the scene is built but before its first step, so no contact
        // exists yet that a change could end with an exit.
        c.setup(a, b);
        w.d.StepFrames(1);
        // Just A has a listener, and with a single step a non-empty log means an enter. IsTouching
        // must agree with the messages.
        EXPECT_EQ(!log.empty(), c.contact);
        Collider2D* bc = b->GetComponent<Collider2D>();
        EXPECT_EQ(w.physics().IsTouching(a->GetComponent<Collider2D>(), bc), c.contact);
    }
}

TEST(Physics2D, DisablingDeactivatingOrDestroyingEndsContactsWithExits) {
    Log log;
    World w;
    w.Build([&] {
        Make("Unit", {0, 0, 0}, true, false, &log);
        Make("Shot", {0, 0, 0}, false, true, &log);
    });
    w.d.StepFrames(1);
    ASSERT_EQ(log.size(), 2u);
    GameObject* shot = w.d.Find("Shot");

    // Disabling the collider: exits at once, on both sides; enabling again: a new enter at the next step.
    log.clear();
    shot->GetComponent<BoxCollider2D>()->SetEnabled(false);
    EXPECT_EQ(log, (Log{"Unit.log:exit:Shot", "Shot.log:exit:Unit"}));
    w.d.StepFrames(2);
    EXPECT_EQ(log.size(), 2u);
    shot->GetComponent<BoxCollider2D>()->SetEnabled(true);
    w.d.StepFrames(1);
    EXPECT_EQ(log.size(), 4u);
    EXPECT_EQ(log[2], "Unit.log:enter:Shot");

    // Deactivating the object: the same.
    log.clear();
    shot->SetActive(false);
    EXPECT_EQ(log, (Log{"Unit.log:exit:Shot", "Shot.log:exit:Unit"}));
    shot->SetActive(true);
    w.d.StepFrames(1);
    log.clear();

    // Destroying: the marked object hears nothing more; its partner gets the exit at the end of the frame.
    engine::Destroy(shot);
    EXPECT_TRUE(log.empty());
    w.d.StepFrames(1);
    EXPECT_EQ(log, (Log{"Unit.log:exit:Shot"}));
    EXPECT_EQ(w.physics().contactCount(), 0u);
}

TEST(Physics2D, HandlersThatDisableOrDestroyDuringThePassKeepEnterAndExitPaired) {
    // A shot that disables itself on its first contact: all its components hear the enter, then the exit;
    // the unit it touched hears neither, because the contact ended before it was told.
    struct SelfDisabling : engine::Component {
        // Runs before the shot's ContactLog, which was added later, has heard the enter; it must
        // still get the enter first and the exit second.
        void OnTriggerEnter2D(Collider2D*) override { GetComponent<BoxCollider2D>()->SetEnabled(false); }
    };
    // A unit that destroys what it touches at once: it hears the exit after the enter.
    struct Killer : engine::Component {
        // The unit's log is added before this component, so the enter is already logged when the
        // victim goes. The victim's own log stays silent: it is made later and is gone before its
        // turn.
        void OnTriggerEnter2D(Collider2D* other) override {
            if (other->gameObject()->name() == "Victim") engine::DestroyImmediate(other->gameObject());
        }
    };
    Log log;
    World w;
    w.Build([&] {
        auto* shot = Make("Shot", {0, 0, 0}, false, true, nullptr);
        shot->AddComponent<SelfDisabling>();
        shot->AddComponent<ContactLog>(&log);
        auto* unit = Make("Unit", {0, 0, 0}, true, false, &log);
        unit->AddComponent<Killer>();
        Make("Victim", {0, 0, 0}, false, true, &log);
    });
    // The shot and the victim have no body, so the pairs in play are shot with unit and unit with
    // victim. The second step shows that neither comes back.
    w.d.StepFrames(2);
    EXPECT_EQ(log, (Log{"Shot.log:enter:Unit", "Shot.log:exit:Unit", "Unit.log:enter:Victim",
                        "Unit.log:exit:Victim"}));
    EXPECT_EQ(w.physics().contactCount(), 0u);
}

TEST(Physics2D, PointAndRayQueries) {
    World w;
    w.Build([&] {
        Make("Near", {3, 0, 0}, false, false, nullptr);            // x 2.5 .. 3.5
        Make("Far", {6, 0, 0}, false, true, nullptr, {2, 2});      // x 5 .. 7, a trigger
        Make("Overlapping", {3.2f, 0, 0}, false, false, nullptr);  // made later, overlaps Near
        auto* ui = Make("OtherLayer", {-3, 0, 0}, false, false, nullptr);
        ui->SetLayer(5);
        auto* ignored = Make("IgnoreRaycast", {-6, 0, 0}, false, false, nullptr);
        ignored->SetLayer(2);
        auto* round = GameObject::Create("Round");
        round->transform()->SetPosition({0, 5, 0});
        round->AddComponent<CircleCollider2D>()->radius = 1.0f;
    });

    EXPECT_EQ(Physics2D::OverlapPoint({3.0f, 0.0f})->gameObject()->name(), "Near");  // creation order
    auto all = Physics2D::OverlapPointAll({3.0f, 0.0f});
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1]->gameObject()->name(), "Overlapping");
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr);
    EXPECT_EQ(Physics2D::OverlapPoint({-3, 0}, 1 << 0), nullptr);  // mask leaves out layer 5
    EXPECT_NE(Physics2D::OverlapPoint({-3, 0}), nullptr);
    EXPECT_EQ(Physics2D::OverlapPoint({-6, 0}), nullptr);  // "Ignore Raycast" is out by default
    EXPECT_NE(Physics2D::OverlapPoint({-6, 0}, Physics2D::AllLayers), nullptr);

    // One ray and its expected result; at is the distance to the entry point, 0 when the ray
    // starts inside. Distances count in world units whatever the length of dir: {10, 0} with
    // distance 2.4 ends at x = 2.4, short of Near's side at 2.5.
    struct Ray {
        Vector2 origin, dir;
        float distance;
        const char* hit;  // null: none
        float at;
    };
    const Ray rays[] = {
        {{0, 0}, {1, 0}, Physics2D::Infinity, "Near", 2.5f},
        {{0, 0}, {10, 0}, 2.4f, nullptr, 0},   // stops short
        {{0, 0}, {1, 0}, 2.5f, "Near", 2.5f},  // reaches exactly
        {{4.5f, 0}, {1, 0}, 10, "Far", 0.5f},  // triggers are hit
        {{6, 0}, {1, 0}, 10, "Far", 0},        // starting inside: distance 0 at the origin
        {{3, 0}, {0, 0}, 10, "Near", 0},       // zero direction: a point test
        {{3, 0}, {1, 0}, 0, "Near", 0},        // zero distance: a point test
        {{0, 0}, {0, 1}, 100, "Round", 4},     // circle
        {{3, 3}, {0, -1}, 100, "Near", 2.5f},  // first along the ray wins over creation order
        {{0, 0}, {-1, 0}, 100, "OtherLayer", 2.5f},
    };
    for (const Ray& r : rays) {
        SCOPED_TRACE(std::string(r.hit ? r.hit : "none") + " from " + std::to_string(r.origin.x) + "," +
                     std::to_string(r.origin.y));
        engine::RaycastHit2D hit = Physics2D::Raycast(r.origin, r.dir, r.distance);
        if (!r.hit) {
            EXPECT_FALSE(hit);
            continue;
        }
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit.collider->gameObject()->name(), r.hit);
        EXPECT_NEAR(hit.distance, r.at, 1e-4f);
        // Rebuilds the entry point from the normalised direction: for the upward ray, (0, 0) + (0,
        // 1) * 4 is the bottom of the circle of radius 1 at (0, 5).
        Vector2 expected = r.origin + r.dir.normalized() * r.at;
        EXPECT_NEAR(hit.point.x, expected.x, 1e-4f);
        EXPECT_NEAR(hit.point.y, expected.y, 1e-4f);
    }

    // Disabled and destroyed colliders are out of every query at once.
    GameObject* near = w.d.Find("Near");
    near->GetComponent<BoxCollider2D>()->SetEnabled(false);
    EXPECT_EQ(Physics2D::OverlapPoint({3.0f, 0.0f})->gameObject()->name(), "Overlapping");
    engine::Destroy(w.d.Find("Overlapping"));
    EXPECT_EQ(Physics2D::OverlapPoint({3.0f, 0.0f}), nullptr);
}

TEST(Physics2D, ScreenPointThroughACameraFindsTheTappedCollider) {
    World w;
    w.Build([&] {
        auto* cam = GameObject::Create("Camera");
        cam->SetTag("MainCamera");
        cam->transform()->SetPosition({10, 20, -10});
        cam->AddComponent<engine::Camera>()->orthographicSize = 8;  // 16 units high, 9 wide on 720 x 1280
        Make("Cell", {12, 16, 0}, false, false, nullptr);
    });
    engine::Camera* cam = engine::Camera::main();
    ASSERT_NE(cam, nullptr);
    // The cell's centre on the screen: x = 360 + 2 * 80, y = 640 - 4 * 80 (80 pixels per unit).
    Vector3 screen = cam->WorldToScreenPoint({12, 16, 0});
    EXPECT_NEAR(screen.x, 520.0f, 1e-3f);
    EXPECT_NEAR(screen.y, 320.0f, 1e-3f);
    // The second tap is 39 pixels from the centre on each axis, 39 / 80 = 0.4875 units, inside the
    // half size of 0.5.
    for (Vector2 tap : {Vector2{520, 320}, Vector2{559, 281}}) {  // centre, and just inside a corner
        Vector3 world = cam->ScreenToWorldPoint({tap.x, tap.y, 0});
        engine::RaycastHit2D hit = Physics2D::Raycast(world.xy(), Vector2::zero());
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit.collider->gameObject()->name(), "Cell");
    }
    Vector3 off = cam->ScreenToWorldPoint({561, 320, 0});
    EXPECT_FALSE(Physics2D::Raycast(off.xy(), Vector2::zero()));
}

TEST(Physics2D, BoundsFollowTheTransform) {
    World w;
    GameObject* go = nullptr;
    w.Build([&] { go = Make("Box", {1, 2, 0}, false, false, nullptr, {2, 1}); });
    auto* box = go->GetComponent<BoxCollider2D>();
    engine::Bounds2D b = box->bounds();
    EXPECT_NEAR(b.min.x, 0.0f, 1e-5f);
    EXPECT_NEAR(b.max.y, 2.5f, 1e-5f);
    go->transform()->SetEulerAngles({0, 0, 90});
    // Scale applies to the box's own axes before the turn: 2 x 1 becomes 4 x 2, and the quarter
    // turn swaps that to 2 x 4. The centre stays, as the box has no offset.
    go->transform()->SetLocalScale({2, 2, 1});
    b = box->bounds();
    EXPECT_NEAR(b.size().x, 2.0f, 1e-4f);  // the 1-high side, doubled, now lies along x
    EXPECT_NEAR(b.size().y, 4.0f, 1e-4f);
    EXPECT_NEAR(b.center().x, 1.0f, 1e-4f);
}

TEST(Physics2D, QueriesSeeAColliderWhereItIsNowEvenBetweenSteps) {
    World w;
    GameObject* go = nullptr;
    w.Build([&] { go = Make("Box", {0, 0, 0}, false, false, nullptr); });
    w.d.StepFrames(1);
    EXPECT_NE(Physics2D::OverlapPoint({0, 0}), nullptr);
    go->transform()->SetPosition({5, 0, 0});  // moved after the step's contact pass
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr);
    EXPECT_EQ(Physics2D::OverlapPoint({5, 0}), go->GetComponent<BoxCollider2D>());
    GameObject* holder = GameObject::Create("Holder");
    // The box keeps its local x of 5, so moving the holder to -5 puts it at world x = 0.
    go->transform()->SetParent(holder->transform(), false);
    holder->transform()->SetPosition({-5, 0, 0});  // moved through its parent
    // The ray ends at x = 2 and enters the box at -0.5. A box still taken to be at x = 5 would
    // begin at 4.5, out of reach.
    EXPECT_EQ(Physics2D::Raycast({-8, 0}, {1, 0}, 10).collider, go->GetComponent<BoxCollider2D>());
}

TEST(Physics2D, BroadPhaseAgreesWithTestingEveryPair) {
    // Units, sights and shots moving at random, some switched off and on, some made mid-run: after each
    // contact step the contacts are exactly the pairs that qualify when every pair is tested.
    World w;
    std::vector<Collider2D*> all;
    std::vector<Vector2> speeds;
    // A fixed seed repeats the same run, so a failing frame and pair can be found again.
    uint32_t seed = 7;
    auto next = [&](float lo, float hi) {
        // The unsigned product wraps by definition. The top 24 bits fit a float exactly, so the
        // fraction stays below 1.
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    // Kind 0 is a solid turned box with a body, kind 1 a trigger circle with a body, kind 2 a
    // trigger box without one. Two of kind 0 lack a trigger and two of kind 2 lack a body, so
    // those pairs must never make a contact.
    auto spawn = [&](int kind) {
        auto* go = GameObject::Create("C");
        go->transform()->SetPosition({next(-10, 10), next(-2, 2), 0});
        if (kind != 2) go->AddComponent<Rigidbody2D>();
        Collider2D* c = nullptr;
        if (kind == 1) {
            auto* circle = go->AddComponent<CircleCollider2D>();
            circle->radius = next(0.1f, 0.6f);
            c = circle;
        } else {
            auto* box = go->AddComponent<BoxCollider2D>();
            box->size = {next(0.2f, 3.0f), next(0.2f, 1.5f)};
            c = box;
        }
        c->isTrigger = kind != 0;
        if (kind == 0) go->transform()->SetEulerAngles({0, 0, next(0, 90)});
        // Same index as in speeds; nothing is removed, so raw pointers and indices stay valid for
        // the whole run.
        all.push_back(c);
        speeds.push_back({next(-0.3f, 0.3f), next(-0.05f, 0.05f)});
    };
    w.Build([&] {
        for (int i = 0; i < 60; ++i)
            spawn(i % 3);
    });
    for (int frame = 0; frame < 120; ++frame) {
        for (size_t i = 0; i < all.size(); ++i) {
            auto* t = all[i]->transform();
            Vector3 p = t->position();
            p.x += speeds[i].x;
            p.y += speeds[i].y;
            // Wrapping round keeps the objects crowded enough to go on meeting, and makes some
            // jump 20 units in one frame.
            if (p.x > 10) p.x -= 20;
            if (p.x < -10) p.x += 20;
            t->SetPosition(p);
        }
        // Frames 0, 14 and 28 switch a collider off, frames 7, 21 and 35 switch one on, which
        // changes nothing if it is on already.
        if (frame % 7 == 0) all[static_cast<size_t>(frame) % all.size()]->SetEnabled(frame % 14 != 0);
        // Made before the step, so that same step has to include it: frame 5 adds kind 2, frame 15
        // kind 0, frame 25 kind 1.
        if (frame % 10 == 5) spawn(frame % 3);
        w.d.StepFrames(1);
        std::vector<engine::WorldShape> shapes;
        std::vector<Rigidbody2D*> bodies;
        for (Collider2D* c : all) {
            shapes.push_back(c->worldShape());
            bodies.push_back(c->attachedRigidbody());
        }
        size_t expected = 0;
        for (size_t i = 0; i < all.size(); ++i)
            for (size_t j = i + 1; j < all.size(); ++j) {
                Collider2D *a = all[i], *b = all[j];
                // The contact rule in full: both enabled, at least one trigger, at least one body,
                // not the same body, and shapes that overlap. Two null bodies are already out
                // before they are compared.
                bool want = a->isActiveAndEnabled() && b->isActiveAndEnabled() &&
                            (a->isTrigger || b->isTrigger) && (bodies[i] || bodies[j]) &&
                            bodies[i] != bodies[j] && shapes[i].Overlaps(shapes[j]);
                ASSERT_EQ(w.physics().IsTouching(a, b), want)
                    << "frame " << frame << " pair " << i << "," << j;
                expected += want;
            }
        // The pair checks cannot see a contact left over from elsewhere or counted twice; the
        // total can.
        ASSERT_EQ(w.physics().contactCount(), expected);
    }
}

TEST(Physics2D, QueriesAgreeWithTestingEveryCollider) {
    // Boxes (some turned, some under a scaled parent), circles and polygons on a few layers, moving at
    // random, switched off and on, destroyed, and made both before a step and after it: after each step
    // the point tests and rays give what testing every collider in creation order gives.
    World w;
    // Kept in creation order, which settles ties. Refs are used because objects get destroyed
    // during the run, and a swept one then reads null.
    std::vector<engine::Ref<Collider2D>> all;
    uint32_t seed = 11;
    auto next = [&](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    auto spawn = [&] {
        const int kind = static_cast<int>(next(0, 4));
        GameObject* go = GameObject::Create("C");
        go->transform()->SetPosition({next(-10, 10), next(-3, 3), 0});
        const int layers[] = {0, 2, 5, 8};
        go->SetLayer(layers[static_cast<int>(next(0, 4))]);
        Collider2D* c = nullptr;
        if (kind == 0) {
            auto* box = go->AddComponent<BoxCollider2D>();
            box->size = {next(0.2f, 3.0f), next(0.2f, 1.5f)};  // set after joining the physics
            if (next(0, 1) < 0.5f) go->transform()->SetEulerAngles({0, 0, next(0, 90)});
            c = box;
        } else if (kind == 1) {
            auto* parent = GameObject::Create("P");
            parent->transform()->SetPosition(go->transform()->position());
            parent->transform()->SetLocalScale({next(0.5f, 2), next(0.5f, 2), 1});
            go->transform()->SetParent(parent->transform(), false);
            // The parent's scale applies to this: with local x = 1 and a scale of 2 the object
            // lies 2 units from the parent, before the box's own offset.
            go->transform()->SetLocalPosition({next(-1, 1), 0, 0});
            auto* box = go->AddComponent<BoxCollider2D>();
            box->offset = {next(-0.5f, 0.5f), 0};
            c = box;
        } else if (kind == 2) {
            auto* circle = go->AddComponent<CircleCollider2D>();
            circle->radius = next(0.1f, 1.0f);
            c = circle;
        } else {
            auto* poly = go->AddComponent<PolygonCollider2D>();
            poly->points = {{0, 0}, {2, 0}, {2, 1}, {1, 0.3f}, {0, 1}};  // concave
            c = poly;
        }
        c->isTrigger = next(0, 1) < 0.5f;
        all.emplace_back(c);
        if (next(0, 1) < 0.1f) {  // a twin in the same place: ties go to the earlier one
            auto* twin = GameObject::Create("Twin");
            twin->transform()->SetPosition(c->transform()->position());
            twin->SetLayer(go->layer());
            auto* box = twin->AddComponent<BoxCollider2D>();
            box->size = {1, 1};
            all.emplace_back(box);
        }
    };
    w.Build([&] {
        for (int i = 0; i < 50; ++i)
            spawn();
    });

    // The 0 mask admits no layer, so those queries must come back empty.
    const int masks[] = {Physics2D::DefaultRaycastLayers, Physics2D::AllLayers, 1 << 5, 0};
    int pointHits = 0, rayHits = 0;
    for (int frame = 0; frame < 60; ++frame) {
        for (auto& ref : all) {
            Collider2D* c = ref.get();
            // Skips swept colliders and leaves about three in ten where they are, so unmoved ones
            // are queried too.
            if (!c || next(0, 1) < 0.3f) continue;
            // A child is moved through its parent, so its own local values do not change and the
            // system has to notice the move higher up.
            engine::Transform* t = c->transform()->parent() ? c->transform()->parent() : c->transform();
            Vector3 p = t->position();
            t->SetPosition(
                {engine::Mathf::Clamp(p.x + next(-0.5f, 0.5f), -10.0f, 10.0f), p.y + next(-0.1f, 0.1f), 0});
        }
        if (Collider2D* c = all[static_cast<size_t>(next(0, static_cast<float>(all.size())))].get())
            c->SetEnabled(!c->enabled());
        if (frame % 9 == 4)
            if (Collider2D* c = all[static_cast<size_t>(next(0, static_cast<float>(all.size())))].get())
                engine::Destroy(c->gameObject());
        if (frame % 5 == 0) spawn();
        w.d.StepFrames(1);
        if (frame % 3 == 0) spawn();  // after the step's sync: the first query syncs again

        // Restates which colliders a query may return: alive, enabled, not marked for destruction,
        // and on a layer whose bit is set. Layer 5 passes the mask 1 << 5, as shifting by 5 leaves
        // 1.
        auto queryable = [](Collider2D* c, int mask) {
            return c && c->isActiveAndEnabled() && !c->IsDestroying() && !c->gameObject()->IsDestroying() &&
                   ((static_cast<uint32_t>(mask) >> c->gameObject()->layer()) & 1u);
        };
        for (int q = 0; q < 40; ++q) {
            const int mask = masks[q % 4];
            // Points at random, and on corners and centres of the colliders, where touching counts.
            Vector2 point{next(-11, 11), next(-4, 4)};
            // Even queries keep the random point; q = 1 takes the low corner of the bounds and q =
            // 3 the centre. A circle does not reach that corner, so a bounds test alone would give
            // a false hit.
            if (Collider2D* c = all[static_cast<size_t>(next(0, static_cast<float>(all.size())))].get();
                c && q % 2) {
                engine::Bounds2D b = c->bounds();
                point = q % 4 == 1 ? b.min : b.center();
            }
            std::vector<Collider2D*> want;
            for (auto& ref : all)
                if (queryable(ref.get(), mask) && ref->worldShape().Contains(point))
                    want.push_back(ref.get());
            ASSERT_EQ(w.physics().OverlapPoint(point, mask), want.empty() ? nullptr : want.front())
                << "frame " << frame << " query " << q;
            std::vector<Collider2D*> got;
            w.physics().OverlapPointAll(point, mask, got);
            ASSERT_EQ(got, want) << "frame " << frame << " query " << q;
            pointHits += !want.empty();

            // Rays of every kind: along an axis, slanted, short, without end, of zero length.
            Vector2 dir = q % 5 == 0   ? Vector2{1, 0}
                          : q % 5 == 1 ? Vector2{0, -1}
                          : q % 5 == 2 ? Vector2{-1, 0}
                                       : Vector2{next(-1, 1), next(-1, 1)};
            const float distance = q % 7 == 0 ? Physics2D::Infinity : q % 7 == 1 ? 0.0f : next(0.5f, 15);
            Collider2D* nearest = nullptr;
            float at = 0;
            if (distance == 0) {
                nearest = want.empty() ? nullptr : want.front();
            } else {
                for (auto& ref : all) {
                    if (!queryable(ref.get(), mask)) continue;
                    float t = ref->worldShape().RayEntry(point, dir.normalized(), distance);
                    // A negative t means no hit. The strict comparison keeps the earlier collider
                    // when two are entered at the same distance.
                    if (t >= 0 && (!nearest || t < at)) {
                        nearest = ref.get();
                        at = t;
                    }
                }
            }
            engine::RaycastHit2D hit = w.physics().Raycast(point, dir, distance, mask);
            ASSERT_EQ(hit.collider, nearest) << "frame " << frame << " query " << q;
            // Compared without tolerance, so the system must arrive at the same float as RayEntry.
            if (nearest) ASSERT_EQ(hit.distance, at) << "frame " << frame << " query " << q;
            rayHits += nearest != nullptr;
        }
    }
    // The queries found something often enough to mean something.
    EXPECT_GT(pointHits, 300);
    // Of 60 * 40 = 2400 queries a quarter use the 0 mask, which leaves 1800 that can hit.
    EXPECT_GT(rayHits, 500);
}
