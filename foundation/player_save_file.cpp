// The save file "GH5150.qvd": the save mirror as four JSON texts in one JSON object, under the text cipher.
#include <limits>

#include "engine/storage/app_folders.h"
#include "engine/storage/preferences.h"
#include "foundation/game_manager.h"
#include "foundation/inven_data.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"

namespace {

constexpr const char* kSections[] = {"string", "int", "float", "bool"};

template <class V>
std::string SectionText(const SaveMirror<V>& map) {
    engine::OrderedJson section = engine::OrderedJson::object();
    for (const auto& [key, value] : map) {
        if constexpr (std::is_same_v<V, float>)
            section[key] = engine::json_detail::FloatForJson(value);
        else
            section[key] = value;
    }
    return engine::DumpJson(section);
}

// The file's four sections, each parsed and checked before anything is written.
struct Sections {
    engine::OrderedJson string, integer, boolean;
};

engine::Result<Sections> ReadSections(const std::string& plain) {
    auto outer = engine::ParseJson(plain);
    if (!outer || !outer->is_object()) return engine::Error{"its content is not a JSON object"};
    engine::OrderedJson parsed[4];
    for (int i = 0; i < 4; ++i) {
        const char* name = kSections[i];
        auto it = outer->find(name);
        if (it == outer->end()) return engine::Error{std::string("it has no \"") + name + "\" section"};
        if (!it->is_string()) return engine::Error{std::string("its \"") + name + "\" section is not a text"};
        auto section = engine::ParseJson(it->get<std::string>());
        if (!section || !section->is_object())
            return engine::Error{std::string("its \"") + name + "\" section is not a JSON object"};
        parsed[i] = std::move(*section);
    }
    for (const auto& [key, value] : parsed[0].items())
        if (!value.is_string()) return engine::Error{"the string \"" + key + "\" is not a text"};
    for (const auto& [key, value] : parsed[1].items()) {
        int32_t n = 0;
        if (!engine::json_detail::DecodeInteger(value, n))
            return engine::Error{"the int \"" + key + "\" is not a 32-bit whole number"};
    }
    for (const auto& [key, value] : parsed[3].items())
        if (!value.is_boolean()) return engine::Error{"the bool \"" + key + "\" is not true or false"};
    // The float section must be an object too; its values are never imported.
    return Sections{std::move(parsed[0]), std::move(parsed[1]), std::move(parsed[3])};
}

}  // namespace

void PlayerData::Save() {
    SaveRes();
    InvenData::Save();
    SaveDecs();
}

engine::Status PlayerData::SaveToFile() {
    Save();
    if (StageData* stages = StageData::Instance()) stages->Save();
    SaveInt("SaveVer", GameManager::GetVersionTime());
    engine::OrderedJson outer = engine::OrderedJson::object();
    outer["string"] = SectionText(saveString());
    outer["int"] = SectionText(saveInt());
    outer["float"] = SectionText(saveFloat());
    outer["bool"] = SectionText(saveBool());
    auto cipher = GameManager::Encrypt(engine::DumpJson(outer));
    if (!cipher) return engine::Error{"the save file cannot be encrypted: " + cipher.error().message};
    const auto path = SaveFilePath();
    if (engine::Status written = engine::WriteFileAtomic(path, *cipher); !written)
        return engine::Error{"cannot write the save file " + path.string() + ": " + written.message()};
    return engine::Status::Ok();
}

engine::Result<engine::Bytes> PlayerData::GetSaveData() {
    if (engine::Status saved = SaveToFile(); !saved) return engine::Error{saved.message()};
    return engine::ReadFile(SaveFilePath());
}

engine::Status PlayerData::LoadFromBytes(engine::ByteView data) {
    const auto path = SaveFilePath();
    if (engine::Status written = engine::WriteFileAtomic(path, data); !written)
        return engine::Error{"cannot write the save file " + path.string() + ": " + written.message()};
    return engine::Status::Ok();
}

engine::Status PlayerData::CheckSaveData(engine::ByteView data) {
    if (data.empty()) return engine::Error{"the save data is empty"};
    auto plain = GameManager::Decrypt(engine::AsText(data));
    if (!plain) return engine::Error{"the save data cannot be decrypted: " + plain.error().message};
    auto sections = ReadSections(*plain);
    if (!sections) return engine::Error{"the save data cannot be read: " + sections.error().message};
    return engine::Status::Ok();
}

engine::Result<bool> PlayerData::LoadFromFile() {
    const auto path = SaveFilePath();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return false;
    auto unreadable = [&](const std::string& why) {
        return engine::Error{"the save file " + path.string() + " cannot be read: " + why};
    };
    auto text = engine::ReadTextFile(path);
    if (!text) return unreadable(text.error().message);
    auto plain = GameManager::Decrypt(*text);
    if (!plain) return unreadable(plain.error().message);
    auto sections = ReadSections(*plain);
    if (!sections) return unreadable(sections.error().message);

    // All the file's values or none: half an import would mix two saves into one.
    engine::PreferenceStore& store = engine::Prefs::Encrypted();
    const bool imported = store.WriteBatch([&] {
        for (const auto& [key, value] : sections->integer.items())
            if (!store.SetInt(key, value.get<int32_t>())) return false;
        for (const auto& [key, value] : sections->string.items())
            if (!store.SetString(key, value.get<std::string>())) return false;
        for (const auto& [key, value] : sections->boolean.items())
            if (!store.SetBool(key, value.get<bool>())) return false;
        return store.SetInt("GameSaveVerTime", GameManager::GetVersionTime());
    });
    if (!imported)
        return engine::Error{"the preference store did not take the save file " + path.string() +
                             "; nothing of it was imported"};
    return true;
}
