/*
 * Owns the engine's two preference stores and hands them out through static accessors that look
 * them up on each call; a reference kept across Install would dangle, since Install destroys the
 * stores it replaces.
 */
#include "engine/storage/preferences.h"

namespace engine {

Preferences::Preferences(Engine&)
    : encrypted_(std::make_unique<MemoryPreferenceStore>()),
      plain_(std::make_unique<MemoryPreferenceStore>()) {}

void Preferences::Install(std::unique_ptr<PreferenceStore> encrypted,
                          std::unique_ptr<PreferenceStore> plain) {
    encrypted_ = encrypted ? std::move(encrypted) : std::make_unique<MemoryPreferenceStore>();
    plain_ = plain ? std::move(plain) : std::make_unique<MemoryPreferenceStore>();
}

PreferenceStore& Prefs::Encrypted() {
    return Engine::Get().System<Preferences>().encrypted();
}

PreferenceStore& Prefs::Plain() {
    return Engine::Get().System<Preferences>().plain();
}

}  // namespace engine
