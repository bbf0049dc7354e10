#pragma once
// The animator: a state graph per object driven by trigger, bool, float and int parameters, with
// behaviours told when their state is entered, updated and left. Stepped at frame step 7 on scaled time.
//
// The graph comes from data/animators/<controllerName>.json; without a controller name the default graph
// is used: any state goes to state X when trigger X is set (re-entering X when already there), and the
// first state is "Idle". A trigger stays set until a transition uses it.
//
// Graph file:
//   {"parameters": [{"name": "Speed", "type": "float", "default": 0}, {"name": "Hit", "type": "trigger"}],
//    "layers": [{"name": "Base Layer", "defaultState": "Idle",
//                "states": [{"name": "Idle", "length": 1, "speed": 1}],
//                "transitions": [{"from": "any", "to": "Hit", "conditions": [{"param": "Hit"}]},
//                                {"from": "Hit", "to": "Idle", "exitTime": 1}]}]}
// Condition modes: "if" (the default: trigger set or bool true), "ifNot", "greater", "less", "equals",
// "notEqual" (with "value"). "exitTime" is a normalized time the state must have reached. Transitions
// are tried any-state ones first, then those of the current state, in file order; the first whose
// conditions all hold is taken, at most one per layer and step.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/engine.h"

namespace engine {

class Animator;

enum class AnimatorParameterType : uint8_t { Float, Int, Bool, Trigger };

struct AnimatorStateInfo {
    std::string name;
    float normalizedTime = 0.0f;  // state time / length; grows past 1 as the state keeps playing
    float length = 1.0f;          // seconds
    float speed = 1.0f;
    bool IsName(std::string_view n) const { return name == n; }
};

// Attached to states by name; owned by the animator.
class StateMachineBehaviour {
  public:
    virtual ~StateMachineBehaviour() = default;
    virtual void OnStateEnter(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layer*/) {}
    virtual void OnStateUpdate(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layer*/) {}
    virtual void OnStateExit(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layer*/) {}
};

// A parsed graph, shared by every animator that names it.
struct AnimatorController {
    struct Parameter {
        std::string name;
        AnimatorParameterType type = AnimatorParameterType::Float;
        float value = 0.0f;  // default; bools and triggers as 0 or 1, ints as whole numbers
    };
    enum class ConditionMode : uint8_t { If, IfNot, Greater, Less, Equals, NotEqual };
    // The indices below are filled by FromJson and let a step compare numbers rather than names; -1
    // (a graph made in code) means the names are compared.
    struct Condition {
        std::string param;
        ConditionMode mode = ConditionMode::If;
        float value = 0.0f;
        int paramIndex = -1;  // the first of `parameters` of that name
    };
    struct Transition {
        bool fromAny = false;
        std::string from, to;
        std::vector<Condition> conditions;
        float exitTime = -1.0f;  // < 0: none
        bool canTransitionToSelf = true;
        int fromIndex = -1, toIndex = -1;  // in the layer's states
    };
    struct State {
        std::string name;
        float length = 1.0f;
        float speed = 1.0f;
    };
    struct Layer {
        std::string name;
        std::string defaultState;
        std::vector<State> states;
        std::vector<Transition> transitions;
        const State* FindState(std::string_view n) const;
    };
    std::string name;
    std::vector<Parameter> parameters;
    std::vector<Layer> layers;

    // Nothing on an error, which `error` then describes.
    static std::shared_ptr<const AnimatorController> FromJson(const nlohmann::json& j, std::string name,
                                                              std::string* error);
    // data/animators/<name>.json, parsed once per engine; null (with an error logged) when missing or bad.
    static std::shared_ptr<const AnimatorController> Load(std::string_view name);
};

class Animator : public Component {
  public:
    // Graph by name from data/animators/; empty: the default graph. Read on first use.
    std::string controllerName;
    float speed = 1.0f;

    void SetController(std::shared_ptr<const AnimatorController> controller);

    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    void SetBool(std::string_view name, bool value);
    void SetFloat(std::string_view name, float value);
    void SetInteger(std::string_view name, int value);
    // Unknown parameters read as false or 0.
    bool GetBool(std::string_view name) const;  // also tells whether a trigger is set
    float GetFloat(std::string_view name) const;
    int GetInteger(std::string_view name) const;
    bool HasParameter(std::string_view name) const;

    // Goes to `state` at the next animation step (layer -1 means 0), from its start.
    void Play(std::string_view state, int layer = -1, float normalizedTime = 0.0f);

    int layerCount() const;
    // The state now current (the default state until the first step enters it).
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
    std::string currentStateName(int layer = 0) const { return GetCurrentAnimatorStateInfo(layer).name; }
    float normalizedTime(int layer = 0) const { return GetCurrentAnimatorStateInfo(layer).normalizedTime; }

    // Attaches a behaviour to every state of that name (in any layer).
    template <class B, class... Args>
    B* AddBehaviour(std::string stateName, Args&&... args) {
        auto b = std::make_unique<B>(std::forward<Args>(args)...);
        B* raw = b.get();
        behaviours_.push_back({std::move(stateName), std::move(b)});
        return raw;
    }
    template <class B>
    B* GetBehaviour(std::string_view stateName = {}) const {
        for (const auto& e : behaviours_)
            if (stateName.empty() || e.state == stateName)
                if (B* b = dynamic_cast<B*>(e.behaviour.get())) return b;
        return nullptr;
    }

    // One step of `dt` scaled seconds; the animation step calls it.
    void Advance(double dt);

    void OnEnable() override;
    void OnDisable() override;

  private:
    struct Param {
        std::string name;
        AnimatorParameterType type;
        float value;
    };
    struct LayerState {
        std::string state;
        int stateIndex = -1;  // of `state` in the graph's layer; -1: not one of its states, or no graph
        double time = 0.0;    // seconds in the state
        bool entered = false;
        bool pendingPlay = false;
        std::string playState;
        float playNormalized = 0.0f;
    };
    struct BehaviourEntry {
        std::string state;
        std::unique_ptr<StateMachineBehaviour> behaviour;
    };

    void EnsureGraph() const;
    bool HasLayer(int layer) const { return layer >= 0 && layer < static_cast<int>(layers_.size()); }
    Param* FindParam(std::string_view name);
    const Param* FindParam(std::string_view name) const;
    Param* ParamFor(std::string_view name, AnimatorParameterType type);
    Param* ConditionParam(const AnimatorController::Condition& c) const;
    void ClearParameters();
    void SetState(int layer, std::string state);
    const AnimatorController::State* CurrentState(int layer) const;
    void ResetParameters();
    float StateLength(int layer, std::string_view state) const;
    bool StateExists(int layer, std::string_view state) const;
    AnimatorStateInfo InfoOf(int layer) const;
    bool ConditionsHold(const AnimatorController::Transition& t) const;
    void Consume(const AnimatorController::Transition& t);
    void Enter(int layer, std::string state, double time);
    void Exit(int layer);
    template <class F>
    void TellBehaviours(int layer, const std::string& state, F&& call);

    mutable std::shared_ptr<const AnimatorController> controller_;
    mutable bool graphResolved_ = false;
    mutable std::vector<Param> params_;
    // Where each of the graph's parameters stands in params_ (-1: not looked up yet, or not there). Params
    // are only appended between clears, so a place once found stays right.
    mutable std::vector<int> paramSlots_;
    mutable std::vector<LayerState> layers_;
    std::vector<BehaviourEntry> behaviours_;
};

}  // namespace engine
