/*
 * Finds overlapping 2D colliders, reports trigger enters and exits to components, and answers
 * point and ray queries. Colliders and bodies join the system when enabled and leave when
 * disabled. A contact pass rebuilds world shapes from the transforms, sweeps them for overlaps,
 * compares the pairs with those of the last pass, and only then calls handlers through a queue.
 * The queries walk the same list of colliders but rebuild shapes as they go, so they see moved
 * transforms without waiting for a pass. Both the collider list and the contact list stay sorted,
 * and the searches and tie-breaks depend on that.
 */
#include "engine/physics2d.h"

#include <algorithm>

namespace engine {

namespace {

float Cross(Vector2 a, Vector2 b) {
    return a.x * b.y - a.y * b.x;
}

// Which way a, b, c turns: 1 when c is left of a to b with y up, -1 when right, 0 when exactly in
// line. For (0,0), (1,0), (0,1) the cross product is 1, so the result is 1. There is no tolerance.
int Orientation(Vector2 a, Vector2 b, Vector2 c) {
    float v = Cross(b - a, c - a);
    return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0);
}

// Only a box test, so it means "on the segment" only once p is known to be in line with a and b.
// Callers check for orientation 0 first.
bool OnSegment(Vector2 a, Vector2 b, Vector2 p) {
    return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) &&
           p.y <= std::max(a.y, b.y);
}

// Closed segments, collinear overlaps included.
bool SegmentsIntersect(Vector2 p1, Vector2 p2, Vector2 q1, Vector2 q2) {
    int o1 = Orientation(p1, p2, q1), o2 = Orientation(p1, p2, q2);
    int o3 = Orientation(q1, q2, p1), o4 = Orientation(q1, q2, p2);
    // Each segment's ends differ in side relative to the other's line. A zero against a nonzero
    // also counts as different, so an end resting on the other segment is caught here.
    if (o1 != o2 && o3 != o4) return true;
    if (o1 == 0 && OnSegment(p1, p2, q1)) return true;
    if (o2 == 0 && OnSegment(p1, p2, q2)) return true;
    if (o3 == 0 && OnSegment(q1, q2, p1)) return true;
    if (o4 == 0 && OnSegment(q1, q2, p2)) return true;
    return false;
}

// Projects p onto the line and clamps to the ends. For p (3,1), a (0,0), b (2,0): t is 6/4,
// clamped to 1, so the nearest point is (2,0) and the result 2. A zero-length segment is measured
// from a.
float SqrDistanceToSegment(Vector2 p, Vector2 a, Vector2 b) {
    Vector2 ab = b - a;
    float len2 = ab.sqrMagnitude();
    float t = len2 > 0.0f ? Mathf::Clamp01(Vector2::Dot(p - a, ab) / len2) : 0.0f;
    return (a + ab * t - p).sqrMagnitude();
}

// Crossing number; a point on an edge counts as inside.
bool PolygonContains(const std::vector<Vector2>& poly, Vector2 p) {
    bool inside = false;
    const size_t n = poly.size();
    // j trails i by one and starts at the last point, which supplies the closing edge. With no
    // points n - 1 wraps round, but the body never runs.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        Vector2 a = poly[i], b = poly[j];
        if (SqrDistanceToSegment(p, a, b) <= 1e-12f) return true;
        // Counts an edge when one end is strictly above p and the other is not, so a vertex level
        // with p isn't counted twice as the outline passes through it. It also rules out a.y ==
        // b.y, which would divide by zero below.
        if ((a.y > p.y) != (b.y > p.y)) {
            float x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (p.x < x) inside = !inside;
        }
    }
    return inside;
}

// Tests every edge pair, then one vertex of each outline. Both outlines need at least one point,
// since a[0] and b[0] are read without a check.
bool PolygonsOverlap(const WorldShape& s, const WorldShape& t) {
    const auto& a = s.points;
    const auto& b = t.points;
    for (size_t i = 0, ni = a.size(); i < ni; ++i) {
        Vector2 a1 = a[i], a2 = a[(i + 1) % ni];
        for (size_t j = 0, nj = b.size(); j < nj; ++j)
            if (SegmentsIntersect(a1, a2, b[j], b[(j + 1) % nj])) return true;
    }
    // No edges cross: overlapping only when one lies wholly inside the other.
    return PolygonContains(b, a[0]) || PolygonContains(a, b[0]);
}

