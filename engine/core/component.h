#pragma once
// Components: everything a scene object does is one of these, called back by the frame.
#include <any>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine {

class GameObject;
class Transform;
class Collider2D;
class Engine;
class RoutineScheduler;

namespace detail {
// Messages carry their argument as std::any; a C string is carried as std::string.
template <class A>
std::any MakeMessageArg(A&& arg) {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>)
        return std::any(std::string(arg));
    else
        return std::any(std::forward<A>(arg));
}
}  // namespace detail

namespace detail {
// Dense numbers for component classes, handed out on first use; 0 is "not known".
uint32_t NextComponentClassSlot();
template <class T>
uint32_t ComponentClassSlot() {
    static const uint32_t slot = NextComponentClassSlot();
    return slot;
}
}  // namespace detail

class Component : public Object {
  public:
    Component() = default;
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view tag) const;

    // Only behaviours use this; it calls OnEnable/OnDisable on an active object and leaves routines alone.
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    // Routines. Starting on an inactive or destroyed object does nothing and gives an empty handle.
    Coroutine StartCoroutine(Routine routine);
    Coroutine StartCoroutine(std::string_view name);
    template <class A>
    Coroutine StartCoroutine(std::string_view name, A&& arg) {
        std::any a = detail::MakeMessageArg(std::forward<A>(arg));
        return StartNamedRoutine(name, &a);
    }
    void StopCoroutine(Coroutine handle);
    void StopCoroutine(std::string_view name);
    void StopAllCoroutines();

    // Messages to this component's object (see GameObject::SendMessage).
    void SendMessage(std::string_view name);
    template <class A>
    void SendMessage(std::string_view name, A&& arg);

    // Calls this component's own handlers of `name`; true when one was called.
    bool ReceiveMessage(std::string_view name, const std::any* arg);
    bool HasMessageHandler(std::string_view name) const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;

    // Lifecycle, called by the engine.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter2D(Collider2D* /*other*/) {}
    virtual void OnTriggerExit2D(Collider2D* /*other*/) {}

  protected:
    // Handlers by name, for SendMessage, BroadcastMessage and buttons bound by method name.
    template <class C>
    void RegisterMessage(std::string name, void (C::*fn)()) {
        C* self = static_cast<C*>(this);
        AddHandler(std::move(name), nullptr, [self, fn](const std::any*) { (self->*fn)(); });
    }
    template <class C, class A>
    void RegisterMessage(std::string name, void (C::*fn)(A)) {
        using D = std::remove_cvref_t<A>;
        C* self = static_cast<C*>(this);
        AddHandler(std::move(name), &typeid(D), [self, fn](const std::any* a) {
            (self->*fn)(*std::any_cast<D>(const_cast<std::any*>(a)));
        });
    }
    void RegisterMessage(std::string name, std::function<void()> fn) {
        AddHandler(std::move(name), nullptr, [fn = std::move(fn)](const std::any*) { fn(); });
    }
    // Routines by name, for StartCoroutine(name[, argument]) and StopCoroutine(name).
    template <class C>
    void RegisterRoutine(std::string name, Routine (C::*fn)()) {
        C* self = static_cast<C*>(this);
        AddRoutineFactory(std::move(name), nullptr, [self, fn](const std::any*) { return (self->*fn)(); });
    }
    template <class C, class A>
    void RegisterRoutine(std::string name, Routine (C::*fn)(A)) {
        using D = std::remove_cvref_t<A>;
        C* self = static_cast<C*>(this);
        AddRoutineFactory(std::move(name), &typeid(D), [self, fn](const std::any* a) {
            return (self->*fn)(*std::any_cast<D>(const_cast<std::any*>(a)));
        });
    }

  private:
    friend class Engine;
    friend class GameObject;
    friend class RoutineScheduler;
    template <class T>
    friend T* ComponentCast(Component* c);

    struct Handler {
        std::string name;
        const std::type_info* argType;  // null: takes no argument
        std::function<void(const std::any*)> call;
    };
    struct RoutineFactory {
        std::string name;
        const std::type_info* argType;
        std::function<Routine(const std::any*)> make;
    };
    void AddHandler(std::string name, const std::type_info* argType,
                    std::function<void(const std::any*)> call);
    void AddRoutineFactory(std::string name, const std::type_info* argType,
                           std::function<Routine(const std::any*)> make);
    Coroutine StartNamedRoutine(std::string_view name, const std::any* arg);

    // What few components have, made with the first of it: most of the many components of a scene have no
    // message handlers, named routines or running routines, and three lists apiece were most of their size.
    struct Extras {
        std::vector<Handler> handlers;
        std::vector<RoutineFactory> routineFactories;
        std::vector<uint32_t> routineSlots;  // scheduler slots of the routines this component owns
    };
    Extras& extras() {
        if (!extras_) extras_ = std::make_unique<Extras>();
        return *extras_;
    }

    GameObject* gameObject_ = nullptr;
    uint64_t serial_ = 0;      // creation order
    uint64_t awakeFrame_ = 0;  // frame in which Awake ran
    uint32_t classSlot_ = 0;   // the class it was made as (see AddComponent); 0: not known
    bool enabled_ = true;
    bool awoken_ = false;
    bool enableCalled_ = false;  // OnEnable ran and OnDisable has not yet
    bool started_ = false;
    bool startListed_ = false;
    bool updateListed_ = false;
    bool lateUpdateListed_ = false;
    // Whether it has an Update (a LateUpdate) of its own; the frame calls only those (see AddComponent).
    bool hasUpdate_ = true;
    bool hasLateUpdate_ = true;
    bool swept_ = false;  // gone: callbacks done, memory freed at the end of the frame
    std::unique_ptr<Extras> extras_;
};

// dynamic_cast<T*>(c), with the answer for c's class learnt once: where T sits inside an object of that
// class, or that it is not one. Component lookups run many times a frame, and a failed dynamic_cast walks
// the class tree comparing type names.
template <class T>
T* ComponentCast(Component* c) {
    if (!c) return nullptr;
    const uint32_t k = c->classSlot_;
    if constexpr (std::is_base_of_v<Component, T>)
        if (k == detail::ComponentClassSlot<T>()) return static_cast<T*>(c);
    if (k == 0) return dynamic_cast<T*>(c);
    constexpr int64_t kUnknown = INT64_MIN, kNotOne = INT64_MIN + 1;
    // Per thread, so that nothing is shared between threads that each run an engine.
    thread_local std::vector<int64_t> offsets;
    if (k >= offsets.size()) offsets.resize(k + 1, kUnknown);
    int64_t& at = offsets[k];
    if (at == kUnknown) {
        T* t = dynamic_cast<T*>(c);
        at = t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : kNotOne;
    }
    return at == kNotOne ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(c) + at);
}
template <class T>
const T* ComponentCast(const Component* c) {
    return ComponentCast<T>(const_cast<Component*>(c));
}

}  // namespace engine
