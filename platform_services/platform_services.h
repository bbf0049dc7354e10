#pragma once
#include "engine/core/engine.h"

// The platform-services client's data loaders and scenes.
void RegisterPlatformServices(engine::Engine& e);
