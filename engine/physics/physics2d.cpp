/*
 * Finds which 2D colliders touch, tells their components, and answers point and ray queries.
 * Enabled colliders and bodies register with the system; Sync builds world shapes from the
 * transforms and sorts sweep_ by left edge. Contacts sweeps that list, compares the overlapping
 * pairs with contacts_ and delivers exits, then enters. Queries search the same list through
 * Window, after a new Sync if a transform has changed. Handlers may change the system while they
 * run, so the contact list is finished before the first call and Deliver queues nested calls.
 */
#include "engine/physics/physics2d.h"

#include <algorithm>
#include <iterator>

namespace engine {

namespace {

float Cross(Vector2 a, Vector2 b) {
    return a.x * b.y - a.y * b.x;
}

// 1 when c lies to the left of the line from a to b, -1 to the right, 0 on it. For a (0,0), b
// (1,0) and c (0,1) the cross product is 1.
int Orientation(Vector2 a, Vector2 b, Vector2 c) {
    float v = Cross(b - a, c - a);
    return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0);
}

// A bounding box test, which proves that p is on the segment only when p is already known to be on
// its line.
bool OnSegment(Vector2 a, Vector2 b, Vector2 p) {
    return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) &&
           p.y <= std::max(a.y, b.y);
}

// Closed segments, collinear overlaps included.
bool SegmentsIntersect(Vector2 p1, Vector2 p2, Vector2 q1, Vector2 q2) {
    int o1 = Orientation(p1, p2, q1), o2 = Orientation(p1, p2, q2);
    int o3 = Orientation(q1, q2, p1), o4 = Orientation(q1, q2, p2);
    // Each segment has its ends on different sides of the other's line. If all four points are
    // collinear, all four values are 0 and the tests below decide.
    if (o1 != o2 && o3 != o4) return true;
    if (o1 == 0 && OnSegment(p1, p2, q1)) return true;
    if (o2 == 0 && OnSegment(p1, p2, q2)) return true;
    if (o3 == 0 && OnSegment(q1, q2, p1)) return true;
    if (o4 == 0 && OnSegment(q1, q2, p2)) return true;
    return false;
}

// Projects p on the line and clamps to the ends: for p (3,4), a (0,0) and b (2,0), t is 1.5,
// clamped to 1, and the result is 1 + 16 = 17. A segment of no length counts as the point a.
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
    // j trails i by one and starts at the last point, so the closing edge is included. With no
    // points the loop does not run.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        Vector2 a = poly[i], b = poly[j];
        if (SqrDistanceToSegment(p, a, b) <= 1e-12f) return true;
        // True when the edge crosses the height of p. Counting an end at exactly that height as
        // below makes a shared corner count consistently, and it rules out horizontal edges, so
        // the division below is never by zero.
        if ((a.y > p.y) != (b.y > p.y)) {
            float x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            // Each edge to the right of p flips the answer; an odd number of crossings means
            // inside.
            if (p.x < x) inside = !inside;
        }
    }
    return inside;
}

// Both polygons need at least one point, since the last step reads the first of each. One point is
// enough there: with no crossing edges, a polygon is wholly inside or wholly outside.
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

// Either the centre is inside the polygon or some edge comes within the radius; a bare touch
// counts.
bool CirclePolygonOverlap(const WorldShape& circle, const WorldShape& poly) {
    if (PolygonContains(poly.points, circle.center)) return true;
    float r2 = circle.radius * circle.radius;
    const auto& p = poly.points;
    for (size_t i = 0, n = p.size(); i < n; ++i)
        if (SqrDistanceToSegment(circle.center, p[i], p[(i + 1) % n]) <= r2) return true;
    return false;
}

// Ray against a closed segment: the ray parameter of the hit, or a negative value.
float RaySegment(Vector2 o, Vector2 d, Vector2 a, Vector2 b) {
    // Solves o + d * t = a + e * u. For o (0,0), d (1,0), a (2,-1) and b (2,1), denom is 2, t is 2
    // and u is 0.5: a hit two lengths of d ahead, halfway along the segment.
    Vector2 e = b - a;
    float denom = Cross(d, e);
    Vector2 ao = a - o;
    if (std::fabs(denom) < 1e-12f) {
        // Parallel: a hit only when collinear, at the nearer end that lies ahead.
        if (std::fabs(Cross(ao, d)) > 1e-6f) return -1.0f;
        float ta = Vector2::Dot(a - o, d), tb = Vector2::Dot(b - o, d);
        if (ta > tb) std::swap(ta, tb);
        if (tb < 0.0f) return -1.0f;
        // A negative ta with tb ahead means the ray starts on the segment, a hit at 0.
        return ta < 0.0f ? 0.0f : ta;
    }
    float t = Cross(ao, e) / denom;
    float u = Cross(ao, d) / denom;
    if (t < 0.0f || u < 0.0f || u > 1.0f) return -1.0f;
    return t;
}

