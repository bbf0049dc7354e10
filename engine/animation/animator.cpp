/*
 * Parses animator graphs from JSON and steps animators through them. FromJson validates a graph
 * and turns names into indices; EnsureGraph builds an animator's parameters and layer states on
 * first use. Setters write to the parameters and Play leaves a request, while Advance does the
 * moving: in each layer it enters or ages the state, takes a transition if one is due, then tells
 * the behaviours. Callbacks may clear the layers, so code that runs after one must check HasLayer
 * and fetch its layer again.
 */
#include "engine/animation/animator.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/animation/animation_system.h"
#include "engine/storage/content_json.h"

namespace engine {

namespace {

using json = nlohmann::json;

const char* kDefaultGraphState = "Idle";

// An absent or null key leaves `out` as it was, so the caller's initial value is the default. A
// value of the wrong type makes get throw, which FromJson reports as its error.
template <class T>
void Optional(const json& j, const char* key, T& out) {
    auto it = j.find(key);
    if (it != j.end() && !it->is_null()) out = it->get<T>();
}

// The result refers into `j` and lives only as long as it does. `where` names the enclosing part
// in the error text.
const json& Required(const json& j, const char* key, const std::string& where) {
    auto it = j.find(key);
    if (it == j.end()) throw std::runtime_error(where + ": missing \"" + key + "\"");
    return *it;
}

AnimatorParameterType ParseType(const std::string& s) {
    if (s == "float") return AnimatorParameterType::Float;
    if (s == "int") return AnimatorParameterType::Int;
    if (s == "bool") return AnimatorParameterType::Bool;
    if (s == "trigger") return AnimatorParameterType::Trigger;
    throw std::runtime_error("unknown parameter type \"" + s + "\"");
}

// An unknown word throws and so rejects the whole graph, as in ParseType; there is no silent
// fallback to "if".
AnimatorController::ConditionMode ParseMode(const std::string& s) {
    using M = AnimatorController::ConditionMode;
    if (s == "if") return M::If;
    if (s == "ifNot") return M::IfNot;
    if (s == "greater") return M::Greater;
    if (s == "less") return M::Less;
    if (s == "equals") return M::Equals;
    if (s == "notEqual") return M::NotEqual;
    throw std::runtime_error("unknown condition mode \"" + s + "\"");
}

}  // namespace

// The pointer leads into `states`, and callers subtract `states.data()` from it to get an index.
// It goes stale once the vector grows.
const AnimatorController::State* AnimatorController::Layer::FindState(std::string_view n) const {
    for (const State& s : states)
        if (s.name == n) return &s;
    return nullptr;
}

// Helpers and checks report by throwing, and the one catch turns that into null plus a message, so
// a caller gets a fully checked graph or nothing. `error` may be null.
std::shared_ptr<const AnimatorController> AnimatorController::FromJson(const json& j, std::string name,
                                                                       std::string* error) {
    auto c = std::make_shared<AnimatorController>();
    c->name = std::move(name);
    try {
        if (!j.is_object()) throw std::runtime_error("the graph is not a JSON object");
        // Parameters are read before the layers because conditions look up their index in this
        // list.
        if (auto it = j.find("parameters"); it != j.end()) {
            for (const json& p : *it) {
                Parameter param;
                param.name = Required(p, "name", "parameter").get<std::string>();
                std::string type = "float";
                Optional(p, "type", type);
                param.type = ParseType(type);
                // Values of each type are held as floats, so a default of true becomes 1 and a
                // numeric default is taken as given.
                if (auto d = p.find("default"); d != p.end() && !d->is_null())
                    param.value = d->is_boolean() ? (d->get<bool>() ? 1.0f : 0.0f) : d->get<float>();
                // A trigger starts unset whatever the file says; otherwise it could fire a
                // transition on the first steps.
                if (param.type == AnimatorParameterType::Trigger) param.value = 0.0f;
                c->parameters.push_back(std::move(param));
            }
        }
        for (const json& l : Required(j, "layers", "graph")) {
            Layer layer;
            Optional(l, "name", layer.name);
            for (const json& s : Required(l, "states", "layer")) {
                State st;
                st.name = Required(s, "name", "state").get<std::string>();
                Optional(s, "length", st.length);
                Optional(s, "speed", st.speed);
                // Lengths are divided by when normalized time is worked out, so zero must not get
                // through. The negated form also refuses NaN.
                if (!(st.length > 0.0f))
                    throw std::runtime_error("state \"" + st.name + "\": length must be > 0");
                if (layer.FindState(st.name)) throw std::runtime_error("state \"" + st.name + "\" twice");
                layer.states.push_back(std::move(st));
            }
            if (layer.states.empty()) throw std::runtime_error("a layer has no states");
            // The first listed state is the default unless the file names another.
            layer.defaultState = layer.states.front().name;
            Optional(l, "defaultState", layer.defaultState);
            if (!layer.FindState(layer.defaultState))
                throw std::runtime_error("default state \"" + layer.defaultState + "\" is not a state");
            // Read once the layer's states are complete, so a transition may name any of them and
            // the indices taken below stay right.
            if (auto it = l.find("transitions"); it != l.end()) {
                for (const json& t : *it) {
                    Transition tr;
                    std::string from = Required(t, "from", "transition").get<std::string>();
                    // "any" is a reserved word here, so a state of that name cannot be given as a
                    // source.
                    tr.fromAny = from == "any";
                    if (!tr.fromAny) tr.from = from;
                    tr.to = Required(t, "to", "transition").get<std::string>();
                    Optional(t, "exitTime", tr.exitTime);
                    Optional(t, "canTransitionToSelf", tr.canTransitionToSelf);
                    if (!layer.FindState(tr.to))
                        throw std::runtime_error("transition to unknown state \"" + tr.to + "\"");
                    if (!tr.fromAny && !layer.FindState(tr.from))
                        throw std::runtime_error("transition from unknown state \"" + tr.from + "\"");
                    // Distance from the start of the vector: with states Idle and Hit, a
                    // transition to Hit gets 1.
                    tr.toIndex = static_cast<int>(layer.FindState(tr.to) - layer.states.data());
                    if (!tr.fromAny)
                        tr.fromIndex = static_cast<int>(layer.FindState(tr.from) - layer.states.data());
                    if (auto cs = t.find("conditions"); cs != t.end()) {
                        for (const json& cj : *cs) {
                            Condition cond;
                            cond.param = Required(cj, "param", "condition").get<std::string>();
                            std::string mode = "if";
                            Optional(cj, "mode", mode);
                            cond.mode = ParseMode(mode);
                            Optional(cj, "value", cond.value);
                            // Stops at the first match. An undeclared parameter is no error: its
                            // index stays -1 and ConditionParam looks it up by name.
                            for (size_t k = 0; k < c->parameters.size() && cond.paramIndex < 0; ++k)
                                if (c->parameters[k].name == cond.param)
                                    cond.paramIndex = static_cast<int>(k);
                            tr.conditions.push_back(std::move(cond));
                        }
                    }
                    // An empty condition list counts as holding, so without an exit time either,
                    // the transition would be taken at every chance.
                    if (tr.conditions.empty() && tr.exitTime < 0.0f)
                        throw std::runtime_error("a transition to \"" + tr.to +
                                                 "\" needs a condition or an exit time");
                    layer.transitions.push_back(std::move(tr));
                }
            }
            c->layers.push_back(std::move(layer));
        }
        if (c->layers.empty()) throw std::runtime_error("the graph has no layers");
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return nullptr;
    }
    return c;
}

// Goes through the current engine's system, so animators naming the same graph share one parsed
// copy. Without an engine the result is null.
std::shared_ptr<const AnimatorController> AnimatorController::Load(std::string_view name) {
    Engine* e = Engine::Current();
    if (!e) return nullptr;
    return e->System<AnimationSystem>().Controller(name);
}

// ---------------------------------------------------------------- parameters

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    // Marking the graph resolved keeps EnsureGraph from loading `controllerName` over the one
    // given here. A null controller selects the default graph. Parameters and layers start afresh,
    // and no OnStateExit is sent.
    controller_ = std::move(controller);
    graphResolved_ = true;
    ClearParameters();
    layers_.clear();
    EnsureGraph();
}

