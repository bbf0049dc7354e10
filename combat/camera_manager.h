#pragma once
// The battle camera: a fixed set of virtual cameras of which the one of highest priority is live, their
// framing groups pointed at the field's spawn points and a chosen target, and every camera kept inside the
// battle background's boundary. The scene's main camera is kept for the code that turns screen points into
// world points.
#include <vector>

#include "engine/render/camera.h"
#include "foundation/singletons.h"

// Each value is also the index of its camera in `cameras`.
enum class CameraFocus { Unit = 0, PlayerCastle = 1, EnemyCastle = 2, Wide = 3, Target = 4 };

class CameraManager : public MonoSingleton<CameraManager> {
  public:
    std::vector<engine::Ref<engine::VirtualCamera>> cameras;  // in CameraFocus order
    engine::Ref<engine::TargetGroup> targetGroup;             // both spawn points (targets 0 and 1)
    engine::Ref<engine::TargetGroup> playerGroup;             // optional: the first spawn point
    engine::Ref<engine::TargetGroup> enemyGroup;              // optional: the second spawn point
    engine::Ref<engine::TargetGroup> enemyTargetGroup;        // optional: a chosen target such as a boss
    engine::Ref<engine::Camera> blockCamera;                  // the camera that shows the merge board

    // The scene's main camera, set when the manager wakes.
    static engine::Ref<engine::Camera>& mainCamera();

    void Awake() override;

    // Every camera to priority 10, camera `index` to 20.
    void ChangeCamera(int index);
    void FocusCamera(CameraFocus focus) { ChangeCamera(static_cast<int>(focus)); }
    void SetSpawnPoints(const std::vector<engine::Transform*>& trans);
    void SetTargetPoints(engine::Transform* tran);
    void SetCollider2D(engine::PolygonCollider2D* polygonCollider);
};
