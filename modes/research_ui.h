#pragma once
// Small helpers the research board's page and windows share.
#include <string>

#include "engine/core/engine.h"
#include "foundation/localization.h"
#include "foundation/sound_manager.h"

namespace research_ui {

inline void Show(const engine::Ref<engine::GameObject>& go, bool show) {
    if (engine::GameObject* o = go.get()) o->SetActive(show);
}

template <class T>
void ShowObjectOf(const engine::Ref<T>& component, bool show) {
    if (T* c = component.get()) c->gameObject()->SetActive(show);
}

inline void PlaySfx(int index) {
    if (SoundManager* sound = SoundManager::instance()) sound->PlaySfx(index);
}

// A visible text by its English wording.
inline std::string Word(const char* english) {
    const Localization* texts = Localization::Instance();
    return texts ? texts->GetString(english) : std::string(english);
}

}  // namespace research_ui