// Const over mutable members, so that getters can trigger the first load as well. The name is
// resolved once, but the layers are rebuilt whenever they are empty, as after OnDisable.
void Animator::EnsureGraph() const {
    if (!graphResolved_) {
        graphResolved_ = true;
        if (!controllerName.empty()) controller_ = AnimatorController::Load(controllerName);
    }
    if (!layers_.empty()) return;
    if (controller_) {
        // After ResetParameters the entries are already there and must not be added again. Of two
        // graph parameters with one name, the first wins.
        for (const auto& p : controller_->parameters)
            if (!FindParam(p.name)) params_.push_back({p.name, p.type, p.value});
        for (const auto& l : controller_->layers) {
            LayerState ls;
            ls.state = l.defaultState;
            // Only records the starting state; `entered` stays false, so OnStateEnter is sent by
            // the next Advance and not from here.
            if (const auto* st = l.FindState(ls.state))
                ls.stateIndex = static_cast<int>(st - l.states.data());
            layers_.push_back(ls);
        }
    } else {
        LayerState ls;
        ls.state = kDefaultGraphState;
        layers_.push_back(ls);
    }
}

Animator::Param* Animator::FindParam(std::string_view name) {
    for (Param& p : params_)
        if (p.name == name) return &p;
    return nullptr;
}

