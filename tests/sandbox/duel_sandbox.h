#pragma once
// The duel sandbox's one scene: the practice duel of the test duel scene, offline, with both boards
// stocked once play begins and a few spells cast at the mirror (fire, a lock, a sword) and a reversal on
// the own board, so that markers fly and the effects show.
#include "engine/core/engine.h"

inline constexpr const char* kDuelSandboxScene = "DuelSandbox";

void RegisterDuelSandbox(engine::Engine& e);
