#pragma once
// The player's state. This holds what the app manager and the save functions need; the profile,
// currencies, squads and the save file are added with the rest of the player state.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/json_record.h"
#include "foundation/save_mirror.h"
#include "foundation/singletons.h"

class PlayerData : public SingletonScriptableObject<PlayerData> {
  public:
    // Settings of the data object (data/player.json).
    struct Settings {
        int bundleVersionCode = 0;
        static constexpr auto Fields() {
            return std::tuple{engine::Field("bundleVersionCode", &Settings::bundleVersionCode)};
        }
    };
    PlayerData() = default;
    explicit PlayerData(const Settings& settings);

    int bundleVersionCode = 0;  // the build number the version label shows
    std::string UUID;           // the device's unique id, set at start-up

    void SetUUID();

    // The save functions: each writes the value to the encrypted store at once and keeps a copy by key in
    // its map of the save mirror, from which the save file is made. They report no failure; a store that
    // refuses a value is logged.
    static void SaveString(std::string_view key, std::string_view value);
    static void SaveInt(std::string_view key, int32_t value);
    static void SaveFloat(std::string_view key, float value);
    static void SaveBool(std::string_view key, bool value);
    // A second entry point for bools under the float name; it fills the bool map.
    static void SaveFloat(std::string_view key, bool value);

    // The save mirror: what was written through the save functions since this engine started.
    static SaveMirror<std::string>& saveString();
    static SaveMirror<int32_t>& saveInt();
    static SaveMirror<float>& saveFloat();
    static SaveMirror<bool>& saveBool();
};

// Loads data/player.json into the registry.
void LoadPlayerData(engine::Engine& e);
