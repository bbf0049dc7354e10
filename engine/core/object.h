#pragma once
// Base of everything the engine owns and can destroy, and the weak handle that outlives it.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <type_traits>

namespace engine {

namespace detail {
// Shared between an object and every Ref to it; the object clears `alive` when it is really gone.
struct LifeBlock {
    bool alive = true;
    uint32_t refs = 1;
};
inline void Retain(LifeBlock* b) {
    if (b) ++b->refs;
}
inline void Release(LifeBlock* b) {
    if (b && --b->refs == 0) delete b;
}
}  // namespace detail

class Object {
  public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint64_t GetInstanceID() const { return id_; }
    // Marked by Destroy and waiting for the end of the frame, or already gone.
    bool IsDestroying() const { return destroyMarked_ || dead_; }

    // Made with the first Ref: most of a scene's many objects never have one.
    detail::LifeBlock* lifeBlock() const {
        if (!life_) {
            life_ = new detail::LifeBlock;
            life_->alive = !dead_;
        }
        return life_;
    }

  protected:
    friend class Engine;
    friend class GameObject;
    void MarkDead() {
        dead_ = true;
        if (life_) life_->alive = false;
    }

    mutable detail::LifeBlock* life_ = nullptr;
    uint64_t id_;
    bool destroyMarked_ = false;
    bool dead_ = false;
};

// A weak handle: reads as null once its object or component has been destroyed (after the frame's sweep).
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : p_(p) {
        if (p) {
            b_ = p->lifeBlock();
            detail::Retain(b_);
        }
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& o) : Ref(o.get()) {}
    Ref(const Ref& o) : b_(o.b_), p_(o.p_) { detail::Retain(b_); }
    Ref(Ref&& o) noexcept : b_(o.b_), p_(o.p_) {
        o.b_ = nullptr;
        o.p_ = nullptr;
    }
    Ref& operator=(const Ref& o) {
        if (this != &o) {
            detail::Retain(o.b_);
            detail::Release(b_);
            b_ = o.b_;
            p_ = o.p_;
        }
        return *this;
    }
    Ref& operator=(Ref&& o) noexcept {
        if (this != &o) {
            detail::Release(b_);
            b_ = o.b_;
            p_ = o.p_;
            o.b_ = nullptr;
            o.p_ = nullptr;
        }
        return *this;
    }
    Ref& operator=(std::nullptr_t) {
        reset();
        return *this;
    }
    ~Ref() { detail::Release(b_); }

    void reset() {
        detail::Release(b_);
        b_ = nullptr;
        p_ = nullptr;
    }
    T* get() const { return b_ && b_->alive ? p_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const {
        T* p = get();
        if (!p) throw std::logic_error("engine::Ref: object is null or destroyed");
        return p;
    }
    T& operator*() const { return *operator->(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

  private:
    detail::LifeBlock* b_ = nullptr;
    T* p_ = nullptr;
};

}  // namespace engine