const Animator::Param* Animator::FindParam(std::string_view name) const {
    for (const Param& p : params_)
        if (p.name == name) return &p;
    return nullptr;
}

// Parameters a graph does not declare are made on first use, so code may set values a graph ignores.
Animator::Param* Animator::ParamFor(std::string_view name, AnimatorParameterType type) {
    // The graph comes first, so a declared parameter is found with its own type instead of being
    // made with the caller's.
    EnsureGraph();
    if (Param* p = FindParam(name)) {
        if (p->type != type) {
            Log::Warning("Animator: parameter '" + std::string(name) + "' has another type");
            // The setters test for null, so a mismatched call changes nothing.
            return nullptr;
        }
        return p;
    }
    params_.push_back({std::string(name), type, 0.0f});
    // Good only until `params_` grows again; the setters use it at once.
    return &params_.back();
}

// Slots are positions in `params_`, so both must be cleared together or old slots would point at
// wrong or absent entries.
void Animator::ClearParameters() {
    params_.clear();
    paramSlots_.clear();
}

// Goes from the graph index to a cached slot in `params_`. The two can differ: for graph
// parameters A, A, B the index of B is 2, but EnsureGraph adds A once, so its slot is 1. The
// result is null when no such parameter exists yet.
Animator::Param* Animator::ConditionParam(const AnimatorController::Condition& c) const {
    const int k = c.paramIndex;
    if (k < 0 || !controller_ || static_cast<size_t>(k) >= controller_->parameters.size())
        return const_cast<Param*>(FindParam(c.param));
    if (paramSlots_.size() < controller_->parameters.size())
        paramSlots_.resize(controller_->parameters.size(), -1);
    int& slot = paramSlots_[static_cast<size_t>(k)];
    if (slot < 0) {
        const Param* p = FindParam(c.param);
        // The slot stays -1, so the search is repeated next time and finds the parameter if it has
        // been added by then.
        if (!p) return nullptr;
        slot = static_cast<int>(p - params_.data());
    }
    return &params_[static_cast<size_t>(slot)];
}

// Drops parameters made by setters and restores the graph's defaults. Without a graph the list
// ends up empty.
void Animator::ResetParameters() {
    ClearParameters();
    if (controller_)
        for (const auto& p : controller_->parameters)
            params_.push_back({p.name, p.type, p.value});
}

