#pragma once
// A text dump of the visible UI for tests and debugging: one line per active object of the root
// canvases, in draw order, indented two spaces per level:
//
//   Canvas "Canvas" [0,0 720x1280]
//     Image+Button "OK" [310,600 100x40] sprite=button
//       Text "Label" [310,600 100x40] text="OK"
//
// The rect is the screen rect (x, y of the bottom left corner, size). Objects clipped away by a scroll
// view are left out; their children still show when they are inside.
#include <string>

#include "engine/core/game_object.h"

namespace engine {

std::string DumpUI();
// Only the part below `root` (which must be in a canvas to be visible), indented from 0.
std::string DumpUI(const GameObject* root);

}  // namespace engine
