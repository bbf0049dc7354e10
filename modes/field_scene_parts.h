#pragma once
// Parts that the field modes' scenes build alike: the merge board's own camera over the bottom of the
// screen with the board's ground, and a bar whose fill shows a value.
#include "engine/render/camera.h"
#include "engine/ui/ui_graphics.h"

namespace field_scene {

// The camera that shows the board standing at `boardAt`, `view` world units half-high, over the screen's
// bottom `top` of `screenHeight` pixels.
engine::Camera* BuildBoardCamera(engine::Vector3 boardAt, float view, float top, float screenHeight);

// A bar: its back and a fill image whose fill amount shows the value.
engine::Image* Bar(engine::GameObject* parent, const char* name, engine::Vector2 at, engine::Vector2 size,
                   const char* fill);

}  // namespace field_scene
