#pragma once
// The UI's frame work: draws the canvases (a draw source above the world) and routes the pointer and
// the typed text to UI elements at the input step.
//
// Drawing: root canvases by sorting order, then creation; inside one, depth first in sibling order;
// only active objects and enabled graphics. Scroll views clip what lies in their viewport.
// Pointer: the topmost raycast-target graphic under the pointer is hit (reverse draw order); events go
// to the nearest handler from it upwards. A press and a release on the same handler click it, also
// inside one frame; a drag past `dragThreshold` pixels goes to the nearest drag handler and cancels the
// click. As with touch, the pointer enters objects while pressed and leaves them at the release.
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/draw_list.h"
#include "engine/ui/ui_events.h"

namespace engine {

class Canvas;
class Graphic;
class ScrollRect;

class UISystem final : public EngineSystem, public DrawSource {
  public:
    explicit UISystem(Engine& e);
    // The current engine's, made on first use.
    static UISystem& Get();

    int drawOrder() const override { return 100; }
    void CollectDraw(DrawList& out) override;
    void InputApplied() override;

    // An object drawn in a root canvas, in draw order: its depth below the canvas, the product of the
    // canvas groups' alphas, whether canvas groups let it be hit, and the rect it is clipped to.
    struct Element {
        GameObject* go = nullptr;
        int depth = 0;
        float alpha = 1.0f;
        bool blocksRaycasts = true;
        bool clipped = false;
        Rect clip;
        // Its enabled graphics (an object normally has one): the first, and how many there are.
        Graphic* graphic = nullptr;
        int graphicCount = 0;
        std::vector<Graphic*> Graphics() const;
    };
    std::vector<Element> VisibleElements() const;
    std::vector<Canvas*> RootCanvases() const;

    // Objects of the raycast-target graphics under a screen point, topmost first.
    std::vector<GameObject*> RaycastAll(Vector2 screen) const;
    GameObject* Raycast(Vector2 screen) const;

    // The selected element (an input field takes the typed text while selected).
    GameObject* selected() const { return selected_.get(); }
    void SetSelected(GameObject* go);

    const PointerEventData& pointer() const { return data_; }
    float dragThreshold = 10.0f;

  private:
    void Visit(GameObject* go, int depth, Element ctx, const ScrollRect* parentScroll,
               std::vector<Element>& out) const;
    void ProcessPress(GameObject* hit);
    void ProcessMove(GameObject* hit);
    void ProcessDrag();
    void ProcessRelease(GameObject* hit);
    void UpdateEnter(GameObject* target);
    void Fill();

    enum class Kind : uint8_t { Other, Graphic, CanvasGroup, ScrollRect };
    Kind KindOf(const Component* c) const;

    Engine& engine_;
    // What each component class is to the UI, found once per class: type checks cost most of a frame's
    // walk over the UI otherwise.
    mutable std::unordered_map<const std::type_info*, Kind> kinds_;
    PointerEventData data_;
    Ref<GameObject> press_, drag_, enter_, selected_;
};

}  // namespace engine
