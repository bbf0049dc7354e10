// The save file's import, as a file a player copies in or as the cloud copy's bytes. The first byte says
// what the rest is: an odd byte the file's bytes as they stand, an even one the plain text, which the target
// encrypts with the game's password first (so the fuzzer reaches the sections). What must hold:
// - the check the cloud copy passes before it replaces the local file (PlayerData::CheckSaveData) takes
//   exactly the files the import takes, so a copy that is taken always imports and one that is not leaves
//   the local file alone;
// - an import that refuses leaves every stored value byte for byte as it was, and the file too;
// - an import that takes the file writes each of its values under its key, later sections over earlier
//   ones, keeps every other stored value, and a second import of the same file changes nothing more.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/storage/app_folders.h"
#include "engine/storage/preferences.h"
#include "foundation/game_manager.h"
#include "foundation/player_data.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/game_fixture.h"

namespace {

using fuzzgame::MapStore;

struct Fixture : fuzzgame::GameOnMapStore {
    Fixture() : GameOnMapStore("fuzz-save") {
        store->SetInt("PlayerGold", 77);
        store->SetString("StageMode", "MainMenu");
        store->SetBool("isTutorial", true);
        baseline = store->values();
    }
};

Fixture& Get() {
    static Fixture fixture;
    return fixture;
}

std::optional<engine::OrderedJson> Section(const engine::OrderedJson& outer, const char* name) {
    auto it = outer.find(name);
    if (it == outer.end() || !it->is_string()) return std::nullopt;
    auto section = engine::ParseJson(it->get<std::string>());
    if (!section || !section->is_object()) return std::nullopt;
    return *section;
}

// The store as the import should leave it: the file's values written over `before` in the import's order.
// The import's own mark "GameSaveVerTime" holds the clock and is compared by kind only.
MapStore::Values Expected(const std::string& file, const MapStore::Values& before) {
    MapStore expected;
    expected.Reset(before);
    auto plain = GameManager::Decrypt(file);
    FUZZ_CHECK(plain.ok());
    auto outer = engine::ParseJson(*plain);
    FUZZ_CHECK(outer.ok() && outer->is_object());
    auto ints = Section(*outer, "int"), strings = Section(*outer, "string"), bools = Section(*outer, "bool");
    FUZZ_CHECK(ints && strings && bools && Section(*outer, "float"));
    for (const auto& [key, value] : ints->items()) {
        int32_t n = 0;
        FUZZ_CHECK(engine::json_detail::DecodeInteger(value, n));
        expected.SetInt(key, n);
    }
    for (const auto& [key, value] : strings->items())
        expected.SetString(key, value.get<std::string>());
    for (const auto& [key, value] : bools->items())
        expected.SetBool(key, value.get<bool>());
    if (outer->contains("double")) {
        auto doubles = Section(*outer, "double");
        FUZZ_CHECK(doubles.has_value());
        for (const auto& [key, value] : doubles->items())
            expected.SetDouble(key, value.get<double>());
    }
    expected.SetInt("GameSaveVerTime", 0);
    return expected.values();
}

bool SameBesideTheMark(MapStore::Values a, MapStore::Values b) {
    auto mark = a.find("GameSaveVerTime");
    auto other = b.find("GameSaveVerTime");
    if (mark == a.end() || other == b.end() || mark->second.first != other->second.first) return false;
    a.erase(mark);
    b.erase(other);
    return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Fixture& f = Get();
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string file(rest);
    if (data[0] % 2 == 0) {
        auto cipher = GameManager::Encrypt(rest);
        FUZZ_CHECK(cipher.ok());
        file = *cipher;
    }
    f.store->Reset(f.baseline);
    PlayerData& player = *PlayerData::Instance();
    FUZZ_CHECK(player.LoadFromBytes(engine::AsBytes(file)));

    const engine::Status check = PlayerData::CheckSaveData(engine::AsBytes(file));
    const engine::Result<bool> imported = player.LoadFromFile();
    FUZZ_CHECK(check.ok() == imported.ok());
    auto onDisk = engine::ReadFile(SaveFilePath());
    FUZZ_CHECK(onDisk.ok() && engine::AsText(*onDisk) == file);
    if (!imported.ok()) {
        FUZZ_CHECK(!imported.error().message.empty() && !check.message().empty());
        FUZZ_CHECK(f.store->values() == f.baseline);
        return 0;
    }
    FUZZ_CHECK(*imported);
    const MapStore::Values once = f.store->values();
    FUZZ_CHECK(SameBesideTheMark(once, Expected(file, f.baseline)));
    const engine::Result<bool> again = player.LoadFromFile();
    FUZZ_CHECK(again.ok() && *again);
    FUZZ_CHECK(SameBesideTheMark(f.store->values(), once));
    return 0;
}
