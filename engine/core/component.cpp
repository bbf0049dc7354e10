/*
 * Implements what a component does through its object and engine: activity checks, named messages
 * and routines. Handlers and routine factories are kept by name in the lazily made extras, in the
 * order they were registered, and matched by name and exact argument type. Routines run in the
 * engine's scheduler with this component as owner, which is how they are stopped together. Name,
 * tag and transform come from the owning object, so a component must be attached before they are
 * used.
 */
#include "engine/core/component.h"

#include <atomic>

#include "engine/core/engine.h"

namespace engine {

namespace detail {
uint32_t NextComponentClassSlot() {
    // Atomic, so classes first used on different threads get different numbers.
    static std::atomic<uint32_t> next{1};
    return next++;
}
}  // namespace detail

Component::~Component() = default;

Transform* Component::transform() const {
    return gameObject_->transform();
}
const std::string& Component::name() const {
    return gameObject_->name();
}
const std::string& Component::tag() const {
    return gameObject_->tag();
}
bool Component::CompareTag(std::string_view tag) const {
    return gameObject_->CompareTag(tag);
}

void Component::SetEnabled(bool enabled) {
    // The engine does it because the change may also have to run OnEnable or OnDisable and list
    // the component for the frame passes.
    Engine::Get().SetEnabled(this, enabled);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && gameObject_->activeInHierarchy() && !IsDestroying();
}

Coroutine Component::StartCoroutine(Routine routine) {
    if (!gameObject_ || !gameObject_->activeInHierarchy() || IsDestroying() || gameObject_->IsDestroying())
        return {};
    return Engine::Get().routines().Start(this, std::move(routine));
}

Coroutine Component::StartCoroutine(std::string_view name) {
    return StartNamedRoutine(name, nullptr);
}

// The first factory that fits wins, so one name can serve several argument types. A factory
// without an argument type fits whatever is passed and ignores it.
Coroutine Component::StartNamedRoutine(std::string_view name, const std::any* arg) {
    if (!gameObject_ || !gameObject_->activeInHierarchy() || IsDestroying() || gameObject_->IsDestroying())
        return {};
    if (extras_)
        for (const RoutineFactory& f : extras_->routineFactories) {
            if (f.name != name) continue;
            if (f.argType) {
                // The stored type must match exactly; an int is not converted for a routine that
                // takes a float.
                if (!arg || arg->type() != *f.argType) continue;
            }
            return Engine::Get().routines().Start(this, f.make(arg), name);
        }
    // Also reached when the name exists but no factory takes this argument.
    Log::Warning("StartCoroutine: no routine '" + std::string(name) + "' on " + gameObject_->name());
    return {};
}

void Component::StopCoroutine(Coroutine handle) {
    Engine::Get().routines().Stop(handle);
}
void Component::StopCoroutine(std::string_view name) {
    Engine::Get().routines().StopByName(this, name);
}
void Component::StopAllCoroutines() {
    Engine::Get().routines().StopAll(this);
}

void Component::SendMessage(std::string_view name) {
    gameObject_->SendMessage(name);
}

void Component::AddHandler(std::string name, const std::type_info* argType,
                           std::function<void(const std::any*)> call) {
    extras().handlers.push_back({std::move(name), argType, std::move(call)});
}

void Component::AddRoutineFactory(std::string name, const std::type_info* argType,
                                  std::function<Routine(const std::any*)> make) {
    extras().routineFactories.push_back({std::move(name), argType, std::move(make)});
}

// Looks at names only, so true does not promise that ReceiveMessage will accept a given argument.
bool Component::HasMessageHandler(std::string_view name) const {
    if (!extras_) return false;
    for (const Handler& h : extras_->handlers)
        if (h.name == name) return true;
    return false;
}

bool Component::ReceiveMessage(std::string_view name, const std::any* arg) {
    bool called = false;
    if (!extras_) return called;
    // Index loop: a handler may register more handlers.
    for (size_t i = 0; i < extras_->handlers.size(); ++i) {
        // A handler may destroy this component; the remaining ones are then not called.
        if (IsDestroying()) break;
        const Handler& h = extras_->handlers[i];
        if (h.name != name) continue;
        if (h.argType && (!arg || arg->type() != *h.argType)) continue;  // another argument type: not called
        auto call = h.call;  // the handler may register more and move the list
        call(arg);
        called = true;
    }
    return called;
}

}  // namespace engine