// Slab test of a ray against a box, for the broad filter of ray casts.
bool RayHitsBounds(Vector2 o, Vector2 d, float maxDistance, const Bounds2D& b) {
    // The stretch of the ray still inside every slab tested so far. It starts as the whole ray,
    // shrinks with each axis, and the box is missed once it is empty.
    float tmin = 0.0f, tmax = maxDistance;
    const float oc[2] = {o.x, o.y}, dc[2] = {d.x, d.y};
    const float lo[2] = {b.min.x, b.min.y}, hi[2] = {b.max.x, b.max.y};
    for (int axis = 0; axis < 2; ++axis) {
        // Along this axis the ray does not move, so the division would blow up; the origin must
        // already lie between the two sides.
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

// A point inside comes back unchanged, so its distance to the box is 0.
Vector2 ClosestInBounds(const Bounds2D& b, Vector2 p) {
    return {Mathf::Clamp(p.x, b.min.x, b.max.x), Mathf::Clamp(p.y, b.min.y, b.max.y)};
}

// Layers outside 0 to 31 match no mask, not even one with all bits set. The range check also keeps
// the shift defined.
bool LayerIn(int layer, int mask) {
    return layer >= 0 && layer < 32 && ((static_cast<uint32_t>(mask) >> layer) & 1u);
}

// With create false the result can be null and callers test for it. With create true they use it
// directly, so an engine must be current.
Physics2DSystem* PhysicsOf(bool create) {
    Engine* e = Engine::Current();
    if (!e) return nullptr;
    return create ? &e->System<Physics2DSystem>() : e->FindSystem<Physics2DSystem>();
}

// The low four bits are dropped because alignment makes them much the same in all objects. mask
// must be a power of two minus one, as TableSize provides.
size_t HashPointer(const void* p, size_t mask) {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15ull >> 20) & mask;
}

// Swapping a and b gives another hash, so contact ids are always passed smaller first.
size_t HashPair(uint64_t a, uint64_t b, size_t mask) {
    return static_cast<size_t>(((a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full)) >> 24) & mask;
}

// A power of two of at least twice the count: 9 entries get 32 slots. At least half the slots stay
// empty, which is what ends the probing loops.
size_t TableSize(size_t count) {
    size_t n = 16;
    while (n < count * 2)
        n *= 2;
    return n;
}

// An exact comparison is enough: a rotation that is only nearly none takes the full path and still
// comes out right.
bool IsIdentity(const Quaternion& q) {
    return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f;
}

}  // namespace

// ---------------------------------------------------------------- shapes

// The same arithmetic as Transform::TransformPoint (position + world rotation * (world scale * p)), folded
// from the root down in one walk, with the rotations skipped where there are none (the usual case).
Affine2D Affine2D::Of(const Transform& t) {
    // Ancestors are gathered on the stack without allocating. The walk goes upward, so the last
    // entry is the root and the fold runs backwards.
    constexpr int kMaxDepth = 32;
    const Transform* chain[kMaxDepth];
    int n = 0;
    for (const Transform* c = &t; c; c = c->parent()) {
        if (n == kMaxDepth) {
            // Deeper than any scene builds: the transform's own functions.
            Affine2D m;
            Vector3 s = t.lossyScale();
            Quaternion q = t.rotation();
            m.origin = t.position().xy();
            m.axisX = (q * Vector3(s.x, 0, 0)).xy();
            m.axisY = (q * Vector3(0, s.y, 0)).xy();
            return m;
        }
        chain[n++] = c;
    }
    Vector3 pos = chain[n - 1]->localPosition();
    Quaternion rot = chain[n - 1]->localRotation();
    Vector3 scale = chain[n - 1]->localScale();
    bool rotated = !IsIdentity(rot);
    for (int i = n - 2; i >= 0; --i) {
        const Transform* c = chain[i];
        // Position comes first, because a transform's own rotation and scale do not move its own
        // origin. With a parent at x 10 and scale 2, a child at local x 3 lands at 10 + 2 * 3 =
        // 16.
        Vector3 local = Vector3::Scale(scale, c->localPosition());
        pos = pos + (rotated ? rot * local : local);
        Quaternion lr = c->localRotation();
        if (!IsIdentity(lr)) {
            // Parent rotation on the left, child on the right; quaternion products do not commute.
            rot = rotated ? rot * lr : lr;
            rotated = true;
        }
        scale = Vector3::Scale(scale, c->localScale());
    }
    Affine2D m;
    m.origin = pos.xy();
    if (rotated) {
        // The axes are the images of the local x and y unit vectors, with scale and rotation
        // already in them.
        m.axisX = (rot * Vector3(scale.x, 0, 0)).xy();
        m.axisY = (rot * Vector3(0, scale.y, 0)).xy();
    } else {
        m.axisX = {scale.x, 0};
        m.axisY = {0, scale.y};
    }
    return m;
}