bool CirclePolygonOverlap(const WorldShape& circle, const WorldShape& poly) {
    if (PolygonContains(poly.points, circle.center)) return true;
    float r2 = circle.radius * circle.radius;
    const auto& p = poly.points;
    // Measuring to the edges also covers a polygon lying wholly inside the circle.
    for (size_t i = 0, n = p.size(); i < n; ++i)
        if (SqrDistanceToSegment(circle.center, p[i], p[(i + 1) % n]) <= r2) return true;
    return false;
}

// Ray against a closed segment: the ray parameter of the hit, or a negative value.
float RaySegment(Vector2 o, Vector2 d, Vector2 a, Vector2 b) {
    // Solves o + d*t = a + e*u with cross products; u must fall within 0 to 1. For o (0,0), d
    // (1,0), a (2,-1), b (2,1): denom is 2, t is 4/2 = 2 and u is 1/2. t is a distance only when d
    // has unit length.
    Vector2 e = b - a;
    float denom = Cross(d, e);
    Vector2 ao = a - o;
    if (std::fabs(denom) < 1e-12f) {
        // Parallel: a hit only when collinear, at the nearer end that lies ahead.
        if (std::fabs(Cross(ao, d)) > 1e-6f) return -1.0f;
        float ta = Vector2::Dot(a - o, d), tb = Vector2::Dot(b - o, d);
        if (ta > tb) std::swap(ta, tb);
        // Both ends lie behind the origin. If only the nearer end does, the origin is on the
        // segment and the hit is at 0.
        if (tb < 0.0f) return -1.0f;
        return ta < 0.0f ? 0.0f : ta;
    }
    float t = Cross(ao, e) / denom;
    float u = Cross(ao, d) / denom;
    if (t < 0.0f || u < 0.0f || u > 1.0f) return -1.0f;
    return t;
}

// Slab test of a ray against a box, for the broad filter of ray casts.
bool RayHitsBounds(Vector2 o, Vector2 d, float maxDistance, const Bounds2D& b) {
    // The part of the ray still inside every slab seen so far. Each axis can only narrow it, and
    // the box is missed once it is empty.
    float tmin = 0.0f, tmax = maxDistance;
    const float oc[2] = {o.x, o.y}, dc[2] = {d.x, d.y};
    const float lo[2] = {b.min.x, b.min.y}, hi[2] = {b.max.x, b.max.y};
    for (int axis = 0; axis < 2; ++axis) {
        // A ray running along the slab never enters or leaves it, so the origin must already lie
        // between its sides. This also avoids dividing by almost zero.
        if (std::fabs(dc[axis]) < 1e-12f) {
            if (oc[axis] < lo[axis] || oc[axis] > hi[axis]) return false;
            continue;
        }
        float t1 = (lo[axis] - oc[axis]) / dc[axis], t2 = (hi[axis] - oc[axis]) / dc[axis];
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
    }
    return true;
}

// The range check comes before the shift, because shifting a 32-bit value by a negative count or
// by 32 or more is undefined. Mask -1 accepts layers 0 to 31.
bool LayerIn(int layer, int mask) {
    return layer >= 0 && layer < 32 && ((static_cast<uint32_t>(mask) >> layer) & 1u);
}

// Callers that pass false must handle null. Those that pass true use the result at once, so an
// engine has to be current by then.
Physics2DSystem* PhysicsOf(bool create) {
    Engine* e = Engine::Current();
    if (!e) return nullptr;
    return create ? &e->System<Physics2DSystem>() : e->FindSystem<Physics2DSystem>();
}

}  // namespace

// ---------------------------------------------------------------- shapes

