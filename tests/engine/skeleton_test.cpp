#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/animation/animation_system.h"
#include "engine/animation/animator.h"
#include "engine/animation/skeleton.h"
#include "tests/support/driver.h"

using engine::GameObject;
using engine::SkeletonAnimation;
using engine::TrackEntry;
using testsupport::Driver;
using Log = std::vector<std::string>;

namespace {

std::string Frame() {
    return std::to_string(engine::Time::frameCount());
}

// Every listener of a skeleton writing into one log: "<frame>:<what>:<name>[:int:text]".
void Listen(SkeletonAnimation* s, Log* log) {
    s->AddEventListener([log](TrackEntry&, const engine::SkeletonEventData& e) {
        log->push_back(Frame() + ":event:" + e.name + ":" + std::to_string(e.intValue) + ":" + e.stringValue);
    });
    s->AddStartListener([log](TrackEntry& t) { log->push_back(Frame() + ":start:" + t.animationName()); });
    s->AddEndListener([log](TrackEntry& t) { log->push_back(Frame() + ":end:" + t.animationName()); });
    s->AddCompleteListener(
        [log](TrackEntry& t) { log->push_back(Frame() + ":complete:" + t.animationName()); });
}

struct Rig {
    Driver d;
    SkeletonAnimation* skel = nullptr;
    Log log;
    std::vector<std::string> errors;
    explicit Rig(const std::string& name = "sample") {
        d.engine().SetLogSink([this](engine::LogLevel level, std::string_view m) {
            if (level != engine::LogLevel::Info) errors.emplace_back(m);
        });
        d.RegisterScene("S", [this, name](engine::Scene) {
            skel = GameObject::Create("Unit")->AddComponent<SkeletonAnimation>();
            skel->skeletonName = name;
        });
        d.Start("S");
        Listen(skel, &log);
    }
};

}  // namespace

TEST(Skeleton, LoopingClipFiresEachEventOncePerLoopAtItsTime) {
    Rig r;
    auto entry = r.skel->SetAnimation(0, "Loop", true);
    ASSERT_NE(entry, nullptr);
    r.d.StepFrames(120);
    // Events at 0, 0.5 and exactly 1 (the duration) of a 1 s loop, at 1/60 s steps: the event at the
    // duration ends its loop just before complete; the event at 0 opens the next loop after it.
    EXPECT_EQ(r.log, (Log{"0:start:Loop", "1:event:Start:1:a", "30:event:Mid:2:b", "60:event:End:3:c",
                          "60:complete:Loop", "60:event:Start:1:a", "90:event:Mid:2:b", "120:event:End:3:c",
                          "120:complete:Loop", "120:event:Start:1:a"}));
    EXPECT_NEAR(entry->trackTime(), 2.0f, 1e-5f);
    EXPECT_NEAR(entry->animationTime(), 0.0f, 1e-5f);
}

TEST(Skeleton, TimeScalesSlowTheClip) {
    struct Case {
        float global, entry;
        int midFrame;
    };
    const Case cases[] = {{0.5f, 1, 60}, {1, 0.5f, 60}, {0.5f, 2, 30}, {2, 1, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.global) + " x " + std::to_string(c.entry));
        Rig r;
        r.skel->timeScale = c.global;
        r.skel->SetAnimation(0, "Loop", true)->timeScale = c.entry;
        r.log.clear();
        r.d.StepFrames(c.midFrame - 1);
        EXPECT_EQ(r.log, (Log{"1:event:Start:1:a"}));
        r.d.StepFrames(1);
        EXPECT_EQ(r.log.back(), std::to_string(c.midFrame) + ":event:Mid:2:b");
    }
    // The engine's time scale slows it too; at 0 it stands still.
    Rig r;
    r.skel->SetAnimation(0, "Loop", true);
    engine::Time::SetTimeScale(0.0f);
    r.d.StepFrames(100);
    EXPECT_EQ(r.log, (Log{"0:start:Loop", "1:event:Start:1:a"}));  // the first step still opens the loop
    engine::Time::SetTimeScale(1.0f);
    r.d.StepFrames(30);
    EXPECT_EQ(r.log.back(), "130:event:Mid:2:b");
}