// Needs at least one point; the first one seeds both corners.
void WorldShape::SetPolygonBounds() {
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
            // The bounds turn away most distant points cheaply, and for an upright box they are
            // the whole answer.
            return bounds.Contains(p) && (aligned || PolygonContains(points, p));
    }
    return false;
}

bool WorldShape::Overlaps(const WorldShape& o) const {
    // From here both shapes are real and their bounds meet. The cases below run from the cheapest
    // to the general polygon test.
    if (kind == Kind::None || o.kind == Kind::None || !bounds.Intersects(o.bounds)) return false;
    if (aligned && o.aligned) return true;  // two upright boxes are their bounds
    // The point of the box closest to the centre decides; it is the centre itself when that lies
    // inside.
    if (aligned && o.kind == Kind::Circle)
        return (ClosestInBounds(bounds, o.center) - o.center).sqrMagnitude() <= o.radius * o.radius;
    if (o.aligned && kind == Kind::Circle)
        return (ClosestInBounds(o.bounds, center) - center).sqrMagnitude() <= radius * radius;
    if (kind == Kind::Circle && o.kind == Kind::Circle) {
        float r = radius + o.radius;
        return (center - o.center).sqrMagnitude() <= r * r;
    }
    if (kind == Kind::Circle) return CirclePolygonOverlap(*this, o);
    if (o.kind == Kind::Circle) return CirclePolygonOverlap(o, *this);
    return PolygonsOverlap(*this, o);
}

// d must have length 1: the circle formula relies on it, and only then is the result a distance. A
// negative result means no hit within maxDistance.
float WorldShape::RayEntry(Vector2 o, Vector2 d, float maxDistance) const {
    if (kind == Kind::None) return -1.0f;
    // An origin inside hits at 0, so below only entries from outside matter.
    if (Contains(o)) return 0.0f;
    float best = -1.0f;
    if (kind == Kind::Circle) {
        Vector2 m = o - center;
        float b = Vector2::Dot(m, d);
        float c = m.sqrMagnitude() - radius * radius;
        float disc = b * b - c;
        if (disc >= 0.0f) {
            // The smaller root is where the ray enters. For a centre (5,0), radius 2 and a ray
            // from (0,0) along x, b is -5, c is 21 and disc is 4, so t is 5 - 2 = 3.
            float t = -b - std::sqrt(disc);
            if (t >= 0.0f) best = t;
        }
    } else {
        for (size_t i = 0, n = points.size(); i < n; ++i) {
            float t = RaySegment(o, d, points[i], points[(i + 1) % n]);
            // Polygons need not be convex, so every edge is tried and the nearest hit kept.
            if (t >= 0.0f && (best < 0.0f || t < best)) best = t;
        }
    }
    return best >= 0.0f && best <= maxDistance ? best : -1.0f;
}

void BoxCollider2D::BuildShape(const Affine2D& m, WorldShape& out) const {
    Vector2 h = size * 0.5f;
    out.kind = WorldShape::Kind::Polygon;
    out.points.resize(4);
    // The corners go round the box in order, since the edge tests join each point to the next.
    out.points[0] = m.Apply({offset.x - h.x, offset.y - h.y});
    out.points[1] = m.Apply({offset.x + h.x, offset.y - h.y});
    out.points[2] = m.Apply({offset.x + h.x, offset.y + h.y});
    out.points[3] = m.Apply({offset.x - h.x, offset.y + h.y});
    out.SetPolygonBounds();
    // True when neither axis leans, so the box fills its bounds exactly. A quarter turn also gives
    // an upright box but is not counted; it takes the slower polygon path with the same meaning.
    out.aligned = m.axisX.y == 0.0f && m.axisY.x == 0.0f;
}

