// Writes whole numbers into the encrypted preference store of a data folder before the game starts there,
// so a headless run can begin with a player who has come some way (e.g. "PlayerHighStage=12"); a value
// that is not a whole number is stored as text (e.g. "StageMode=IdleBattle").
// Usage: store_seed SETTINGS_JSON DATA_DIR key=value...
#include <charconv>
#include <filesystem>
#include <iostream>
#include <string>

#include "engine/storage/preference_store.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: store_seed SETTINGS_JSON DATA_DIR key=value...\n";
        return 2;
    }
    auto secret = engine::ReadPreferenceSecret(argv[1]);
    if (!secret) {
        std::cerr << "store_seed: " << secret.error().message << "\n";
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(argv[2], ec);
    auto store = engine::SqlitePreferenceStore::Open(std::filesystem::path(argv[2]) / "prefs.db",
                                                     engine::PreferenceStoreOptions::Encrypted(*secret));
    if (!store) {
        std::cerr << "store_seed: " << store.error().message << "\n";
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        const std::string pair = argv[i];
        const size_t eq = pair.find('=');
        int value = 0;
        const char* first = pair.data() + (eq == std::string::npos ? pair.size() : eq + 1);
        const char* last = pair.data() + pair.size();
        const auto parsed = std::from_chars(first, last, value);
        if (eq == std::string::npos || eq == 0) {
            std::cerr << "store_seed: '" << pair << "' is not key=value\n";
            return 2;
        }
        const std::string key = pair.substr(0, eq);
        const bool whole = first != last && parsed.ec == std::errc() && parsed.ptr == last;
        if (!(whole ? (*store)->SetInt(key, value) : (*store)->SetString(key, std::string(first, last)))) {
            std::cerr << "store_seed: cannot store " << pair << "\n";
            return 1;
        }
    }
    return 0;
}
