#pragma once
// The sandbox's one scene: the battle field, both sides' units, a row of board figures, and Space for a
// round of scripted hits (each unit takes one from a hero of the other side, the skills taking turns).
#include "engine/core/engine.h"

inline constexpr const char* kCombatSandboxScene = "CombatSandbox";

void RegisterCombatSandbox(engine::Engine& e);
