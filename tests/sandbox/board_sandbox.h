#pragma once
// The board sandbox's one scene: the merge board played with the player's squad. A drag swipes, a tap names
// the tile under the finger, the arrow keys swipe too; U undoes a move, B adds a box, E an enemy tile. The
// score and the board's counters are shown above it, the skill buttons below (a fresh player gets a few of
// each skill item, and SP stays full).
#include "engine/core/engine.h"

inline constexpr const char* kBoardSandboxScene = "BoardSandbox";

void RegisterBoardSandbox(engine::Engine& e);
