// The save file "GH5150.qvd": the save mirror as JSON texts in one JSON object, under the text cipher.
#include <cmath>
#include <limits>
#include <optional>

#include "engine/storage/app_folders.h"
#include "engine/storage/preferences.h"
#include "foundation/engine_local.h"
#include "foundation/game_manager.h"
#include "foundation/inven_data.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"

namespace {

// The order matters: ReadSections walks this list by index and then takes 0 as strings, 1 as ints
// and 3 as bools. A new or moved name needs the same change there.
constexpr const char* kSections[] = {"string", "int", "float", "bool"};
// Written by every export; a file of an older game has no such section and imports all the same.
constexpr const char* kDoubleSection = "double";

// Gives the section as JSON text, not as an object, because the outer object stores each section
// as a string. Keys come out in the mirror's order of first writing.
template <class V>
std::string SectionText(const SaveMirror<V>& map) {
    engine::OrderedJson section = engine::OrderedJson::object();
    for (const auto& [key, value] : map) {
        if constexpr (std::is_same_v<V, float>) {
            section[key] = engine::json_detail::FloatForJson(value);
        } else if constexpr (std::is_same_v<V, double>) {
            // A key left out here is missing from the file, so an import leaves the device's own
            // value for it alone.
            if (std::isfinite(value)) section[key] = value;  // JSON has no other numbers
        } else {
            section[key] = value;
        }
    }
    return engine::DumpJson(section);
}

// The file's sections, each parsed and checked before anything is written.
struct Sections {
    // The empty object as default for doubles lets a file without that section go through the
    // import loop with nothing to do; the other three are filled by ReadSections.
    engine::OrderedJson string, integer, boolean, doubles = engine::OrderedJson::object();
};

// Undoes the double encoding of SectionText: the section is first a string inside the outer
// object, as in {"int": "{\"a\":1}"}, and that string is parsed again. A missing section, one that
// is not a string and one that holds no JSON object each get their own message.
engine::Result<engine::OrderedJson> ReadSection(const engine::OrderedJson& outer, const char* name) {
    auto it = outer.find(name);
    if (it == outer.end()) return engine::Error{std::string("it has no \"") + name + "\" section"};
    if (!it->is_string()) return engine::Error{std::string("its \"") + name + "\" section is not a text"};
    auto section = engine::ParseJson(it->get<std::string>());
    if (!section || !section->is_object())
        return engine::Error{std::string("its \"") + name + "\" section is not a JSON object"};
    return std::move(*section);
}

// Checks the type of each value that will be imported, so the typed reads in LoadFromFile cannot
// meet a wrong one halfway through the batch. CheckSaveData uses it too, and both therefore judge
// the content by the same rules.
engine::Result<Sections> ReadSections(const std::string& plain) {
    auto outer = engine::ParseJson(plain);
    if (!outer || !outer->is_object()) return engine::Error{"its content is not a JSON object"};
    engine::OrderedJson parsed[4];
    for (int i = 0; i < 4; ++i) {
        auto section = ReadSection(*outer, kSections[i]);
        if (!section) return section.error();
        parsed[i] = std::move(*section);
    }
    for (const auto& [key, value] : parsed[0].items())
        if (!value.is_string()) return engine::Error{"the string \"" + key + "\" is not a text"};
    for (const auto& [key, value] : parsed[1].items()) {
        // The decoded number is thrown away; only the success counts. A value such as 3000000000
        // does not fit 32 bits and refuses the whole file.
        int32_t n = 0;
        if (!engine::json_detail::DecodeInteger(value, n))
            return engine::Error{"the int \"" + key + "\" is not a 32-bit whole number"};
    }
    for (const auto& [key, value] : parsed[3].items())
        if (!value.is_boolean()) return engine::Error{"the bool \"" + key + "\" is not true or false"};
    // The float section must be an object too; its values are never imported.
    Sections sections{std::move(parsed[0]), std::move(parsed[1]), std::move(parsed[3])};
    // A missing section is accepted, but one that is present and malformed refuses the file. Whole
    // numbers pass as doubles too: 5 is later read as 5.0.
    if (outer->contains(kDoubleSection)) {
        auto doubles = ReadSection(*outer, kDoubleSection);
        if (!doubles) return doubles.error();
        for (const auto& [key, value] : doubles->items())
            if (!value.is_number()) return engine::Error{"the double \"" + key + "\" is not a number"};
        sections.doubles = std::move(*doubles);
    }
    return sections;
}

// The store keys whose values are copied into the mirror before an export, each with the kind it
// is stored as. The list starts with the timed items and the unlimited-ticket time and grows
// through CarryInSaveFile.
struct CarriedKeys {
    std::vector<std::pair<std::string, PlayerData::SaveKind>> keys = [] {
        std::vector<std::pair<std::string, PlayerData::SaveKind>> timed;
        for (const char* item : InvenData::kTimedItems)
            timed.emplace_back(item, PlayerData::SaveKind::Double);
        timed.emplace_back(InvenData::kUnlimitTicketTimeKey, PlayerData::SaveKind::Int);
        return timed;
    }();
};

CarriedKeys& Carried() {
    return PerEngine<CarriedKeys>();
}

// The key's value when the store holds it as kind V. A get of another kind gives its default, so two
// gets with different defaults tell the kinds apart.
template <class V>
std::optional<V> StoredAs(const engine::PreferenceStore& store, const std::string& key) {
    // A stored int 7 comes back as 7 from both gets and is returned; a missing key gives 0 and
    // then 1, which differ, so the result is empty. A stored 0 is still found, since both gets
    // return it. A stored NaN is unequal even to itself and so counts as not held.
    V first, second;
    if constexpr (std::is_same_v<V, std::string>) {
        first = store.GetString(key, "");
        second = store.GetString(key, "-");
    } else if constexpr (std::is_same_v<V, int32_t>) {
        first = store.GetInt(key, 0);
        second = store.GetInt(key, 1);
    } else {
        first = store.GetDouble(key, 0);
        second = store.GetDouble(key, 1);
    }
    if (first != second) return std::nullopt;
    return first;
}

// Copies from the store into the mirror, because the export is built from the mirror alone. A key
// that the store does not hold in the registered kind is skipped here and leaves the mirror's
// entry as it was.
void CarryStoredValues() {
    const engine::PreferenceStore& store = engine::Prefs::Encrypted();
    for (const auto& [key, kind] : Carried().keys) {
        switch (kind) {
            case PlayerData::SaveKind::String:
                if (auto v = StoredAs<std::string>(store, key)) PlayerData::saveString().Set(key, *v);
                break;
            case PlayerData::SaveKind::Int:
                if (auto v = StoredAs<int32_t>(store, key)) PlayerData::saveInt().Set(key, *v);
                break;
            case PlayerData::SaveKind::Double:
                if (auto v = StoredAs<double>(store, key)) PlayerData::saveDouble().Set(key, *v);
                break;
        }
    }
}

// A key deleted from the store (an idle run erased by its return, a board started anew) leaves the mirror
// too, so that no export brings it back.
void DropDeletedKeys() {
    const engine::PreferenceStore& store = engine::Prefs::Encrypted();
    // HasKey asks for the key without regard to its kind, so an entry stays as long as the store
    // has anything under that name.
    auto gone = [&](const std::string& key) { return !store.HasKey(key); };
    PlayerData::saveString().EraseIf(gone);
    PlayerData::saveInt().EraseIf(gone);
    PlayerData::saveFloat().EraseIf(gone);
    PlayerData::saveBool().EraseIf(gone);
    PlayerData::saveDouble().EraseIf(gone);
}

}  // namespace

