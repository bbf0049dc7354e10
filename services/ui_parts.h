#pragma once
// Small builders of the adapters' scaffolding interface: boxes placed from their parent's bottom left,
// labels and buttons with a placeholder picture.
#include <string>

#include "engine/ui/ui.h"

namespace ui_parts {

// A box anchored at its parent's bottom left, at (x, y) with size (w, h).
inline engine::GameObject* Box(const char* name, engine::GameObject* parent, engine::Rect r) {
    engine::GameObject* go = engine::CreateUIObject(name, parent);
    engine::RectTransform* rt = engine::GetRectTransform(go);
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetPivot({0, 0});
    rt->SetSizeDelta({r.width, r.height});
    rt->SetAnchoredPosition({r.x, r.y});
    return go;
}

// A text filling its parent; texts from outside show as they are, colour tags included.
inline engine::Text* Label(engine::GameObject* parent, const std::string& text, int size,
                           engine::TextAlign align) {
    engine::GameObject* go = engine::CreateUIObject("Text", parent);
    engine::RectTransform* rt = engine::GetRectTransform(go);
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetSizeDelta({-12, -8});
    auto* t = go->AddComponent<engine::Text>();
    t->text = text;
    t->fontSize = size;
    t->alignment = align;
    t->richText = false;
    return t;
}

inline engine::Button* Button(const char* name, engine::GameObject* parent, engine::Rect r,
                              const std::string& text, const char* sprite = "btn_service") {
    engine::GameObject* go = Box(name, parent, r);
    go->AddComponent<engine::Image>()->sprite = engine::Sprite(sprite);
    auto* button = go->AddComponent<engine::Button>();
    Label(go, text, 22, engine::TextAlign::MiddleCenter);
    return button;
}

}  // namespace ui_parts
