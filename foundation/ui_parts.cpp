/*
 * Builds menu pieces out of engine UI objects and their components. Box makes an object of a fixed
 * size and Cover one that fills its parent; the larger builders start from these and put Picture,
 * Label or scrolling parts on them. The parent owns no extra state here: each builder returns the
 * component or object its caller will go on to set up.
 */
#include "foundation/ui_parts.h"

namespace ui_parts {

engine::GameObject* Box(std::string name, engine::GameObject* parent, engine::Vector2 position,
                        engine::Vector2 size) {
    return engine::CreateUIObject(std::move(name), parent, position, size);
}

void Stretch(engine::GameObject* go) {
    engine::RectTransform* rt = engine::GetRectTransform(go);
    // The anchors sit on the parent's opposite corners and the size delta adds to that span, so
    // zero means exactly the parent's size: in a 400 by 300 parent, 400 + 0 by 300 + 0.
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetSizeDelta({0, 0});
    rt->SetAnchoredPosition({0, 0});
}

engine::GameObject* Cover(std::string name, engine::GameObject* parent) {
    engine::GameObject* go = engine::CreateUIObject(std::move(name), parent);
    Stretch(go);
    return go;
}

engine::ListView* VerticalList(std::string name, engine::GameObject* parent, engine::Vector2 position,
                               engine::Vector2 size, float spacing) {
    engine::GameObject* view = Box(std::move(name), parent, position, size);
    // Fully clear, yet present so that drags between the rows have something to hit.
    view->AddComponent<engine::Image>()->color = engine::Color(0, 0, 0, 0);
    auto* scroll = view->AddComponent<engine::ScrollRect>();
    scroll->horizontal = false;
    scroll->movementType = engine::ScrollRect::MovementType::Clamped;
    scroll->content = engine::GetRectTransform(engine::CreateUIObject("Content", view));
    auto* list = view->AddComponent<engine::ListView>();
    list->spacing = spacing;
    return list;
}

engine::ScrollRect* VerticalScroll(engine::GameObject* view, float height) {
    view->AddComponent<engine::Image>()->color = engine::Color(0, 0, 0, 0);
    auto* scroll = view->AddComponent<engine::ScrollRect>();
    scroll->horizontal = false;
    scroll->movementType = engine::ScrollRect::MovementType::Clamped;
    engine::RectTransform* content = engine::GetRectTransform(engine::CreateUIObject("Content", view));
    // Both anchors lie on the parent's top edge, from left to right. The width is therefore the
    // view's own plus 0, and the height is just the `height` given; the pivot at the top makes
    // position 0 hang the content from that edge.
    content->SetAnchors({0, 1}, {1, 1});
    content->SetPivot({0.5f, 1});
    content->SetSizeDelta({0, height});
    content->SetAnchoredPosition({0, 0});
    scroll->content = content;
    return scroll;
}

engine::Scrollbar* VerticalScrollbar(engine::GameObject* parent, engine::Vector2 position,
                                     engine::Vector2 size, engine::ScrollRect* scroll) {
    engine::GameObject* track = Box("Scrollbar", parent, position, size);
    Picture(track, "bar_scroll_back", true);
    auto* bar = track->AddComponent<engine::Scrollbar>();
    bar->direction = engine::Scrollbar::Direction::BottomToTop;
    engine::GameObject* handle = Cover("Handle", track);
    Picture(handle, "bar_scroll", true);
    bar->handleRect = engine::GetRectTransform(handle);
    // Linked last, once the bar has its direction and handle. A null scroll leaves a bar that
    // drives nothing yet.
    if (scroll) scroll->SetVerticalScrollbar(bar);
    return bar;
}

engine::Image* Picture(engine::GameObject* go, std::string sprite, bool takesPointer) {
    auto* image = go->AddComponent<engine::Image>();
    image->sprite = engine::Sprite(std::move(sprite));
    // When false, pointer hits pass through the picture to whatever lies behind it.
    image->raycastTarget = takesPointer;
    return image;
}

engine::Text* Label(engine::GameObject* go, std::string_view text, int fontSize, engine::TextAlign align) {
    auto* label = go->AddComponent<engine::Text>();
    label->text = std::string(text);
    label->fontSize = fontSize;
    label->alignment = align;
    // A label often covers a button or field; if it took the pointer, the press would not reach
    // the picture underneath.
    label->raycastTarget = false;
    return label;
}

engine::Text* ChildLabel(engine::GameObject* parent, std::string_view text, int fontSize,
                         engine::TextAlign align) {
    return Label(Cover("Label", parent), text, fontSize, align);
}

engine::Button* Button(std::string name, engine::GameObject* parent, engine::Vector2 position,
                       engine::Vector2 size, std::string sprite, engine::GameObject* target,
                       std::string method, std::string_view text, int fontSize) {
    engine::GameObject* go = Box(std::move(name), parent, position, size);
    auto* image = Picture(go, std::move(sprite), true);
    auto* button = go->AddComponent<engine::Button>();
    button->targetGraphic = image;
    // The method is bound by its name, so it must match a name registered on the target. Without a
    // target the button has no listener, and the caller can add one to the result.
    if (target) button->onClick.AddMessageListener(target, std::move(method));
    if (!text.empty()) ChildLabel(go, text, fontSize);
    return button;
}

engine::GameObject* Canvas(std::string name, int sortingOrder) {
    return engine::CreateCanvas(std::move(name), sortingOrder);
}

engine::InputField* TextField(std::string name, engine::GameObject* parent, engine::Vector2 position,
                              engine::Vector2 size, std::string sprite, std::string_view hint, int fontSize) {
    engine::GameObject* go = Box(std::move(name), parent, position, size);
    Picture(go, std::move(sprite), true);
    auto* field = go->AddComponent<engine::InputField>();
    // The text and the hint both cover the box with the same font size and alignment, so typed
    // text appears where the hint was. Neither takes the pointer, which leaves presses to the
    // box's picture.
    field->textComponent = Label(Cover("Text", go), "", fontSize, engine::TextAlign::MiddleLeft);
    engine::Text* placeholder =
        Label(Cover("Placeholder", go), hint, fontSize, engine::TextAlign::MiddleLeft);
    placeholder->color = {1, 1, 1, 0.45f};
    field->placeholder = placeholder;
    return field;
}

}  // namespace ui_parts
