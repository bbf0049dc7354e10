#pragma once
#include "engine/core/engine.h"

// The single-player battle modes' scenes.
void RegisterModes(engine::Engine& e);

// The stage battle's scene, "StageBattleScene".
void BuildStageBattleScene();

// The idle run's scene, "IdleBattleScene".
void BuildIdleBattleScene();
