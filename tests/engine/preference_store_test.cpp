/*
 * Tests the preference stores with one set of value and key checks, run on the memory store and on
 * SQLite stores that are plain or encrypted by a bool parameter. The SQLite tests reopen stores to
 * read what was kept, prepare or alter files through SQLite's own C interface, and compare a
 * file's bytes before and after a refused open. Forked children cover opening at the same moment,
 * a failing disk and sudden kills. They report by exit code or pipe, because a test failure
 * recorded in a child does not reach the parent.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>

#include "engine/storage/app_folders.h"
#include "engine/storage/preference_store.h"
#include "tests/support/temp_dir.h"

using engine::Bytes;
using engine::PreferenceStoreOptions;
using engine::SqlitePreferenceStore;
using engine::StoreErrorKind;

namespace {

// The tests also search the sealed file and an error message for this text, so it must be one that
// would not turn up there by chance.
constexpr const char* kSecret = "test-secret-0123456789abcdefghij";

// A failed open is recorded with its message and gives null, so a caller that goes on has to check
// the pointer. It uses EXPECT because gtest's ASSERT macros need a function that returns void.
std::unique_ptr<SqlitePreferenceStore> MustOpen(const std::filesystem::path& path,
                                                const PreferenceStoreOptions& options) {
    auto r = SqlitePreferenceStore::Open(path, options);
    EXPECT_TRUE(r) << (r ? "" : r.error().message);
    return r ? std::move(*r) : nullptr;
}

// A file that cannot be read gives an empty string, the same as an empty file. Joining a store
// with its log relies on this when there is no log.
std::string FileBytes(const std::filesystem::path& p) {
    auto b = engine::ReadFile(p);
    return b ? engine::AsText(*b) : std::string();
}

// Every kind, with the awkward values of each.
void WriteAllKinds(engine::PreferenceStore& s) {
    // These are eleven different keys, and the test that counts rows through SQLite expects
    // exactly 11, so adding or removing a key here changes that number too.
    EXPECT_TRUE(s.SetString("name", "플레이어 Ünï 🎮"));
    EXPECT_TRUE(s.SetString("empty", ""));
    // The smallest int is written as a subtraction because 2147483648 does not fit in an int, so
    // negating it would not be an int expression.
    EXPECT_TRUE(s.SetInt("gold", -2147483647 - 1));
    EXPECT_TRUE(s.SetInt("gems", 2147483647));
    EXPECT_TRUE(s.SetFloat("sp", 0.1f));
    EXPECT_TRUE(s.SetFloat("nan", std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(s.SetDouble("time", 1234567890.123456789));
    EXPECT_TRUE(s.SetBool("sound", true));
    EXPECT_TRUE(s.SetBool("music", false));
    // The zero bytes at the start and the end would be lost if the value were handled as text that
    // stops at a zero.
    EXPECT_TRUE(s.SetBytes("badges", Bytes{0, 1, 0xff, 0}));
    EXPECT_TRUE(s.SetBytes("none", Bytes{}));
}

// Where a stored value is empty or false, the check passes a different default or asks HasKey as
// well, so that a lost key cannot pass for a stored one.
void CheckAllKinds(const engine::PreferenceStore& s) {
    EXPECT_EQ(s.GetString("name"), "플레이어 Ünï 🎮");
    EXPECT_TRUE(s.HasKey("empty"));
    EXPECT_EQ(s.GetString("empty", "default"), "");
    EXPECT_EQ(s.GetInt("gold"), -2147483647 - 1);
    EXPECT_EQ(s.GetInt("gems"), 2147483647);
    // Equality without a tolerance: the float has to come back as exactly the value that was
    // written.
    EXPECT_EQ(s.GetFloat("sp"), 0.1f);
    // NaN is not equal to itself, so a comparison with EXPECT_EQ would fail even for a value kept
    // correctly.
    EXPECT_TRUE(std::isnan(s.GetFloat("nan")));
    EXPECT_EQ(s.GetDouble("time"), 1234567890.123456789);
    EXPECT_TRUE(s.GetBool("sound"));
    EXPECT_FALSE(s.GetBool("music", true));
    EXPECT_EQ(s.GetBytes("badges"), (Bytes{0, 1, 0xff, 0}));
    EXPECT_TRUE(s.HasKey("none"));
    EXPECT_EQ(s.GetBytes("none", Bytes{9}), Bytes{});
}

// Get with defaults, kinds, deletes: the same behaviour whatever the store.
void CheckKeyRules(engine::PreferenceStore& s) {
    EXPECT_FALSE(s.HasKey("missing"));
    EXPECT_EQ(s.GetInt("missing", 42), 42);
    EXPECT_EQ(s.GetString("missing", "dflt"), "dflt");
    EXPECT_EQ(s.GetBytes("missing", Bytes{7}), Bytes{7});

    // One value per key: the last setter decides the kind; reading another kind gives the default.
    ASSERT_TRUE(s.SetInt("k", 5));
    ASSERT_TRUE(s.SetString("k", "five"));
    EXPECT_EQ(s.GetInt("k", -1), -1);
    EXPECT_EQ(s.GetFloat("k", 2.5f), 2.5f);
    EXPECT_EQ(s.GetBool("k", true), true);
    EXPECT_EQ(s.GetString("k"), "five");
    ASSERT_TRUE(s.SetBool("b", true));
    EXPECT_EQ(s.GetInt("b", 9), 9);  // a bool is not an int
    ASSERT_TRUE(s.SetFloat("f", 1.0f));
    EXPECT_EQ(s.GetDouble("f", 3.0), 3.0);  // nor a float a double

    EXPECT_TRUE(s.DeleteKey("k"));
    EXPECT_FALSE(s.HasKey("k"));
    EXPECT_TRUE(s.DeleteKey("k"));  // already gone: no error
    EXPECT_TRUE(s.HasKey("b"));
    // This wipes what WriteAllKinds stored, so CheckAllKinds has to run before this function on
    // the same store. The reopen test then expects "name" to be gone and "after" to be there.
    EXPECT_TRUE(s.DeleteAll());
    EXPECT_FALSE(s.HasKey("b"));
    EXPECT_FALSE(s.HasKey("f"));
    EXPECT_TRUE(s.SetInt("after", 1));  // usable after a delete of all
    EXPECT_EQ(s.GetInt("after"), 1);
}

// Runs a test on one kind of store: true means encrypted, false plain. Options() gives the same
// answer throughout a test, which reopening a store depends on. gtest makes a new fixture for each
// test and parameter, so dir_ is not shared between them.
class SqliteStores : public ::testing::TestWithParam<bool> {
  protected:
    PreferenceStoreOptions Options() const {
        return GetParam() ? PreferenceStoreOptions::Encrypted(kSecret) : PreferenceStoreOptions::Plain();
    }
    testsupport::TempDir dir_;
};

}  // namespace

TEST(MemoryPreferenceStore, KeepsEveryKindAndFollowsTheKeyRules) {
    engine::MemoryPreferenceStore s;
    WriteAllKinds(s);
    CheckAllKinds(s);
    CheckKeyRules(s);
}

TEST_P(SqliteStores, EveryKindSurvivesAReopen) {
    const auto path = dir_ / "prefs.db";
    {
        auto s = MustOpen(path, Options());
        ASSERT_TRUE(s);
        EXPECT_EQ(s->encrypted(), GetParam());
        WriteAllKinds(*s);
        CheckAllKinds(*s);
    }
    // The first store was destroyed at the end of the block, so these values come from the disk
    // and not from its memory.
    auto s = MustOpen(path, Options());
    ASSERT_TRUE(s);
    CheckAllKinds(*s);
    CheckKeyRules(*s);
    // Deletes are kept too.
    s.reset();
    s = MustOpen(path, Options());
    EXPECT_FALSE(s->HasKey("name"));
    EXPECT_EQ(s->GetInt("after"), 1);
}

TEST_P(SqliteStores, DamagedFileIsAnErrorAndIsLeftAsItWas) {
    // Not a database at all.
    const auto junk = dir_ / "junk.db";
    {
        // The fixed seed writes the same 8192 bytes on each run, so the verdict on them does not
        // vary.
        std::mt19937 rng(7);
        std::ofstream out(junk, std::ios::binary);
        for (int i = 0; i < 8192; ++i)
            out.put(static_cast<char>(rng()));
    }
    const std::string junkBefore = FileBytes(junk);
    auto r = SqlitePreferenceStore::Open(junk, Options());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, StoreErrorKind::Damaged) << r.error().message;
    EXPECT_EQ(FileBytes(junk), junkBefore);

    // A real store whose pages were overwritten.
    const auto path = dir_ / "prefs.db";
    {
        auto s = MustOpen(path, Options());
        // 300 values of 100 bytes make about 30000 bytes, well above the 4 * 4096 = 16384 that the
        // size check below asks for.
        for (int i = 0; i < 300; ++i)
            ASSERT_TRUE(
                s->SetString("key" + std::to_string(i), std::string(100, static_cast<char>('a' + i % 26))));
    }
    // Closing leaves the log for the next open; SQLite folds it into the file here, so that the damage
    // below falls on the pages that hold the values.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // With a log still there, SQLite could take intact copies of the pages from it and the damage
    // would go unseen.
    ASSERT_FALSE(std::filesystem::exists(dir_ / "prefs.db-wal"));
    std::string bytes = FileBytes(path);
    ASSERT_GT(bytes.size(), 4u * 4096);
    // In pages of 4096 bytes, this spoils bytes 4196 to 12287: nearly all of the second page and
    // the whole third. The first page keeps SQLite's header, so the file still looks like a
    // database until its other pages are read.
    for (size_t i = 4096 + 100; i < 3 * 4096; ++i)
        bytes[i] = static_cast<char>(0xa5);
    ASSERT_TRUE(engine::WriteFileAtomic(path, bytes));
    r = SqlitePreferenceStore::Open(path, Options());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, StoreErrorKind::Damaged) << r.error().message;
    EXPECT_EQ(FileBytes(path), bytes);
    r = SqlitePreferenceStore::Open(path, Options());  // and stays an error: nothing was recreated
    EXPECT_FALSE(r);
}

TEST_P(SqliteStores, FilesThatAreNoStoreOfThisKindAreErrors) {
    // A database of something else is not touched (its journal mode stays as it was).
    const auto foreign = dir_ / "other.db";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE scores(v INTEGER); INSERT INTO scores VALUES(1);", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const std::string before = FileBytes(foreign);
    auto r = SqlitePreferenceStore::Open(foreign, Options());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, StoreErrorKind::NotAStore);
    EXPECT_EQ(FileBytes(foreign), before);

    // Databases that look like a store at first sight are refused before anything is written, the WAL switch
    // included: the file keeps its bytes and gets no journal.
    const char* lookalikes[] = {
        "CREATE TABLE meta(name TEXT PRIMARY KEY, value BLOB NOT NULL);",
        ("CREATE TABLE meta(name TEXT PRIMARY KEY, value BLOB NOT NULL);"
         "CREATE TABLE prefs(key BLOB PRIMARY KEY, value BLOB NOT NULL) WITHOUT ROWID;"
         "INSERT INTO meta VALUES('format', 'inventory/3');"),
        "CREATE TABLE meta(id INTEGER); CREATE TABLE prefs(id INTEGER);",
        ("CREATE TABLE meta(name TEXT, value BLOB); CREATE TABLE prefs(key BLOB, value BLOB);"
         "CREATE TABLE extra(v INTEGER); INSERT INTO meta VALUES('format', 'preference-store/1 plain');"),
    };
    // In turn, prefs is missing, the format text is a different one, the columns are wrong, and
    // there is one table too many. The last one calls itself plain, yet the encrypted run also
    // expects NotAStore and not WrongKind, so the tables count before the kind.
    for (const char* schema : lookalikes) {
        const auto file = dir_ / "lookalike.db";
        // The name is used again for each schema, and CREATE TABLE meta would fail on the file of
        // the round before.
        std::filesystem::remove(file);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), SQLITE_OK) << schema;
        sqlite3_close(db);
        const std::string bytes = FileBytes(file);
        auto refused = SqlitePreferenceStore::Open(file, Options());
        ASSERT_FALSE(refused) << schema;
        EXPECT_EQ(refused.error().kind, StoreErrorKind::NotAStore)
            << schema << ": " << refused.error().message;
        EXPECT_EQ(FileBytes(file), bytes) << schema;
        EXPECT_FALSE(std::filesystem::exists(dir_ / "lookalike.db-wal")) << schema;
    }

    // The other kind of store.
    const auto path = dir_ / "prefs.db";
    {
        auto s = MustOpen(path, Options());
        ASSERT_TRUE(s->SetInt("a", 1));
    }
    // The parameter swaps the two kinds, so over both runs a plain store is opened as encrypted
    // and an encrypted one as plain.
    auto swapped = SqlitePreferenceStore::Open(
        path, GetParam() ? PreferenceStoreOptions::Plain() : PreferenceStoreOptions::Encrypted(kSecret));
    ASSERT_FALSE(swapped);
    EXPECT_EQ(swapped.error().kind, StoreErrorKind::WrongKind);

    // Places a store cannot be.
    auto noFolder = SqlitePreferenceStore::Open(dir_ / "missing" / "prefs.db", Options());
    ASSERT_FALSE(noFolder);
    EXPECT_EQ(noFolder.error().kind, StoreErrorKind::CannotOpen);
    auto folder = SqlitePreferenceStore::Open(dir_.path(), Options());
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().kind, StoreErrorKind::CannotOpen);
    // The temporary store lives until the end of the whole expression, so GetInt still has an open
    // store to read from.
    EXPECT_EQ(MustOpen(path, Options())->GetInt("a"), 1);  // none of that harmed the real one
}

TEST_P(SqliteStores, AZeroLengthFileIsANewStore) {
    const auto path = dir_ / "prefs.db";
    // Opening and closing the stream creates the file without writing a byte.
    std::ofstream(path).close();
    ASSERT_EQ(std::filesystem::file_size(path), 0u);
    {
        auto s = MustOpen(path, Options());
        ASSERT_TRUE(s);
        ASSERT_TRUE(s->SetInt("a", 5));
    }
    EXPECT_EQ(MustOpen(path, Options())->GetInt("a"), 5);
}

// A new store appears whole, made beside its place; closing keeps the log of the last changes, which every
// later reader replays, SQLite's own included.
TEST_P(SqliteStores, ANewStoreAppearsWholeAndClosingKeepsItsLog) {
    const auto path = dir_ / "prefs.db";
    {
        auto s = MustOpen(path, Options());
        ASSERT_TRUE(s);
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
            names.push_back(e.path().filename().string());
        // A directory is listed in no fixed order. The store is still open here, so its log and
        // shared-memory file belong in the list, while anything left over from making the store
        // would show up as an extra name.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"prefs.db", "prefs.db-shm", "prefs.db-wal"}));
        WriteAllKinds(*s);
    }
    // SQLite by default folds the log into the database and removes it when the last connection
    // closes. A log with content shows that this did not happen here, so the count below has to
    // read through it.
    EXPECT_GT(std::filesystem::file_size(dir_ / "prefs.db-wal"), 0u);
    sqlite3* db = nullptr;
    // This goes around the store's own code. Counting rows needs no secret, so the same query
    // works on an encrypted store.
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs", -1, &count, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), 11);  // the values WriteAllKinds sets
    sqlite3_finalize(count);
    sqlite3_close(db);
    CheckAllKinds(*MustOpen(path, Options()));
}

// Processes started at once on one new file: each either makes the store or finds it made, and every one of
// them can write to it.
TEST_P(SqliteStores, ManyProcessesOpeningOneNewStoreAtOnce) {
    constexpr int kProcesses = 12;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto path = dir_ / ("shared" + std::to_string(round) + ".db");
        if (round == 1) std::ofstream(path).close();  // a zero-length file counts as new too
        // The pipe is a starting gate. Nobody writes to it: each child blocks in read until the
        // last write end is closed, and then read returns 0 in all of them.
        int start[2];
        ASSERT_EQ(pipe(start), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < kProcesses; ++i) {
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                // A child that kept its own copy of the write end would hold the gate shut for
                // itself and for the others.
                close(start[1]);
                char c;
                if (read(start[0], &c, 1) != 0) _exit(9);  // every child leaves this wait together
                // Each child opens the store after the fork, because an SQLite connection must not
                // be carried across one.
                auto r = SqlitePreferenceStore::Open(path, Options());
                if (!r) {
                    std::fprintf(stderr, "child %d: %s\n", i, r.error().message.c_str());
                    _exit(3);
                }
                // _exit runs no destructors, so the store is not closed in an orderly way. The
                // value has to be kept on the strength of the setter having returned.
                _exit((*r)->SetInt("child" + std::to_string(i), i) ? 0 : 4);
            }
            children.push_back(pid);
        }
        close(start[0]);
        // This closes the last write end and lets all the children go at once.
        close(start[1]);
        for (pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0) << "3: the open failed, 4: the write failed";
        }
        auto s = MustOpen(path, Options());
        ASSERT_TRUE(s);
        // Each child wrote a key of its own, so a write lost to another process shows up as -1
        // under that child's number.
        for (int i = 0; i < kProcesses; ++i)
            EXPECT_EQ(s->GetInt("child" + std::to_string(i), -1), i);
    }
}

TEST(EncryptedPreferenceStore, FileShowsNoNameOrValueAndNeedsItsSecret) {
    testsupport::TempDir dir;
    const auto plainPath = dir / "plain.db", sealedPath = dir / "sealed.db";
    for (const auto& [path, options] : {std::pair{plainPath, PreferenceStoreOptions::Plain()},
                                        std::pair{sealedPath, PreferenceStoreOptions::Encrypted(kSecret)}}) {
        auto s = MustOpen(path, options);
        ASSERT_TRUE(s->SetString("PlayerNickName", "HiddenHeroName"));
        ASSERT_TRUE(s->SetBytes("PlayerBadges", engine::AsBytes("BadgeBytesMarker")));
    }
    // The plain file shows the texts, so the check below means something; the values may still be in the
    // log beside the file.
    auto withLog = [](const std::filesystem::path& p) {
        // If there is no log, its part is an empty string and the search covers the file alone.
        return FileBytes(p) + FileBytes(p.string() + "-wal");
    };
    const std::string plain = withLog(plainPath);
    EXPECT_NE(plain.find("PlayerNickName"), std::string::npos);
    EXPECT_NE(plain.find("HiddenHeroName"), std::string::npos);
    const std::string sealed = withLog(sealedPath);
    // The secret is searched for as well, since the store must not keep it in readable form.
    for (const char* marker :
         {"PlayerNickName", "HiddenHeroName", "PlayerBadges", "BadgeBytesMarker", kSecret})
        EXPECT_EQ(sealed.find(marker), std::string::npos) << marker;

    auto wrong =
        SqlitePreferenceStore::Open(sealedPath, PreferenceStoreOptions::Encrypted("another-secret-value"));
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().kind, StoreErrorKind::WrongSecret);
    EXPECT_EQ(wrong.error().message.find(kSecret), std::string::npos);
    auto none = SqlitePreferenceStore::Open(sealedPath, PreferenceStoreOptions::Encrypted(""));
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().kind, StoreErrorKind::NoSecret);
    EXPECT_EQ(MustOpen(sealedPath, PreferenceStoreOptions::Encrypted(kSecret))->GetString("PlayerNickName"),
              "HiddenHeroName");
}

TEST(EncryptedPreferenceStore, ValueMovedToAnotherKeyIsNotAccepted) {
    testsupport::TempDir dir;
    const auto path = dir / "sealed.db";
    {
        auto s = MustOpen(path, PreferenceStoreOptions::Encrypted(kSecret));
        ASSERT_TRUE(s->SetInt("PlayerGold", 10));
        ASSERT_TRUE(s->SetInt("PlayerGem", 999999));
    }
    // Someone with the file swaps the two sealed values.
    sqlite3* db = nullptr;
    // Opening through SQLite also replays the log, so the update below sees both values even if
    // they were never folded into the file.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The copy in v keeps the old values. Without it, the second row could be given the value just
    // written to the first. With two rows, v.key != prefs.key picks exactly the other one.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TEMP TABLE v AS SELECT key, value FROM prefs;"
                           "UPDATE prefs SET value = (SELECT value FROM v WHERE v.key != prefs.key);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    auto s = MustOpen(path, PreferenceStoreOptions::Encrypted(kSecret));
    // The store still opens, and each moved value reads as if it were missing: PlayerGold gives
    // the default -1 and not 999999. A value is therefore tied to the key it was written under.
    EXPECT_EQ(s->GetInt("PlayerGold", -1), -1);
    EXPECT_EQ(s->GetInt("PlayerGem", -1), -1);
}

TEST(SqlitePreferenceStore, SetterReportsADiskFailure) {
    testsupport::TempDir dir;
    const auto path = dir / "prefs.db";
    // The file-size limit applies to a whole process, so it is set in a child and the parent can
    // still write freely.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // Going over the limit raises SIGXFSZ, which ends a process by default. With the signal
    // ignored, the write returns an error that the store can pass on.
    if (pid == 0) {
        // A file-size limit stands in for a full disk.
        signal(SIGXFSZ, SIG_IGN);
        auto r = SqlitePreferenceStore::Open(path, PreferenceStoreOptions::Encrypted(kSecret));
        if (!r || !(*r)->SetInt("small", 7)) _exit(2);
        // The limit is set after the store is made and holds "small", so those steps are not
        // affected. The 2 MiB value below is eight times the 256 KiB allowed.
        rlimit limit{256 * 1024, 256 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool big = (*r)->SetBytes("big", Bytes(2 * 1024 * 1024, 1));
        const bool stillReads = (*r)->GetInt("small") == 7;
        _exit(big ? 3 : stillReads ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no store, 3: the failed write said it succeeded, 4: reads broke";
    // The parent opens the file without the limit. The earlier value must be there, and the failed
    // write must have left no key behind.
    auto s = MustOpen(path, PreferenceStoreOptions::Encrypted(kSecret));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetInt("small"), 7);
    EXPECT_FALSE(s->HasKey("big"));
}

// A child writes values of every kind and reports each setter that returned; it is killed at moments drawn
// from a seeded generator. After each kill the store must open and hold every reported write.
TEST_P(SqliteStores, EveryReturnedWriteSurvivesAKilledProcess) {
    const auto path = dir_ / "prefs.db";
    const PreferenceStoreOptions options = Options();
    // The value follows from the index alone, so no list of what was written is needed. For i = 9,
    // 9 % 6 is 3 and "k9" holds the double 2.25. The lambda holds below must repeat the same
    // formulas.
    auto write = [](engine::PreferenceStore& s, int i) {
        const std::string key = "k" + std::to_string(i);
        switch (i % 6) {
            case 0:
                return s.SetString(key, "value " + std::to_string(i));
            case 1:
                return s.SetInt(key, i * 7);
            case 2:
                return s.SetFloat(key, static_cast<float>(i) * 0.5f);
            case 3:
                return s.SetDouble(key, i * 0.25);
            case 4:
                return s.SetBool(key, i % 4 == 0);
            default:
                // The length wraps at 300 and the byte at 256: i = 305 gives 5 bytes of value 49.
                return s.SetBytes(key, Bytes(static_cast<size_t>(i % 300), static_cast<uint8_t>(i)));
        }
    };
    auto holds = [](const engine::PreferenceStore& s, int i) {
        const std::string key = "k" + std::to_string(i);
        switch (i % 6) {
            case 0:
                return s.GetString(key) == "value " + std::to_string(i);
            case 1:
                return s.GetInt(key, -1) == i * 7;
            case 2:
                return s.GetFloat(key, -1) == static_cast<float>(i) * 0.5f;
            case 3:
                return s.GetDouble(key, -1) == i * 0.25;
            case 4:
                // The default passed in is the opposite of the expected value, so a missing key or
                // a value of another kind cannot pass.
                return s.HasKey(key) && s.GetBool(key, i % 4 != 0) == (i % 4 == 0);
            default:
                return s.HasKey(key) && s.GetBytes(key) == Bytes(static_cast<size_t>(i % 300), uint8_t(i));
        }
    };

    std::mt19937 rng(20240611);
    // Delays of 0 to 40 ms let a kill fall before the store is open, while it is being made or in
    // the middle of the writes.
    std::uniform_int_distribution<int> delayMicros(0, 40000);
    int next = 0;  // first index the next child writes
    int acknowledged = 0;
    for (int round = 0; round < 30; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const int first = next;
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            auto r = SqlitePreferenceStore::Open(path, options);
            if (!r) _exit(3);
            // The loop has no end of its own. The child leaves it by being killed, or by _exit
            // with a code that names the step that failed.
            for (int i = first;; ++i) {
                // Overwrites of one key, and deletes, go along with the new keys.
                if (!write(**r, i) || !(*r)->SetInt("counter", i)) _exit(4);
                if (i % 10 == 9 && !(*r)->DeleteKey("doomed")) _exit(4);
                if (i % 10 == 0 && !(*r)->SetString("doomed", "x")) _exit(4);
                // The index is sent only after all the setters for it have returned, so an index
                // in the pipe stands for finished writes. So few bytes go into a pipe in one
                // piece, and the parent does not read half an index.
                if (::write(fds[1], &i, sizeof i) != sizeof i) _exit(5);
            }
        }
        // With the parent's write end open, the read loop below would not see the end of the pipe
        // after the child is gone, and would wait for good.
        close(fds[1]);
        usleep(static_cast<useconds_t>(delayMicros(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with " << WEXITSTATUS(status);
        // Starting at first - 1 makes a child that reported nothing count as zero. If first is 40
        // and the pipe holds 40, 41 and 42, last becomes 42, three writes are added and next
        // becomes 43.
        int last = first - 1, i = 0;
        while (read(fds[0], &i, sizeof i) == sizeof i)
            last = i;
        close(fds[0]);
        acknowledged += last - first + 1;

        auto r = SqlitePreferenceStore::Open(path, options);
        ASSERT_TRUE(r) << "round " << round << ": " << r.error().message;
        for (int k = first; k <= last; ++k)
            ASSERT_TRUE(holds(**r, k)) << "round " << round << ": lost the returned write " << k;
        if (last >= 0) {
            // The counter may be ahead of last, because the kill can fall between setting it and
            // reporting the index.
            EXPECT_GE((*r)->GetInt("counter", -1), last);
        }
        // A write that was stored but not reported gets the same index again from the next child,
        // which overwrites it with the same value.
        next = last + 1;
        if (round % 3 == 0)
            r = SqlitePreferenceStore::Open(path, options);  // sometimes close and reopen first
    }
    auto s = MustOpen(path, options);
    // This goes over the writes of all rounds again, so that one spoiled by a later kill or
    // reopening is found too.
    for (int k = 0; k < next; ++k)
        ASSERT_TRUE(holds(*s, k)) << "lost the returned write " << k;
    // More than 30 writes over 30 rounds means more than one a round on average. Without this
    // check the test would pass even if each child died before writing.
    EXPECT_GT(acknowledged, 30) << "the writer hardly ran; the kills tested little";
}

// Bool() supplies false and true, so each TEST_P above runs twice, with Plain or Encrypted in its
// name.
INSTANTIATE_TEST_SUITE_P(PlainAndEncrypted, SqliteStores, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Encrypted" : "Plain"; });

TEST(PreferenceSecret, ComesFromTheSettingsAndIsRefusedWhenMissingOrShort) {
    // This reads the game's own settings file, so the test also fails if the secret there is
    // removed or made shorter than 16 characters.
    auto secret = engine::ReadPreferenceSecret(std::filesystem::path(GAME_CONTENT_DIR) / "settings.json");
    ASSERT_TRUE(secret) << secret.error().message;
    EXPECT_GE(secret->size(), 16u);

    testsupport::TempDir dir;
    // The number has 20 digits, so it is refused for not being a string and not for its length.
    // The last two have no such entry and no valid JSON.
    const std::pair<const char*, bool> files[] = {
        {R"({"preferenceSecret": "0123456789abcdefXYZ"})", true},
        {R"({"preferenceSecret": "short"})", false},
        {R"({"preferenceSecret": 12345678901234567890})", false},
        {R"({"firstScene": "BootScene"})", false},
        {"not json", false},
    };
    for (auto [text, ok] : files) {
        ASSERT_TRUE(engine::WriteFileAtomic(dir / "settings.json", std::string_view(text)));
        EXPECT_EQ(static_cast<bool>(engine::ReadPreferenceSecret(dir / "settings.json")), ok) << text;
    }
    // A missing file has to be reported as an error too, and not replaced by some built-in secret.
    EXPECT_FALSE(engine::ReadPreferenceSecret(dir / "missing.json"));
}
