#pragma once
// Small builders of UI objects for tests: boxes placed by their rect inside the parent (bottom left
// corner and size, in the parent's pixels), images, texts and buttons that count their clicks.
#include <string>

#include "engine/ui/ui.h"

namespace testsupport {

// A UI object anchored and pivoted at its parent's bottom left corner, at `r`.
engine::GameObject* UIBox(std::string name, engine::GameObject* parent, engine::Rect r);
engine::Image* AddImage(engine::GameObject* go, std::string sprite = {});
engine::Text* AddText(engine::GameObject* go, std::string text);
// A box with an image and a button whose clicks add to `*clicks`.
engine::Button* MakeButton(std::string name, engine::GameObject* parent, engine::Rect r, int* clicks);

}  // namespace testsupport
