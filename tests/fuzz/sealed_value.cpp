// A value of the preference store as it lies in the file, damaged or forged. The first byte picks what the
// rest is: 0 a sealed value made up whole, 1 a genuine sealed value with the rest xor-ed into it, 2 another
// key's genuine sealed value moved under this key (the rest xor-ed in), 3 a record of the plain store. What
// must hold:
// - in the encrypted store, only the genuine bytes read back, as the value that was set; anything else reads
//   as missing under every getter (each gives its default), and the key beside it keeps its value;
// - in the plain store, the first byte of a record names its kind: only the getter of that kind may give
//   something else than its default, and what it gives, set again, reads back the same and is written as the
//   same bytes the second time.
#include <sqlite3.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/storage/preference_store.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kKey = "Gold";
constexpr const char* kBeside = "Inventory";
constexpr int32_t kGold = 1234;
constexpr const char* kInventory = "[\"Soul\"]";

// One of the store's files, with a connection of its own to its rows.
struct StoreFile {
    std::unique_ptr<engine::SqlitePreferenceStore> store;
    sqlite3* db = nullptr;

    StoreFile(const fs::path& path, const engine::PreferenceStoreOptions& options) {
        auto opened = engine::SqlitePreferenceStore::Open(path, options);
        FUZZ_CHECK(opened.ok());
        store = std::move(*opened);
        FUZZ_CHECK(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK);
        sqlite3_busy_timeout(db, 1000);
    }

    // The stored name of the one row that is not in `others` yet.
    engine::Bytes NewRow(const engine::Bytes& other = {}) const {
        sqlite3_stmt* s = nullptr;
        FUZZ_CHECK(sqlite3_prepare_v2(db, "SELECT key FROM prefs", -1, &s, nullptr) == SQLITE_OK);
        engine::Bytes found;
        while (sqlite3_step(s) == SQLITE_ROW) {
            const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(s, 0));
            engine::Bytes name(p, p + sqlite3_column_bytes(s, 0));
            if (name != other) found = name;
        }
        sqlite3_finalize(s);
        return found;
    }

    engine::Bytes Value(const engine::Bytes& row) const {
        sqlite3_stmt* s = nullptr;
        FUZZ_CHECK(sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &s, nullptr) ==
                   SQLITE_OK);
        sqlite3_bind_blob(s, 1, row.data(), static_cast<int>(row.size()), SQLITE_TRANSIENT);
        FUZZ_CHECK(sqlite3_step(s) == SQLITE_ROW);
        const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(s, 0));
        engine::Bytes value = p ? engine::Bytes(p, p + sqlite3_column_bytes(s, 0)) : engine::Bytes{};
        sqlite3_finalize(s);
        return value;
    }

    void Put(const engine::Bytes& row, engine::ByteView value) const {
        sqlite3_stmt* s = nullptr;
        FUZZ_CHECK(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)", -1, &s,
                                      nullptr) == SQLITE_OK);
        static const uint8_t kEmpty = 0;
        sqlite3_bind_blob(s, 1, row.data(), static_cast<int>(row.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(s, 2, value.empty() ? &kEmpty : value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT);
        FUZZ_CHECK(sqlite3_step(s) == SQLITE_DONE);
        sqlite3_finalize(s);
    }
};

struct Fixture {
    std::string folder;
    engine::Engine engine;  // takes the stores' log lines, which would otherwise go to stderr every run
    std::unique_ptr<StoreFile> sealed, plain;
    engine::Bytes keyRow, besideRow, genuine, genuineBeside, plainRow;

