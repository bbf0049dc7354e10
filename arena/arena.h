#pragma once
// The online arena's part of the game: its scenes.
#include "engine/core/engine.h"

void RegisterArena(engine::Engine& e);
