#pragma once
// Puts the world (sprites, skeletons, live particle effects) into the frame's draw list in screen pixels:
// once per enabled camera, by camera depth, each showing the layers of its culling mask inside its
// viewport; within a camera, by sorting order and then creation order. The clear colour is the main
// camera's background.
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/draw_list.h"

namespace engine {

class Camera;

// One camera's mapping from world units to screen pixels.
struct WorldView {
    const Camera* camera = nullptr;
    Rect pixelRect;  // the camera's part of the screen
    Vector2 center;  // world point at the middle of pixelRect
    float pixelsPerUnit = 1.0f;
    bool clipToRect = false;  // the camera covers only part of the screen

    Vector2 WorldToScreen(Vector2 world) const {
        return pixelRect.center() + (world - center) * pixelsPerUnit;
    }
    // A quad of `size` world units centred on `localCenter` of `t` (scale, rotation and position
    // honoured; a negative scale flips). Off-screen quads are skipped.
    void AddQuad(DrawList& out, const Transform& t, Vector2 localCenter, Vector2 size, DrawCommand cmd) const;
};

// Implemented by the components that draw into the world.
class WorldDrawable {
  public:
    virtual ~WorldDrawable() = default;
    virtual int drawSortingOrder() const = 0;
    virtual void CollectWorldDraw(const WorldView& view, DrawList& out) const = 0;
};

class WorldRenderer final : public EngineSystem, public DrawSource {
  public:
    explicit WorldRenderer(Engine& e);
    int drawOrder() const override { return 0; }
    void CollectDraw(DrawList& out) override;

    void Add(Component* owner, WorldDrawable* drawable);
    void Remove(Component* owner);
    size_t drawableCount() const { return items_.size(); }

  private:
    struct Item {
        Component* owner;
        WorldDrawable* drawable;
    };
    struct Sorted {
        int order;
        uint64_t id;
        const WorldDrawable* drawable;
    };
    std::vector<Item> items_;
    std::vector<Sorted> scratch_;
};

}  // namespace engine
