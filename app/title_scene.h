#pragma once
// "TitleScene": the title with its progress bar, the box reveal and the dialogue window, and the outside
// service adapters, the games service's among them when the settings say it is present
// ("gamesServicePresent").
#include "engine/core/engine.h"

void RegisterTitleScene(engine::Engine& e);

void BuildTitleScene(bool withGamesService);
