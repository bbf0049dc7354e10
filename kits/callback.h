#pragma once
// What a kit calls back with a result. A callback either holds everything it needs (a plain function), or
// names an owner (a component or object) and is dropped once that owner is marked for destruction or gone,
// so a result that arrives after its receiver died never reaches freed memory.
//
//   games.Authenticate(kits::Callback<const kits::SignInResult&>(this, [this](const auto& r) { OnSignIn(r);
//   }));
#include <concepts>
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

#include "engine/core/object.h"

namespace kits {

template <class... Args>
class Callback {
  public:
    Callback() = default;
    Callback(std::nullptr_t) {}
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, Callback> && std::invocable<F&, Args...>)
        Callback(F&& fn)
        : fn_(std::forward<F>(fn)) {}
    // Dropped once `owner` is destroyed or marked for it; a null owner counts as gone.
    template <class F>
    requires std::invocable<F&, Args...> Callback(engine::Object* owner, F&& fn)
        : owner_(owner), owned_(true), fn_(std::forward<F>(fn)) {}

    // True when calling it now would reach its function.
    bool live() const {
        if (!fn_) return false;
        if (!owned_) return true;
        engine::Object* o = owner_.get();
        return o && !o->IsDestroying();
    }
    explicit operator bool() const { return live(); }

    void operator()(Args... args) const {
        if (live()) fn_(std::forward<Args>(args)...);
    }

  private:
    engine::Ref<engine::Object> owner_;
    bool owned_ = false;
    std::function<void(Args...)> fn_;
};

}  // namespace kits