TEST(Skeleton, OnceCompletesOnceAndEndsWhenReplacedOrCleared) {
    Rig r;
    r.skel->SetAnimation(0, "Once", false);
    r.d.StepFrames(100);
    EXPECT_EQ(r.log, (Log{"0:start:Once", "15:event:Hit:7:x", "30:complete:Once"}));
    auto once = r.skel->GetCurrent(0);
    EXPECT_TRUE(once->isComplete());
    EXPECT_EQ(once->animationTime(), 0.5f);  // holds its last pose

    // Replacing ends the old entry and starts the new one at once, before any step.
    r.log.clear();
    auto loop = r.skel->SetAnimation(0, "Loop", true);
    EXPECT_EQ(r.log, (Log{"100:end:Once", "100:start:Loop"}));
    EXPECT_TRUE(once->hasEnded());
    EXPECT_FALSE(once->isCurrent());
    r.log.clear();
    r.skel->ClearTrack(0);
    EXPECT_EQ(r.log, (Log{"100:end:Loop"}));
    EXPECT_EQ(r.skel->GetCurrent(0), nullptr);
    r.d.StepFrames(5);
    EXPECT_EQ(r.log.size(), 1u);

    // An animation of no length fires its events and completes once, even looping.
    r.log.clear();
    r.skel->SetAnimation(0, "Zero", true);
    r.d.StepFrames(3);
    EXPECT_EQ(r.log, (Log{"105:start:Zero", "106:event:Pop:0:", "106:complete:Zero"}));

    // Unknown animations and tracks are refused and leave the track as it was.
    EXPECT_EQ(r.skel->SetAnimation(0, "Fly", true), nullptr);
    EXPECT_EQ(r.skel->SetAnimation(-1, "Loop", true), nullptr);
    EXPECT_EQ(r.skel->GetCurrent(0)->animationName(), "Zero");
    EXPECT_EQ(r.errors.size(), 2u);
}

