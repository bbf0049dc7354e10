/*
 * Gates presses and clicks on interactability: a press selects the element through UISystem, which
 * holds the selection, and a click fires onClick.
 */
#include "engine/ui/ui_button.h"

#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_system.h"

namespace engine {

bool Selectable::IsInteractable() const {
    if (!interactable || !isActiveAndEnabled()) return false;
    // The walk starts at the object itself; one enabled group with interactable off is enough to
    // refuse.
    for (const GameObject* o = gameObject(); o; o = o->parentObject())
        if (const CanvasGroup* g = o->GetComponent<CanvasGroup>(); g && g->enabled() && !g->interactable)
            return false;
    return true;
}

void Selectable::Select() {
    UISystem::Get().SetSelected(gameObject());
}

bool Selectable::isSelected() const {
    return UISystem::Get().selected() == gameObject();
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (IsInteractable()) Select();
}

void Button::OnPointerClick(PointerEventData&) {
    if (IsInteractable()) onClick.Invoke();
}

}  // namespace engine
