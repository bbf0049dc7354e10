/*
 * Builds a battle's scene objects in dependency order: the app manager first, then the main
 * camera, the two spawn points, and the battle camera with its groups and views. The battle camera
 * gets its groups before its views, because four of the five views copy a group reference as they
 * are made. Spawn points and the opening focus come last, when the list of views is full. The
 * pools fill during later frames, so a caller steps the engine until the pool check holds before
 * spawning.
 */
#include "tests/support/battle/battle_field.h"

#include "combat/camera_manager.h"
#include "engine/render/camera.h"
#include "foundation/app_manager.h"
#include "foundation/object_pooler.h"

namespace testsupport {

CameraManager* BuildBattleField(const BattleFieldLayout& layout) {
    BuildAppManager();
    engine::GameObject* cameraObject = engine::GameObject::Create("Main Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->transform()->SetPosition(layout.cameraAt);
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->orthographicSize = layout.cameraSize;
    camera->backgroundColor = {0.36f, 0.55f, 0.74f, 1};
    cameraObject->AddComponent<engine::CameraBrain>();

    engine::GameObject* points = engine::GameObject::Create("SpawnPoints");
    engine::GameObject* playerPoint = engine::GameObject::Create("PlayerSpawn", points);
    playerPoint->transform()->SetPosition(layout.playerSpawn);
    engine::GameObject* enemyPoint = engine::GameObject::Create("EnemySpawn", points);
    enemyPoint->transform()->SetPosition(layout.enemySpawn);

    engine::GameObject* root = engine::GameObject::Create("CameraManager");
    auto* manager = root->AddComponent<CameraManager>();
    // Each group is a new child of the battle camera's object, handed back as a reference that
    // both the manager and a view can hold.
    auto group = [&](const char* name) {
        auto* g = engine::GameObject::Create(name, root)->AddComponent<engine::TargetGroup>();
        return engine::Ref<engine::TargetGroup>(g);
    };
    manager->targetGroup = group("TargetGroup");
    manager->playerGroup = group("PlayerGroup");
    manager->enemyGroup = group("EnemyGroup");
    manager->enemyTargetGroup = group("EnemyTargetGroup");
    const char* names[] = {"Unit", "PlayerCastle", "EnemyCastle", "Wide", "Target"};
    // Runs parallel to the names: entry i frames view i. The entry at 3 only keeps the two arrays
    // aligned, since the loop gives that view no group.
    const engine::Ref<engine::TargetGroup>* frames[] = {&manager->targetGroup, &manager->playerGroup,
                                                        &manager->enemyGroup, &manager->targetGroup,
                                                        &manager->enemyTargetGroup};
    for (int i = 0; i < 5; ++i) {
        engine::GameObject* v = engine::GameObject::Create(std::string("CM ") + names[i], root);
        v->transform()->SetPosition({layout.cameraAt.x, layout.cameraAt.y, 0});
        auto* view = v->AddComponent<engine::VirtualCamera>();
        // Current, minimum and maximum size are equal, so with the default layout all three are
        // 6.0 and the view has no zoom range.
        view->orthographicSize = layout.cameraSize;
        view->minOrthographicSize = layout.cameraSize;
        view->maxOrthographicSize = layout.cameraSize;
        // The wide view looks over the whole field; the others follow their groups.
        if (i != 3) view->targetGroup = *frames[i];
        manager->cameras.emplace_back(view);
    }
    // The order matters: the player's point first, the enemy's second.
    manager->SetSpawnPoints({playerPoint->transform(), enemyPoint->transform()});
    manager->FocusCamera(CameraFocus::Wide);
    return manager;
}

bool PoolsLoaded() {
    ObjectPooler* units = ObjectPooler::Instance();
    ObjectFastPooler* effects = ObjectFastPooler::Instance();
    return units && effects && units->isLoadComplete && effects->isLoadComplete;
}

}  // namespace testsupport