Affine2D Affine2D::Of(const Transform& t) {
    Vector3 p = t.position();
    Quaternion q = t.rotation();
    Vector3 s = t.lossyScale();
    Affine2D m;
    m.origin = p.xy();
    // Each axis carries rotation and scale together. Scale (2,1) turned 90 degrees about z gives
    // axisX (0,2) and axisY (-1,0). Dropping z shortens the axes of an object tilted out of the
    // plane.
    m.axisX = (q * Vector3(s.x, 0, 0)).xy();
    m.axisY = (q * Vector3(0, s.y, 0)).xy();
    return m;
}

void WorldShape::SetPolygonBounds() {
    // Starts from the first point, so the outline must not be empty.
    Vector2 lo = points[0], hi = points[0];
    for (Vector2 p : points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    bounds = {lo, hi};
}

bool WorldShape::Contains(Vector2 p) const {
    switch (kind) {
        case Kind::None:
            return false;
        case Kind::Circle:
            return (p - center).sqrMagnitude() <= radius * radius;
        case Kind::Polygon:
            // The box test is a cheap way to reject points before the walk over the edges.
            return bounds.Contains(p) && PolygonContains(points, p);
    }
    return false;
}

bool WorldShape::Overlaps(const WorldShape& o) const {
    if (kind == Kind::None || o.kind == Kind::None || !bounds.Intersects(o.bounds)) return false;
    if (kind == Kind::Circle && o.kind == Kind::Circle) {
        // Compares squares, so no root is needed; circles that just touch count as overlapping.
        float r = radius + o.radius;
        return (center - o.center).sqrMagnitude() <= r * r;
    }
    if (kind == Kind::Circle) return CirclePolygonOverlap(*this, o);
    if (o.kind == Kind::Circle) return CirclePolygonOverlap(o, *this);
    return PolygonsOverlap(*this, o);
}

// Distance along the ray to the shape, 0 when the ray starts inside it, -1 for a miss. d must be a
// unit vector, since the circle's equation below leaves out its squared length.
float WorldShape::RayEntry(Vector2 o, Vector2 d, float maxDistance) const {
    if (kind == Kind::None) return -1.0f;
    if (Contains(o)) return 0.0f;
    float best = -1.0f;
    if (kind == Kind::Circle) {
        Vector2 m = o - center;
        float b = Vector2::Dot(m, d);
        float c = m.sqrMagnitude() - radius * radius;
        // Roots of t*t + 2*b*t + c = 0. From (0,0) along (1,0) to a circle at (5,0) of radius 1: b
        // is -5, c is 24, disc is 1 and t is 4. The origin is outside here, so both roots have the
        // same sign and a negative smaller one means the circle is behind.
        float disc = b * b - c;
        if (disc >= 0.0f) {
            float t = -b - std::sqrt(disc);
            if (t >= 0.0f) best = t;
        }
    } else {
        for (size_t i = 0, n = points.size(); i < n; ++i) {
            float t = RaySegment(o, d, points[i], points[(i + 1) % n]);
            if (t >= 0.0f && (best < 0.0f || t < best)) best = t;
        }
    }
    return best >= 0.0f && best <= maxDistance ? best : -1.0f;
}

void BoxCollider2D::BuildShape(const Affine2D& m, WorldShape& out) const {
    Vector2 h = size * 0.5f;
    out.kind = WorldShape::Kind::Polygon;
    out.points.resize(4);
    // The corners go round the box in order, as the polygon tests join each point to the next.
    // Transforming them one by one keeps a turned or skewed box exact.
    out.points[0] = m.Apply({offset.x - h.x, offset.y - h.y});
    out.points[1] = m.Apply({offset.x + h.x, offset.y - h.y});
    out.points[2] = m.Apply({offset.x + h.x, offset.y + h.y});
    out.points[3] = m.Apply({offset.x - h.x, offset.y + h.y});
    out.SetPolygonBounds();
}

void CircleCollider2D::BuildShape(const Affine2D& m, WorldShape& out) const {
    out.kind = WorldShape::Kind::Circle;
    out.center = m.Apply(offset);
    // A circle stays a circle under uneven scale and takes the larger axis: radius 0.5 with axis
    // lengths 2 and 1 becomes 1. A negative radius counts by its size.
    out.radius = std::fabs(radius) * std::max(m.axisX.magnitude(), m.axisY.magnitude());
    Vector2 r{out.radius, out.radius};
    out.bounds = {out.center - r, out.center + r};
}

void PolygonCollider2D::BuildShape(const Affine2D& m, WorldShape& out) const {
    // Fewer than three points enclose nothing. Kind None makes the overlap, point and ray tests
    // fail and keeps the collider out of contact passes.
    if (points.size() < 3) {
        out.kind = WorldShape::Kind::None;
        out.points.clear();
        out.bounds = {m.origin, m.origin};
        return;
    }
    out.kind = WorldShape::Kind::Polygon;
    out.points.resize(points.size());
    // The offset is added in local space, before the transform, so it turns and scales with the
    // object.
    for (size_t i = 0; i < points.size(); ++i)
        out.points[i] = m.Apply(points[i] + offset);
    out.SetPolygonBounds();
}

// ---------------------------------------------------------------- components

const WorldShape& Collider2D::worldShape() const {
    // Rebuilt on every call into the collider's own cache, so a reference from an earlier call
    // sees its contents change. Copy the shape to keep it.
    BuildShape(Affine2D::Of(*transform()), shape_);
    return shape_;
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
    Physics2DSystem* p = PhysicsOf(false);
    return p ? p->BodyOf(this) : nullptr;
}

void Collider2D::OnEnable() {
    PhysicsOf(true)->Register(this);
}

void Collider2D::OnDisable() {
    if (Physics2DSystem* p = PhysicsOf(false)) p->Unregister(this);
}

Vector2 Rigidbody2D::position() const {
    return transform()->position().xy();
}

void Rigidbody2D::SetPosition(Vector2 p) {
    Vector3 cur = transform()->position();
    // Keeps z, which the 2D code doesn't use, so depth survives the move.
    transform()->SetPosition({p.x, p.y, cur.z});
}

void Rigidbody2D::OnEnable() {
    PhysicsOf(true)->RegisterBody(this);
}

void Rigidbody2D::OnDisable() {
    if (Physics2DSystem* p = PhysicsOf(false)) p->UnregisterBody(this);
}

// ---------------------------------------------------------------- the system

Physics2DSystem::Physics2DSystem(Engine& e) : engine_(e) {}

void Physics2DSystem::Register(Collider2D* c) {
    if (c->registered_) return;
    c->registered_ = true;
    // Keeps the list in instance ID order. Point queries and ray ties are settled by that order,
    // and contact passes number their shapes by it.
    auto pos = std::upper_bound(
        colliders_.begin(), colliders_.end(), c,
        [](const Collider2D* a, const Collider2D* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    colliders_.insert(pos, c);
}

void Physics2DSystem::Unregister(Collider2D* c) {
    if (!c->registered_) return;
    // The flag and the list are updated before any exit is sent, so handlers already find the
    // collider gone. A pending enter for it is dropped by the same flag.
    c->registered_ = false;
    colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), c), colliders_.end());
    EndContacts(c);
}

