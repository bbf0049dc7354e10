#pragma once
// The game's two preference stores on disk, in the persistent data folder: "prefs.db" (encrypted with the
// settings' "preferenceSecret") and "prefs_plain.db".
#include "engine/core/engine.h"
#include "engine/core/result.h"

namespace app {

// Opens both stores and installs them in the engine; an error (naming the file) when either cannot be
// opened, in which case nothing is installed and no file is replaced.
engine::Status InstallPreferenceStores(engine::Engine& e);

}  // namespace app
