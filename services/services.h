#pragma once
#include "engine/core/engine.h"

// The outside-service adapters: sets the in-process kits up from the settings' "localServices".
void RegisterServices(engine::Engine& e);
