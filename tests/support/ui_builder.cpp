/*
 * Builds UI objects in layers: UIBox makes the placed object, AddImage and AddText put one
 * component on an existing object, and MakeButton combines a box, an image and a button.
 */
#include "tests/support/ui_builder.h"

namespace testsupport {

engine::GameObject* UIBox(std::string name, engine::GameObject* parent, engine::Rect r) {
    engine::GameObject* go = engine::CreateUIObject(std::move(name), parent);
    auto* rt = engine::GetRectTransform(go);
    // With both anchors on the parent's corner, the size delta is the full size and the position
    // is the offset from that corner.
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetPivot({0, 0});
    rt->SetSizeDelta({r.width, r.height});
    rt->SetAnchoredPosition({r.x, r.y});
    return go;
}

engine::Image* AddImage(engine::GameObject* go, std::string sprite) {
    auto* img = go->AddComponent<engine::Image>();
    img->sprite = engine::Sprite(std::move(sprite));
    return img;
}

engine::Text* AddText(engine::GameObject* go, std::string text) {
    auto* t = go->AddComponent<engine::Text>();
    t->text = std::move(text);
    return t;
}

engine::Button* MakeButton(std::string name, engine::GameObject* parent, engine::Rect r, int* clicks) {
    engine::GameObject* go = UIBox(std::move(name), parent, r);
    AddImage(go, "button");
    auto* b = go->AddComponent<engine::Button>();
    // The listener keeps the bare pointer, so the counter must outlive any click; null adds no
    // listener.
    if (clicks) b->onClick.AddListener([clicks] { ++*clicks; });
    return b;
}

}  // namespace testsupport
