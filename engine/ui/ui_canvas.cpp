/*
 * Fits root canvases to the configured screen size and finds the canvas at the top of a hierarchy.
 * Waking a canvas brings up the UI system and then sizes the rect; CreateCanvas also sizes it
 * directly, which is harmless because CoverScreen sets the same absolute values each time.
 */
#include "engine/ui/ui_canvas.h"

#include "engine/core/engine.h"
#include "engine/ui/ui_rect_transform.h"
#include "engine/ui/ui_system.h"

namespace engine {

void Canvas::Awake() {
    Engine::Get().System<UISystem>();  // routing and drawing exist once there is a canvas
    CoverScreen();
}

void Canvas::CoverScreen() {
    if (!isRootCanvas()) return;
    Engine& e = Engine::Get();
    RectTransform* rt = GetRectTransform(gameObject());
    if (!rt) {
        Log::Error("Canvas '" + name() + "' needs a RectTransform");
        return;
    }
    const float w = static_cast<float>(e.config().screenWidth);
    const float h = static_cast<float>(e.config().screenHeight);
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetPivot({0.5f, 0.5f});
    rt->SetSizeDelta({w, h});
    rt->SetLocalScale(Vector3::one());
    rt->SetRotation(Quaternion::identity());
    // With the pivot at the centre, the centre is what gets placed: a 720x1280 screen puts it at
    // (360, 640), so the rect spans 0..720 and 0..1280.
    rt->SetPosition({w * 0.5f, h * 0.5f, 0.0f});
}

bool Canvas::isRootCanvas() const {
    GameObject* p = gameObject()->parentObject();
    return !p || !p->GetComponentInParent<Canvas>(true);
}

Canvas* Canvas::RootCanvasOf(const GameObject* go) {
    Canvas* found = nullptr;
    // Each canvas found higher up replaces the last, so the outermost wins.
    for (const GameObject* o = go; o; o = o->parentObject())
        if (Canvas* c = o->GetComponent<Canvas>()) found = c;
    return found;
}

GameObject* CreateCanvas(std::string name, int sortingOrder) {
    GameObject* go = GameObject::Create(std::move(name));
    go->AddComponent<RectTransform>();
    auto* canvas = go->AddComponent<Canvas>();
    canvas->sortingOrder = sortingOrder;
    canvas->CoverScreen();  // now, so that a scene builder lays out children against the screen
    return go;
}

}  // namespace engine
