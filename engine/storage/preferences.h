#pragma once
// The engine's two preference stores: the encrypted one every saved game value goes to, and a plain one.
// Until the app installs its SQLite stores, both are fresh memory stores (what tests use).
#include <memory>

#include "engine/core/engine.h"
#include "engine/storage/preference_store.h"

namespace engine {

class Preferences final : public EngineSystem {
  public:
    explicit Preferences(Engine& engine);

    // Replaces both stores; a null store is replaced by a fresh memory store.
    void Install(std::unique_ptr<PreferenceStore> encrypted, std::unique_ptr<PreferenceStore> plain);
    PreferenceStore& encrypted() { return *encrypted_; }
    PreferenceStore& plain() { return *plain_; }

  private:
    std::unique_ptr<PreferenceStore> encrypted_;
    std::unique_ptr<PreferenceStore> plain_;
};

// The static surface over the current engine's stores.
class Prefs {
  public:
    static PreferenceStore& Encrypted();
    static PreferenceStore& Plain();
};

}  // namespace engine