TEST(Skeleton, QueuedAnimationsTakeOverAtTheirDelay) {
    struct Case {
        const char* name;
        const char* first;
        bool firstLoop;
        int framesBefore;  // steps before queueing
        float delay;
        Log expected;  // from the frame the queue was made
    };
    const Case cases[] = {
        {"delay 0 after a one-shot: at its end",
         "Once",
         false,
         0,
         0.0f,
         {"event:Hit:7:x@15", "complete:Once@30", "end:Once@30", "start:Loop@30", "event:Start:1:a@30"}},
        {"a positive delay counts from the previous entry's start, cutting it short",
         "Once",
         false,
         0,
         0.1f,
         {"end:Once@6", "start:Loop@6", "event:Start:1:a@6"}},
        {"a negative delay comes before the end",
         "Once",
         false,
         0,
         -0.2f,
         {"event:Hit:7:x@15", "end:Once@18", "start:Loop@18", "event:Start:1:a@18"}},
        {"delay 0 after a loop: at the end of the loop in progress, whose next loop never begins",
         "Loop",
         true,
         30,
         0.0f,
         {"event:End:3:c@60", "complete:Loop@60", "end:Loop@60", "start:Once@60", "event:Hit:7:x@75"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.skel->SetAnimation(0, c.first, c.firstLoop);
        r.d.StepFrames(c.framesBefore);
        r.log.clear();
        const char* second = c.firstLoop ? "Once" : "Loop";
        auto queued = r.skel->AddAnimation(0, second, !c.firstLoop, c.delay);
        ASSERT_NE(queued, nullptr);
        EXPECT_FALSE(queued->isCurrent());
        EXPECT_TRUE(r.log.empty());
        r.d.StepFrames(80 - c.framesBefore);
        // "<frame>:<what>" as "<what>@<frame>"; only the first notices matter here.
        Log seen;
        for (const std::string& line : r.log) {
            size_t colon = line.find(':');
            seen.push_back(line.substr(colon + 1) + "@" + line.substr(0, colon));
        }
        seen.resize(std::min(seen.size(), c.expected.size()));
        EXPECT_EQ(seen, c.expected);
    }

    // On an empty track a queued animation starts at once, its time held back by a positive delay.
    Rig r;
    auto e = r.skel->AddAnimation(1, "Once", false, 0.5f);
    EXPECT_TRUE(e->isCurrent());
    EXPECT_EQ(r.log, (Log{"0:start:Once"}));
    r.d.StepFrames(45);
    EXPECT_EQ(r.log.back(), "45:event:Hit:7:x");
    EXPECT_EQ(r.skel->trackCount(), 2);
}

TEST(Skeleton, ListenersMayChangeTracksAndEventsFireAtTheAnimationStep) {
    struct Phases : engine::Component {
        Log* log = nullptr;
        void Update() override { log->push_back(Frame() + ":Update"); }
        void LateUpdate() override { log->push_back(Frame() + ":LateUpdate"); }
    };
    Rig r;
    auto* phases = r.skel->gameObject()->AddComponent<Phases>();
    phases->log = &r.log;
    // Each loop end restarts the one-shot on track 1; the listener removes itself after two.
    int restarts = 0;
    int id = 0;
    id = r.skel->AddCompleteListener([&](TrackEntry& t) {
        if (t.animationName() != "Loop") return;
        r.skel->SetAnimation(1, "Once", false);
        if (++restarts == 2) r.skel->RemoveListener(id);
    });
    r.skel->SetAnimation(0, "Loop", true);
    r.d.StepFrames(1);
    // The start is told by the call; the clip's first event at step 7, between Update and LateUpdate.
    EXPECT_EQ(r.log, (Log{"0:start:Loop", "1:Update", "1:event:Start:1:a", "1:LateUpdate"}));
    r.d.StepFrames(59);
    Log at60;
    for (const auto& l : r.log)
        if (l.rfind("60:", 0) == 0) at60.push_back(l);
    // The notices of a step come in order; what a listener starts is told after them.
    EXPECT_EQ(at60, (Log{"60:Update", "60:event:End:3:c", "60:complete:Loop", "60:event:Start:1:a",
                         "60:start:Once", "60:LateUpdate"}));
    r.d.StepFrames(200);
    EXPECT_EQ(restarts, 2);
}

TEST(Skeleton, SkinsBonesAndHitBoxes) {
    Rig r;
    EXPECT_EQ(r.skel->skin(), "default");
    EXPECT_TRUE(r.skel->SetSkin("Red"));
    EXPECT_FALSE(r.skel->SetSkin("Green"));
    EXPECT_EQ(r.skel->skin(), "Red");
    EXPECT_EQ(r.errors.size(), 1u);

    EXPECT_TRUE(r.skel->HasBone("ShootPos"));
    EXPECT_FALSE(r.skel->HasBone("Tail"));
    EXPECT_EQ(r.skel->BoneOffset("ShootPos"), engine::Vector2(0.5f, 1.25f));  // child of Body (0, 1)
    EXPECT_EQ(r.skel->BoneOffset("Tail"), engine::Vector2(0, 0));
    auto* t = r.skel->transform();
    t->SetPosition({2, 3, 0});
    t->SetLocalScale({2, 2, 1});
    EXPECT_EQ(r.skel->BonePosition("ShootPos"), engine::Vector3(3, 5.5f, 0));
    r.skel->flipX = true;
    EXPECT_EQ(r.skel->BoneOffset("ShootPos"), engine::Vector2(-0.5f, 1.25f));
    EXPECT_EQ(r.skel->BonePosition("ShootPos"), engine::Vector3(1, 5.5f, 0));
    EXPECT_EQ(r.skel->BonePosition("Tail"), engine::Vector3(2, 3, 0));

    // The weapon box of "Attack" is out over [0.2, 0.4) of the clip.
    r.skel->SetAnimation(0, "Attack", false);
    r.d.StepFrames(11);
    EXPECT_TRUE(r.skel->ActiveHitBoxes().empty());
    r.d.StepFrames(1);
    auto boxes = r.skel->ActiveHitBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].box, "weapon");
    EXPECT_EQ(boxes[0].center, engine::Vector2(-0.6f, 1.0f));  // flipped
    r.d.StepFrames(12);
    EXPECT_TRUE(r.skel->ActiveHitBoxes().empty());

    // A skeleton without a skin list takes any skin (skins named after hero keys).
    Rig hero("hero");
    EXPECT_TRUE(hero.skel->SetSkin("Knight2"));
    EXPECT_EQ(hero.skel->BoneOffset("ShootPos").x, -0.55f);
    EXPECT_NEAR(hero.skel->BoneOffset("Body").y, 0.8f, 1e-6f);
}

