#pragma once
#include "engine/core/engine.h"

// The menu screens' data loaders and scenes.
void RegisterScreens(engine::Engine& e);
