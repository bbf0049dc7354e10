/*
 * Moves a content rect within a view rect by drag, inertia, spring or scrollbar. Bounds are
 * measured in the view's local space, and CalculateOffset turns them into the shift that brings
 * the content back into range. Drag events place the content at once; LateUpdate measures its
 * speed during the drag, spends that speed after release, and then reports any change to the
 * scrollbars and listeners. A bar's own changes come back through a listener, while updates sent
 * to the bar are silent, so the two don't drive each other in a loop.
 */
#include "engine/ui/ui_scroll.h"

#include <cmath>
#include <limits>

#include "engine/core/engine.h"

namespace engine {

namespace {

float Axis(const Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}
float& AxisRef(Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}

// How far a pull past an edge shows: less and less the further it goes.
float RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0.0f) return 0.0f;
    // Approaches viewSize but never reaches past it: with a view of 500, a pull of 500 shows as
    // about 177.
    return (1.0f - 1.0f / (std::fabs(overStretching) * 0.55f / viewSize + 1.0f)) * viewSize *
           Mathf::Sign(overStretching);
}

// A critically damped spring toward `target`, reaching it in about `smoothTime` seconds.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // The floor keeps omega finite when the smoothing time is zero.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float out = target + (change + temp) * decay;
    if ((target - current > 0.0f) == (out > target)) {  // never overshoot
        out = target;
        velocity = 0.0f;
    }
    return out;
}

Vector2 ScreenToLocal(const RectTransform* rt, Vector2 screen) {
    Vector3 p = rt->InverseTransformPoint(Vector3(screen));
    return {p.x, p.y};
}

}  // namespace

// ---------------------------------------------------------------- ScrollRect

RectTransform* ScrollRect::viewRect() const {
    if (RectTransform* v = viewport.get()) return v;
    return GetRectTransform(gameObject());
}

ScrollRect::Bounds ScrollRect::ViewBounds() const {
    RectTransform* v = viewRect();
    if (!v) return {};
    Rect r = v->rect();
    return {{r.xMin(), r.yMin()}, {r.xMax(), r.yMax()}};
}

ScrollRect::Bounds ScrollRect::ContentBounds() const {
    RectTransform* c = content.get();
    RectTransform* v = viewRect();
    if (!c || !v) return {};
    Bounds b{{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()},
             {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()}};
    // Going through world corners takes the content's scale and rotation into account; the result
    // is the box around them in view space.
    for (const Vector3& w : c->GetWorldCorners()) {
        Vector2 p = ScreenToLocal(v, w.xy());
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
    }
    // Content smaller than the view counts as the view's size, placed around its pivot, so that a short
    // list rests at its pivot's side (a list pivoted at the top stays at the top).
    const Bounds view = ViewBounds();
    for (int axis = 0; axis < 2; ++axis) {
        // For a view 500 high and content 200 high with pivot 1, the excess of 300 all goes below
        // the content.
        float excess = Axis(view.size(), axis) - Axis(b.size(), axis);
        if (excess > 0.0f) {
            float pivot = Axis(c->pivot(), axis);
            AxisRef(b.min, axis) -= excess * pivot;
            AxisRef(b.max, axis) += excess * (1.0f - pivot);
        }
    }
    return b;
}

Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    const Bounds view = ViewBounds();
    const Bounds c = ContentBounds();
    // Tests where the content would be after moving by `delta`, without moving it. With a view
    // from 0 to 100 and content from -20 to 180, a delta of 50 leaves a gap of 30 at the start, so
    // the offset is -30. ContentBounds is at least as large as the view, so an axis has a gap on
    // one side at most.
    const Vector2 min = c.min + delta, max = c.max + delta;
    if (horizontal) {
        if (min.x > view.min.x)
            offset.x = view.min.x - min.x;
        else if (max.x < view.max.x)
            offset.x = view.max.x - max.x;
    }
    if (vertical) {
        if (max.y < view.max.y)
            offset.y = view.max.y - max.y;
        else if (min.y > view.min.y)
            offset.y = view.min.y - min.y;
    }
    return offset;
}

