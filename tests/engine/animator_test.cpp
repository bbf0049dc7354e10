#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/animation/animator.h"
#include "tests/support/driver.h"

using engine::Animator;
using engine::AnimatorController;
using engine::AnimatorStateInfo;
using engine::GameObject;
using testsupport::Driver;
using Log = std::vector<std::string>;

namespace {

// Writes "<state>.enter", "<state>.update" and "<state>.exit" with the frame.
class StateLog : public engine::StateMachineBehaviour {
  public:
    explicit StateLog(Log* log, bool updates = false) : log_(log), updates_(updates) {}
    void OnStateEnter(Animator&, const AnimatorStateInfo& s, int) override { Write(s, "enter"); }
    void OnStateUpdate(Animator&, const AnimatorStateInfo& s, int) override {
        if (updates_) Write(s, "update");
    }
    void OnStateExit(Animator&, const AnimatorStateInfo& s, int) override { Write(s, "exit"); }

  private:
    void Write(const AnimatorStateInfo& s, const char* what) {
        log_->push_back(std::to_string(engine::Time::frameCount()) + ":" + s.name + "." + what);
    }
    Log* log_;
    bool updates_;
};

struct Rig {
    Driver d;
    Animator* anim = nullptr;
    std::vector<std::string> errors;
    explicit Rig(const std::string& controller) {
        d.engine().SetLogSink([this](engine::LogLevel level, std::string_view m) {
            if (level != engine::LogLevel::Info) errors.emplace_back(m);
        });
        d.RegisterScene("S", [this, controller](engine::Scene) {
            anim = GameObject::Create("Unit")->AddComponent<Animator>();
            anim->controllerName = controller;
        });
        d.Start("S");
    }
};

}  // namespace

TEST(Animator, DefaultGraphGoesToTheStateNamedByEachTriggerWhenItIsUsed) {
    Rig r("");
    Log log;
    for (const char* s : {"Idle", "Hit", "Dead"})
        r.anim->AddBehaviour<StateLog>(s, &log);
    EXPECT_EQ(r.anim->currentStateName(), "Idle");
    r.d.StepFrames(1);
    EXPECT_EQ(log, (Log{"1:Idle.enter"}));

    // Two triggers in one frame: one transition per step, in the order they were first set.
    r.anim->SetTrigger("Hit");
    r.anim->SetTrigger("Dead");
    EXPECT_TRUE(r.anim->GetBool("Hit"));
    r.d.StepFrames(1);
    EXPECT_EQ(r.anim->currentStateName(), "Hit");
    EXPECT_FALSE(r.anim->GetBool("Hit"));
    EXPECT_TRUE(r.anim->GetBool("Dead"));  // kept until used
    r.d.StepFrames(1);
    EXPECT_EQ(r.anim->currentStateName(), "Dead");

    // A trigger of the state it is in enters it again from its start.
    r.d.StepFrames(30);
    EXPECT_NEAR(r.anim->normalizedTime(), 0.5f, 1e-4f);
    r.anim->SetTrigger("Dead");
    r.d.StepFrames(1);
    EXPECT_EQ(r.anim->normalizedTime(), 0.0f);
    EXPECT_EQ(log, (Log{"1:Idle.enter", "2:Idle.exit", "2:Hit.enter", "3:Hit.exit", "3:Dead.enter",
                        "34:Dead.exit", "34:Dead.enter"}));

    // A reset trigger is never used.
    r.anim->SetTrigger("Hit");
    r.anim->ResetTrigger("Hit");
    r.d.StepFrames(1);
    EXPECT_EQ(r.anim->currentStateName(), "Dead");
}

TEST(Animator, GraphFromDataKeepsATriggerUntilATransitionUsesIt) {
    Rig r("sample");
    Log log;
    for (const char* s : {"Idle", "Walk", "Attack", "Hit"})
        r.anim->AddBehaviour<StateLog>(s, &log);
    r.d.StepFrames(1);
    EXPECT_EQ(r.anim->currentStateName(), "Idle");
    EXPECT_EQ(r.anim->layerCount(), 1);

    r.anim->SetTrigger("Hit");
    r.d.StepFrames(1);
    EXPECT_EQ(r.anim->currentStateName(), "Hit");
    // No transition leaves Hit on "Attack": the trigger waits through the whole Hit state...
    r.anim->SetTrigger("Attack");
    r.d.StepFrames(29);  // Hit is 0.5 s long: its exit time of 1 is reached on the 30th step after entry
    EXPECT_EQ(r.anim->currentStateName(), "Hit");
    EXPECT_TRUE(r.anim->GetBool("Attack"));
    r.d.StepFrames(1);
    EXPECT_EQ(r.anim->currentStateName(), "Idle");
    // ...and is used by the first state that has one.
    r.d.StepFrames(1);
    EXPECT_EQ(r.anim->currentStateName(), "Attack");
    EXPECT_FALSE(r.anim->GetBool("Attack"));
    r.anim->SetTrigger("Transition");
    r.d.StepFrames(1);
    EXPECT_EQ(r.anim->currentStateName(), "Idle");

    // Float conditions; a float the graph already declares keeps its type.
    r.anim->SetFloat("Speed", 1.0f);
    r.d.StepFrames(1);
    EXPECT_EQ(r.anim->currentStateName(), "Walk");
    r.anim->SetFloat("Speed", 0.0f);
    r.d.StepFrames(1);
    EXPECT_EQ(r.anim->currentStateName(), "Idle");
    EXPECT_EQ(log, (Log{"1:Idle.enter", "2:Idle.exit", "2:Hit.enter", "32:Hit.exit", "32:Idle.enter",
                        "33:Idle.exit", "33:Attack.enter", "34:Attack.exit", "34:Idle.enter", "35:Idle.exit",
                        "35:Walk.enter", "36:Walk.exit", "36:Idle.enter"}));

    // Parameters a graph does not name are kept; a type clash is refused with a warning.
    r.anim->SetInteger("Combo", 3);
    EXPECT_EQ(r.anim->GetInteger("Combo"), 3);
    r.anim->SetBool("Speed", true);
    EXPECT_EQ(r.anim->GetFloat("Speed"), 0.0f);
    EXPECT_EQ(r.errors.size(), 1u);
}

