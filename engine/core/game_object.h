#pragma once
// Scene objects: a name, a tag, a layer, an active flag, a transform and components in the order added.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"

namespace engine {

class GameObject final : public Object {
  public:
    // A new object in the scene being built, else in the active scene; under `parent` when given.
    static GameObject* Create(std::string name = "GameObject", GameObject* parent = nullptr);

    // First active object of that name, or of that path of names from a root ("Canvas/Panel/Button").
    static GameObject* Find(std::string_view nameOrPath);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag);
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform* transform() const { return transform_; }
    Scene scene() const;
    bool survivesSceneChanges() const { return dontDestroy_; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        raw->classSlot_ = detail::ComponentClassSlot<T>();
        raw->hasUpdate_ = OwnUpdate<T>();
        raw->hasLateUpdate_ = OwnLateUpdate<T>();
        if constexpr (std::is_base_of_v<Transform, T>)
            ReplaceTransform(std::move(c));
        else
            Attach(std::move(c));
        return raw;
    }

    // Components of a type on this object (enabled or not), in the order added.
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (!c->destroyMarked_)
                if (T* t = ComponentCast<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (!c->destroyMarked_)
                if (T* t = ComponentCast<T>(c.get())) out.push_back(t);
        return out;
    }
    // Depth first in sibling order, this object first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        return FindInChildren<T>(this, includeInactive);
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(this, includeInactive, out);
        return out;
    }
    // This object, then its parents up to the root.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const {
        for (const GameObject* o = this; o; o = o->parentObject()) {
            if (!includeInactive && !o->activeInHierarchy_) continue;
            if (T* t = o->GetComponent<T>()) return t;
        }
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Calls every handler of `name` on this object's components (enabled or not), if the object is active.
    void SendMessage(std::string_view name) { Dispatch(name, nullptr, false); }
    template <class A>
    void SendMessage(std::string_view name, A&& arg) {
        std::any a = detail::MakeMessageArg(std::forward<A>(arg));
        Dispatch(name, &a, false);
    }
    // The same, and on every active object below.
    void BroadcastMessage(std::string_view name) { Dispatch(name, nullptr, true); }
    template <class A>
    void BroadcastMessage(std::string_view name, A&& arg) {
        std::any a = detail::MakeMessageArg(std::forward<A>(arg));
        Dispatch(name, &a, true);
    }

    GameObject* parentObject() const;

  private:
    friend class Engine;
    friend class Component;
    friend class Transform;
    GameObject() = default;

    void Attach(std::unique_ptr<Component> c);
    // Whether T has an Update (a LateUpdate) of its own or from a base between it and Component. One that
    // cannot be told from here (not public, or overloaded) counts as having one.
    template <class T>
    static constexpr bool OwnUpdate() {
        if constexpr (requires { &T::Update; })
            return !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
        else
            return true;
    }
    template <class T>
    static constexpr bool OwnLateUpdate() {
        if constexpr (requires { &T::LateUpdate; })
            return !std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;
        else
            return true;
    }
    void ReplaceTransform(std::unique_ptr<Transform> t);
    void Dispatch(std::string_view name, const std::any* arg, bool broadcast);

    template <class T>
    static T* FindInChildren(const GameObject* o, bool includeInactive) {
        if (!includeInactive && !o->activeInHierarchy_) return nullptr;
        if (T* t = o->GetComponent<T>()) return t;
        for (Transform* child : o->transform_->children())
            if (T* t = FindInChildren<T>(child->gameObject(), includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    static void CollectInChildren(const GameObject* o, bool includeInactive, std::vector<T*>& out) {
        if (!includeInactive && !o->activeInHierarchy_) return;
        for (const auto& c : o->components_)
            if (!c->destroyMarked_)
                if (T* t = ComponentCast<T>(c.get())) out.push_back(t);
        for (Transform* child : o->transform_->children())
            CollectInChildren<T>(child->gameObject(), includeInactive, out);
    }

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool dontDestroy_ = false;
    bool awaitingBuild_ = false;  // created inside a build that has not finished
    bool swept_ = false;
    bool sweeping_ = false;
    int sceneHandle_ = 0;  // meaningful on roots; children belong to their root's scene
    uint64_t serial_ = 0;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
};

// Component shortcuts that need the object.
template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
    return gameObject_->GetComponentInParent<T>(includeInactive);
}
template <class A>
void Component::SendMessage(std::string_view name, A&& arg) {
    gameObject_->SendMessage(name, std::forward<A>(arg));
}

}  // namespace engine
