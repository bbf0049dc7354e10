#pragma once
// Scroll views: a content rect moved inside a viewport by drags, with elastic or clamped edges and
// inertia, and scroll bars that show and set the position. The viewport (the scroll rect's own rect
// unless another is set; it is the scroll rect's object or a child of it) clips what is drawn and hit
// inside it. The content is expected to sit in the
// viewport without scale or rotation of its own.
#include "engine/core/math.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_events.h"
#include "engine/ui/ui_rect_transform.h"

namespace engine {

class Scrollbar;

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
  public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    Ref<RectTransform> content;
    Ref<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;  // seconds to spring back
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity kept after one second
    // The normalized position whenever the content moved; past 0 or 1 while pulled beyond an end.
    UIEvent<Vector2> onValueChanged;

    RectTransform* viewRect() const;
    // 0 at the left or bottom end, 1 at the right or top end.
    Vector2 normalizedPosition() const {
        return {horizontalNormalizedPosition(), verticalNormalizedPosition()};
    }
    void SetNormalizedPosition(Vector2 p);
    float horizontalNormalizedPosition() const { return NormalizedOnAxis(0); }
    float verticalNormalizedPosition() const { return NormalizedOnAxis(1); }
    void SetHorizontalNormalizedPosition(float v) { SetNormalizedOnAxis(v, 0); }
    void SetVerticalNormalizedPosition(float v) { SetNormalizedOnAxis(v, 1); }
    Vector2 velocity() const { return velocity_; }
    void SetVelocity(Vector2 v) { velocity_ = v; }
    void StopMovement() { velocity_ = {}; }
    bool isDragging() const { return dragging_; }

    void SetHorizontalScrollbar(Scrollbar* bar);
    void SetVerticalScrollbar(Scrollbar* bar);
    Scrollbar* horizontalScrollbar() const { return hBar_.get(); }
    Scrollbar* verticalScrollbar() const { return vBar_.get(); }

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void LateUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    struct Bounds {
        Vector2 min, max;
        Vector2 size() const { return max - min; }
    };
    Bounds ViewBounds() const;
    // The content's rect in the viewport's space, grown to the view's size around its pivot when smaller.
    Bounds ContentBounds() const;
    Vector2 CalculateOffset(Vector2 delta) const;
    float NormalizedOnAxis(int axis) const;
    void SetNormalizedOnAxis(float value, int axis);
    void SetContentAnchoredPosition(Vector2 p);
    void UpdateScrollbars(Vector2 offset);
    void Unbind(Ref<Scrollbar>& bar, int& listener);

    Vector2 velocity_;
    bool dragging_ = false;
    Vector2 pointerStartLocal_;
    Vector2 contentStartPosition_;
    Vector2 prevPosition_;
    Bounds prevContent_, prevView_;
    bool havePrev_ = false;
    Ref<Scrollbar> hBar_, vBar_;
    int hListener_ = 0, vListener_ = 0;
};

class Scrollbar : public Selectable, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
  public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Ref<RectTransform> handleRect;  // moved inside its parent (the sliding area)
    Direction direction = Direction::LeftToRight;
    UIEvent<float> onValueChanged;

    float value() const { return value_; }
    // Clamped to 0..1 (NaN reads as 0); listeners hear a change.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    // The handle's share of the sliding area, 0..1.
    float size() const { return size_; }
    void SetSize(float s);

    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void Awake() override { UpdateVisuals(); }

  private:
    bool Vertical() const {
        return direction == Direction::BottomToTop || direction == Direction::TopToBottom;
    }
    bool Reversed() const {
        return direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    }
    void Set(float v, bool notify);
    void UpdateVisuals();

    float value_ = 0.0f;
    float size_ = 0.2f;
    bool dragging_ = false;
    Vector2 grabOffset_;
};

}  // namespace engine
