#pragma once
#include "engine/core/engine.h"

// Drawing orders of the screens' canvases: the squad editor over the menu, the hero detail over the editor
// (its cards open it), the reveal over both, the talk window over everything but the app manager's popups.
namespace screen_order {
constexpr int kTopBar = 5;
constexpr int kSquadEditor = 10;
constexpr int kShop = 15;
constexpr int kHeroInfo = 20;
constexpr int kBoxInfo = 24;
constexpr int kSettings = 26;
constexpr int kLevelUp = 28;
constexpr int kBoxReveal = 30;
constexpr int kTalk = 40;
}  // namespace screen_order

// The menu screens' data loaders and scenes.
void RegisterScreens(engine::Engine& e);
