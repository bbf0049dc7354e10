/*
 * Builds the board's camera with its ground and the value bar from measures the caller passes in,
 * so modes that divide the screen differently can share them; neither function keeps any state.
 */
#include "modes/field_scene_parts.h"

#include <string>

#include "engine/animation/sprite_renderer.h"
#include "screens/ui_parts.h"

namespace field_scene {

engine::Camera* BuildBoardCamera(engine::Vector3 boardAt, float view, float top, float screenHeight) {
    engine::GameObject* go = engine::GameObject::Create("BlockCamera");
    go->transform()->SetPosition({boardAt.x, boardAt.y, -10});
    auto* camera = go->AddComponent<engine::Camera>();
    camera->orthographicSize = view;
    camera->depth = 1;
    // With a top of 600 on a 1280 high screen the viewport is the lowest 0.47 of it. Both values
    // must be in the same pixels, as their ratio is what counts.
    camera->rect = {0, 0, 1, top / screenHeight};
    // The board's own ground under the cells.
    engine::GameObject* floor = engine::GameObject::Create("BoardFloor");
    floor->transform()->SetPosition(boardAt);
    auto* sprite = floor->AddComponent<engine::SpriteRenderer>();
    sprite->sprite = "bg_board_floor";
    sprite->size = {12, 8};
    sprite->sortingOrder = -100;
    return camera;
}

engine::Image* Bar(engine::GameObject* parent, const char* name, engine::Vector2 at, engine::Vector2 size,
                   const char* fill) {
    using namespace ui_parts;
    engine::GameObject* back = Box(name, parent, at, size);
    Picture(back, std::string(fill) + "_back");
    // The fill leaves a 3 pixel rim of the back on each side, so the size has to be more than 6
    // both ways.
    engine::Image* image = Picture(Box("Fill", back, {0, 0}, {size.x - 6, size.y - 6}), fill);
    image->type = engine::Image::Type::Filled;
    image->fillMethod = engine::FillMethod::Horizontal;
    return image;
}

}  // namespace field_scene
