#pragma once
// The whole game registered on an engine: each library's data loaders, content checks, scenes, templates
// and the hooks through which the lower libraries reach the higher ones, lowest library first.
#include "engine/core/engine.h"

void RegisterGame(engine::Engine& e);
