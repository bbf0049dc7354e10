#pragma once
// The settings sandbox: the game from its first scene, with a "Settings" button at the top of the main menu
// that opens the settings window (the menu's own button comes with its top bar).
#include "engine/core/engine.h"

inline constexpr const char* kSettingSandboxScene = "LoadingScene";

void RegisterSettingSandbox(engine::Engine& e);
