/*
 * Registers the sprite with the world renderer while enabled and, when asked for draws, hands the
 * view one quad unless it is fully transparent.
 */
#include "engine/animation/sprite_renderer.h"

namespace engine {

void SpriteRenderer::CollectWorldDraw(const WorldView& view, DrawList& out) const {
    if (color.a <= 0.0f) return;
    DrawCommand cmd;
    cmd.sprite = sprite;
    cmd.color = color;
    cmd.flipX = flipX;
    cmd.flipY = flipY;
    view.AddQuad(out, *transform(), {0, 0}, size, std::move(cmd));
}

void SpriteRenderer::OnEnable() {
    Engine::Get().System<WorldRenderer>().Add(this, this);
}

void SpriteRenderer::OnDisable() {
    // Looks the renderer up without creating one.
    if (auto* r = Engine::Get().FindSystem<WorldRenderer>()) r->Remove(this);
}

}  // namespace engine
