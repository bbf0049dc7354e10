#pragma once
// Canvases: roots of UI hierarchies. A root canvas covers the screen (canvas pixels are screen pixels,
// origin bottom left, y up); canvases draw above the world in order of `sortingOrder`, then of creation.
#include <string>

#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace engine {

class Canvas : public Component {
  public:
    int sortingOrder = 0;

    // Root canvases size their rect transform to the screen.
    void Awake() override;
    void CoverScreen();
    // No canvas above it.
    bool isRootCanvas() const;
    // The root canvas this object draws in, or null.
    static Canvas* RootCanvasOf(const GameObject* go);
};

// Fades, and stops interaction or hits, for everything below it.
class CanvasGroup : public Component {
  public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
};

// A root object with a rect transform and a canvas, covering the screen.
GameObject* CreateCanvas(std::string name, int sortingOrder = 0);

}  // namespace engine