void Physics2DSystem::RegisterBody(Rigidbody2D* b) {
    bodies_.emplace(b->gameObject(), b);
}

void Physics2DSystem::UnregisterBody(Rigidbody2D* b) {
    auto it = bodies_.find(b->gameObject());
    // The entry for this object may belong to another body; that one must stay.
    if (it != bodies_.end() && it->second == b) bodies_.erase(it);
}

// The nearest body wins, starting with the collider's own object and going up through its parents,
// so child colliders count as parts of the body above them.
Rigidbody2D* Physics2DSystem::BodyOf(const Collider2D* c) const {
    if (bodies_.empty()) return nullptr;
    for (const Transform* t = c->transform(); t; t = t->parent()) {
        auto it = bodies_.find(t->gameObject());
        if (it != bodies_.end()) return it->second;
    }
    return nullptr;
}

void Physics2DSystem::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) {
        Log::Error("IgnoreLayerCollision: layers are 0 to 31");
        return;
    }
    if (ignore) {
        // Both rows are set, so the answer doesn't depend on the order of the layers and the
        // contact pass can look at one row alone.
        ignore_[a] |= 1u << b;
        ignore_[b] |= 1u << a;
    } else {
        ignore_[a] &= ~(1u << b);
        ignore_[b] &= ~(1u << a);
    }
}

