#pragma once
// The sandbox's combat scene: a skirmish on the battle background. Both sides' castles stand at the spawn
// points; the player's side sends a hero whenever the SP gauge holds its tier, the enemy's on a timer, and
// they fight until a castle falls. Space fires the player castle's skill.
#include "engine/core/engine.h"

inline constexpr const char* kCombatSandboxScene = "CombatSandbox";

void RegisterCombatSandbox(engine::Engine& e);