float ScrollRect::NormalizedOnAxis(int axis) const {
    const Bounds view = ViewBounds();
    const Bounds c = ContentBounds();
    const float hidden = Axis(c.size(), axis) - Axis(view.size(), axis);
    // With nothing hidden there is no range to divide by, so the answer is just one end or the
    // other.
    if (hidden <= 0.001f) return Axis(view.min, axis) > Axis(c.min, axis) + 0.001f ? 1.0f : 0.0f;
    // 0 shows the left or bottom edge of the content and 1 the right or top. A view from 0 to 100
    // over content from -150 to 250 hides 300 and gives 0.5.
    return (Axis(view.min, axis) - Axis(c.min, axis)) / hidden;
}

void ScrollRect::SetNormalizedOnAxis(float value, int axis) {
    RectTransform* c = content.get();
    // A NaN would otherwise pass into the content's position and stay there.
    if (!c || std::isnan(value)) return;
    const Bounds view = ViewBounds();
    const Bounds b = ContentBounds();
    const float hidden = Axis(b.size(), axis) - Axis(view.size(), axis);
    // The inverse of NormalizedOnAxis: 0.5 with 300 hidden puts the content's min 150 before the
    // view's. The value isn't clamped here.
    const float wantedMin = Axis(view.min, axis) - value * hidden;
    Vector2 p = c->anchoredPosition();
    AxisRef(p, axis) += wantedMin - Axis(b.min, axis);
    // Setting the position it already has must not kill a glide under way, so tiny differences are
    // ignored.
    if (std::fabs(Axis(c->anchoredPosition(), axis) - Axis(p, axis)) > 0.001f) {
        c->SetAnchoredPosition(p);
        StopMovement();
    }
}

void ScrollRect::SetNormalizedPosition(Vector2 p) {
    SetNormalizedOnAxis(p.x, 0);
    SetNormalizedOnAxis(p.y, 1);
}