bool Physics2DSystem::GetIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return false;
    return (ignore_[a] >> b) & 1u;
}

bool Physics2DSystem::IsTouching(const Collider2D* a, const Collider2D* b) const {
    if (!a || !b || a == b) return false;
    // Contacts are stored with the lower instance ID first, so the pair is put in that order
    // before the search. The key carries IDs but no pointers, hence the check of the pointers
    // afterwards.
    if (a->GetInstanceID() > b->GetInstanceID()) std::swap(a, b);
    Contact key{nullptr, nullptr, a->GetInstanceID(), b->GetInstanceID()};
    auto it = std::lower_bound(contacts_.begin(), contacts_.end(), key);
    return it != contacts_.end() && it->a == a && it->b == b;
}

void Physics2DSystem::Contacts() {
    // 1. The colliders taking part, with their shapes from the current transforms.
    live_.clear();
    for (Collider2D* c : colliders_) {
        if (c->IsDestroying() || c->gameObject()->IsDestroying()) continue;
        // Called for its effect: it refreshes shape_, which the sweep then reads directly.
        c->worldShape();
        if (c->shape_.kind == WorldShape::Kind::None) continue;
        // Looking up the body walks the parents, so it is done once per collider here and not once
        // per pair.
        live_.push_back({c, BodyOf(c), c->GetInstanceID(), c->gameObject()->layer()});
    }
    // 2. Broad phase: sort and sweep along x.
    order_.clear();
    for (uint32_t i = 0; i < live_.size(); ++i)
        order_.push_back({live_[i].collider->shape_.bounds.min.x, i});
    // Equal left edges fall back to the index, which makes the order the same on every run with
    // the same colliders.
    std::sort(order_.begin(), order_.end(), [](const SweepKey& a, const SweepKey& b) {
        return a.minX != b.minX ? a.minX < b.minX : a.index < b.index;
    });
    overlaps_.clear();
    for (size_t i = 0; i < order_.size(); ++i) {
        const Live& p = live_[order_[i].index];
        const WorldShape& ps = p.collider->shape_;
        const float maxX = ps.bounds.max.x;
        // Left edges ascend, so the first one beyond this shape's right edge ends the search. With
        // p spanning 0 to 2 and others starting at 1 and 3, only the first is tested.
        for (size_t j = i + 1; j < order_.size() && order_[j].minX <= maxX; ++j) {
            const Live& q = live_[order_[j].index];
            const WorldShape& qs = q.collider->shape_;
            if (qs.bounds.min.y > ps.bounds.max.y || qs.bounds.max.y < ps.bounds.min.y) continue;
            // A pair needs at least one trigger and at least one body. The body check must come
            // before the equality check, which would otherwise also match two missing bodies.
            if (!p.collider->isTrigger && !q.collider->isTrigger) continue;
            if (!p.body && !q.body) continue;
            if (p.body == q.body) continue;  // parts of one body never touch each other
            // Layers outside 0 to 31 have no bit to look up, so such pairs are never ignored.
            if (p.layer >= 0 && p.layer < 32 && q.layer >= 0 && q.layer < 32 &&
                ((ignore_[p.layer] >> q.layer) & 1u))
                continue;
            if (!ps.Overlaps(qs)) continue;
            // Lower ID first gives each pair a single form, which the merge below and the searches
            // rely on.
            if (p.id < q.id)
                overlaps_.push_back({p.collider, q.collider, p.id, q.id});
            else
                overlaps_.push_back({q.collider, p.collider, q.id, p.id});
        }
    }
    std::sort(overlaps_.begin(), overlaps_.end());

    // 3. Compare with the contacts of the last pass. No calls yet, so the lists stay consistent.
    kept_.clear();
    exits_.clear();
    enters_.clear();
    // Walks two sorted lists together. With contacts 1-2 and 1-5 and overlaps 1-5 and 3-4, 1-2
    // goes to the exits, 1-5 is kept and 3-4 goes to the enters.
    size_t i = 0, j = 0;
    while (i < contacts_.size() || j < overlaps_.size()) {
        if (j == overlaps_.size() || (i < contacts_.size() && contacts_[i] < overlaps_[j])) {
            const Contact& c = contacts_[i++];
            bool marked = c.a->IsDestroying() || c.a->gameObject()->IsDestroying() || c.b->IsDestroying() ||
                          c.b->gameObject()->IsDestroying();
            // A marked collider's contacts end when the sweep disables it.
            (marked ? kept_ : exits_).push_back(c);
        } else if (i == contacts_.size() || overlaps_[j] < contacts_[i]) {
            enters_.push_back(overlaps_[j++]);
        } else {
            kept_.push_back(contacts_[i++]);
            ++j;
        }
    }
    // Kept contacts were added in order, so the list is still sorted. The exits have left it
    // before any handler runs, so disabling a collider from one can't end them a second time.
    contacts_.swap(kept_);

    // 4. The calls. Handlers may enable, disable, create or destroy anything: an enter is only made when
    // both colliders are still registered, and a collider disabled meanwhile has already ended its own.
    // A handler cannot run another contact pass, so the scratch lists stay put while they are read.
    for (size_t k = 0; k < exits_.size(); ++k) {
        const Contact c = exits_[k];
        Deliver(c.a, c.b, false);
        Deliver(c.b, c.a, false);
    }
    for (size_t k = 0; k < enters_.size(); ++k) {
        Contact c = enters_[k];
        if (!c.a->registered_ || !c.b->registered_ || c.a->IsDestroying() || c.b->IsDestroying() ||
            c.a->gameObject()->IsDestroying() || c.b->gameObject()->IsDestroying())
            continue;
        auto pos = std::lower_bound(contacts_.begin(), contacts_.end(), c);
        if (pos != contacts_.end() && pos->a == c.a && pos->b == c.b) continue;
        // Marks that only the first side is being told. If its handler ends the contact,
        // EndContacts sends the exit to that side alone. Inserting before the call also means
        // IsTouching is already true inside the handler.
        c.halfEntered = true;
        contacts_.insert(pos, c);
        Deliver(c.a, c.b, true);
        // The first side's handler may have ended the contact already; then the second side hears
        // neither the enter nor the exit.
        auto it = std::lower_bound(contacts_.begin(), contacts_.end(), c);
        if (it == contacts_.end() || it->a != c.a || it->b != c.b) continue;
        it->halfEntered = false;
        Deliver(c.b, c.a, true);
    }
}

