/*
 * Creates scene objects and keeps each one's component list and transform links in step, while
 * searches, activation and tag changes go to the Engine. Create hands the new object to the
 * engine's list, which owns it, and the object in turn owns its components, so the raw pointers
 * given out are borrowed. The transform sits first in the component list, and transform_ points at
 * that same entry.
 */
#include "engine/core/game_object.h"

#include "engine/core/engine.h"

namespace engine {

GameObject* GameObject::Create(std::string name, GameObject* parent) {
    Engine& e = Engine::Get();
    std::unique_ptr<GameObject> owned(new GameObject());
    GameObject* go = owned.get();
    go->name_ = std::move(name);
    e.objects_.push_back(std::move(owned));
    // Added by hand because AddComponent would take the ReplaceTransform path for a Transform, and
    // that reads the old transform_, still null here.
    auto t = std::make_unique<Transform>();
    t->gameObject_ = go;
    t->classSlot_ = detail::ComponentClassSlot<Transform>();
    go->transform_ = t.get();
    go->components_.push_back(std::move(t));
    e.OnObjectCreated(go, parent);
    e.OnComponentAdded(go->transform_);
    return go;
}

GameObject* GameObject::Find(std::string_view nameOrPath) {
    return Engine::Get().FindByNameOrPath(nameOrPath);
}
GameObject* GameObject::FindWithTag(std::string_view tag) {
    return Engine::Get().FindWithTag(tag);
}
std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    return Engine::Get().FindGameObjectsWithTag(tag);
}

GameObject::~GameObject() = default;

void GameObject::SetTag(std::string tag) {
    if (tag == tag_) return;
    std::string old = std::move(tag_);
    tag_ = std::move(tag);
    Engine::Get().OnTagChanged(this, old);
}

void GameObject::SetActive(bool active) {
    Engine::Get().SetActive(this, active);
}

Scene GameObject::scene() const {
    const Transform* r = transform_->root();
    return Scene(r->gameObject()->sceneHandle_);
}

GameObject* GameObject::parentObject() const {
    Transform* p = transform_->parent();
    return p ? p->gameObject() : nullptr;
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->gameObject_ = this;
    components_.push_back(std::move(c));
    Engine::Get().OnComponentAdded(raw);
}

void GameObject::ReplaceTransform(std::unique_ptr<Transform> t) {
    Transform* old = transform_;
    t->gameObject_ = this;
    t->parent_ = old->parent_;
    t->children_ = std::move(old->children_);
    t->localPosition_ = old->localPosition_;
    t->localRotation_ = old->localRotation_;
    t->localScale_ = old->localScale_;
    for (Transform* c : t->children_)
        c->parent_ = t.get();
    if (old->parent_) {
        for (Transform*& s : old->parent_->children_)
            if (s == old) s = t.get();
    }
    old->parent_ = nullptr;
    transform_ = t.get();
    Engine& e = Engine::Get();
    // Keeps the old transform alive through OnComponentAdded, until Retire takes it; refilling
    // slot 0 keeps the transform first in the list.
    std::unique_ptr<Component> oldOwned = std::move(components_[0]);
    components_[0] = std::move(t);
    e.OnComponentAdded(transform_);
    e.Retire(std::move(oldOwned));
}

void GameObject::Dispatch(std::string_view name, const std::any* arg, bool broadcast) {
    if (!activeInHierarchy_ || IsDestroying()) return;
    // Indexed, with the size read again each pass, because a handler may add components and so
    // reallocate the vector.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (!c->IsDestroying()) c->ReceiveMessage(name, arg);
    }
    if (!broadcast) return;
    // A copy, so handlers that reparent or add children cannot disturb this loop.
    std::vector<Transform*> kids = transform_->children();
    for (Transform* t : kids)
        t->gameObject()->Dispatch(name, arg, true);
}

}  // namespace engine
