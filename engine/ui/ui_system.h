#pragma once
// The UI's frame work: draws the canvases (a draw source above the world) and routes the pointer and
// the typed text to UI elements at the input step.
//
// Drawing: root canvases by sorting order, then creation; inside one, depth first in sibling order;
// only active objects and enabled graphics. Scroll views clip what lies in their viewport.
// Pointer: the topmost raycast-target graphic under the pointer is hit (reverse draw order); events go
// to the nearest handler from it upwards. Hit tests walk the element list made by the first test of
// the frame (the input step's, as a rule) and reuse it for the rest of the frame: places, sizes,
// activity, destruction and raycast targets are read at each test, while an element made, shown or
// moved to another parent later in the frame is hit from the next frame on. A press and a release on the same
// handler click it, also inside one frame; a drag past `dragThreshold` pixels goes to the nearest drag
// handler and cancels the click. As with touch, the pointer enters objects while pressed and leaves them at
// the release.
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
    void BeginFrame() override { hitListMade_ = false; }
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
    // The topmost of them, or null.
    GameObject* Raycast(Vector2 screen) const;

    // The selected element (an input field takes the typed text while selected).
    GameObject* selected() const { return selected_.get(); }
    void SetSelected(GameObject* go);

    const PointerEventData& pointer() const { return data_; }
    float dragThreshold = 10.0f;

  private:
    void Visit(GameObject* go, int depth, Element ctx, const ScrollRect* parentScroll,
               std::vector<Element>& out) const;
    void CollectElements(std::vector<Element>& out) const;
    // The frame's element list for hit tests, made on first use.
    void MakeHitList() const;
    bool Hits(size_t index, Vector2 screen) const;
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
    // The hit-test list, with handles that tell whether an element or its graphic went since.
    struct HitHandles {
        Ref<GameObject> go;
        Ref<Graphic> graphic;
    };
    mutable std::vector<Element> hitList_;
    mutable std::vector<HitHandles> hitHandles_;
    mutable bool hitListMade_ = false;
    std::vector<Element> drawList_;  // the drawing step's, kept to reuse its storage
    PointerEventData data_;
    Ref<GameObject> press_, drag_, enter_, selected_;
};

}  // namespace engine
