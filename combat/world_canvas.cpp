/*
 * Recomputes the canvas scale and position from the camera and parent, keeping nothing between
 * calls.
 */
#include "combat/world_canvas.h"

void WorldCanvas::LateUpdate() {
    engine::Camera* camera = worldCamera.get();
    engine::Transform* parent = transform()->parent();
    if (!camera || !parent) return;
    const engine::Vector3 screen = camera->WorldToScreenPoint(parent->position() + offset);
    const float pixelsPerUnit = camera->pixelRect().height / (2.0f * camera->orthographicSize);
    const float scale = pixelsPerUnit / unitPixels;
    const engine::Vector3 p = parent->lossyScale();
    // Divides out the parent's scale: a target of 0.5 under a parent scaled 2 gives 0.25. A zero
    // axis skips the division.
    auto part = [scale](float s) { return s != 0.0f ? scale / s : scale; };
    transform()->SetLocalScale({part(p.x), part(p.y), 1.0f});
    transform()->SetPosition({screen.x, screen.y, 0.0f});
}
