/*
 * Runs the same batch on a memory store and on an encrypted SQLite store, once for each way it can
 * end: returning true, returning false or throwing. Each run sets the same two values first, and
 * one flag, kept, decides what must be there afterwards. The SQLite store is closed and reopened
 * before the checks, so they see what reached the disk.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "engine/storage/preference_store.h"
#include "tests/support/temp_dir.h"

namespace {

using engine::PreferenceStore;
using engine::PreferenceStoreOptions;
using engine::SqlitePreferenceStore;

// A failed open is recorded and gives null, which the caller has to check. The base type lets both
// stores run through the same steps.
std::unique_ptr<PreferenceStore> OpenSqlite(const std::filesystem::path& path) {
    auto r =
        SqlitePreferenceStore::Open(path, PreferenceStoreOptions::Encrypted("batch-secret-0123456789abcdef"));
    EXPECT_TRUE(r) << (r ? "" : r.error().message);
    return r ? std::unique_ptr<PreferenceStore>(std::move(*r)) : nullptr;
}

}  // namespace

// A batch keeps all of its changes or none, in memory and on disk (read again after reopening the file).
TEST(PreferenceBatch, KeepsAllOrNothing) {
    struct Outcome {
        const char* what;
        std::function<bool()> end;  // the batch's last step
        bool kept;
    };
    const Outcome outcomes[] = {
        {"done", [] { return true; }, true},
        {"refused", [] { return false; }, false},
        {"thrown", []() -> bool { throw std::runtime_error("stop"); }, false},
    };
    for (bool onDisk : {false, true}) {
        for (const Outcome& o : outcomes) {
            SCOPED_TRACE(std::string(onDisk ? "SQLite, " : "memory, ") + o.what);
            testsupport::TempDir dir;
            const auto file = dir / "prefs.db";
            std::unique_ptr<PreferenceStore> store =
                onDisk ? OpenSqlite(file) : std::make_unique<engine::MemoryPreferenceStore>();
            ASSERT_TRUE(store);
            store->SetInt("gold", 20);
            store->SetString("name", "Rin");
            // If the exception leaves WriteBatch, the assignment is skipped and result stays
            // false, as the thrown case expects.
            bool result = false;
            try {
                result = store->WriteBatch([&] {
                    store->SetInt("gold", 500);
                    store->SetBool("music", true);
                    store->DeleteKey("name");
                    EXPECT_EQ(store->GetInt("gold"), 500);  // the batch reads its own writes
                    return o.end();
                });
            } catch (const std::runtime_error&) {
            }
            EXPECT_EQ(result, o.kept);
            if (onDisk) {
                // The old store has to go first; assigning directly would open the file while the
                // old store still held it.
                store.reset();
                store = OpenSqlite(file);
                ASSERT_TRUE(store);
            }
            EXPECT_EQ(store->GetInt("gold"), o.kept ? 500 : 20);
            EXPECT_EQ(store->HasKey("music"), o.kept);
            EXPECT_EQ(store->HasKey("name"), !o.kept);
            // The store takes single writes again afterwards, and a batch inside a batch is refused.
            EXPECT_TRUE(store->SetInt("after", 1));
            // The outer batch returns the opposite of the inner result, so it succeeds only if the
            // inner one is refused.
            EXPECT_TRUE(store->WriteBatch([&] { return !store->WriteBatch([] { return true; }); }));
        }
    }
}
