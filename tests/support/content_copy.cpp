/*
 * Copies the content folder's files for a test to alter, and turns a failed load of such a folder
 * into its error text.
 */
#include "tests/support/content_copy.h"

#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace testsupport {

void CopyGameContent(const std::filesystem::path& to) {
    namespace fs = std::filesystem;
    // Subfolders are skipped. The target folder must exist, and a file already there under the
    // same name makes the copy throw.
    for (const auto& entry : fs::directory_iterator(GAME_CONTENT_DIR))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), to / entry.path().filename());
}

std::string ContentLoadError(const std::filesystem::path& contentDir,
                             const std::function<void(engine::Engine&)>& registerGame) {
    TempDir data;
    engine::EngineConfig config;
    config.contentDir = contentDir;
    config.dataDir = data.path();
    engine::Engine e(config);
    registerGame(e);
    try {
        e.LoadData();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return {};
}

}  // namespace testsupport
