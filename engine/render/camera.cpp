/*
 * Chooses which virtual camera is in charge and moves the real camera to match it. Cameras and
 * virtual cameras enlist with a shared system when enabled and leave when disabled. In LateUpdate
 * the brain asks that system for the live virtual camera, has it compute a position and size from
 * its targets and bounding shape, blends from its own last output after a switch, and writes the
 * result to the camera on its own object. The camera also converts between screen, viewport and
 * world points.
 */
#include "engine/render/camera.h"

#include <algorithm>

namespace engine {

namespace {

CameraSystem* Cameras(bool create) {
    Engine* e = Engine::Current();
    if (!e) return nullptr;
    return create ? &e->System<CameraSystem>() : e->FindSystem<CameraSystem>();
}

bool Usable(const Component* c) {
    return !c->IsDestroying() && !c->gameObject()->IsDestroying();
}

// Whether a view rectangle lies inside a polygon: its corners inside and no outline edge crossing it.
// The rectangle is tested a hair smaller, so a view that only touches the outline fits.
bool RectInside(const WorldShape& shape, Vector2 center, Vector2 half) {
    // A half size of 5 is tested as 4.9999; the floor of zero keeps a tiny view from turning
    // inside out.
    Vector2 h = {std::max(half.x - 1e-4f, 0.0f), std::max(half.y - 1e-4f, 0.0f)};
    WorldShape rect;
    rect.kind = WorldShape::Kind::Polygon;
    rect.points = {center + Vector2{-h.x, -h.y}, center + Vector2{h.x, -h.y}, center + Vector2{h.x, h.y},
                   center + Vector2{-h.x, h.y}};
    rect.SetPolygonBounds();
    for (Vector2 p : rect.points)
        if (!shape.Contains(p)) return false;
    // A circle has no notches, so having all four corners inside is enough.
    if (shape.kind != WorldShape::Kind::Polygon) return true;
    // Any outline point strictly inside the rectangle means a notch cuts into the view.
    for (Vector2 p : shape.points)
        if (p.x > center.x - h.x && p.x < center.x + h.x && p.y > center.y - h.y && p.y < center.y + h.y)
            return false;
    return true;
}

// True when each of the four points sits on a corner of the bounds. Clamping to the bounds is then
// already exact. The comparison has no tolerance, so a turned box fails and takes the slower
// check.
bool IsItsOwnBox(const WorldShape& s) {
    if (s.kind != WorldShape::Kind::Polygon || s.points.size() != 4) return false;
    for (Vector2 p : s.points) {
        bool onX = p.x == s.bounds.min.x || p.x == s.bounds.max.x;
        bool onY = p.y == s.bounds.min.y || p.y == s.bounds.max.y;
        if (!onX || !onY) return false;
    }
    return true;
}

float ClampAxis(float c, float half, float lo, float hi) {
    // A view larger than the range can't fit, so it is centred. For 0 to 10, half 3 moves 1 to 3,
    // while half 6 gives 5.
    if (hi - lo <= 2.0f * half) return (lo + hi) * 0.5f;
    return Mathf::Clamp(c, lo + half, hi - half);
}

}  // namespace

// ---------------------------------------------------------------- Camera

Rect Camera::pixelRect() const {
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    // rect holds fractions of the screen, so the pixel area follows a change of resolution.
    return {rect.x * w, rect.y * h, rect.width * w, rect.height * h};
}

float Camera::aspect() const {
    Rect r = pixelRect();
    return r.height > 0.0f ? r.width / r.height : 1.0f;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    Rect r = pixelRect();
    Vector3 cam = transform()->position();
    // An empty pixel area maps to the middle of the view. Otherwise, in an area 800 wide starting
    // at 0, pixel 600 gives 0.75, which in a view 16 units wide is 4 units right of the camera.
    float vx = r.width > 0.0f ? (screen.x - r.x) / r.width : 0.5f;
    float vy = r.height > 0.0f ? (screen.y - r.y) / r.height : 0.5f;
    Vector2 size = viewSize();
    return {cam.x + (vx - 0.5f) * size.x, cam.y + (vy - 0.5f) * size.y, cam.z + screen.z};
}

// The inverse of ScreenToWorldPoint while the view and the pixel area have size. The z returned is
// the distance in front of the camera along z.
Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Rect r = pixelRect();
    Vector3 cam = transform()->position();
    Vector2 size = viewSize();
    float vx = size.x > 0.0f ? (world.x - cam.x) / size.x + 0.5f : 0.5f;
    float vy = size.y > 0.0f ? (world.y - cam.y) / size.y + 0.5f : 0.5f;
    return {r.x + vx * r.width, r.y + vy * r.height, world.z - cam.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    Vector3 cam = transform()->position();
    Vector2 size = viewSize();
    return {cam.x + (viewport.x - 0.5f) * size.x, cam.y + (viewport.y - 0.5f) * size.y, cam.z + viewport.z};
}

Camera* Camera::main() {
    CameraSystem* s = Cameras(false);
    return s ? s->Main() : nullptr;
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    if (CameraSystem* s = Cameras(false))
        for (Camera* c : s->cameras())
            if (Usable(c)) out.push_back(c);
    return out;
}

void Camera::OnEnable() {
    auto& list = Cameras(true)->cameras_;
    if (std::find(list.begin(), list.end(), this) != list.end()) return;
    auto later = [](const Camera* a, const Camera* b) { return a->GetInstanceID() < b->GetInstanceID(); };
    // Kept in instance ID order, so without a tagged camera Main falls back to the usable one with
    // the lowest ID.
    list.insert(std::upper_bound(list.begin(), list.end(), this, later), this);
}

void Camera::OnDisable() {
    if (CameraSystem* s = Cameras(false))
        s->cameras_.erase(std::remove(s->cameras_.begin(), s->cameras_.end(), this), s->cameras_.end());
}

Camera* CameraSystem::Main() const {
    Camera* first = nullptr;
    for (Camera* c : cameras_) {
        if (!Usable(c)) continue;
        if (c->CompareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

VirtualCamera* CameraSystem::Live() const {
    VirtualCamera* best = nullptr;
    for (VirtualCamera* v : virtualCameras_) {
        if (!Usable(v)) continue;
        // The highest priority wins; among equals, the one enabled last.
        if (!best || v->priority > best->priority ||
            (v->priority == best->priority && v->enableSerial_ > best->enableSerial_))
            best = v;
    }
    return best;
}

// ---------------------------------------------------------------- TargetGroup

void TargetGroup::AddMember(Transform* t, float weight, float radius) {
    // Adding a transform already in the group changes nothing, including its weight and radius.
    if (!t || FindMember(t) >= 0) return;
    targets.push_back({t, weight, radius});
}

void TargetGroup::RemoveMember(Transform* t) {
    int i = FindMember(t);
    if (i >= 0) targets.erase(targets.begin() + i);
}

int TargetGroup::FindMember(const Transform* t) const {
    for (size_t i = 0; i < targets.size(); ++i)
        if (targets[i].target.get() == t) return static_cast<int>(i);
    return -1;
}

// Uses the same test as BoundingBox, so a group that isn't empty has at least one member to frame.
bool TargetGroup::IsEmpty() const {
    for (const Target& m : targets)
        if (m.target && m.weight > 0.0f) return false;
    return true;
}

Bounds2D TargetGroup::BoundingBox() const {
    bool any = false;
    Bounds2D b;
    for (const Target& m : targets) {
        Transform* t = m.target.get();
        // Weight only switches a member on or off here; it doesn't pull the box toward heavier
        // members. The negated test also drops a NaN weight.
        if (!t || !(m.weight > 0.0f)) continue;
        Vector2 p = t->position().xy();
        float r = std::max(m.radius, 0.0f);
        Bounds2D mb{{p.x - r, p.y - r}, {p.x + r, p.y + r}};
        if (!any) {
            b = mb;
            any = true;
        } else {
            b.min = {std::min(b.min.x, mb.min.x), std::min(b.min.y, mb.min.y)};
            b.max = {std::max(b.max.x, mb.max.x), std::max(b.max.y, mb.max.y)};
        }
    }
    if (!any) {
        Vector2 p = transform()->position().xy();
        b = {p, p};
    }
    return b;
}

// ---------------------------------------------------------------- VirtualCamera

VirtualCamera::State VirtualCamera::ComputeState(float aspect) const {
    State s;
    s.orthographicSize = orthographicSize;
    if (aspect <= 0.0f) aspect = 1.0f;
    TargetGroup* group = targetGroup.get();
    if (group && !group->IsEmpty()) {
        Bounds2D b = group->BoundingBox();
        s.position = b.center() + trackedOffset;
        // The floor keeps a zero or negative setting from dividing by zero or flipping the size.
        float fill = groupFramingSize > 0.01f ? groupFramingSize : 0.01f;
        Vector2 size = b.size();
        // Half the height needed to show the box; width is turned into height through the aspect.
        // A box 8 by 2 at aspect 2 with fill 0.8 needs max(1, 2) / 0.8 = 2.5.
        float needed = std::max(size.y * 0.5f, size.x * 0.5f / aspect) / fill;
        s.orthographicSize = Mathf::Clamp(needed, minOrthographicSize, maxOrthographicSize);
    } else if (Transform* f = follow.get()) {
        s.position = f->position().xy() + trackedOffset;
    } else {
        s.position = transform()->position().xy();
    }

    Collider2D* shape = boundingShape.get();
    if (!shape) return s;
    // A copy, so the collider rebuilding its cached shape can't change it during the search.
    WorldShape world = shape->worldShape();
    if (world.kind == WorldShape::Kind::None) return s;
    Vector2 half{s.orthographicSize * aspect, s.orthographicSize};
    Vector2 wanted = s.position;
    Vector2 boxed{ClampAxis(wanted.x, half.x, world.bounds.min.x, world.bounds.max.x),
                  ClampAxis(wanted.y, half.y, world.bounds.min.y, world.bounds.max.y)};
    s.position = boxed;
    if (IsItsOwnBox(world) || RectInside(world, boxed, half)) return s;
    // Another shape (concave, turned): of a grid of places where the view fits, take the one nearest the
    // wanted point, then move from it toward the boxed point as far as the view still fits.
    constexpr int kSteps = 16;
    // The range of view centres allowed by the bounds: 0 to 10 with half 3 gives 3 to 7. On an
    // axis where the view is too large, both ends meet in the middle.
    Vector2 lo{ClampAxis(world.bounds.min.x, half.x, world.bounds.min.x, world.bounds.max.x),
               ClampAxis(world.bounds.min.y, half.y, world.bounds.min.y, world.bounds.max.y)};
    Vector2 hi{ClampAxis(world.bounds.max.x, half.x, world.bounds.min.x, world.bounds.max.x),
               ClampAxis(world.bounds.max.y, half.y, world.bounds.min.y, world.bounds.max.y)};
    bool found = false;
    Vector2 best;
    float bestDist = 0.0f;
    for (int i = 0; i <= kSteps; ++i)
        for (int j = 0; j <= kSteps; ++j) {
            Vector2 c{Mathf::LerpUnclamped(lo.x, hi.x, static_cast<float>(i) / kSteps),
                      Mathf::LerpUnclamped(lo.y, hi.y, static_cast<float>(j) / kSteps)};
            float dist = (c - wanted).sqrMagnitude();
            // The distance is compared first, so the costlier fit test runs only for places that
            // would improve on the best.
            if ((!found || dist < bestDist) && RectInside(world, c, half)) {
                found = true;
                best = c;
                bestDist = dist;
            }
        }
    if (!found) return s;         // the view fits nowhere: keep it boxed
    float in = 0.0f, out = 1.0f;  // fraction of the way from best to boxed
    // Bisection: "in" stays at a fraction that fits, starting from the best place itself, and
    // "out" at one that doesn't, as the boxed point has already failed. Ending on "in" means the
    // chosen view passed the test.
    for (int i = 0; i < 24; ++i) {
        float mid = (in + out) * 0.5f;
        if (RectInside(world, best + (boxed - best) * mid, half))
            in = mid;
        else
            out = mid;
    }
    s.position = best + (boxed - best) * in;
    return s;
}

bool VirtualCamera::IsLive() const {
    CameraSystem* s = Cameras(false);
    return s && s->Live() == this;
}

void VirtualCamera::OnEnable() {
    CameraSystem* s = Cameras(true);
    // Counts up on every enable, so enabling a virtual camera again puts it ahead of others of
    // equal priority.
    enableSerial_ = ++s->enableCounter_;
    if (std::find(s->virtualCameras_.begin(), s->virtualCameras_.end(), this) == s->virtualCameras_.end())
        s->virtualCameras_.push_back(this);
}

void VirtualCamera::OnDisable() {
    if (CameraSystem* s = Cameras(false))
        s->virtualCameras_.erase(std::remove(s->virtualCameras_.begin(), s->virtualCameras_.end(), this),
                                 s->virtualCameras_.end());
}

// ---------------------------------------------------------------- CameraBrain

void CameraBrain::UpdateCamera(float dt) {
    Camera* cam = GetComponent<Camera>();
    CameraSystem* s = Cameras(false);
    if (!cam || !s) return;
    VirtualCamera* live = s->Live();
    if (!live) return;  // nothing drives the camera: it stays where it is
    if (live != active_.get()) {
        // Blending starts from what was last shown, even halfway through another blend, so a
        // switch doesn't jump. With nothing shown yet, the blend is marked as finished and the
        // camera cuts.
        if (hasLast_ && blendTime > 0.0f) {
            blendFrom_ = last_;
            blendElapsed_ = 0.0f;
        } else {
            blendElapsed_ = blendTime;
        }
        active_ = live;
    } else if (blendElapsed_ < blendTime) {
        blendElapsed_ += dt;
        if (blendElapsed_ + 1e-5f >= blendTime) blendElapsed_ = blendTime;  // float steps may fall just short
    }
    // Computed anew on every update, so a blend heads for where the target is now.
    VirtualCamera::State target = live->ComputeState(cam->aspect());
    VirtualCamera::State out = target;
    if (blendTime > 0.0f && blendElapsed_ < blendTime) {
        float t = Mathf::Clamp01(blendElapsed_ / blendTime);
        // Eases in and out: a quarter of the time gives 0.0625 * 2.5 = 0.15625 of the way.
        t = t * t * (3.0f - 2.0f * t);
        out.position = Vector2::Lerp(blendFrom_.position, target.position, t);
        out.orthographicSize = Mathf::Lerp(blendFrom_.orthographicSize, target.orthographicSize, t);
    }
    Vector3 p = cam->transform()->position();
    // Keeps the camera's z; only x, y and the view size are driven.
    cam->transform()->SetPosition({out.position.x, out.position.y, p.z});
    cam->orthographicSize = out.orthographicSize;
    last_ = out;
    hasLast_ = true;
}

void CameraBrain::LateUpdate() {
    UpdateCamera(Time::deltaTime());
}

}  // namespace engine