void ScrollRect::SetContentAnchoredPosition(Vector2 p) {
    RectTransform* c = content.get();
    if (!c) return;
    Vector2 cur = c->anchoredPosition();
    // An axis that doesn't scroll keeps its present place, whatever the caller computed for it.
    if (!horizontal) p.x = cur.x;
    if (!vertical) p.y = cur.y;
    if (p != cur) c->SetAnchoredPosition(p);
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) {
    // A press stops a gliding content even if no drag follows.
    velocity_ = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    RectTransform* v = viewRect();
    if (!content.get() || !v) return;
    // Both starting points are kept so that OnDrag can work from the total travel, which avoids
    // adding up rounding errors or losing the grabbed point at an edge.
    pointerStartLocal_ = ScreenToLocal(v, e.position);
    contentStartPosition_ = content->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    RectTransform* v = viewRect();
    RectTransform* c = content.get();
    if (!dragging_ || !c || !v) return;
    Vector2 position = contentStartPosition_ + (ScreenToLocal(v, e.position) - pointerStartLocal_);
    // The bounds are measured where the content stands now, so the wanted position is passed as a
    // difference from there.
    Vector2 offset = CalculateOffset(position - c->anchoredPosition());
    position += offset;
    // The position is at the edge by now; elastic movement gives part of the pull back. A pull of
    // 500 past the edge of a 500 view has offset -500, so the content ends about 177 beyond the
    // edge.
    if (movementType == MovementType::Elastic) {
        const Bounds view = ViewBounds();
        if (offset.x != 0.0f) position.x -= RubberDelta(offset.x, view.size().x);
        if (offset.y != 0.0f) position.y -= RubberDelta(offset.y, view.size().y);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData&) {
    dragging_ = false;
}

void ScrollRect::OnDisable() {
    dragging_ = false;
    velocity_ = {};
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content.get();
    if (!c) return;
    // Scrolling is the player's hand on the screen: it moves on real time, also while the game pauses.
    const float dt = Engine::Get().time().unscaledDeltaTime;
    Vector2 offset = CalculateOffset({});
    // The offset counts too, so content left out of range is brought back even with no velocity.
    if (!dragging_ && dt > 0.0f && (offset != Vector2{} || velocity_ != Vector2{})) {
        Vector2 position = c->anchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            float& vel = AxisRef(velocity_, axis);
            if (movementType == MovementType::Elastic && Axis(offset, axis) != 0.0f) {
                float& p = AxisRef(position, axis);
                // The spring shares velocity_ with inertia, so a fling that crosses the edge
                // carries its speed into the spring.
                p = SmoothDamp(p, p + Axis(offset, axis), vel, elasticity, dt);
                if (std::fabs(vel) < 1.0f) vel = 0.0f;
            } else if (inertia) {
                // The rate is what remains after one second, so the power makes it independent of
                // frame rate: a rate of 0.25 leaves half after 0.5 seconds.
                vel *= std::pow(decelerationRate, dt);
                if (std::fabs(vel) < 1.0f) vel = 0.0f;
                AxisRef(position, axis) += vel * dt;
            } else {
                vel = 0.0f;
            }
        }
        // The content hasn't moved yet, so this checks the planned position and trims it before it
        // is shown.
        if (movementType == MovementType::Clamped)
            position += CalculateOffset(position - c->anchoredPosition());
        SetContentAnchoredPosition(position);
    }
    if (dragging_ && inertia && dt > 0.0f) {
        // prevPosition_ still holds the value from an earlier pass here; it must not be updated
        // before this.
        Vector2 newVelocity = (c->anchoredPosition() - prevPosition_) / dt;
        // Blending smooths uneven pointer input: a 0.02 second frame takes a fifth of the new
        // speed, one of 0.1 or longer all of it. Holding still before release lets the speed fade.
        float k = Mathf::Clamp01(dt * 10.0f);
        velocity_ = velocity_ + (newVelocity - velocity_) * k;
    }
    const Bounds view = ViewBounds(), bounds = ContentBounds();
    const Vector2 now = c->anchoredPosition();
    // View and content bounds are compared as well, since a resize changes the normalized position
    // without moving the content.
    if (!havePrev_ || now != prevPosition_ || view.min != prevView_.min || view.max != prevView_.max ||
        bounds.min != prevContent_.min || bounds.max != prevContent_.max) {
        UpdateScrollbars(CalculateOffset({}));
        // The first pass only records a baseline. The values stored below were read before the
        // listeners ran, so a move made by a listener is noticed on the next pass.
        if (havePrev_) onValueChanged.Invoke(normalizedPosition());
        havePrev_ = true;
        prevPosition_ = now;
        prevView_ = view;
        prevContent_ = bounds;
    }
}

void ScrollRect::UpdateScrollbars(Vector2 offset) {
    const Bounds view = ViewBounds(), c = ContentBounds();
    if (Scrollbar* b = hBar_.get()) {
        // The handle shrinks while content is pulled past an edge: a view of 500 over content of
        // 1000 gives 0.5, and 0.4 when the offset is 100.
        float size = c.size().x > 0.0f ? (view.size().x - std::fabs(offset.x)) / c.size().x : 1.0f;
        b->SetSize(size);
        b->SetValueWithoutNotify(horizontalNormalizedPosition());
    }
    if (Scrollbar* b = vBar_.get()) {
        float size = c.size().y > 0.0f ? (view.size().y - std::fabs(offset.y)) / c.size().y : 1.0f;
        b->SetSize(size);
        b->SetValueWithoutNotify(verticalNormalizedPosition());
    }
}

void ScrollRect::Unbind(Ref<Scrollbar>& bar, int& listener) {
    // The listener has to go before the reference does, since its id means nothing without the
    // bar.
    if (Scrollbar* b = bar.get()) b->onValueChanged.RemoveListener(listener);
    bar = nullptr;
    listener = 0;
}

void ScrollRect::SetHorizontalScrollbar(Scrollbar* bar) {
    Unbind(hBar_, hListener_);
    hBar_ = bar;
    if (bar) {
        // The bar holds this callback, so it captures a Ref and checks it instead of keeping a
        // bare pointer to the scroll rect.
        Ref<ScrollRect> self(this);
        hListener_ = bar->onValueChanged.AddListener([self](float v) {
            if (ScrollRect* s = self.get()) s->SetHorizontalNormalizedPosition(v);
        });
        // Shows the current state on the new bar at once; LateUpdate would wait for the next
        // change.
        UpdateScrollbars(CalculateOffset({}));
    }
}

