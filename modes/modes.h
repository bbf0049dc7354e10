#pragma once
#include "engine/engine.h"

// The single-player battle modes' scenes.
void RegisterModes(engine::Engine& e);