void Physics2DSystem::EndContacts(Collider2D* c) {
    // Contacts are gathered and erased before any call, as a handler may disable another collider
    // and come back here. The list is local so that a nested call has its own.
    std::vector<Contact> ended;
    for (auto it = contacts_.begin(); it != contacts_.end();) {
        if (it->a == c || it->b == c) {
            ended.push_back(*it);
            it = contacts_.erase(it);
        } else {
            ++it;
        }
    }
    for (const Contact& e : ended) {
        Deliver(e.a, e.b, false);
        if (!e.halfEntered) Deliver(e.b, e.a, false);
    }
}

// Calls made while another is being delivered wait for it to finish, so every component of an object
// hears an enter before any exit that one of them causes.
void Physics2DSystem::Deliver(Collider2D* self, Collider2D* other, bool enter) {
    calls_.push_back({self, other, enter});
    // A nested call only queues; the outermost one drains the queue. If one component's enter
    // handler disables the collider, the object's other components still hear the enter before the
    // exit.
    if (dispatching_) return;
    dispatching_ = true;
    while (!calls_.empty()) {
        // Copied and removed first, since handlers may add to the queue.
        Call c = calls_.front();
        calls_.pop_front();
        GameObject* go = c.self->gameObject();
        if (c.self->IsDestroying() || go->IsDestroying()) continue;
        // Handlers may add or remove components: call those present now that are not marked.
        targets_.clear();
        // A snapshot, because handlers may change the object's component list. Nested deliveries
        // return before reaching this point, so they don't overwrite it.
        for (const auto& up : go->components())
            targets_.push_back(up.get());
        for (size_t i = 0; i < targets_.size(); ++i) {
            Component* comp = targets_[i];
            // Checked just before each call, as an earlier handler in this round may have marked
            // the component.
            if (comp->IsDestroying()) continue;
            if (c.enter)
                comp->OnTriggerEnter2D(c.other);
            else
                comp->OnTriggerExit2D(c.other);
        }
    }
    dispatching_ = false;
}