void CircleCollider2D::BuildShape(const Affine2D& m, WorldShape& out) const {
    out.kind = WorldShape::Kind::Circle;
    out.aligned = false;
    out.center = m.Apply(offset);
    // A circle stays a circle under uneven scale, taking the larger one: radius 1 under a scale of
    // 2 by 3 becomes 3.
    out.radius = std::fabs(radius) * std::max(m.axisX.magnitude(), m.axisY.magnitude());
    Vector2 r{out.radius, out.radius};
    out.bounds = {out.center - r, out.center + r};
}

void PolygonCollider2D::BuildShape(const Affine2D& m, WorldShape& out) const {
    out.aligned = false;
    // Fewer than three points enclose nothing. The shape object is reused between builds, so the
    // old points are cleared and the kind set anew.
    if (points.size() < 3) {
        out.kind = WorldShape::Kind::None;
        out.points.clear();
        out.bounds = {m.origin, m.origin};
        return;
    }
    out.kind = WorldShape::Kind::Polygon;
    out.points.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        out.points[i] = m.Apply(points[i] + offset);
    out.SetPolygonBounds();
}

// ---------------------------------------------------------------- components

const WorldShape& Collider2D::worldShape() const {
    // Built afresh on each call, so it follows the transform at once. It uses shape_, not synced_,
    // and leaves the shapes of the last Sync alone; the next call overwrites what the returned
    // reference shows.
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
    // Looks the system up without creating one, so disabling during teardown does not bring it
    // back.
    if (Physics2DSystem* p = PhysicsOf(false)) p->Unregister(this);
}

Vector2 Rigidbody2D::position() const {
    return transform()->position().xy();
}

void Rigidbody2D::SetPosition(Vector2 p) {
    Vector3 cur = transform()->position();
    // Keeps the current z, which often carries drawing depth rather than physics.
    transform()->SetPosition({p.x, p.y, cur.z});
}

void Rigidbody2D::OnEnable() {
    PhysicsOf(true)->RegisterBody(this);
}

void Rigidbody2D::OnDisable() {
    if (Physics2DSystem* p = PhysicsOf(false)) p->UnregisterBody(this);
}

// ---------------------------------------------------------------- the system

void Physics2DSystem::Register(Collider2D* c) {
    if (c->registered_) return;
    c->registered_ = true;
    // The entry goes in at the end, out of order and with flags 0, so it takes no part until the
    // next Sync. Clearing inSync_ makes the next query run one.
    sweep_.push_back({c->bounds(), 0, 0, c, nullptr, c->GetInstanceID()});
    inSync_ = false;
    auto pos = std::upper_bound(
        colliders_.begin(), colliders_.end(), c,
        [](const Collider2D* a, const Collider2D* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    colliders_.insert(pos, c);
}

void Physics2DSystem::Unregister(Collider2D* c) {
    if (!c->registered_) return;
    c->registered_ = false;
    colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), c), colliders_.end());
    sweep_.erase(
        std::remove_if(sweep_.begin(), sweep_.end(), [c](const SweepEntry& e) { return e.collider == c; }),
        sweep_.end());
    inSync_ = false;
    // Last, because it calls handlers: they must find the collider already gone from both lists.
    EndContacts(c);
}

void Physics2DSystem::RegisterBody(Rigidbody2D* b) {
    if (std::find(bodyList_.begin(), bodyList_.end(), b) != bodyList_.end()) return;
    bodyList_.push_back(b);
    RebuildBodySlots();
}

void Physics2DSystem::UnregisterBody(Rigidbody2D* b) {
    auto it = std::find(bodyList_.begin(), bodyList_.end(), b);
    if (it == bodyList_.end()) return;
    bodyList_.erase(it);
    RebuildBodySlots();
}

void Physics2DSystem::RebuildBodySlots() {
    // The whole table is rebuilt on each change, since emptying one slot would cut the probe
    // chains that run through it.
    bodySlots_.assign(TableSize(bodyList_.size()), {nullptr, nullptr});
    const size_t mask = bodySlots_.size() - 1;
    for (Rigidbody2D* b : bodyList_) {
        size_t i = HashPointer(b->gameObject(), mask);
        while (bodySlots_[i].first && bodySlots_[i].first != b->gameObject())
            i = (i + 1) & mask;
        if (!bodySlots_[i].first) bodySlots_[i] = {b->gameObject(), b};  // the first body of an object counts
    }
}

