#pragma once
// Small helpers the modes' scenes and panels share: texts in the player's language, captions, and the
// optional references of a panel (shown or hidden, read by position) that scene data may leave unset.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/ui/ui_graphics.h"
#include "foundation/localization.h"
#include "foundation/ui_parts.h"

namespace mode_widgets {

// The text of an English row in the player's language (the English text itself before the texts load).
inline std::string Word(std::string_view english) {
    const Localization* texts = Localization::Instance();
    return texts ? texts->GetString(english) : std::string(english);
}

// Row `index` of the string table in the player's language (empty before the texts load).
inline std::string Row(int index) {
    const Localization* texts = Localization::Instance();
    return texts ? texts->GetString(index) : std::string();
}

// A label of its own box.
inline engine::Text* Caption(engine::GameObject* parent, const char* name, engine::Vector2 at,
                             engine::Vector2 size, const std::string& text, int fontSize,
                             engine::TextAlign align = engine::TextAlign::MiddleCenter) {
    return ui_parts::Label(ui_parts::Box(name, parent, at, size), text, fontSize, align);
}

// A side's units on the field against its cap ("3/20"). The count leaves the castle out, so it is -1 while
// no castle stands (before the battle places it, once it has fallen): that shows as none.
inline std::string UnitCount(int count, int max) {
    return std::to_string(std::max(count, 0)) + "/" + std::to_string(max);
}

inline void Show(const engine::Ref<engine::GameObject>& obj, bool show) {
    if (engine::GameObject* o = obj.get()) o->SetActive(show);
}

template <class T>
T* At(const std::vector<engine::Ref<T>>& list, size_t i) {
    return i < list.size() ? list[i].get() : nullptr;
}

}  // namespace mode_widgets