TEST(Skeleton, BadDataIsRefusedWithAReasonAndMissingSkeletonsDoNothing) {
    struct Case {
        const char* json;
        const char* reason;
    };
    const Case cases[] = {
        {R"("hero")", "not a JSON object"},
        {R"({"bones": [{"name": "a", "parent": "b"}, {"name": "b"}]})", "must come before it"},
        {R"({"bones": [{"name": "a"}, {"name": "a"}]})", "twice"},
        {R"({"bones": [{"x": 1}]})", "without a name"},
        {R"({"animations": [{"name": "A", "duration": -1}]})", "bad duration"},
        {R"({"animations": [{"name": "A", "duration": "long"}]})", "type must be number"},
        {R"({"animations": [{"name": "A", "duration": 1, "hitBoxes": [{"start": 0.5, "end": 0.2, "box": "w"}]}]})",
         "end >= start"},
        {R"({"size": [1]})", "[x, y]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::string error;
        EXPECT_EQ(engine::SkeletonData::FromJson(nlohmann::json::parse(c.json), "t", &error), nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }

    // An event placed past the end is kept, at the end, with a warning.
    Driver d;
    std::vector<std::string> warnings;
    d.engine().SetLogSink([&](engine::LogLevel, std::string_view m) { warnings.emplace_back(m); });
    auto data = engine::SkeletonData::FromJson(
        nlohmann::json::parse(
            R"({"animations": [{"name": "A", "duration": 1, "events": [{"time": 3, "name": "Late"}]}]})"),
        "t", nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->animations[0].events[0].time, 1.0f);
    EXPECT_EQ(warnings.size(), 1u);

    // Missing and unsafe names: reported once, then every call is a quiet no-op returning nothing.
    for (const char* name : {"no_such_skeleton", "../audio"}) {
        SCOPED_TRACE(name);
        Rig r(name);
        EXPECT_EQ(r.skel->skeletonData(), nullptr);
        EXPECT_FALSE(r.skel->Initialize());
        EXPECT_EQ(r.skel->SetAnimation(0, "Idle", true), nullptr);
        EXPECT_EQ(r.skel->BonePosition("Body"), engine::Vector3(0, 0, 0));
        r.d.StepFrames(2);
        EXPECT_EQ(r.errors.size(), 2u);  // the data, then the refused animation
    }
}

TEST(Skeleton, AnimatorBehaviourStartsAClipThatPlaysInTheSameStep) {
    // The bridge a unit uses: entering an animator state plays the clip of that name on the skeleton.
    struct PlayClip : engine::StateMachineBehaviour {
        SkeletonAnimation* skel;
        explicit PlayClip(SkeletonAnimation* s) : skel(s) {}
        void OnStateEnter(engine::Animator&, const engine::AnimatorStateInfo& s, int layer) override {
            skel->SetAnimation(layer, s.name, false);
        }
    };
    Driver d;
    SkeletonAnimation* skel = nullptr;
    engine::Animator* anim = nullptr;
    d.RegisterScene("S", [&](engine::Scene) {
        auto* go = GameObject::Create("Hero");
        skel = go->AddComponent<SkeletonAnimation>();
        skel->skeletonName = "hero";
        anim = go->AddComponent<engine::Animator>();
    });
    d.Start("S");
    anim->AddBehaviour<PlayClip>("Attack", skel);
    Log log;
    Listen(skel, &log);
    d.StepFrames(1);
    anim->SetTrigger("Attack");
    d.StepFrames(21);  // the "Attack" event sits at 0.35 s: the 21st step from the clip's start
    EXPECT_EQ(log, (Log{"2:start:Attack", "22:event:Attack:0:", "22:event:Sound:31:"}));
}