Rigidbody2D* Physics2DSystem::BodyOf(const Collider2D* c) const {
    // Without bodies the table may not have been built yet, and the mask of an empty table would
    // wrap round.
    if (bodyList_.empty()) return nullptr;
    const size_t mask = bodySlots_.size() - 1;
    // Climbs from the collider's own object towards the root, so the nearest body above it wins.
    for (const Transform* t = c->transform(); t; t = t->parent()) {
        const GameObject* go = t->gameObject();
        for (size_t i = HashPointer(go, mask); bodySlots_[i].first; i = (i + 1) & mask)
            if (bodySlots_[i].first == go) return bodySlots_[i].second;
    }
    return nullptr;
}

void Physics2DSystem::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) {
        Log::Error("IgnoreLayerCollision: layers are 0 to 31");
        return;
    }
    if (ignore) {
        // Both directions are stored, so the sweep can look up a pair from either side with one
        // test.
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

std::vector<Physics2DSystem::Contact>::iterator Physics2DSystem::FindContact(const Contact& key) {
    // contacts_ is kept sorted by the pair of ids, which this search and the merge in Contacts
    // depend on.
    auto it = std::lower_bound(contacts_.begin(), contacts_.end(), key);
    return it != contacts_.end() && it->ida == key.ida && it->idb == key.idb ? it : contacts_.end();
}

bool Physics2DSystem::IsTouching(const Collider2D* a, const Collider2D* b) const {
    if (!a || !b || a == b) return false;
    // Pairs are stored with the smaller id first, so the question is put in that order. A pending
    // pair does not count, as nobody has heard its enter yet.
    if (a->GetInstanceID() > b->GetInstanceID()) std::swap(a, b);
    Contact key{nullptr, nullptr, a->GetInstanceID(), b->GetInstanceID()};
    auto it = std::lower_bound(contacts_.begin(), contacts_.end(), key);
    return it != contacts_.end() && it->a == a && it->b == b && it->state != ContactState::Pending;
}

void Physics2DSystem::Sync() {
    // The colliders taking part, with their shapes from the current transforms. A shape with a NaN in
    // its bounds overlaps and contains nothing; it sorts last, where it cannot break the order.
    widest_ = 0.0f;
    for (SweepEntry& e : sweep_) {
        Collider2D* c = e.collider;
        // Flags of 0 leave the entry out of the sweep and of every query; it is set again only
        // when all checks below pass.
        e.flags = 0;
        if (c->IsDestroying() || c->gameObject()->IsDestroying()) continue;
        c->BuildShape(Affine2D::Of(*c->transform()), c->synced_);
        const Bounds2D& b = c->synced_.bounds;
        if (c->synced_.kind == WorldShape::Kind::None || std::isnan(b.min.x) || std::isnan(b.max.x) ||
            std::isnan(b.min.y) || std::isnan(b.max.y)) {
            e.bounds.min.x = e.bounds.max.x = std::numeric_limits<float>::infinity();
            continue;
        }
        e.bounds = b;
        // The body and layer are cached here so that the sweep's inner loops do not walk the
        // transforms again for each pair.
        e.body = BodyOf(c);
        e.layer = c->gameObject()->layer();
        e.flags = static_cast<uint8_t>((c->isTrigger ? kTrigger : 0) | (e.body ? kBody : 0) | kTakesPart);
        widest_ = std::max(widest_, b.max.x - b.min.x);
    }
    // The list is nearly in order from the last sync, so an insertion sort is all it takes.
    for (size_t i = 1; i < sweep_.size(); ++i) {
        SweepEntry e = sweep_[i];
        size_t j = i;
        for (; j > 0 && e.bounds.min.x < sweep_[j - 1].bounds.min.x; --j)
            sweep_[j] = sweep_[j - 1];
        // The strict comparison above leaves entries with equal left edges in their previous
        // order.
        sweep_[j] = e;
    }
    inSync_ = true;
    // Remembers the transform count these shapes belong to; SyncForQuery compares it to skip
    // needless work.
    syncedChanges_ = engine_.transformChanges();
}

void Physics2DSystem::SyncForQuery() {
    if (!inSync_ || syncedChanges_ != engine_.transformChanges()) Sync();
}

std::pair<size_t, size_t> Physics2DSystem::Window(float minX, float maxX) const {
    // Widened by a hair, so that no rounding in a bound leaves out a collider the exact test would find.
    auto size = [](float x) { return std::isinf(x) ? 0.0f : std::fabs(x); };
    // The margin grows with the size of the numbers, as rounding does. An infinite end is left out
    // of it, since it would make the margin infinite and the window the whole list.
    const float margin = 1e-5f * (1.0f + std::max(size(minX), size(maxX)) + widest_);
    // The list is sorted by left edges only, so the search starts one widest collider earlier.
    // With widest_ 4 and a point at x 10, left edges from about 6 to 10 qualify.
    const float lo = minX - widest_ - margin, hi = maxX + margin;
    auto first = std::lower_bound(sweep_.begin(), sweep_.end(), lo,
                                  [](const SweepEntry& e, float x) { return e.bounds.min.x < x; });
    auto last = std::upper_bound(first, sweep_.end(), hi,
                                 [](float x, const SweepEntry& e) { return x < e.bounds.min.x; });
    return {static_cast<size_t>(first - sweep_.begin()), static_cast<size_t>(last - sweep_.begin())};
}

void Physics2DSystem::Contacts() {
    // A contact whose seen equals this number was found again in this run; any other is over.
    const uint32_t pass = ++pass_;
    // 1. Shapes and the list in x order.
    Sync();

    // 2. Broad phase: sweep along x. Pairs already in contact are marked as seen; new ones wait in
    // enters_.
    enters_.clear();
    // An index from id pair to place in contacts_, stored plus one so that 0 can mean an empty
    // slot. It is valid only until contacts_ changes in step 3.
    contactSlots_.assign(TableSize(contacts_.size()), 0);
    const size_t mask = contactSlots_.size() - 1;
    for (size_t k = 0; k < contacts_.size(); ++k) {
        size_t h = HashPair(contacts_[k].ida, contacts_[k].idb, mask);
        while (contactSlots_[h])
            h = (h + 1) & mask;
        contactSlots_[h] = static_cast<uint32_t>(k + 1);
    }
    const size_t n = sweep_.size();
    for (size_t i = 0; i < n; ++i) {
        const SweepEntry& p = sweep_[i];
        if (!p.flags) continue;
        const float maxX = p.bounds.max.x, minY = p.bounds.min.y, maxY = p.bounds.max.y;
        // Gather the candidates without a branch per pair (the tests pass or fail at random), then look
        // at them one by one. One test covers: overlapping in y, a trigger on one side, a body on one
        // side, both taking part.
        candidates_.clear();
        size_t end = i + 1;
        // Left edges only grow from here on, so the first one past maxX ends the search for this
        // collider.
        while (end < n && sweep_[end].bounds.min.x <= maxX)
            ++end;
        candidates_.resize(end - i);
        size_t count = 0;
        for (size_t j = i + 1; j < end; ++j) {
            const SweepEntry& q = sweep_[j];
            // Written every time, but kept only if count then moves on: when 5 fails and 6 passes,
            // 6 overwrites 5 in the same place.
            candidates_[count] = static_cast<uint32_t>(j);
            // The flags of both together must show a trigger, a body and taking part. q.flags is
            // tested separately, because p alone may have all three while q is left out.
            count += (q.bounds.min.y <= maxY) & (q.bounds.max.y >= minY) &
                     ((p.flags | q.flags) == (kTrigger | kBody | kTakesPart)) & (q.flags != 0);
        }
        for (size_t k = 0; k < count; ++k) {
            const SweepEntry& q = sweep_[candidates_[k]];
            // Two null bodies cannot get this far, since the flags above ask for at least one
            // body.
            if (p.body == q.body) continue;  // parts of one body never touch each other
            if (p.layer >= 0 && p.layer < 32 && q.layer >= 0 && q.layer < 32 &&
                ((ignore_[p.layer] >> q.layer) & 1u))
                continue;
            if (!p.collider->synced_.Overlaps(q.collider->synced_)) continue;
            // Smaller id first, the same order as in the index and in the sorted list.
            Contact c = p.id < q.id ? Contact{p.collider, q.collider, p.id, q.id}
                                    : Contact{q.collider, p.collider, q.id, p.id};
            bool known = false;
            for (size_t h = HashPair(c.ida, c.idb, mask); contactSlots_[h]; h = (h + 1) & mask) {
                // The stored value is one more than the place in the list.
                Contact& k = contacts_[contactSlots_[h] - 1];
                if (k.ida == c.ida && k.idb == c.idb) {
                    k.seen = pass;
                    known = true;
                    break;
                }
            }
            if (!known) enters_.push_back(c);
        }
    }

    // 3. Contacts not seen end, except those of a marked collider, which end when the sweep disables it.
    // No calls yet, so the lists stay consistent.
    exits_.clear();
    for (Contact& c : contacts_) {
        if (c.seen == pass) continue;
        // Counting it as seen keeps the contact in the list, where EndContacts finds it later and
        // sends the exits.
        if (c.a->IsDestroying() || c.a->gameObject()->IsDestroying() || c.b->IsDestroying() ||
            c.b->gameObject()->IsDestroying())
            c.seen = pass;
        else
            exits_.push_back(c);
    }
    if (!exits_.empty())
        contacts_.erase(std::remove_if(contacts_.begin(), contacts_.end(),
                                       [pass](const Contact& c) { return c.seen != pass; }),
                        contacts_.end());
    if (!enters_.empty()) {
        std::sort(enters_.begin(), enters_.end());
        for (Contact& c : enters_) {
            // Pending from the start, so that if an exit handler disables one of the two,
            // EndContacts removes the contact without sending an exit for an enter nobody heard.
            c.state = ContactState::Pending;
            c.seen = pass;
        }
        merged_.clear();
        // Both lists are sorted, so one linear merge keeps the order that the searches need.
        std::merge(contacts_.begin(), contacts_.end(), enters_.begin(), enters_.end(),
                   std::back_inserter(merged_));
        contacts_.swap(merged_);
    }

    // 4. The calls, exits first, each pair in creation order. Handlers may enable, disable, create or
    // destroy anything: a pending enter whose collider went away meanwhile is dropped unheard (see
    // EndContacts). A handler cannot run another contact pass, so the scratch lists stay put.
    for (size_t k = 0; k < exits_.size(); ++k) {
        const Contact c = exits_[k];
        Deliver(c.a, c.b, false);
        Deliver(c.b, c.a, false);
    }
    for (size_t k = 0; k < enters_.size(); ++k) {
        const Contact key = enters_[k];
        // Looked up again for each pair, because handlers may have erased contacts, which moves
        // the others and invalidates iterators.
        auto it = FindContact(key);
        if (it == contacts_.end()) continue;
        if (!key.a->registered_ || !key.b->registered_ || key.a->IsDestroying() || key.b->IsDestroying() ||
            key.a->gameObject()->IsDestroying() || key.b->gameObject()->IsDestroying()) {
            contacts_.erase(it);
            continue;
        }
        // Half means that only a has been told. If its handler ends the contact, EndContacts sends
        // the exit to a alone.
        it->state = ContactState::Half;
        Deliver(key.a, key.b, true);
        // The first side's handler may have ended the contact already; then the second side hears
        // neither the enter nor the exit.
        it = FindContact(key);
        if (it == contacts_.end()) continue;
        it->state = ContactState::Entered;
        Deliver(key.b, key.a, true);
    }
}

void Physics2DSystem::EndContacts(Collider2D* c) {
    // Contacts are collected and erased first and handlers called afterwards, because a handler
    // may itself change contacts_.
    std::vector<Contact> ended;
    for (auto it = contacts_.begin(); it != contacts_.end();) {
        if (it->a == c || it->b == c) {
            if (it->state != ContactState::Pending) ended.push_back(*it);
            it = contacts_.erase(it);
        } else {
            ++it;
        }
    }
    for (const Contact& e : ended) {
        Deliver(e.a, e.b, false);
        // In the Half state b has not heard the enter, so it gets no exit.
        if (e.state == ContactState::Entered) Deliver(e.b, e.a, false);
    }
}

// Calls made while another is being delivered wait for it to finish, so every component of an object
// hears an enter before any exit that one of them causes.
void Physics2DSystem::Deliver(Collider2D* self, Collider2D* other, bool enter) {
    calls_.push_back({self, other, enter});
    // A nested call only joins the queue; the loop of the outermost call delivers it.
    if (dispatching_) return;
    dispatching_ = true;
    while (!calls_.empty()) {
        // Copied before it is popped, since handlers may add calls while this one is delivered.
        Call c = calls_.front();
        calls_.pop_front();
        GameObject* go = c.self->gameObject();
        if (c.self->IsDestroying() || go->IsDestroying()) continue;
        // Handlers may add or remove components: call those present now that are not marked.
        targets_.clear();
        for (const auto& up : go->components())
            targets_.push_back(up.get());
        for (size_t i = 0; i < targets_.size(); ++i) {
            Component* comp = targets_[i];
            // Tested just before each call, because an earlier handler in this loop may have
            // marked the component.
            if (comp->IsDestroying()) continue;
            if (c.enter)
                comp->OnTriggerEnter2D(c.other);
            else
                comp->OnTriggerExit2D(c.other);
        }
    }
    dispatching_ = false;
}

// Reads the marks and the layer live instead of from the sweep entry, so a change made since the
// last Sync counts without a new one.
bool Physics2DSystem::Queryable(const Collider2D* c, int layerMask) const {
    return !c->IsDestroying() && !c->gameObject()->IsDestroying() &&
           LayerIn(c->gameObject()->layer(), layerMask);
}

void Physics2DSystem::OverlapPointAll(Vector2 point, int layerMask, std::vector<Collider2D*>& out) {
    out.clear();
    SyncForQuery();
    const auto [first, last] = Window(point.x, point.x);
    for (size_t i = first; i < last; ++i) {
        const SweepEntry& e = sweep_[i];
        if (e.flags && Queryable(e.collider, layerMask) && e.collider->synced_.Contains(point))
            out.push_back(e.collider);
    }
    // The sweep order depends on positions. Sorting by id gives a stable result, and lets
    // OverlapPoint take the first.
    std::sort(out.begin(), out.end(), [](const Collider2D* a, const Collider2D* b) {
        return a->GetInstanceID() < b->GetInstanceID();
    });
}

Collider2D* Physics2DSystem::OverlapPoint(Vector2 point, int layerMask) {
    OverlapPointAll(point, layerMask, hits_);
    return hits_.empty() ? nullptr : hits_.front();
}

RaycastHit2D Physics2DSystem::Raycast(Vector2 origin, Vector2 direction, float distance, int layerMask) {
    RaycastHit2D hit;
    float len = direction.magnitude();
    // The negated comparison also catches a NaN distance. With no usable length or direction, the
    // cast becomes a point test at the origin with distance 0.
    if (!(distance > 0.0f) || len < 1e-12f || std::isnan(len)) {
        if (Collider2D* c = OverlapPoint(origin, layerMask)) hit = {c, origin, 0.0f};
        return hit;
    }
    // Unit length makes every t below a distance in world units, which RayEntry requires.
    Vector2 d = direction / len;
    SyncForQuery();
    // The x extent the ray sweeps: to the end of its distance, or without end on the side it points to.
    float minX = origin.x, maxX = origin.x;
    // A vertical ray stays at the x of its origin, so the window is as narrow as for a point.
    if (d.x != 0.0f) {
        const float end = std::isinf(distance) ? std::copysign(distance, d.x) : origin.x + d.x * distance;
        minX = std::min(minX, end);
        maxX = std::max(maxX, end);
    }
    const auto [first, last] = Window(minX, maxX);
    uint64_t hitId = 0;
    for (size_t i = first; i < last; ++i) {
        const SweepEntry& e = sweep_[i];
        if (!e.flags || !Queryable(e.collider, layerMask)) continue;
        const WorldShape& s = e.collider->synced_;
        // A cheap test on the bounds first, so the exact one runs only for colliders near the ray.
        if (!RayHitsBounds(origin, d, distance, s.bounds)) continue;
        float t = s.RayEntry(origin, d, distance);
        if (t < 0.0f) continue;
        // The nearest; of equals, the earlier created.
        if (!hit.collider || t < hit.distance || (t == hit.distance && e.id < hitId)) {
            hit = {e.collider, origin + d * t, t};
            // Kept for ties: entries come in x order, so an earlier created collider at the same
            // distance may turn up later.
            hitId = e.id;
        }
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
    // No system means no collider has registered, and the list stays empty.
    if (Physics2DSystem* p = PhysicsOf(false)) p->OverlapPointAll(point, layerMask, out);
    return out;
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int layerMask) {
    Physics2DSystem* p = PhysicsOf(false);
    return p ? p->Raycast(origin, direction, distance, layerMask) : RaycastHit2D{};
}

void Physics2D::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    // Creates the system if needed, so that a setting made before the first collider exists is not
    // lost.
    PhysicsOf(true)->IgnoreLayerCollision(layerA, layerB, ignore);
}

bool Physics2D::GetIgnoreLayerCollision(int layerA, int layerB) {
    Physics2DSystem* p = PhysicsOf(false);
    return p && p->GetIgnoreLayerCollision(layerA, layerB);
}

}  // namespace engine