// The value is a flag, not a count: setting a trigger twice before a step uses it still gives one
// transition.
void Animator::SetTrigger(std::string_view name) {
    if (Param* p = ParamFor(name, AnimatorParameterType::Trigger)) p->value = 1.0f;
}
void Animator::ResetTrigger(std::string_view name) {
    if (Param* p = ParamFor(name, AnimatorParameterType::Trigger)) p->value = 0.0f;
}
void Animator::SetBool(std::string_view name, bool value) {
    if (Param* p = ParamFor(name, AnimatorParameterType::Bool)) p->value = value ? 1.0f : 0.0f;
}
void Animator::SetFloat(std::string_view name, float value) {
    if (Param* p = ParamFor(name, AnimatorParameterType::Float)) p->value = value;
}
void Animator::SetInteger(std::string_view name, int value) {
    // Held as a float, so whole numbers beyond 2^24 may be rounded.
    if (Param* p = ParamFor(name, AnimatorParameterType::Int)) p->value = static_cast<float>(value);
}

// Reading does not check the type, so a float or int other than 0 also reads as true.
bool Animator::GetBool(std::string_view name) const {
    EnsureGraph();
    const Param* p = FindParam(name);
    return p && p->value != 0.0f;
}
float Animator::GetFloat(std::string_view name) const {
    EnsureGraph();
    const Param* p = FindParam(name);
    return p ? p->value : 0.0f;
}
int Animator::GetInteger(std::string_view name) const {
    EnsureGraph();
    const Param* p = FindParam(name);
    // Cuts toward zero: a float parameter of 2.7 reads as 2.
    return p ? static_cast<int>(p->value) : 0;
}
bool Animator::HasParameter(std::string_view name) const {
    EnsureGraph();
    return FindParam(name) != nullptr;
}

// ---------------------------------------------------------------- states

int Animator::layerCount() const {
    EnsureGraph();
    return static_cast<int>(layers_.size());
}

// `layer` must already be in range. Without a graph every non-empty name counts as a state, so
// Play accepts it.
bool Animator::StateExists(int layer, std::string_view state) const {
    if (!controller_) return !state.empty();
    return controller_->layers[static_cast<size_t>(layer)].FindState(state) != nullptr;
}

// The fallback of 1 matches the one in InfoOf, so a start time worked out by Advance reads back as
// the same normalized time.
float Animator::StateLength(int layer, std::string_view state) const {
    if (!controller_) return 1.0f;
    const auto* s = controller_->layers[static_cast<size_t>(layer)].FindState(state);
    return s ? s->length : 1.0f;
}

// Null means there is no graph or the state is not in it; callers then take length and speed as 1.
const AnimatorController::State* Animator::CurrentState(int layer) const {
    const int k = layers_[static_cast<size_t>(layer)].stateIndex;
    if (!controller_ || k < 0) return nullptr;
    return &controller_->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(k)];
}

// Returns a copy, so a callback holding it is unaffected when the layer changes. A time of 3
// seconds in a state of length 2 gives 1.5.
AnimatorStateInfo Animator::InfoOf(int layer) const {
    const LayerState& ls = layers_[static_cast<size_t>(layer)];
    const AnimatorController::State* st = CurrentState(layer);
    AnimatorStateInfo info;
    info.name = ls.state;
    info.length = st ? st->length : 1.0f;
    info.speed = st ? st->speed : 1.0f;
    info.normalizedTime = static_cast<float>(ls.time / info.length);
    return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    EnsureGraph();
    // A layer out of range yields a default info with an empty name, not an error.
    if (layer < 0 || layer >= static_cast<int>(layers_.size())) return {};
    return InfoOf(layer);
}

void Animator::Play(std::string_view state, int layer, float normalizedTime) {
    EnsureGraph();
    if (layer < 0) layer = 0;
    if (layer >= static_cast<int>(layers_.size()) || !StateExists(layer, state)) {
        Log::Error("Animator.Play: no state '" + std::string(state) + "' in layer " + std::to_string(layer));
        return;
    }
    LayerState& ls = layers_[static_cast<size_t>(layer)];
    // Only a request, carried out by the next Advance. A second Play on the layer before then
    // replaces the first.
    ls.pendingPlay = true;
    ls.playState = std::string(state);
    ls.playNormalized = normalizedTime;
}