// Registering the same key and kind again changes nothing, so callers may repeat it. The same key
// with another kind becomes a second entry, and StoredAs decides at export which of them applies.
void PlayerData::CarryInSaveFile(std::string_view key, SaveKind kind) {
    auto& keys = Carried().keys;
    for (const auto& [carried, carriedKind] : keys)
        if (carried == key && carriedKind == kind) return;
    keys.emplace_back(std::string(key), kind);
}

void PlayerData::Save() {
    SaveRes();
    InvenData::Save();
    SaveDecs();
}

engine::Status PlayerData::SaveToFile() {
    // The order of these steps matters: the live state is saved first, then the registered store
    // values are carried into the mirror, and deleted keys are dropped last, just before the
    // sections are built. Carrying earlier would export values from before this save.
    Save();
    if (StageData* stages = StageData::Instance()) stages->Save();
    CarryStoredValues();
    SaveInt("SaveVer", GameManager::GetVersionTime());
    DropDeletedKeys();
    engine::OrderedJson outer = engine::OrderedJson::object();
    outer["string"] = SectionText(saveString());
    outer["int"] = SectionText(saveInt());
    outer["float"] = SectionText(saveFloat());
    outer["bool"] = SectionText(saveBool());
    outer[kDoubleSection] = SectionText(saveDouble());
    auto cipher = GameManager::Encrypt(engine::DumpJson(outer));
    if (!cipher) return engine::Error{"the save file cannot be encrypted: " + cipher.error().message};
    const auto path = SaveFilePath();
    // The file is replaced as a whole, so a failed write does not leave half a save under the real
    // name.
    if (engine::Status written = engine::WriteFileAtomic(path, *cipher); !written)
        return engine::Error{"cannot write the save file " + path.string() + ": " + written.message()};
    return engine::Status::Ok();
}