// Doesn't look at isTrigger, so queries find triggers and other colliders alike.
bool Physics2DSystem::Queryable(const Collider2D* c, int layerMask) const {
    return !c->IsDestroying() && !c->gameObject()->IsDestroying() &&
           LayerIn(c->gameObject()->layer(), layerMask);
}

Collider2D* Physics2DSystem::OverlapPoint(Vector2 point, int layerMask) const {
    // Where several colliders cover the point, the one with the lowest instance ID is returned.
    for (Collider2D* c : colliders_)
        if (Queryable(c, layerMask) && c->worldShape().Contains(point)) return c;
    return nullptr;
}

void Physics2DSystem::OverlapPointAll(Vector2 point, int layerMask, std::vector<Collider2D*>& out) const {
    // Anything the caller had in the list is discarded. Results come in instance ID order.
    out.clear();
    for (Collider2D* c : colliders_)
        if (Queryable(c, layerMask) && c->worldShape().Contains(point)) out.push_back(c);
}

RaycastHit2D Physics2DSystem::Raycast(Vector2 origin, Vector2 direction, float distance,
                                      int layerMask) const {
    RaycastHit2D hit;
    float len = direction.magnitude();
    // Written as a negation so that a NaN distance also lands here. A ray without length or
    // direction becomes a point query at the origin.
    if (!(distance > 0.0f) || len < 1e-12f || std::isnan(len)) {
        if (Collider2D* c = OverlapPoint(origin, layerMask)) hit = {c, origin, 0.0f};
        return hit;
    }
    // With a unit direction, t is a distance in world units. Direction (3,4) becomes (0.6,0.8),
    // and a hit at t = 5 from (0,0) lies at (3,4).
    Vector2 d = direction / len;
    for (Collider2D* c : colliders_) {
        if (!Queryable(c, layerMask)) continue;
        const WorldShape& s = c->worldShape();
        if (s.kind == WorldShape::Kind::None || !RayHitsBounds(origin, d, distance, s.bounds)) continue;
        float t = s.RayEntry(origin, d, distance);
        // Strictly nearer, so at equal distance the lower instance ID keeps the hit.
        if (t >= 0.0f && (!hit.collider || t < hit.distance)) hit = {c, origin + d * t, t};
    }
    return hit;
}

// ---------------------------------------------------------------- static surface

Collider2D* Physics2D::OverlapPoint(Vector2 point, int layerMask) {
    Physics2DSystem* p = PhysicsOf(false);
    return p ? p->OverlapPoint(point, layerMask) : nullptr;
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(Vector2 point, int layerMask) {
    std::vector<Collider2D*> out;
    if (Physics2DSystem* p = PhysicsOf(false)) p->OverlapPointAll(point, layerMask, out);
    return out;
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int layerMask) {
    Physics2DSystem* p = PhysicsOf(false);
    return p ? p->Raycast(origin, direction, distance, layerMask) : RaycastHit2D{};
}

void Physics2D::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    // Uses the creating lookup, so a rule can be set before any collider has been enabled.
    PhysicsOf(true)->IgnoreLayerCollision(layerA, layerB, ignore);
}

bool Physics2D::GetIgnoreLayerCollision(int layerA, int layerB) {
    Physics2DSystem* p = PhysicsOf(false);
    return p && p->GetIgnoreLayerCollision(layerA, layerB);
}

}  // namespace engine
