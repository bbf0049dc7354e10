/*
 * Keeps the object tree and turns local values into world values. Only local position, rotation
 * and scale are stored; world values are worked out by walking up the parents on every call, so
 * deep objects cost more to read. World setters go the other way and store the local value that
 * gives the requested result. SetParent ties both halves together, and it and the value setters
 * report the change to Engine.
 */
#include "engine/core/transform.h"

#include <algorithm>

#include "engine/core/engine.h"

namespace engine {

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    // Each pass matches one name among the direct children of the last match, so "a/b" finds "a"
    // and then "b" below it. An empty path matches nothing and gives null.
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (!c->gameObject()->IsDestroying() && c->gameObject()->name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return cur == this ? nullptr : const_cast<Transform*>(cur);
}

int Transform::GetSiblingIndex() const {
    if (!parent_) {
        return 0;
    }
    auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& s = parent_->children_;
    s.erase(std::find(s.begin(), s.end(), this));
    // The object has already been taken out, so size() is the last valid slot: with three
    // children, index 3 from SetAsLastSibling clamps to 2.
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
}

void Transform::SetAsLastSibling() {
    if (parent_) SetSiblingIndex(parent_->childCount());
}

bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

void Transform::DetachFromParent() {
    if (!parent_) return;
    auto& s = parent_->children_;
    s.erase(std::find(s.begin(), s.end(), this));
    parent_ = nullptr;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // IsChildOf counts the object itself, so this also refuses making it its own parent; a cycle
    // would leave the upward walks without an end.
    if (newParent && newParent->IsChildOf(this)) {
        Log::Error("SetParent: an object cannot become a child of its own child");
        return;
    }
    // World values depend on the parent chain, so they must be read before the detach.
    Vector3 worldPos = position();
    Quaternion worldRot = rotation();
    Vector3 worldScale = lossyScale();
    GameObject* go = gameObject();
    int oldScene = go->scene().handle();
    DetachFromParent();
    if (newParent) {
        parent_ = newParent;
        newParent->children_.push_back(this);
    } else {
        go->sceneHandle_ = go->dontDestroy_ ? Engine::Get().survivorSceneHandle() : oldScene;
    }
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        Vector3 ps = newParent ? newParent->lossyScale() : Vector3::one();
        // A zero parent scale can't be divided out, so the world value is kept as local. World
        // scale 2 under a parent of 4 gives 0.5.
        auto div = [](float a, float b) { return b != 0.0f ? a / b : a; };
        localScale_ = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
    }
    Engine& e = Engine::Get();
    Engine::NoteTransformChange();
    // Under a dying parent it dies too, as if it had been there when the parent was destroyed.
    if (newParent && newParent->gameObject()->IsDestroying()) e.MarkForDestroy(go);
    e.RefreshActive(go);
}

void Transform::SetLocalPosition(Vector3 p) {
    Engine::NoteTransformChange();
    localPosition_ = p;
}
void Transform::SetLocalRotation(Quaternion q) {
    Engine::NoteTransformChange();
    localRotation_ = q;
}
void Transform::SetLocalScale(Vector3 s) {
    Engine::NoteTransformChange();
    localScale_ = s;
}

Vector3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vector3 p) {
    Engine::NoteTransformChange();
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
}

Quaternion Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(Quaternion q) {
    Engine::NoteTransformChange();
    // World rotation is parent times local, so the parent's inverse goes on the left.
    localRotation_ = parent_ ? parent_->rotation().Inverse() * q : q;
}

Vector3 Transform::lossyScale() const {
    return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    // Scales, then rotates, then moves: unrotated, with scale 3 at position 10, local 2 becomes
    // 16.
    Vector3 p = position() + rotation() * Vector3::Scale(lossyScale(), local);
    return p;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    // Undoes TransformPoint in reverse order, (16 - 10) / 3 = 2. An axis with zero scale gives 0,
    // since its local value cannot be recovered.
    Vector3 d = rotation().Inverse() * (world - position());
    Vector3 s = lossyScale();
    auto div = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    return {div(d.x, s.x), div(d.y, s.y), div(d.z, s.z)};
}

}  // namespace engine
