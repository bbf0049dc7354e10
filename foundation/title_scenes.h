#pragma once
// The scenes that start the app: "LoadingScene" (the first scene: the app manager, the top banner and the
// loader that moves on to the title) and "TitleScene" (the title with its progress bar, and the outside
// service adapters, the games service's among them when the settings say it is present:
// "gamesServicePresent").
#include "engine/core/engine.h"

void RegisterTitleScenes(engine::Engine& e);

void BuildLoadingScene();
void BuildTitleScene(bool withGamesService);
