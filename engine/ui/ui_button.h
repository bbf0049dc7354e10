#pragma once
// Elements the player works: a selectable base (interactable flag, selection) and the button.
#include "engine/core/component.h"
#include "engine/ui/ui_events.h"
#include "engine/ui/ui_graphics.h"

namespace engine {

class Selectable : public Component, public IPointerDownHandler {
  public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;  // the graphic that shows the element (optional)

    // Its own flag, enabled on an active object, and no canvas group above it stops interaction.
    bool IsInteractable() const;
    // Makes it the UI's selected element.
    void Select();
    bool isSelected() const;

    // A press selects an interactable element.
    void OnPointerDown(PointerEventData& e) override;
    virtual void OnSelect() {}
    virtual void OnDeselect() {}
};

class Button : public Selectable, public IPointerClickHandler {
  public:
    UIEvent<> onClick;

    // A non-interactable button still takes the click (so nothing below gets it) and ignores it.
    void OnPointerClick(PointerEventData& e) override;
};

}  // namespace engine
