#pragma once
// A test's own copy of the game's content folder, for a test that rewrites one of its files and looks at
// what the load makes of it.
#include <filesystem>
#include <functional>
#include <string>

#include "engine/core/engine.h"

namespace testsupport {

// Copies the files of the game's content folder into `to`.
void CopyGameContent(const std::filesystem::path& to);

// Loads the content of `contentDir` into a fresh engine (with a data folder of its own) after `registerGame`
// has registered the loaders; the message of the error the load stops with, or "" when it loaded.
std::string ContentLoadError(const std::filesystem::path& contentDir,
                             const std::function<void(engine::Engine&)>& registerGame);

}  // namespace testsupport