void ScrollRect::SetVerticalScrollbar(Scrollbar* bar) {
    Unbind(vBar_, vListener_);
    vBar_ = bar;
    if (bar) {
        Ref<ScrollRect> self(this);
        vListener_ = bar->onValueChanged.AddListener([self](float v) {
            if (ScrollRect* s = self.get()) s->SetVerticalNormalizedPosition(v);
        });
        UpdateScrollbars(CalculateOffset({}));
    }
}

void ScrollRect::OnDestroy() {
    Unbind(hBar_, hListener_);
    Unbind(vBar_, vListener_);
}

// ---------------------------------------------------------------- Scrollbar

void Scrollbar::Set(float v, bool notify) {
    v = std::isnan(v) ? 0.0f : Mathf::Clamp01(v);
    const bool changed = v != value_;
    value_ = v;
    UpdateVisuals();  // also when unchanged: the handle may have been set since
    // Listeners hear only real changes, so setting the same value again ends quietly.
    if (notify && changed) onValueChanged.Invoke(value_);
}

void Scrollbar::SetValue(float v) {
    Set(v, true);
}

void Scrollbar::SetValueWithoutNotify(float v) {
    Set(v, false);
}

void Scrollbar::SetSize(float s) {
    size_ = std::isnan(s) ? 0.0f : Mathf::Clamp01(s);
    UpdateVisuals();
}

void Scrollbar::UpdateVisuals() {
    RectTransform* h = handleRect.get();
    if (!h) return;
    const int axis = Vertical() ? 1 : 0;
    const float v = Reversed() ? 1.0f - value_ : value_;
    // The value covers only the track the handle leaves free: value 0.5 with size 0.2 puts the
    // handle from 0.4 to 0.6.
    const float start = v * (1.0f - size_);
    Vector2 min{0, 0}, max{1, 1};
    AxisRef(min, axis) = start;
    AxisRef(max, axis) = start + size_;
    h->SetAnchors(min, max);
}

void Scrollbar::OnBeginDrag(PointerEventData& e) {
    RectTransform* h = handleRect.get();
    dragging_ = h && IsInteractable();
    if (!dragging_) return;
    grabOffset_ = {};
    // Remembers where the handle was grabbed so that it doesn't jump. A press outside it leaves
    // the offset zero, which centers the handle on the pointer.
    if (h->ContainsWorldPoint(e.position)) grabOffset_ = ScreenToLocal(h, e.position) - h->rect().center();
}

void Scrollbar::OnDrag(PointerEventData& e) {
    RectTransform* h = handleRect.get();
    RectTransform* area = h ? dynamic_cast<RectTransform*>(h->parent()) : nullptr;
    if (!dragging_ || !area || !IsInteractable()) return;
    const int axis = Vertical() ? 1 : 0;
    const Rect r = area->rect();
    const float areaSize = axis == 0 ? r.width : r.height;
    const float remaining = areaSize * (1.0f - size_);
    // A handle that fills the track has nowhere to go, and the division below needs a positive
    // range.
    if (remaining <= 0.0f) return;
    const Vector2 local = ScreenToLocal(area, e.position);
    // On a track from 0 to 100 with size 0.2 and no grab offset, a pointer at 50 puts the handle's
    // start at 40; of the 80 remaining that is 0.5.
    const float handleStart = Axis(local, axis) - Axis(grabOffset_, axis) -
                              (axis == 0 ? r.xMin() : r.yMin()) - areaSize * size_ * 0.5f;
    const float v = Mathf::Clamp01(handleStart / remaining);
    // Notifies, which is how a drag of the handle reaches the bound scroll rect.
    SetValue(Reversed() ? 1.0f - v : v);
}

void Scrollbar::OnEndDrag(PointerEventData&) {
    dragging_ = false;
}

}  // namespace engine
