/*
 * Derives each rectangle on demand from anchors, pivot and size delta, and keeps only the local
 * position as the stored place. Since no rect is cached, a query climbs through the parents' rects
 * until it meets a plain transform. The anchored position is likewise derived, so a change of
 * layout values must save it, apply the edit, then write a new local position; Change does this.
 * It then hands the old and new rect down the tree, so that descendants keep their own anchored
 * positions.
 */
#include "engine/ui/ui_rect_transform.h"

#include <algorithm>

namespace engine {

Rect RectTransform::ParentRect() const {
    if (auto* p = dynamic_cast<const RectTransform*>(parent())) return p->rect();
    return {};  // under a plain transform (or none) the parent is a point at its origin
}

Rect RectTransform::ComputeRect(const Rect& parentRect) const {
    // Anchors spanning 0 to 1 in a parent 200 wide with a size delta of -20 give a width of 180.
    Vector2 size{(anchorMax_.x - anchorMin_.x) * parentRect.width + sizeDelta_.x,
                 (anchorMax_.y - anchorMin_.y) * parentRect.height + sizeDelta_.y};
    // Local origin is the pivot, so a width of 100 with pivot 0.5 runs from -50 to 50.
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Vector2 RectTransform::AnchorReference(const Rect& parentRect) const {
    // The reference lies between the anchors at the pivot's fraction. With anchors 0 to 1, pivot
    // 0.25 and a parent from -100 to 100, it is at -50.
    Vector2 a{anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x,
              anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y};
    return {parentRect.x + a.x * parentRect.width, parentRect.y + a.y * parentRect.height};
}

Vector2 RectTransform::anchoredPosition() const {
    return localPosition().xy() - AnchorReference(ParentRect());
}

template <class F>
void RectTransform::Change(F&& f) {
    const Rect parentRect = ParentRect();
    // The old rect and anchored position must be read before f() runs, because both are computed
    // from the fields it overwrites.
    const Rect oldRect = ComputeRect(parentRect);
    const Vector2 anchored = localPosition().xy() - AnchorReference(parentRect);
    f();
    Vector2 p = AnchorReference(parentRect) + anchored;
    SetLocalPosition({p.x, p.y, localPosition().z});
    MoveChildren(oldRect, ComputeRect(parentRect));
}

void RectTransform::MoveChildren(const Rect& oldRect, const Rect& newRect) {
    // An unchanged rect leaves the children's reference points where they were, so the walk can
    // end here.
    if (oldRect == newRect) return;
    for (Transform* c : children())
        if (auto* rt = dynamic_cast<RectTransform*>(c)) rt->OnParentRectChanged(oldRect, newRect);
}

void RectTransform::OnParentRectChanged(const Rect& oldParent, const Rect& newParent) {
    // The parent already reports its new rect by now, so the old one has to be passed in to
    // recover the anchored position.
    const Vector2 anchored = localPosition().xy() - AnchorReference(oldParent);
    Vector2 p = AnchorReference(newParent) + anchored;
    SetLocalPosition({p.x, p.y, localPosition().z});
    MoveChildren(ComputeRect(oldParent), ComputeRect(newParent));
}

void RectTransform::SetAnchorMin(Vector2 v) {
    Change([&] { anchorMin_ = v; });
}
void RectTransform::SetAnchorMax(Vector2 v) {
    Change([&] { anchorMax_ = v; });
}
void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    Change([&] {
        anchorMin_ = min;
        anchorMax_ = max;
    });
}
void RectTransform::SetPivot(Vector2 v) {
    Change([&] { pivot_ = v; });
}
void RectTransform::SetSizeDelta(Vector2 v) {
    Change([&] { sizeDelta_ = v; });
}

void RectTransform::SetAnchoredPosition(Vector2 v) {
    Vector2 p = AnchorReference(ParentRect()) + v;
    SetLocalPosition({p.x, p.y, localPosition().z});
}

void RectTransform::SetOffsetMin(Vector2 v) {
    Vector2 delta = v - offsetMin();
    // Keeps the max corner still: with pivot 0.5 and a delta of 10 the size shrinks by 10 and the
    // position moves by 5, so only the min edge travels.
    Vector2 anchored = anchoredPosition() + Scale(delta, Vector2::one() - pivot_);
    Change([&] { sizeDelta_ = sizeDelta_ - delta; });
    SetAnchoredPosition(anchored);
}

void RectTransform::SetOffsetMax(Vector2 v) {
    Vector2 delta = v - offsetMax();
    // Mirror case: moving by the pivot's share of the growth holds the min corner in place.
    Vector2 anchored = anchoredPosition() + Scale(delta, pivot_);
    Change([&] { sizeDelta_ = sizeDelta_ + delta; });
    SetAnchoredPosition(anchored);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const Rect parentRect = ParentRect();
    // The size delta covers what the anchors don't: for a size of 150 with anchors spanning 100
    // pixels it becomes 50.
    Change([&] {
        if (axis == Axis::Horizontal)
            sizeDelta_.x = size - (anchorMax_.x - anchorMin_.x) * parentRect.width;
        else
            sizeDelta_.y = size - (anchorMax_.y - anchorMin_.y) * parentRect.height;
    });
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    const bool horizontal = edge == Edge::Left || edge == Edge::Right;
    const bool fromMax = edge == Edge::Right || edge == Edge::Top;
    const float anchor = fromMax ? 1.0f : 0.0f;
    Change([&] {
        if (horizontal) {
            anchorMin_.x = anchorMax_.x = anchor;
            sizeDelta_.x = size;
        } else {
            anchorMin_.y = anchorMax_.y = anchor;
            sizeDelta_.y = size;
        }
    });
    // Read after the anchors change, so the axis that isn't pinned keeps its value. With the right
    // edge, inset 10, size 100 and pivot 0.5, x becomes -60 and the rect ends 10 short of the
    // parent's edge.
    Vector2 anchored = anchoredPosition();
    if (horizontal)
        anchored.x = fromMax ? -inset - size * (1.0f - pivot_.x) : inset + size * pivot_.x;
    else
        anchored.y = fromMax ? -inset - size * (1.0f - pivot_.y) : inset + size * pivot_.y;
    SetAnchoredPosition(anchored);
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    Rect r = rect();
    return {TransformPoint({r.xMin(), r.yMin(), 0}), TransformPoint({r.xMin(), r.yMax(), 0}),
            TransformPoint({r.xMax(), r.yMax(), 0}), TransformPoint({r.xMax(), r.yMin(), 0})};
}

Rect RectTransform::worldRect() const {
    auto c = GetWorldCorners();
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    // Rotation or negative scale can put any corner at an extreme, so all four are compared.
    for (const Vector3& v : c) {
        x0 = std::min(x0, v.x);
        x1 = std::max(x1, v.x);
        y0 = std::min(y0, v.y);
        y1 = std::max(y1, v.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool RectTransform::ContainsWorldPoint(Vector2 p) const {
    Vector3 local = InverseTransformPoint(Vector3(p));
    Rect r = rect();
    // A flattened axis (scale 0) maps every point to 0: such a rect holds nothing.
    Vector3 s = lossyScale();
    if (s.x == 0.0f || s.y == 0.0f) return false;
    return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

RectTransform* GetRectTransform(const GameObject* go) {
    return go ? dynamic_cast<RectTransform*>(go->transform()) : nullptr;
}

GameObject* CreateUIObject(std::string name, GameObject* parent) {
    return CreateUIObject(std::move(name), parent, {0, 0}, {100, 100});
}

GameObject* CreateUIObject(std::string name, GameObject* parent, Vector2 anchoredPosition, Vector2 size) {
    GameObject* go = GameObject::Create(std::move(name), parent);
    auto* rt = go->AddComponent<RectTransform>();
    // The default anchors coincide, so the size delta is the whole size whatever the parent
    // measures.
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(anchoredPosition);
    return go;
}

}  // namespace engine