    Fixture() {
        std::string pattern = (fs::temp_directory_path() / "fuzz-sealed-XXXXXX").string();
        FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
        folder = pattern;
        engine.SetLogSink([](engine::LogLevel, std::string_view) {});
        sealed = std::make_unique<StoreFile>(
            fs::path(folder) / "prefs.db",
            engine::PreferenceStoreOptions::Encrypted("fuzzing the sealed values"));
        FUZZ_CHECK(sealed->store->SetInt(kKey, kGold));
        keyRow = sealed->NewRow();
        FUZZ_CHECK(sealed->store->SetString(kBeside, kInventory));
        besideRow = sealed->NewRow(keyRow);
        genuine = sealed->Value(keyRow);
        genuineBeside = sealed->Value(besideRow);
        plain = std::make_unique<StoreFile>(fs::path(folder) / "prefs_plain.db",
                                            engine::PreferenceStoreOptions::Plain());
        FUZZ_CHECK(plain->store->SetBool(kKey, true));
        plainRow = plain->NewRow();
    }
    ~Fixture() {
        sqlite3_close_v2(sealed->db);
        sqlite3_close_v2(plain->db);
        sealed.reset();
        plain.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

Fixture& Get() {
    static Fixture fixture;
    return fixture;
}

// Every getter gives its default (two defaults each, so a stored default is told apart).
void ReadsAsMissing(const engine::PreferenceStore& store) {
    FUZZ_CHECK(store.GetString(kKey, "a") == "a" && store.GetString(kKey, "b") == "b");
    FUZZ_CHECK(store.GetInt(kKey, 1) == 1 && store.GetInt(kKey, 2) == 2);
    FUZZ_CHECK(store.GetFloat(kKey, 1) == 1 && store.GetFloat(kKey, 2) == 2);
    FUZZ_CHECK(store.GetDouble(kKey, 1) == 1 && store.GetDouble(kKey, 2) == 2);
    FUZZ_CHECK(store.GetBool(kKey, false) == false && store.GetBool(kKey, true) == true);
    FUZZ_CHECK(store.GetBytes(kKey, {1}) == engine::Bytes{1} &&
               store.GetBytes(kKey, {2}) == engine::Bytes{2});
}

void Sealed(Fixture& f, uint8_t mode, engine::ByteView rest) {
    engine::Bytes value;
    if (mode == 0) {
        value.assign(rest.begin(), rest.end());
    } else {
        value = mode == 1 ? f.genuine : f.genuineBeside;
        for (size_t i = 0; i < rest.size() && i < value.size(); ++i)
            value[i] ^= rest[i];
        if (rest.size() > value.size()) value.insert(value.end(), rest.begin() + value.size(), rest.end());
    }
    f.sealed->Put(f.keyRow, value);
    const engine::PreferenceStore& store = *f.sealed->store;
    if (value == f.genuine) {
        FUZZ_CHECK(store.GetInt(kKey, 0) == kGold);
    } else {
        ReadsAsMissing(store);
    }
    FUZZ_CHECK(store.GetString(kBeside) == kInventory);
    f.sealed->Put(f.keyRow, f.genuine);
}

// The plain store's getters against the record's own bytes.
void Plain(Fixture& f, engine::ByteView record) {
    f.plain->Put(f.plainRow, record);
    engine::PreferenceStore& store = *f.plain->store;
    const bool known = !record.empty() && record[0] >= static_cast<uint8_t>(engine::PreferenceKind::String) &&
                       record[0] <= static_cast<uint8_t>(engine::PreferenceKind::Bytes);
    if (!known) {
        ReadsAsMissing(store);
        return;
    }
    const auto kind = static_cast<engine::PreferenceKind>(record[0]);
    const engine::Bytes payload(record.begin() + 1, record.end());
    using K = engine::PreferenceKind;
    // What the getter of the record's kind read, set again through its setter; false when it read nothing.
    bool read = true;
    auto setAgain = [&] {
        switch (kind) {
            case K::String:
                return store.SetString(kKey, store.GetString(kKey));
            case K::Int:
                read = store.GetInt(kKey, 1) == store.GetInt(kKey, 2);
                return !read || store.SetInt(kKey, store.GetInt(kKey));
            case K::Float: {
                read = payload.size() == 4;
                return !read || store.SetFloat(kKey, store.GetFloat(kKey));
            }
            case K::Double:
                read = payload.size() == 8;
                return !read || store.SetDouble(kKey, store.GetDouble(kKey));
            case K::Bool:
                read = store.GetBool(kKey, false) == store.GetBool(kKey, true);
                return !read || store.SetBool(kKey, store.GetBool(kKey));
            case K::Bytes:
                return store.SetBytes(kKey, store.GetBytes(kKey));
        }
        return false;
    };
    // Getters of the other kinds give their defaults.
    if (kind != K::String) FUZZ_CHECK(store.GetString(kKey, "a") == "a" && store.GetString(kKey, "b") == "b");
    if (kind != K::Int) FUZZ_CHECK(store.GetInt(kKey, 1) == 1 && store.GetInt(kKey, 2) == 2);
    if (kind != K::Float) FUZZ_CHECK(store.GetFloat(kKey, 1) == 1 && store.GetFloat(kKey, 2) == 2);
    if (kind != K::Double) FUZZ_CHECK(store.GetDouble(kKey, 1) == 1 && store.GetDouble(kKey, 2) == 2);
    if (kind != K::Bool) FUZZ_CHECK(!store.GetBool(kKey, false) && store.GetBool(kKey, true));
    if (kind != K::Bytes) FUZZ_CHECK(store.GetBytes(kKey, {1}) == engine::Bytes{1});
    if (kind == K::String) FUZZ_CHECK(store.GetString(kKey) == engine::AsText(payload));
    if (kind == K::Bytes) FUZZ_CHECK(store.GetBytes(kKey) == payload);
    if (kind == K::Int) FUZZ_CHECK((store.GetInt(kKey, 1) == store.GetInt(kKey, 2)) == (payload.size() == 4));
    if (kind == K::Bool)
        FUZZ_CHECK((store.GetBool(kKey, false) == store.GetBool(kKey, true)) == (payload.size() == 1));

    FUZZ_CHECK(setAgain());
    if (!read) return;
    const engine::Bytes once = f.plain->Value(f.plainRow);
    FUZZ_CHECK(once[0] == record[0]);
    FUZZ_CHECK(setAgain());
    const engine::Bytes twice = f.plain->Value(f.plainRow);
    FUZZ_CHECK(once == twice);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Fixture& f = Get();
    const engine::ByteView rest(data + 1, size - 1);
    const uint8_t mode = data[0] % 4;
    if (mode == 3)
        Plain(f, rest);
    else
        Sealed(f, mode, rest);
    return 0;
}