TEST(Animator, PlayBehavioursAndUpdateOrder) {
    Rig r("sample");
    Log log;
    r.anim->AddBehaviour<StateLog>("Attack", &log, true);
    r.anim->Play("Attack", 0, 0.5f);
    r.d.StepFrames(2);
    EXPECT_EQ(log, (Log{"1:Attack.enter", "1:Attack.update", "2:Attack.update"}));
    EXPECT_NEAR(r.anim->normalizedTime(), 0.5f + (1.0f / 60.0f) / 0.8f, 1e-4f);
    EXPECT_EQ(r.anim->GetBehaviour<StateLog>("Attack") != nullptr, true);

    // An unknown state is refused and leaves the animator as it was.
    r.anim->Play("NoSuchState");
    EXPECT_EQ(r.errors.size(), 1u);
    r.d.StepFrames(1);
    EXPECT_EQ(r.anim->currentStateName(), "Attack");

    // Disabling starts it over: default state, default parameters (a pooled unit replays nothing).
    r.anim->SetTrigger("Hit");
    r.anim->SetFloat("Speed", 2.0f);
    r.anim->gameObject()->SetActive(false);
    r.anim->gameObject()->SetActive(true);
    EXPECT_EQ(r.anim->currentStateName(), "Idle");
    EXPECT_FALSE(r.anim->GetBool("Hit"));
    EXPECT_EQ(r.anim->GetFloat("Speed"), 0.0f);

    // A disabled animator does not step and keeps its triggers.
    r.d.StepFrames(1);
    r.anim->SetEnabled(false);
    r.anim->SetTrigger("Hit");
    r.d.StepFrames(3);
    EXPECT_EQ(r.anim->currentStateName(), "Idle");
    EXPECT_TRUE(r.anim->GetBool("Hit"));
}

TEST(Animator, BehaviourThatDeactivatesItsObjectStopsTheStepSafely) {
    struct Vanish : engine::StateMachineBehaviour {
        void OnStateEnter(Animator& a, const AnimatorStateInfo&, int) override {
            a.gameObject()->SetActive(false);
        }
    };
    Rig r("");
    Log log;
    r.anim->AddBehaviour<Vanish>("Dead");
    r.anim->AddBehaviour<StateLog>("Dead", &log, true);
    r.d.StepFrames(1);
    r.anim->SetTrigger("Dead");
    r.d.StepFrames(2);
    EXPECT_FALSE(r.anim->gameObject()->activeSelf());
    EXPECT_TRUE(log.empty());  // the step ended with the animator's state
    EXPECT_EQ(r.anim->currentStateName(), "Idle");
}

TEST(Animator, BadGraphsAreRefusedWithAReason) {
    struct Case {
        const char* json;
        const char* reason;
    };
    const Case cases[] = {
        {R"([1, 2])", "not a JSON object"},
        {R"({"layers": []})", "no layers"},
        {R"({"layers": [{"states": []}]})", "no states"},
        {R"({"layers": [{"states": [{"name": "A"}], "defaultState": "B"}]})", "default state \"B\""},
        {R"({"layers": [{"states": [{"name": "A"}, {"name": "A"}]}]})", "twice"},
        {R"({"layers": [{"states": [{"name": "A", "length": 0}]}]})", "length"},
        {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"from": "any", "to": "C",
             "conditions": [{"param": "x"}]}]}]})",
         "unknown state \"C\""},
        {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"from": "any", "to": "A"}]}]})",
         "needs a condition"},
        {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A",
             "conditions": [{"param": "x", "mode": "sometimes"}]}]}]})",
         "unknown condition mode"},
        {R"({"parameters": [{"name": "p", "type": "colour"}], "layers": [{"states": [{"name": "A"}]}]})",
         "unknown parameter type"},
        {R"({"layers": [{"states": [{"name": 5}]}]})", "type must be string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::string error;
        auto graph = AnimatorController::FromJson(nlohmann::json::parse(c.json), "t", &error);
        EXPECT_EQ(graph, nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }

    // A missing or unsafe graph name: an error, and the default graph, so the object still animates.
    for (const char* name : {"no_such_graph", "../settings"}) {
        SCOPED_TRACE(name);
        Rig r(name);
        r.anim->SetTrigger("Hit");
        r.d.StepFrames(1);
        EXPECT_EQ(r.anim->currentStateName(), "Hit");
        ASSERT_EQ(r.errors.size(), 1u);
    }
}
