#pragma once
// Routines: C++20 coroutines owned by a component and stepped by the frame.
//
//   engine::Routine Blink() {
//       while (true) { co_await engine::WaitForSeconds(0.5f); Toggle(); }
//   }
//   StartCoroutine(Blink());
//
// Waits read the frame's time, never the wall clock. A routine allocates its frame when it is created
// and nothing while it waits.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace engine {

class Component;
class RoutineScheduler;

namespace detail {
struct RoutineRecord;
bool CurrentRoutineStopped();
}  // namespace detail

class Routine {
  public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        detail::RoutineRecord* record = nullptr;
        std::coroutine_handle<> continuation;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }

    explicit operator bool() const { return static_cast<bool>(h_); }
    Handle release() { return std::exchange(h_, {}); }

    // co_await on a nested routine runs it inline: its first step now, the parent resumes in the frame it
    // ends.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() {
        if (h_ && h_.promise().error) std::rethrow_exception(h_.promise().error);
    }

  private:
    Handle h_;
};

// Handle of a started routine; empty when nothing was started.
struct Coroutine {
    uint32_t slot = 0;
    uint32_t generation = 0;
    explicit operator bool() const { return generation != 0; }
    bool operator==(const Coroutine&) const = default;
};

namespace detail {
enum class WaitKind : uint8_t { None, NextFrame, Seconds, SecondsRealtime, EndOfFrame, Predicate };
void SetWait(Routine::Handle h, WaitKind kind, double seconds);
void SetPredicateWait(Routine::Handle h, bool (*test)(void*), void* ctx);

struct SimpleWait {
    WaitKind kind;
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { SetWait(h, kind, seconds); }
    void await_resume() const noexcept {}
};

template <class F, bool Until>
struct PredicateWait {
    F test;
    static bool Satisfied(void* self) {
        auto* w = static_cast<PredicateWait*>(self);
        return Until ? static_cast<bool>(w->test()) : !static_cast<bool>(w->test());
    }
    // Tested at once: no frame passes when already satisfied (unless the routine was stopped meanwhile).
    bool await_ready() { return !CurrentRoutineStopped() && Satisfied(this); }
    void await_suspend(Routine::Handle h) { SetPredicateWait(h, &PredicateWait::Satisfied, this); }
    void await_resume() const noexcept {}
};
}  // namespace detail

// Resumes at the routine step of the next frame.
inline detail::SimpleWait NextFrame() {
    return {detail::WaitKind::NextFrame, 0.0};
}
// Scaled seconds; s <= 0 waits one frame.
inline detail::SimpleWait WaitForSeconds(double s) {
    return {detail::WaitKind::Seconds, s};
}
inline detail::SimpleWait WaitForSecondsRealtime(double s) {
    return {detail::WaitKind::SecondsRealtime, s};
}
inline detail::SimpleWait WaitForEndOfFrame() {
    return {detail::WaitKind::EndOfFrame, 0.0};
}
template <class F>
detail::PredicateWait<std::decay_t<F>, true> WaitUntil(F&& f) {
    return {std::forward<F>(f)};
}
template <class F>
detail::PredicateWait<std::decay_t<F>, false> WaitWhile(F&& f) {
    return {std::forward<F>(f)};
}

}  // namespace engine
