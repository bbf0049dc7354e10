/*
 * Opens two SQLite preference stores, one encrypted and one plain, and hands them to the engine
 * only when both are open. The secret is read first, so without it neither store is opened. Each
 * failure returns early with a message, and a store that is already open is then released by its
 * owning pointer. Once installed, a failed write in either store asks the engine to quit.
 */
#include "app/preference_setup.h"

#include <iostream>

#include "engine/storage/app_folders.h"
#include "engine/storage/preference_store.h"
#include "engine/storage/preferences.h"

namespace app {

engine::Status InstallPreferenceStores(engine::Engine& e) {
    const auto settingsFile = e.config().contentDir / "settings.json";
    auto secret = engine::ReadPreferenceSecret(settingsFile);
    if (!secret)
        return engine::Error{"no preference secret in " + settingsFile.string() + ": " +
                             secret.error().message};
    const auto folder = engine::AppFolders::ForConfig(e.config()).persistentDataPath();
    auto open = [](const std::filesystem::path& path, const engine::PreferenceStoreOptions& options)
        -> engine::Result<std::unique_ptr<engine::PreferenceStore>> {
        auto store = engine::SqlitePreferenceStore::Open(path, options);
        if (!store) {
            const std::string& why = store.error().message;  // names the file already, as a rule
            // Keeps the path from appearing twice: it is added below only when the message does
            // not contain it.
            if (why.find(path.string()) != std::string::npos) return engine::Error{"cannot open the " + why};
            return engine::Error{"cannot open the preference store " + path.string() + ": " + why};
        }
        return std::unique_ptr<engine::PreferenceStore>(std::move(store.value()));
    };
    auto encrypted = open(folder / "prefs.db", engine::PreferenceStoreOptions::Encrypted(*secret));
    if (!encrypted) return encrypted.error();
    auto plain = open(folder / "prefs_plain.db", engine::PreferenceStoreOptions::Plain());
    if (!plain) return plain.error();
    // A game that plays on without saving loses what the player earns from then on, so a store that stops
    // taking changes ends the run (exit code 1) after the frame in progress.
    auto stopOnFailure = [&e](std::filesystem::path path) {
        // Each call makes a handler with its own path and its own reported flag, so each store
        // prints its message once however often its writes fail. The handler must be mutable to
        // change that flag. It holds the engine by reference, so the engine has to be alive
        // whenever a store calls it.
        return [&e, path = std::move(path), reported = false]() mutable {
            if (!reported)
                std::cerr << "error: the preference store " << path.string()
                          << " cannot be written; the game stops so that nothing is played unsaved\n";
            reported = true;
            // Requested on repeated failures too; only the message is limited to the first.
            e.RequestQuit(1);
        };
    };
    // The handlers go on first, because Install below moves both stores out of these locals.
    encrypted.value()->SetWriteFailureHandler(stopOnFailure(folder / "prefs.db"));
    plain.value()->SetWriteFailureHandler(stopOnFailure(folder / "prefs_plain.db"));
    e.System<engine::Preferences>().Install(std::move(encrypted.value()), std::move(plain.value()));
    return engine::Status::Ok();
}

}  // namespace app
