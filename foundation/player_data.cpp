#include "foundation/player_data.h"

#include "engine/preferences.h"
#include "foundation/content.h"
#include "foundation/device.h"

namespace {

struct Mirror {
    SaveMirror<std::string> strings;
    SaveMirror<int32_t> ints;
    SaveMirror<float> floats;
    SaveMirror<bool> bools;
};
Mirror& TheMirror() {
    return PerEngine<Mirror>();
}

void Stored(bool ok, std::string_view key) {
    if (!ok) engine::Log::Error("could not save \"" + std::string(key) + "\" in the preference store");
}

}  // namespace

PlayerData::PlayerData(const Settings& settings) : bundleVersionCode(settings.bundleVersionCode) {}

void PlayerData::SetUUID() {
    UUID = Device::UniqueIdentifier();
}

void PlayerData::SaveString(std::string_view key, std::string_view value) {
    Stored(engine::Prefs::Encrypted().SetString(key, value), key);
    TheMirror().strings.Set(key, std::string(value));
}

void PlayerData::SaveInt(std::string_view key, int32_t value) {
    Stored(engine::Prefs::Encrypted().SetInt(key, value), key);
    TheMirror().ints.Set(key, value);
}

void PlayerData::SaveFloat(std::string_view key, float value) {
    Stored(engine::Prefs::Encrypted().SetFloat(key, value), key);
    TheMirror().floats.Set(key, value);
}

void PlayerData::SaveBool(std::string_view key, bool value) {
    Stored(engine::Prefs::Encrypted().SetBool(key, value), key);
    TheMirror().bools.Set(key, value);
}

void PlayerData::SaveFloat(std::string_view key, bool value) {
    SaveBool(key, value);
}

SaveMirror<std::string>& PlayerData::saveString() {
    return TheMirror().strings;
}
SaveMirror<int32_t>& PlayerData::saveInt() {
    return TheMirror().ints;
}
SaveMirror<float>& PlayerData::saveFloat() {
    return TheMirror().floats;
}
SaveMirror<bool>& PlayerData::saveBool() {
    return TheMirror().bools;
}

void LoadPlayerData(engine::Engine& e) {
    e.data().Emplace<PlayerData>(ReadContentRecord<PlayerData::Settings>("player.json"));
}
