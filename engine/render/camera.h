#pragma once
// Orthographic cameras, virtual cameras and the brain that lets the live virtual camera drive a camera.
//
// A camera looks along +z at the plane through its x and y (its rotation is not used). Screen points are
// pixels with the origin at the bottom left; the screen size is the engine's setting. A point's z on the
// screen side is its distance in front of the camera (world z − camera z).
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/physics2d.h"

namespace engine {

class VirtualCamera;

class Camera : public Component {
  public:
    float orthographicSize = 5.0f;  // half the view height in world units
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
    float depth = 0.0f;     // cameras draw in increasing depth
    int cullingMask = ~0;   // layers it shows
    Rect rect{0, 0, 1, 1};  // its part of the screen, in viewport units

    Rect pixelRect() const;
    float aspect() const;  // width / height of its part of the screen
    Vector2 viewSize() const { return {orthographicSize * 2.0f * aspect(), orthographicSize * 2.0f}; }

    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;

    // The first enabled camera tagged "MainCamera" on an active object, else the first enabled camera
    // (creation order); null when there is none.
    static Camera* main();
    static std::vector<Camera*> allCameras();

    void OnEnable() override;
    void OnDisable() override;
};

// Transforms framed together, each with a weight (0 leaves it out) and a radius.
class TargetGroup : public Component {
  public:
    struct Target {
        Ref<Transform> target;
        float weight = 1.0f;
        float radius = 0.0f;
    };
    std::vector<Target> targets;

    void AddMember(Transform* t, float weight = 1.0f, float radius = 0.0f);
    void RemoveMember(Transform* t);
    int FindMember(const Transform* t) const;  // -1 when absent
    // No live member with a positive weight.
    bool IsEmpty() const;
    // The box around every live member with a positive weight (radius included).
    Bounds2D BoundingBox() const;
    Vector2 Position() const { return BoundingBox().center(); }
};

// A view the brain can give to its camera. The live one is the enabled one of highest priority; among
// equals, the one enabled last.
class VirtualCamera : public Component {
  public:
    int priority = 10;
    // What it looks at, first found: the target group (framed by position and size), the follow target
    // (its position), else the virtual camera's own position.
    Ref<TargetGroup> targetGroup;
    Ref<Transform> follow;
    // Added to the point it looks at (the group's centre or the follow target), before the bounding shape.
    Vector2 trackedOffset;
    float orthographicSize = 5.0f;
    // With a target group: the share of the view height (or width) the group fills, and the size limits.
    float groupFramingSize = 0.8f;
    float minOrthographicSize = 1.0f;
    float maxOrthographicSize = 5000.0f;
    // A box or polygon collider the view is kept inside (its geometry is used even when it is disabled).
    // A view larger than the shape is centred on the shape's bounds along that axis.
    Ref<Collider2D> boundingShape;

    struct State {
        Vector2 position;
        float orthographicSize = 5.0f;
    };
    State ComputeState(float aspect) const;
    bool IsLive() const;

    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class CameraSystem;
    uint64_t enableSerial_ = 0;
};

// On a camera: each LateUpdate, the live virtual camera sets the camera's x, y and size (z is kept).
class CameraBrain : public Component {
  public:
    // Seconds of an eased blend from the old view when the live camera changes; 0 cuts.
    float blendTime = 0.0f;

    VirtualCamera* activeVirtualCamera() const { return active_.get(); }
    bool isBlending() const { return blendElapsed_ < blendTime && blendTime > 0.0f; }
    // One update of `dt` scaled seconds; LateUpdate calls it.
    void UpdateCamera(float dt);
    void LateUpdate() override;

  private:
    Ref<VirtualCamera> active_;
    VirtualCamera::State blendFrom_;
    VirtualCamera::State last_;
    bool hasLast_ = false;
    float blendElapsed_ = 0.0f;
};

class CameraSystem final : public EngineSystem {
  public:
    explicit CameraSystem(Engine&) {}
    Camera* Main() const;
    const std::vector<Camera*>& cameras() const { return cameras_; }
    VirtualCamera* Live() const;

  private:
    friend class Camera;
    friend class VirtualCamera;
    std::vector<Camera*> cameras_;  // creation order
    std::vector<VirtualCamera*> virtualCameras_;
    uint64_t enableCounter_ = 0;
};

}  // namespace engine