// Only reads the parameters: if a later condition fails, a trigger seen earlier must stay set.
// Consume clears triggers once the transition is chosen.
bool Animator::ConditionsHold(const AnimatorController::Transition& t) const {
    using M = AnimatorController::ConditionMode;
    for (const auto& c : t.conditions) {
        const Param* p = ConditionParam(c);
        // A parameter that does not exist counts as 0, so "ifNot" holds for it.
        float v = p ? p->value : 0.0f;
        bool ok = false;
        switch (c.mode) {
            case M::If:
                ok = v != 0.0f;
                break;
            case M::IfNot:
                ok = v == 0.0f;
                break;
            case M::Greater:
                ok = v > c.value;
                break;
            case M::Less:
                ok = v < c.value;
                break;
            case M::Equals:
                ok = v == c.value;
                break;
            case M::NotEqual:
                ok = v != c.value;
                break;
        }
        if (!ok) return false;
    }
    return true;
}

// Clears triggers alone; bools and numbers keep their values and may satisfy the next transition
// too.
void Animator::Consume(const AnimatorController::Transition& t) {
    for (const auto& c : t.conditions)
        if (Param* p = ConditionParam(c); p && p->type == AnimatorParameterType::Trigger) p->value = 0.0f;
}

template <class F>
void Animator::TellBehaviours(int layer, const std::string& state, F&& call) {
    // Behaviours added by a callback are told from the next call on.
    // A callback that disables the animator ends the telling (its layers are gone).
    const size_t n = behaviours_.size();
    // Goes by index and checks the size each turn, because a callback may add behaviours and make
    // the vector reallocate.
    for (size_t i = 0; i < n && i < behaviours_.size(); ++i) {
        if (!HasLayer(layer)) return;
        if (behaviours_[i].state == state) call(*behaviours_[i].behaviour, InfoOf(layer));
    }
}

// The layer is fully updated before any behaviour is told, so a callback that queries the animator
// sees the new state.
void Animator::Enter(int layer, std::string state, double time) {
    if (!HasLayer(layer)) return;
    LayerState& ls = layers_[static_cast<size_t>(layer)];
    ls.state = std::move(state);
    ls.stateIndex = -1;
    if (controller_) {
        const auto& l = controller_->layers[static_cast<size_t>(layer)];
        if (const auto* st = l.FindState(ls.state)) ls.stateIndex = static_cast<int>(st - l.states.data());
    }
    ls.time = time;
    ls.entered = true;
    // A copy, because a callback may clear the layers and destroy `ls.state` while the loop still
    // compares against it.
    const std::string name = ls.state;
    TellBehaviours(layer, name, [&](StateMachineBehaviour& b, const AnimatorStateInfo& info) {
        b.OnStateEnter(*this, info, layer);
    });
}

// Behaviours are told while the old state is still current. `entered` is cleared afterwards, and
// only if the layer survived the callbacks.
void Animator::Exit(int layer) {
    if (!HasLayer(layer)) return;
    const std::string name = layers_[static_cast<size_t>(layer)].state;
    TellBehaviours(layer, name, [&](StateMachineBehaviour& b, const AnimatorStateInfo& info) {
        b.OnStateExit(*this, info, layer);
    });
    if (HasLayer(layer)) layers_[static_cast<size_t>(layer)].entered = false;
}

