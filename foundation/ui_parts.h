#pragma once
// Small pieces the menu screens' builders share: boxes placed in their parent, pictures, labels, buttons
// bound by method name, and canvases of their own drawing order.
#include <string>
#include <string_view>

#include "engine/ui/ui.h"
#include "engine/ui/ui_input_field.h"

namespace ui_parts {

// A UI object centred at `position` of its parent's middle, of `size`.
engine::GameObject* Box(std::string name, engine::GameObject* parent, engine::Vector2 position,
                        engine::Vector2 size);
// Covers the parent.
void Stretch(engine::GameObject* go);
engine::GameObject* Cover(std::string name, engine::GameObject* parent);
engine::Image* Picture(engine::GameObject* go, std::string sprite, bool takesPointer = false);
// A text centred in the whole of `go`, taking no pointer.
engine::Text* Label(engine::GameObject* go, std::string_view text, int fontSize,
                    engine::TextAlign align = engine::TextAlign::MiddleCenter);
// A child text covering `parent`.
engine::Text* ChildLabel(engine::GameObject* parent, std::string_view text, int fontSize,
                         engine::TextAlign align = engine::TextAlign::MiddleCenter);
// A picture with a button that sends `method` to `target`, labelled when `text` is not empty.
engine::Button* Button(std::string name, engine::GameObject* parent, engine::Vector2 position,
                       engine::Vector2 size, std::string sprite, engine::GameObject* target,
                       std::string method, std::string_view text = {}, int fontSize = 30);
// A vertical recycling list in a box of its own: drags anywhere on it scroll it, clamped at its ends.
engine::ListView* VerticalList(std::string name, engine::GameObject* parent, engine::Vector2 position,
                               engine::Vector2 size, float spacing);
// Makes `view` a vertical scroll view, clamped at its ends, over a clear picture that takes the drags; its
// content spans the view's width, `height` tall, hung from the view's top.
engine::ScrollRect* VerticalScroll(engine::GameObject* view, float height);
// A vertical scroll bar named "Scrollbar" at `position` of `parent`, driving `scroll` (value 0 at the
// bottom).
engine::Scrollbar* VerticalScrollbar(engine::GameObject* parent, engine::Vector2 position,
                                     engine::Vector2 size, engine::ScrollRect* scroll);
// A one-line text field over the picture `sprite`, showing `hint` while empty.
engine::InputField* TextField(std::string name, engine::GameObject* parent, engine::Vector2 position,
                              engine::Vector2 size, std::string sprite, std::string_view hint,
                              int fontSize = 28);
// A root canvas drawn at `sortingOrder`.
engine::GameObject* Canvas(std::string name, int sortingOrder);

}  // namespace ui_parts
