#pragma once
// 2D colliders, kinematic bodies, point and ray queries, and the trigger contacts of frame step 4.
//
// Only triggers are used: nothing pushes anything. Two colliders are in contact while their shapes
// overlap (touching counts), at least one of them is a trigger, at least one has a body (a Rigidbody2D on
// its object or a parent), they do not share that body, and their layers are not set to ignore each
// other. Each contact calls OnTriggerEnter2D once when it begins (also for colliders created
// overlapping) and OnTriggerExit2D once when it ends, on every component of both objects, enabled or
// not. Disabling a collider or deactivating its object ends its contacts at once with exit calls.
// Destroyed things get no calls from the mark on; their partners get the exit when the sweep disables
// them.
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <utility>
#include <vector>

#include "engine/core/engine.h"

namespace engine {

class Rigidbody2D;
class Collider2D;

// An axis-aligned box in world units.
struct Bounds2D {
    Vector2 min, max;
    Vector2 center() const { return (min + max) * 0.5f; }
    Vector2 size() const { return max - min; }
    Vector2 extents() const { return (max - min) * 0.5f; }
    bool Contains(Vector2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    bool Intersects(const Bounds2D& o) const {
        return o.min.x <= max.x && o.max.x >= min.x && o.min.y <= max.y && o.max.y >= min.y;
    }
};

// A local-to-world mapping of the plane: origin + axisX * x + axisY * y (position, rotation and scale).
struct Affine2D {
    Vector2 origin, axisX{1, 0}, axisY{0, 1};
    Vector2 Apply(Vector2 p) const { return origin + axisX * p.x + axisY * p.y; }
    static Affine2D Of(const Transform& t);
};

// A collider's shape in world space at one moment. Boxes are polygons of four points.
struct WorldShape {
    enum class Kind : uint8_t { None, Polygon, Circle };
    Kind kind = Kind::None;
    std::vector<Vector2> points;  // polygon outline in order (either winding; concave allowed)
    Vector2 center;               // circle
    float radius = 0.0f;
    Bounds2D bounds;
    bool aligned = false;  // an upright box: exactly its bounds

    void SetPolygonBounds();
    bool Contains(Vector2 p) const;
    // Touching counts as overlapping.
    bool Overlaps(const WorldShape& o) const;
    // Distance along a ray (unit direction) to where it enters the shape: 0 when the origin is inside,
    // negative when it misses within maxDistance.
    float RayEntry(Vector2 origin, Vector2 dir, float maxDistance) const;
};

struct RaycastHit2D {
    Collider2D* collider = nullptr;
    Vector2 point;
    float distance = 0.0f;
    explicit operator bool() const { return collider != nullptr; }
};

class Collider2D : public Component {
  public:
    bool isTrigger = false;
    Vector2 offset;

    // The world AABB from the current transform.
    Bounds2D bounds() const { return worldShape().bounds; }
    bool OverlapPoint(Vector2 worldPoint) const { return worldShape().Contains(worldPoint); }
    // The body on this object or the nearest parent, enabled and active; null for none.
    Rigidbody2D* attachedRigidbody() const;
    // The shape from the current transform (recomputed on each call).
    const WorldShape& worldShape() const;

    void OnEnable() override;
    void OnDisable() override;

  protected:
    virtual void BuildShape(const Affine2D& m, WorldShape& out) const = 0;

  private:
    friend class Physics2DSystem;
    mutable WorldShape shape_;
    WorldShape synced_;  // the shape the physics system last took from the transform
    bool registered_ = false;
};

class BoxCollider2D : public Collider2D {
  public:
    Vector2 size{1, 1};

  protected:
    void BuildShape(const Affine2D& m, WorldShape& out) const override;
};

// The radius scales with the larger of the transform's x and y scales.
class CircleCollider2D : public Collider2D {
  public:
    float radius = 0.5f;

  protected:
    void BuildShape(const Affine2D& m, WorldShape& out) const override;
};

// One closed outline of at least three points; fewer points make a shape that touches nothing.
class PolygonCollider2D : public Collider2D {
  public:
    std::vector<Vector2> points;

  protected:
    void BuildShape(const Affine2D& m, WorldShape& out) const override;
};

// A kinematic body: moved by code, never by contacts. Colliders on its object and below belong to it.
class Rigidbody2D : public Component {
  public:
    Vector2 position() const;
    void SetPosition(Vector2 p);
    // Kinematic bodies move at once; the next contact step sees the new position.
    void MovePosition(Vector2 p) { SetPosition(p); }

    void OnEnable() override;
    void OnDisable() override;
};

// The contact pass and the queries; created on first use.
class Physics2DSystem final : public EngineSystem {
  public:
    explicit Physics2DSystem(Engine& engine) : engine_(engine) {}
    void Contacts() override;