void Animator::Advance(double dt) {
    EnsureGraph();
    // Behaviours may disable the animator (its layers are then cleared) or play other states; every
    // step re-checks the layer before touching it.
    for (int l = 0; HasLayer(l); ++l) {
        LayerState& ls = layers_[static_cast<size_t>(l)];
        // Comes before the first entry, so a Play made before the first step goes straight to its
        // target and the default state is never entered.
        if (ls.pendingPlay) {
            // Cleared before the callbacks run, so a Play made by one of them is kept for the next
            // step.
            ls.pendingPlay = false;
            std::string target = ls.playState;
            // Normalized time to seconds: 0.5 in a state of length 2 starts at 1.
            double start = static_cast<double>(ls.playNormalized) * StateLength(l, target);
            if (ls.entered) Exit(l);
            Enter(l, std::move(target), start);
        } else if (!ls.entered) {
            // The step that enters a state adds no `dt`, so its time begins at exactly 0.
            Enter(l, ls.state, 0.0);
        } else {
            const AnimatorController::State* st = CurrentState(l);
            // Both speeds multiply: `dt` 0.1 with animator speed 2 and state speed 0.5 adds 0.1
            // seconds.
            ls.time += dt * static_cast<double>(speed) * (st ? st->speed : 1.0f);
        }
        if (!HasLayer(l)) return;

        // At most one transition per layer and step.
        std::string next;
        bool go = false;
        if (controller_) {
            // Nothing below changes the layer's state until a transition is taken.
            const LayerState& now = layers_[static_cast<size_t>(l)];
            const std::string& current = now.state;
            const int at = now.stateIndex;
            // State names are unique in a layer, so two known places are the same state exactly when the
            // names are.
            auto isCurrent = [&](int index, const std::string& name) {
                return index >= 0 && at >= 0 ? index == at : name == current;
            };
            const AnimatorController::State* st = CurrentState(l);
            const float normalized = static_cast<float>(now.time / (st ? st->length : 1.0f));
            const auto& layer = controller_->layers[static_cast<size_t>(l)];
            for (int pass = 0; pass < 2 && !go; ++pass) {
                for (const auto& t : layer.transitions) {
                    // Pass 0 keeps the any-state transitions and pass 1 the others, which gives
                    // the former priority wherever they stand in the list.
                    if ((pass == 0) != t.fromAny) continue;
                    if (!t.fromAny && !isCurrent(t.fromIndex, t.from)) continue;
                    // The self check concerns any-state transitions only; one written from a state
                    // to itself is not held back by it.
                    if (t.fromAny && !t.canTransitionToSelf && isCurrent(t.toIndex, t.to)) continue;
                    // The slack absorbs rounding, so 0.9999995 passes for an exit time of 1. The
                    // time does not wrap, so a passed exit time stays passed.
                    if (t.exitTime >= 0.0f && normalized + 1e-6f < t.exitTime) continue;
                    if (!ConditionsHold(t)) continue;
                    // Done before Exit, so a trigger set again by a callback is not wiped.
                    Consume(t);
                    // Copied, because an OnStateExit callback may replace the controller that owns
                    // `t`.
                    next = t.to;
                    go = true;
                    break;
                }
            }
        } else {
            // The default graph: the first set trigger names the state to go to.
            for (Param& p : params_) {
                // "First" means first in `params_`, not first set. Other set triggers stay set and
                // are used one per step.
                if (p.type != AnimatorParameterType::Trigger || p.value == 0.0f) continue;
                p.value = 0.0f;
                next = p.name;
                go = true;
                break;
            }
        }
        if (go) {
            // Runs even when the target is the current state, so re-entering sends exit and enter
            // again and restarts the time at 0.
            Exit(l);
            Enter(l, std::move(next), 0.0);
        }
        if (!HasLayer(l)) return;
        if (behaviours_.empty()) continue;
        // Read after any transition, so a newly entered state gets its first OnStateUpdate in the
        // same step as OnStateEnter.
        const std::string now = layers_[static_cast<size_t>(l)].state;
        TellBehaviours(l, now, [&](StateMachineBehaviour& b, const AnimatorStateInfo& info) {
            b.OnStateUpdate(*this, info, l);
        });
    }
}

// Registering is what gets Advance called each frame; the graph is not loaded until something
// needs it.
void Animator::OnEnable() {
    Engine::Get().System<AnimationSystem>().Add(this);
}

// A disabled animator starts over from its default state with default parameters, as a pooled object
// must not replay a trigger from its last life.
void Animator::OnDisable() {
    if (auto* s = Engine::Get().FindSystem<AnimationSystem>()) s->Remove(this);
    ResetParameters();
    // With no layers HasLayer fails, which ends an Advance under way, and EnsureGraph builds new
    // ones on next use. The controller and behaviours are kept.
    layers_.clear();
}

}  // namespace engine
