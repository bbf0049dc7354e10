#pragma once
// A call from a library up into one above it. The lower library declares the slot and calls it; the
// library that answers sets it when it is registered. A slot nobody set does nothing, answers the result
// type's default (false, 0, an empty text), and says so in the log once.
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/core/log.h"

template <class Signature>
class Hook;

template <class R, class... Args>
class Hook<R(Args...)> {
  public:
    explicit Hook(const char* name) : name_(name) {}

    Hook& operator=(std::function<R(Args...)> answer) {
        answer_ = std::move(answer);
        return *this;
    }
    explicit operator bool() const { return static_cast<bool>(answer_); }

    R operator()(Args... args) {
        if (answer_) return answer_(std::forward<Args>(args)...);
        if (!logged_) {
            logged_ = true;
            engine::Log::Warning(std::string("nothing answers ") + name_);
        }
        if constexpr (!std::is_void_v<R>) return R{};
    }

  private:
    const char* name_;
    std::function<R(Args...)> answer_;
    bool logged_ = false;
};
