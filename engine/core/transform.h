/*
 * Describes one node of the object tree, with its parent link, its ordered children and its
 * placement relative to the parent. World getters combine that placement with those of all
 * ancestors, so moving a parent moves everything below it without touching the children. Changes
 * to the links go through the methods here so that both ends stay in step.
 */
#pragma once
// Position, rotation and scale of an object, and its place in the hierarchy.
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class Transform : public Component {
  public:
    Transform() = default;

    Transform* parent() const { return parent_; }
    Transform* root() const;
    // Keeps the world position by default, like a drag in an editor.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    // A direct child by name, or a path of names separated by '/'.
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    bool IsChildOf(const Transform* other) const;

    Vector3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 p);
    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion q);
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 s);
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }

    Vector3 position() const;
    void SetPosition(Vector3 p);
    Quaternion rotation() const;
    void SetRotation(Quaternion q);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
    Vector3 lossyScale() const;

    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    // The delta is along the world axes and is not turned by the object's own rotation.
    void Translate(Vector3 delta) { SetPosition(position() + delta); }

  private:
    friend class GameObject;
    friend class Engine;
    // Leaves the local values alone, so the world placement shifts unless the caller restores it,
    // as SetParent can.
    void DetachFromParent();

    // Null for a root. Otherwise this object stands in the parent's children_, which the sibling
    // methods rely on when they search for it.
    Transform* parent_ = nullptr;
    // The order is the sibling order.
    std::vector<Transform*> children_;
    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::one();
};

}  // namespace engine
