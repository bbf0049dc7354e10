#pragma once
// A memory preference store that stands for a process killed in the middle of its saves: once armed, the
// write (or delete) `n` changes later never happens and throws `Killed` instead. A batch it falls in is
// rolled back as the store's batches are, so what the store holds after the throw is what a fresh start
// would find on the disk.
#include <stdexcept>

#include "engine/storage/preference_store.h"
#include "engine/storage/preferences.h"

namespace testsupport {

class DyingStore final : public engine::MemoryPreferenceStore {
  public:
    struct Killed : std::runtime_error {
        Killed() : std::runtime_error("killed") {}
    };

    explicit DyingStore(const engine::MemoryPreferenceStore& from) : engine::MemoryPreferenceStore(from) {}

    // The change `n` changes from now is the one that never happens; 0 disarms.
    void KillAfter(int n) { killAt_ = n > 0 ? changes_ + n : 0; }
    int changes() const { return changes_; }
    // Back to what `from` holds, as if the game started again on that disk.
    void Restore(const engine::MemoryPreferenceStore& from) {
        engine::MemoryPreferenceStore::operator=(from);
    }

    bool DeleteKey(std::string_view key) override {
        Count();
        return engine::MemoryPreferenceStore::DeleteKey(key);
    }
    bool DeleteAll() override {
        Count();
        return engine::MemoryPreferenceStore::DeleteAll();
    }

  protected:
    bool Write(std::string_view key, engine::PreferenceKind kind, engine::ByteView payload) override {
        Count();
        return engine::MemoryPreferenceStore::Write(key, kind, payload);
    }

  private:
    void Count() {
        if (++changes_ == killAt_) {
            killAt_ = 0;
            throw Killed();
        }
    }
    int killAt_ = 0;
    int changes_ = 0;
};

// Swaps the current engine's encrypted memory store for a dying copy of it (the plain store is kept as a copy
// too) and returns it.
inline DyingStore& InstallDyingStore(engine::Preferences& prefs) {
    auto& encrypted = dynamic_cast<engine::MemoryPreferenceStore&>(prefs.encrypted());
    auto& plain = dynamic_cast<engine::MemoryPreferenceStore&>(prefs.plain());
    auto dying = std::make_unique<DyingStore>(encrypted);
    DyingStore& out = *dying;
    prefs.Install(std::move(dying), std::make_unique<engine::MemoryPreferenceStore>(plain));
    return out;
}

}  // namespace testsupport