    // Queries see enabled colliders on active objects not marked for destruction, triggers included;
    // results come in collider creation order. They look through the contact pass's sorted list, taking
    // the shapes anew first when a collider was enabled or disabled or any transform changed since the
    // last sync, so they see where things are now. A collider's own fields (size, offset, points) changed
    // without moving anything are seen from the next contact step.
    Collider2D* OverlapPoint(Vector2 point, int layerMask);
    void OverlapPointAll(Vector2 point, int layerMask, std::vector<Collider2D*>& out);
    // The nearest collider along the ray (ties: the earlier created). A ray that starts inside a collider
    // hits it at distance 0; a zero direction or distance is a point test.
    RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int layerMask);

    void IgnoreLayerCollision(int layerA, int layerB, bool ignore);
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;

    bool IsTouching(const Collider2D* a, const Collider2D* b) const;
    size_t contactCount() const { return contacts_.size(); }
    size_t colliderCount() const { return colliders_.size(); }

  private:
    friend class Collider2D;
    friend class Rigidbody2D;

    enum class ContactState : uint8_t {
        Pending,  // found by this pass, not yet told to anyone
        Half,     // a's side has heard the enter, b's not yet
        Entered,
    };
    struct Contact {
        Collider2D* a;  // the earlier created
        Collider2D* b;
        uint64_t ida, idb;
        ContactState state = ContactState::Entered;
        uint32_t seen = 0;  // the last pass that found the shapes overlapping
        bool operator<(const Contact& o) const { return ida != o.ida ? ida < o.ida : idb < o.idb; }
    };
    // One collider as the sweep sees it. The list persists from pass to pass in x order, so sorting it
    // again is nearly free; colliders join at its end and leave it when they unregister.
    struct SweepEntry {
        Bounds2D bounds;
        uint8_t flags;  // kTakesPart with kTrigger and kBody as they apply; 0 when it takes no part
        int layer;
        Collider2D* collider;
        Rigidbody2D* body;
        uint64_t id;
    };
    static constexpr uint8_t kTrigger = 1, kBody = 2, kTakesPart = 4;

    void Register(Collider2D* c);
    void Unregister(Collider2D* c);
    void RegisterBody(Rigidbody2D* b);
    void UnregisterBody(Rigidbody2D* b);
    Rigidbody2D* BodyOf(const Collider2D* c) const;
    bool Queryable(const Collider2D* c, int layerMask) const;
    // Ends every contact of `c` with exit calls (the collider is going away).
    void EndContacts(Collider2D* c);
    void Deliver(Collider2D* self, Collider2D* other, bool enter);
    std::vector<Contact>::iterator FindContact(const Contact& key);
    void RebuildBodySlots();
    // Takes every collider's shape from its transform and sorts the list along x.
    void Sync();
    // Before a query: syncs when the list or any transform changed since the last sync.
    void SyncForQuery();
    // The part of the sorted list whose x extents may reach [minX, maxX].
    std::pair<size_t, size_t> Window(float minX, float maxX) const;

    std::vector<Collider2D*> colliders_;  // registered, in creation order
    // Bodies by object: an open-addressed table rebuilt when a body comes or goes (rarely), since the
    // pass looks up every collider's ancestors each frame.
    std::vector<Rigidbody2D*> bodyList_;
    std::vector<std::pair<const GameObject*, Rigidbody2D*>> bodySlots_;
    std::vector<Contact> contacts_;  // sorted
    uint32_t ignore_[32] = {};
    // Scratch of the contact pass, kept to avoid allocating every frame.
    std::vector<SweepEntry> sweep_;
    std::vector<uint32_t> candidates_;
    std::vector<Contact> merged_, exits_, enters_;
    std::vector<uint32_t> contactSlots_;  // the sweep's index of contacts_: position + 1, 0 for empty
    uint32_t pass_ = 0;
    Engine& engine_;
    bool inSync_ = false;         // false once a collider joins or leaves the list after the last sync
    uint64_t syncedChanges_ = 0;  // the engine's transform change count at the last sync
    float widest_ = 0.0f;         // the largest x extent in the list at the last sync
    std::vector<Collider2D*> hits_;
    struct Call {
        Collider2D* self;
        Collider2D* other;
        bool enter;
    };
    std::deque<Call> calls_;
    bool dispatching_ = false;
    std::vector<Component*> targets_;
};

// The static surface over the current engine's 2D physics.
class Physics2D {
  public:
    static constexpr int AllLayers = ~0;
    // Every layer but "Ignore Raycast" (2).
    static constexpr int DefaultRaycastLayers = ~(1 << 2);
    static constexpr float Infinity = std::numeric_limits<float>::infinity();

    static Collider2D* OverlapPoint(Vector2 point, int layerMask = DefaultRaycastLayers);
    static std::vector<Collider2D*> OverlapPointAll(Vector2 point, int layerMask = DefaultRaycastLayers);
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance = Infinity,
                                int layerMask = DefaultRaycastLayers);
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);
};

}  // namespace engine
