#pragma once
// The first scene of the app, "LoadingScene": the app manager, the top banner and the loader that moves on
// to the title.
#include "engine/core/engine.h"

void RegisterLoadingScene(engine::Engine& e);

void BuildLoadingScene();
