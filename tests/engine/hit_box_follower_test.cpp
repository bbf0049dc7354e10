/*
 * Plays a one-second animation that opens two boxes in separate windows and checks what a follower
 * does with its collider frame by frame. Building a Swing registers and starts a scene in which
 * the follower hangs under the skeleton, next to a separate body placed where the "weapon" box
 * will open. The test then steps fixed frames of 1/60 s, so frame counts stand for animation time,
 * and reads both the collider and the contact counts that the two Touches components gather. The
 * counts carry over from one playing to the next.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/animation/hit_box_follower.h"
#include "tests/support/driver.h"

using engine::GameObject;
using testsupport::Driver;

namespace {

// Counts the trigger contacts its object begins.
class Touches : public engine::Component {
  public:
    int enters = 0, exits = 0;
    void OnTriggerEnter2D(engine::Collider2D*) override { ++enters; }
    void OnTriggerExit2D(engine::Collider2D*) override { ++exits; }
};

// The raw pointers point into the scene that d runs, so they are good only while the Swing lives.
struct Swing {
    Driver d;
    engine::SkeletonAnimation* skel = nullptr;
    engine::HitBoxFollower* follower = nullptr;
    Touches* weapon = nullptr;
    Touches* target = nullptr;
    Swing() {
        d.RegisterScene("S", [this](engine::Scene) {
            std::string error;
            auto data = engine::SkeletonData::FromJson(
                nlohmann::json::parse(R"({"animations": [{"name": "Swing", "duration": 1,
                    "hitBoxes": [{"start": 0.25, "end": 0.5, "box": "weapon", "x": -1, "y": 0.5,
                                  "width": 1, "height": 0.5},
                                 {"start": 0.6, "end": 0.7, "box": "shield", "x": 0, "y": 0.5,
                                  "width": 0.4, "height": 0.4}]}]})"),
                "swing", &error);
            GameObject* unit = GameObject::Create("Unit");
            unit->AddComponent<engine::Rigidbody2D>();
            skel = GameObject::Create("Skeleton", unit)->AddComponent<engine::SkeletonAnimation>();
            skel->SetSkeletonData(data);
            GameObject* w = GameObject::Create("Weapon", skel->gameObject());
            follower = w->AddComponent<engine::HitBoxFollower>();
            follower->boxName = "weapon";
            weapon = w->AddComponent<Touches>();
            GameObject* other = GameObject::Create("Other");
            // The box spans x -1.5 to -0.5 and y 0.25 to 0.75; this 0.4 square spans x -1.4 to
            // -1.0 and y 0.3 to 0.7, so it lies wholly inside the open box.
            other->transform()->SetPosition({-1.2f, 0.5f, 0});
            other->AddComponent<engine::Rigidbody2D>();
            other->AddComponent<engine::BoxCollider2D>()->size = {0.4f, 0.4f};
            target = other->AddComponent<Touches>();
        });
        d.Start("S");
    }
};

}  // namespace

TEST(HitBoxFollower, KeepsATriggerOnTheNamedBoxDuringItsWindowOnly) {
    Swing s;
    ASSERT_NE(s.follower->collider.get(), nullptr);  // made, as a trigger
    EXPECT_TRUE(s.follower->collider->isTrigger);
    EXPECT_FALSE(s.follower->collider->enabled());
    s.skel->SetAnimation(0, "Swing", false);
    s.d.StepFrames(14);  // 0.233 s
    EXPECT_FALSE(s.follower->collider->enabled());
    EXPECT_EQ(s.follower->currentAttachmentName(), "");
    s.d.StepFrames(2);  // 0.267 s: in the window
    EXPECT_TRUE(s.follower->collider->enabled());
    EXPECT_EQ(s.follower->currentAttachmentName(), "weapon");
    EXPECT_EQ(s.follower->collider->offset, engine::Vector2(-1, 0.5f));
    EXPECT_EQ(s.follower->collider->size, engine::Vector2(1, 0.5f));
    s.d.StepFrames(1);  // the next contact step sees it
    EXPECT_EQ(s.target->enters, 1);
    EXPECT_EQ(s.weapon->enters, 1);
    s.d.StepFrames(15);  // 0.53 s: past the window, and the other box is not followed
    EXPECT_FALSE(s.follower->collider->enabled());
    EXPECT_EQ(s.follower->currentAttachmentName(), "");
    EXPECT_EQ(s.target->exits, 1);
    // Now at 38 frames, 0.633 s, inside the window of "shield" (0.6 to 0.7): the name filter alone
    // keeps the collider off here.
    s.d.StepFrames(6);
    EXPECT_FALSE(s.follower->collider->enabled());

    // Mirrored skeletons mirror the box; a follower with no name follows whichever box is open.
    s.skel->flipX = true;
    s.follower->boxName.clear();
    s.skel->SetAnimation(0, "Swing", false);
    // 17 frames are 0.283 s, inside the first window again.
    s.d.StepFrames(17);
    EXPECT_EQ(s.follower->collider->offset, engine::Vector2(1, 0.5f));
    s.d.StepFrames(22);  // 0.65 s
    EXPECT_EQ(s.follower->currentAttachmentName(), "shield");
    // Still the one contact from the first playing: mirrored, the weapon box spans x 0.5 to 1.5,
    // and the shield box stays within 0.2 of the middle, so neither reaches the target.
    EXPECT_EQ(s.target->enters, 1);
}
