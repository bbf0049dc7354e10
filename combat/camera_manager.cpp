/*
 * Chooses the active virtual camera by priority and passes the stage's points and outline to the
 * cameras and their target groups. The main camera is kept per engine and looked up in Awake.
 */
#include "combat/camera_manager.h"

namespace {

struct CameraState {
    engine::Ref<engine::Camera> mainCamera;
};

// Target `index` of a group becomes `t`; the group grows to hold it.
void SetMember(engine::TargetGroup* group, size_t index, engine::Transform* t) {
    if (!group) return;
    // The group only grows, so members already set keep their index.
    if (group->targets.size() <= index) group->targets.resize(index + 1);
    group->targets[index].target = t;
}

}  // namespace

engine::Ref<engine::Camera>& CameraManager::mainCamera() {
    return PerEngine<CameraState>().mainCamera;
}

void CameraManager::Awake() {
    mainCamera() = engine::Camera::main();
}

void CameraManager::ChangeCamera(int index) {
    for (auto& camera : cameras)
        if (engine::VirtualCamera* c = camera.get()) c->priority = 10;
    // An index out of range leaves every camera at the same priority, 10, with none raised.
    if (index < 0 || static_cast<size_t>(index) >= cameras.size()) return;
    if (engine::VirtualCamera* c = cameras[static_cast<size_t>(index)].get()) c->priority = 20;
}

void CameraManager::SetSpawnPoints(const std::vector<engine::Transform*>& trans) {
    if (trans.size() >= 1) {
        SetMember(targetGroup.get(), 0, trans[0]);
        SetMember(playerGroup.get(), 0, trans[0]);
    }
    // The enemy's point is member 1 of the shared group but member 0 of its own.
    if (trans.size() >= 2) {
        SetMember(targetGroup.get(), 1, trans[1]);
        SetMember(enemyGroup.get(), 0, trans[1]);
    }
}

void CameraManager::SetTargetPoints(engine::Transform* tran) {
    SetMember(enemyTargetGroup.get(), 0, tran);
}

void CameraManager::SetCollider2D(engine::PolygonCollider2D* polygonCollider) {
    for (auto& camera : cameras)
        if (engine::VirtualCamera* c = camera.get()) c->boundingShape = polygonCollider;
}
