#pragma once
#include "engine/engine.h"

// The menu screens' data loaders and scenes.
void RegisterScreens(engine::Engine& e);
