#pragma once
// The overlay scene "HalvexSDK_Home" and the templates of its rows and toasts, laid out from
// data/halvex_sdk.json. The scene is loaded on top of the game's scene; its close button unloads it.
#include "engine/core/engine.h"

namespace HalvexSDK {

inline constexpr const char* kOverlayScene = "HalvexSDK_Home";

// The scene's objects: the canvas with its entry buttons and close button, the main window, the ranking
// window, the update prompt, the detail popup, the mail-compose window, and the gift hook of the main
// window. The windows start slid out (or shrunk), all active.
void BuildOverlayScene();
// The row and toast templates the windows copy.
void RegisterOverlayTemplates(engine::Engine& e);

}  // namespace HalvexSDK
