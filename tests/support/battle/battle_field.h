#pragma once
// The field a battle is fought on, as the harness and the sandbox build it: the app manager with both
// pools, the main camera with its brain, and the battle camera with its five views over two spawn points.
#include "engine/core/engine.h"

class CameraManager;

namespace testsupport {

struct BattleFieldLayout {
    engine::Vector3 playerSpawn{-4, 0, 0};
    engine::Vector3 enemySpawn{4, 0, 0};
    float cameraSize = 6.0f;
    engine::Vector3 cameraAt{0, 3.5f, -10};
};

// Builds the field into the scene being built; returns its battle camera.
CameraManager* BuildBattleField(const BattleFieldLayout& layout = {});

// True once both pools have made their copies.
bool PoolsLoaded();

}  // namespace testsupport
