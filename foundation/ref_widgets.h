#pragma once
// Showing a widget and writing its text through a reference that may have gone with its object.
#include <string>
#include <string_view>

#include "engine/core/object.h"
#include "engine/ui/ui.h"

namespace ref_widgets {

inline void Show(const engine::Ref<engine::GameObject>& go, bool shown) {
    if (engine::GameObject* g = go.get()) g->SetActive(shown);
}

inline void SetText(const engine::Ref<engine::Text>& text, std::string_view value) {
    if (engine::Text* t = text.get()) t->text = std::string(value);
}

}  // namespace ref_widgets
