// Writes values into the encrypted preference store of a data folder before the game starts there, so a
// headless run can begin with a player who has come some way (e.g. "PlayerHighStage=12"); a value that is
// not a whole number is stored as text (e.g. "StageMode=IdleBattle"). A kind after the key says what to
// store whatever the value looks like: "PlayerUserID:text=1001", "IsFriendlyBattle:bool=true".
// Usage: store_seed SETTINGS_JSON DATA_DIR key[:int|:text|:bool]=value...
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
        if (eq == std::string::npos || eq == 0) {
            std::cerr << "store_seed: '" << pair << "' is not key=value\n";
            return 2;
        }
        std::string key = pair.substr(0, eq);
        const std::string value = pair.substr(eq + 1);
        std::string kind;
        if (const size_t colon = key.rfind(':'); colon != std::string::npos) {
            kind = key.substr(colon + 1);
            key.resize(colon);
        }
        int number = 0;
        const auto parsed = std::from_chars(value.data(), value.data() + value.size(), number);
        const bool whole =
            !value.empty() && parsed.ec == std::errc() && parsed.ptr == value.data() + value.size();
        bool stored = false;
        if (key.empty() || !(kind.empty() || kind == "int" || kind == "text" || kind == "bool")) {
            std::cerr << "store_seed: '" << pair << "' is not key[:int|:text|:bool]=value\n";
            return 2;
        } else if (kind == "bool") {
            if (value != "true" && value != "false") {
                std::cerr << "store_seed: '" << pair << "' is not true or false\n";
                return 2;
            }
            stored = (*store)->SetBool(key, value == "true");
        } else if (kind == "int" || (kind.empty() && whole)) {
            if (!whole) {
                std::cerr << "store_seed: '" << pair << "' is not a whole number\n";
                return 2;
            }
            stored = (*store)->SetInt(key, number);
        } else {
            stored = (*store)->SetString(key, value);
        }
        if (!stored) {
            std::cerr << "store_seed: cannot store " << pair << "\n";
            return 1;
        }
    }
    return 0;
}
