/*
 * Runs a group of saves as one store batch, with a nesting depth kept per engine so that inner
 * calls run inside the outer batch.
 */
#include "foundation/save_together.h"

#include "engine/core/log.h"
#include "engine/storage/preferences.h"
#include "foundation/engine_local.h"

namespace {
struct SaveTogetherState {
    int depth = 0;
};
}  // namespace

void SaveTogether(const std::function<void()>& saves) {
    int& depth = PerEngine<SaveTogetherState>().depth;
    if (depth > 0) {
        saves();
        return;
    }
    struct Depth {
        int& depth;
        // The destructor lowers the depth even when a save throws; otherwise later calls would
        // take themselves for nested ones and skip the batch.
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } inside(depth);
    // Tells a batch that never started from one that ran, so the saves are not run twice.
    bool ran = false;
    engine::Prefs::Encrypted().WriteBatch([&] {
        ran = true;
        saves();
        return true;
    });
    if (!ran) {
        engine::Log::Warning("the saves of one change are written one by one: the store takes no batch now");
        saves();
    }
}
