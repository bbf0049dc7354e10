#pragma once
// A sprite in the world: a picture by name (or a placeholder the renderer styles by that name), centred
// on its object, `size` world units before the transform's scale.
#include <string>

#include "engine/render/world_renderer.h"

namespace engine {

class SpriteRenderer : public Component, public WorldDrawable {
  public:
    std::string sprite;
    Color color = Color::white();
    bool flipX = false, flipY = false;
    int sortingOrder = 0;
    Vector2 size{1, 1};

    int drawSortingOrder() const override { return sortingOrder; }
    void CollectWorldDraw(const WorldView& view, DrawList& out) const override;
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
