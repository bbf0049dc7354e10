#pragma once
// A transform laid out as a rectangle inside its parent's rectangle, in canvas pixels.
//
// The rectangle follows the parent's: anchors pick points of the parent's rect (a min and a max corner,
// 0..1), `sizeDelta` is the size beyond the anchors' span, `pivot` is the point of the rect (0..1) that
// the transform's position sits on, and `anchoredPosition` is that point's offset from the anchors'
// reference point. The transform's local position stays the pivot's place in the parent, so world
// position reads and writes (tweens, game code) see the rect where it is drawn.
#include <array>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/transform.h"

namespace engine {

class RectTransform : public Transform {
  public:
    enum class Edge { Left, Right, Top, Bottom };
    enum class Axis { Horizontal, Vertical };

    RectTransform() = default;

    Vector2 anchorMin() const { return anchorMin_; }
    Vector2 anchorMax() const { return anchorMax_; }
    Vector2 pivot() const { return pivot_; }
    Vector2 sizeDelta() const { return sizeDelta_; }
    Vector2 anchoredPosition() const;
    Vector2 offsetMin() const { return anchoredPosition() - Scale(sizeDelta_, pivot_); }
    Vector2 offsetMax() const { return anchoredPosition() + Scale(sizeDelta_, Vector2::one() - pivot_); }

    // Each setter keeps the other values (anchored position, size delta) as they read.
    void SetAnchorMin(Vector2 v);
    void SetAnchorMax(Vector2 v);
    void SetAnchors(Vector2 min, Vector2 max);
    void SetPivot(Vector2 v);
    void SetSizeDelta(Vector2 v);
    void SetAnchoredPosition(Vector2 v);
    void SetOffsetMin(Vector2 v);
    void SetOffsetMax(Vector2 v);

    // The rect in local space, relative to the pivot.
    Rect rect() const { return ComputeRect(ParentRect()); }
    // Size along an axis, keeping the anchors (the size delta changes).
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Pins the rect to one edge of the parent at `inset` from it with `size` along that axis.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    // Corners in world space (canvas pixels): bottom left, top left, top right, bottom right.
    std::array<Vector3, 4> GetWorldCorners() const;
    // The axis-aligned bounds of the world corners: the screen rect on a screen-space canvas.
    Rect worldRect() const;
    bool ContainsWorldPoint(Vector2 p) const;

  private:
    friend class Canvas;
    static Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    Rect ParentRect() const;
    Rect ComputeRect(const Rect& parentRect) const;
    Vector2 AnchorReference(const Rect& parentRect) const;
    // Applies a change of the layout values, keeping the anchored position, and moves the children.
    template <class F>
    void Change(F&& f);
    void MoveChildren(const Rect& oldRect, const Rect& newRect);
    void OnParentRectChanged(const Rect& oldParent, const Rect& newParent);

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100.0f, 100.0f};
};

// The rect transform of an object, or null when it has a plain transform.
RectTransform* GetRectTransform(const GameObject* go);
// A new UI object under `parent` with a rect transform at anchored position 0 (default anchors and pivot
// in the middle, 100 x 100).
GameObject* CreateUIObject(std::string name, GameObject* parent);
// The same, at `anchoredPosition` with `size`.
GameObject* CreateUIObject(std::string name, GameObject* parent, Vector2 anchoredPosition, Vector2 size);

}  // namespace engine
