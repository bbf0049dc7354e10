#pragma once
// The scenes that start the app: "LoadingScene" (the first scene: the app manager, the top banner and the
// loader that moves on to the title) and "TitleScene" (the title with its progress bar, and the
// games-service adapter when the settings say the games service is present: "gamesServicePresent").
#include "engine/core/engine.h"

void RegisterTitleScenes(engine::Engine& e);

void BuildLoadingScene();
void BuildTitleScene(bool withGamesService);