// Exports first and then reads the file back, so the bytes are the current state and exactly what
// lies on disk. A failed export returns its error rather than an older file's content.
engine::Result<engine::Bytes> PlayerData::GetSaveData() {
    if (engine::Status saved = SaveToFile(); !saved) return engine::Error{saved.message()};
    return engine::ReadFile(SaveFilePath());
}

// Puts the bytes in place as the save file and does no more: they are not examined here, and their
// values reach the store only when LoadFromFile runs.
engine::Status PlayerData::LoadFromBytes(engine::ByteView data) {
    const auto path = SaveFilePath();
    if (engine::Status written = engine::WriteFileAtomic(path, data); !written)
        return engine::Error{"cannot write the save file " + path.string() + ": " + written.message()};
    return engine::Status::Ok();
}

// Goes through the same decryption and section checks as LoadFromFile but writes neither the file
// nor the store, so data can be judged before it replaces a save.
engine::Status PlayerData::CheckSaveData(engine::ByteView data) {
    if (data.empty()) return engine::Error{"the save data is empty"};
    auto plain = GameManager::Decrypt(engine::AsText(data));
    if (!plain) return engine::Error{"the save data cannot be decrypted: " + plain.error().message};
    auto sections = ReadSections(*plain);
    if (!sections) return engine::Error{"the save data cannot be read: " + sections.error().message};
    return engine::Status::Ok();
}

// Three outcomes: false when there is no file, true after a full import, and an error when the
// file is there but cannot be used. Values go into the store; no field of the running player is
// assigned here.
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

    // All the file's values or none: half an import would mix two saves into one. What the file does not
    // hold (an older file has no inventory) keeps the device's own value.
    engine::PreferenceStore& store = engine::Prefs::Encrypted();
    // A false from any setter ends the batch as failed, which is what keeps the import whole. The
    // version stamp is written inside the batch, so it cannot change without the imported values.
    const bool imported = store.WriteBatch([&] {
        for (const auto& [key, value] : sections->integer.items())
            if (!store.SetInt(key, value.get<int32_t>())) return false;
        for (const auto& [key, value] : sections->string.items())
            if (!store.SetString(key, value.get<std::string>())) return false;
        for (const auto& [key, value] : sections->boolean.items())
            if (!store.SetBool(key, value.get<bool>())) return false;
        for (const auto& [key, value] : sections->doubles.items())
            if (!store.SetDouble(key, value.get<double>())) return false;
        return store.SetInt("GameSaveVerTime", GameManager::GetVersionTime());
    });
    if (!imported)
        return engine::Error{"the preference store did not take the save file " + path.string() +
                             "; nothing of it was imported"};
    return true;
}
