/*
 * Keeps typed values under text keys, either in a map or in an SQLite file that can be encrypted.
 * The typed setters turn a value into a kind and a run of bytes and hand it to the store's Write;
 * the getters go back through Read and fall back to the default when the kind or size does not
 * fit. Opening a file store checks the file before changing it, creates the tables when it is
 * empty, proves the secret, and then prepares the statements that later calls share. Because those
 * statements are reused, each call must reset them and clear their bindings before it returns.
 */
#include "engine/storage/preference_store.h"

#include <openssl/crypto.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "engine/codec/crypto.h"
#include "engine/core/log.h"
#include "engine/storage/app_folders.h"

namespace engine {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- value encoding, shared by every store

namespace {

// Shifting instead of copying memory gives the same bytes on every machine, so a store file can
// move between them. The 32-bit value 0x01020304 becomes 04 03 02 01.
template <class U>
Bytes LittleEndian(U bits) {
    Bytes out(sizeof(U));
    for (size_t i = 0; i < sizeof(U); ++i)
        out[i] = static_cast<uint8_t>(bits >> (8 * i));
    return out;
}

// The exact inverse of LittleEndian. A payload of any other length gives nothing, which the
// getters turn into the default value, so a damaged number is not read in part.
template <class U>
std::optional<U> FromLittleEndian(const Bytes& b) {
    if (b.size() != sizeof(U)) return std::nullopt;
    U bits = 0;
    for (size_t i = 0; i < sizeof(U); ++i)
        bits |= static_cast<U>(b[i]) << (8 * i);
    return bits;
}

template <class To, class From>
To Bits(From v) {
    static_assert(sizeof(To) == sizeof(From));
    To out;
    std::memcpy(&out, &v, sizeof out);
    return out;
}

}  // namespace

bool PreferenceStore::SetString(std::string_view key, std::string_view value) {
    return Write(key, PreferenceKind::String, AsBytes(value));
}
bool PreferenceStore::SetInt(std::string_view key, int32_t value) {
    return Write(key, PreferenceKind::Int, LittleEndian(Bits<uint32_t>(value)));
}
bool PreferenceStore::SetFloat(std::string_view key, float value) {
    return Write(key, PreferenceKind::Float, LittleEndian(Bits<uint32_t>(value)));
}
bool PreferenceStore::SetDouble(std::string_view key, double value) {
    return Write(key, PreferenceKind::Double, LittleEndian(Bits<uint64_t>(value)));
}
bool PreferenceStore::SetBool(std::string_view key, bool value) {
    // The view passed on points at this local byte, so Write has to copy the payload before it
    // returns; both stores here do.
    const uint8_t b = value ? 1 : 0;
    return Write(key, PreferenceKind::Bool, ByteView(&b, 1));
}
bool PreferenceStore::SetBytes(std::string_view key, ByteView value) {
    return Write(key, PreferenceKind::Bytes, value);
}

// A value of another kind counts as absent: after SetString on a key, GetInt on it returns the
// caller's default. No conversion between kinds is tried.
std::optional<Bytes> PreferenceStore::ReadKind(std::string_view key, PreferenceKind kind) const {
    std::optional<Value> v = Read(key);
    if (!v || v->kind != kind) return std::nullopt;
    return std::move(v->payload);
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const {
    auto b = ReadKind(key, PreferenceKind::String);
    return b ? AsText(*b) : std::string(defaultValue);
}
int32_t PreferenceStore::GetInt(std::string_view key, int32_t defaultValue) const {
    auto b = ReadKind(key, PreferenceKind::Int);
    auto bits = b ? FromLittleEndian<uint32_t>(*b) : std::nullopt;
    return bits ? Bits<int32_t>(*bits) : defaultValue;
}
float PreferenceStore::GetFloat(std::string_view key, float defaultValue) const {
    auto b = ReadKind(key, PreferenceKind::Float);
    auto bits = b ? FromLittleEndian<uint32_t>(*b) : std::nullopt;
    return bits ? Bits<float>(*bits) : defaultValue;
}
double PreferenceStore::GetDouble(std::string_view key, double defaultValue) const {
    auto b = ReadKind(key, PreferenceKind::Double);
    auto bits = b ? FromLittleEndian<uint64_t>(*b) : std::nullopt;
    return bits ? Bits<double>(*bits) : defaultValue;
}
bool PreferenceStore::GetBool(std::string_view key, bool defaultValue) const {
    auto b = ReadKind(key, PreferenceKind::Bool);
    // Any nonzero byte reads as true, though SetBool writes just 0 or 1. A payload that is not one
    // byte long gives the default.
    return b && b->size() == 1 ? (*b)[0] != 0 : defaultValue;
}
Bytes PreferenceStore::GetBytes(std::string_view key, Bytes defaultValue) const {
    auto b = ReadKind(key, PreferenceKind::Bytes);
    return b ? std::move(*b) : std::move(defaultValue);
}

// ---------------------------------------------------------------- in memory

bool PreferenceStore::WriteBatch(const std::function<bool()>& writes) {
    // Returning here without a rollback matters for a nested batch: the inner one is refused, and
    // the outer one's saved state stays as it was.
    if (!BeginBatch()) return false;
    bool ok = false;
    try {
        ok = writes();
    } catch (...) {
        // An exception undoes the batch first and then goes on to the caller, so no transaction
        // stays open behind it.
        RollbackBatch();
        throw;
    }
    if (ok && CommitBatch()) return true;
    // Reached both when the callback said no and when the commit failed; in the second case the
    // transaction may still be open and has to be ended.
    RollbackBatch();
    return false;
}

bool MemoryPreferenceStore::BeginBatch() {
    if (beforeBatch_) return false;
    // A batch is a full copy of the map taken at its start, so its cost grows with the whole store
    // and not with the number of writes. Deletions are undone by it as well.
    beforeBatch_ = values_;
    return true;
}
bool MemoryPreferenceStore::CommitBatch() {
    beforeBatch_.reset();
    return true;
}
void MemoryPreferenceStore::RollbackBatch() {
    if (!beforeBatch_) return;
    values_ = std::move(*beforeBatch_);
    beforeBatch_.reset();
}

bool MemoryPreferenceStore::Write(std::string_view key, PreferenceKind kind, ByteView payload) {
    // Replaces the kind together with the payload, so a key holds one value whatever type was set
    // before.
    values_.insert_or_assign(std::string(key), Value{kind, Bytes(payload.begin(), payload.end())});
    return true;
}
std::optional<PreferenceStore::Value> MemoryPreferenceStore::Read(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}
bool MemoryPreferenceStore::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}
bool MemoryPreferenceStore::DeleteKey(std::string_view key) {
    // Deleting a missing key counts as success, as it does in the SQLite store, where a DELETE
    // that matches no row also finishes normally.
    if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
    return true;
}
bool MemoryPreferenceStore::DeleteAll() {
    values_.clear();
    return true;
}

// ---------------------------------------------------------------- SQLite

namespace {

// These texts are saved in each store's "meta" table and compared whole when it is opened.
// Changing one makes existing stores of that kind count as an unknown format.
constexpr const char* kPlainFormat = "preference-store/1 plain";
constexpr const char* kEncryptedFormat = "preference-store/1 encrypted";
// Used both to make a salt and to check one that is read back, so another size would refuse the
// encrypted stores that exist already.
constexpr size_t kSaltSize = 16;
constexpr int kBusyMillis = 5000;

// Owns one prepared statement for a scope. Finalizing null does nothing, so it also fits a failed
// prepare; copying is off because two owners would finalize the same statement twice.
struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt() = default;
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    ~Stmt() { sqlite3_finalize(s); }
};

StoreError Err(StoreErrorKind kind, const fs::path& path, const std::string& what) {
    return StoreError{kind, "preference store " + path.string() + ": " + what};
}

bool IsDamage(int rc) {
    // Extended result codes keep the primary code in the low byte: 267 (SQLITE_CORRUPT_VTAB)
    // masked with 0xff is 11, SQLITE_CORRUPT. Without the mask such codes would be reported as a
    // plain failure to open.
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

void BindBlob(sqlite3_stmt* s, int index, ByteView b) {
    // A zero-length blob with a null pointer would bind as NULL.
    static const uint8_t kEmpty = 0;
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so callers may pass a temporary, as
    // DeleteKey does. NULL has to be avoided because the value columns refuse it and "key = NULL"
    // matches no row.
    sqlite3_bind_blob(s, index, b.empty() ? &kEmpty : b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
}

// SQLite's pointer is good only until the statement is stepped, reset or finalized, hence the
// copy. NULL and a zero-length blob both come back empty.
Bytes ColumnBlob(sqlite3_stmt* s, int col) {
    const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(s, col));
    const int n = sqlite3_column_bytes(s, col);
    return p && n > 0 ? Bytes(p, p + n) : Bytes{};
}

// The three keys derived from one secret. The check key is stored in the file to recognize the
// secret later; the other two stay in memory.
struct Keys {
    Bytes names, values, check;
};

// The same secret and salt give the same keys each time, which is what lets a store be opened
// again. The label sets the three apart, so the check value in the file is not one of the working
// keys. The labels are part of the format: altering one locks out existing stores.
Result<Keys> DeriveKeys(const std::string& secret, ByteView salt) {
    auto names = HkdfSha256(AsBytes(secret), salt, "preference store: key names", 32);
    auto values = HkdfSha256(AsBytes(secret), salt, "preference store: values", 32);
    auto check = HkdfSha256(AsBytes(secret), salt, "preference store: check", 32);
    if (!names || !values || !check) return Error{"key derivation failed"};
    return Keys{std::move(*names), std::move(*values), std::move(*check)};
}

void Wipe(Bytes& b) {
    // A plain fill before the buffer is dropped could be optimized away; OPENSSL_cleanse is made
    // not to be. The clear then leaves an empty buffer, so wiping twice does no harm.
    if (!b.empty()) OPENSSL_cleanse(b.data(), b.size());
    b.clear();
}

// SQLite's message belongs to the latest call on the connection, so this must run before any other
// call on it, a rollback included.
std::string DbError(sqlite3* db, const char* what) {
    return std::string(what) + ": " + sqlite3_errmsg(db);
}

// What a file holds, read without writing anything.
struct Contents {
    int entries = 0;           // schema entries of any kind; none in a new or zero-length file
    bool storeTables = false;  // exactly the two tables of a store
    std::string format;
    Bytes salt, check;
};

// Lists the schema first, and reads "meta" only when the tables are exactly those of a store. A
// database of something else is a normal result with storeTables false; errors are kept for damage
// and failed reads.
Result<Contents, StoreError> Inspect(sqlite3* db, const fs::path& path) {
    using K = StoreErrorKind;
    Contents out;
    bool meta = false, prefs = false;
    int tables = 0;
    {
        Stmt list;
        int rc = sqlite3_prepare_v2(db, "SELECT type, name FROM sqlite_master", -1, &list.s, nullptr);
        while (rc == SQLITE_OK && (rc = sqlite3_step(list.s)) == SQLITE_ROW) {
            // Back to OK so that the loop condition steps again. After the loop, rc holds either
            // the prepare error or the last step's result, and SQLITE_DONE alone means that all
            // rows were read.
            rc = SQLITE_OK;
            ++out.entries;
            const char* type = reinterpret_cast<const char*>(sqlite3_column_text(list.s, 0));
            const char* name = reinterpret_cast<const char*>(sqlite3_column_text(list.s, 1));
            // Indexes, views and triggers count as entries but not as tables. The index SQLite
            // makes for the text primary key of "meta" therefore does not spoil the count of two.
            if (!type || std::strcmp(type, "table") != 0) continue;
            ++tables;
            if (name && std::strcmp(name, "meta") == 0) meta = true;
            if (name && std::strcmp(name, "prefs") == 0) prefs = true;
        }
        if (IsDamage(rc)) return Err(K::Damaged, path, DbError(db, "damaged"));
        if (rc != SQLITE_DONE) return Err(K::CannotOpen, path, DbError(db, "cannot read"));
    }
    out.storeTables = meta && prefs && tables == 2;
    if (!out.storeTables) return out;

    Stmt rows;
    int rc = sqlite3_prepare_v2(db, "SELECT name, value FROM meta", -1, &rows.s, nullptr);
    if (rc != SQLITE_OK && !IsDamage(rc)) {
        out.storeTables = false;  // a "meta" table of other columns
        return out;
    }
    while (rc == SQLITE_OK && (rc = sqlite3_step(rows.s)) == SQLITE_ROW) {
        rc = SQLITE_OK;
        const char* name = reinterpret_cast<const char*>(sqlite3_column_text(rows.s, 0));
        Bytes value = ColumnBlob(rows.s, 1);
        if (!name) continue;
        if (std::strcmp(name, "format") == 0) out.format = AsText(value);
        // The move leaves value unusable for a later test, which is harmless because a row has one
        // name and matches at most one of these lines.
        if (std::strcmp(name, "salt") == 0) out.salt = std::move(value);
        if (std::strcmp(name, "check") == 0) out.check = std::move(value);
    }
    if (IsDamage(rc)) return Err(K::Damaged, path, DbError(db, "damaged"));
    if (rc != SQLITE_DONE) return Err(K::CannotOpen, path, DbError(db, "cannot read"));
    return out;
}

// Whether an existing file is a store of the kind asked for.
std::optional<StoreError> Refusal(const Contents& c, const fs::path& path,
                                  const PreferenceStoreOptions& options) {
    using K = StoreErrorKind;
    // The order of the tests picks the error: first whether it is a store at all, then whether the
    // format is known, then whether it is the kind asked for. A plain store opened with encryption
    // on is thus WrongKind, not Damaged for its missing salt.
    if (!c.storeTables) return Err(K::NotAStore, path, "a database of something else");
    const char* format = options.encrypted ? kEncryptedFormat : kPlainFormat;
    if (c.format != kPlainFormat && c.format != kEncryptedFormat)
        return Err(K::NotAStore, path, "unknown store format");
    if (c.format != format)
        return Err(K::WrongKind, path,
                   options.encrypted ? "a plain store, not an encrypted one" : "an encrypted store");
    if (options.encrypted && (c.salt.size() != kSaltSize || c.check.size() != 32))
        return Err(K::Damaged, path, "the key check is missing");
    return std::nullopt;
}

// The tables and the format of a new store, inside the caller's write transaction.
std::optional<StoreError> Create(sqlite3* db, const fs::path& path, const PreferenceStoreOptions& options,
                                 Contents& made) {
    using K = StoreErrorKind;
    // The caller gets the new store's contents in the same form Inspect gives for an existing one,
    // so Open can go on to the secret check without reading the file again.
    made = Contents{};
    made.storeTables = true;
    made.format = options.encrypted ? kEncryptedFormat : kPlainFormat;
    if (options.encrypted) {
        auto s = RandomBytes(kSaltSize);
        if (!s) return Err(K::CannotOpen, path, s.error().message);
        made.salt = std::move(*s);
        auto keys = DeriveKeys(options.secret, made.salt);
        if (!keys) return Err(K::CannotOpen, path, keys.error().message);
        made.check = keys->check;
        // These two were derived only as a by-product; Open derives them again from the secret and
        // the salt.
        Wipe(keys->names);
        Wipe(keys->values);
    }
    bool ok = sqlite3_exec(db,
                           "CREATE TABLE meta(name TEXT PRIMARY KEY, value BLOB NOT NULL);"
                           "CREATE TABLE prefs(key BLOB PRIMARY KEY, value BLOB NOT NULL) WITHOUT ROWID;",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    Stmt put;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO meta(name, value) VALUES(?1, ?2)", -1, &put.s, nullptr) ==
                   SQLITE_OK;
    // The statement is reused for each row, and a stepped statement has to be reset before it
    // takes new bindings. SQLITE_STATIC is fine for the name because the callers pass literals.
    auto putMeta = [&](const char* name, ByteView value) {
        sqlite3_reset(put.s);
        sqlite3_bind_text(put.s, 1, name, -1, SQLITE_STATIC);
        BindBlob(put.s, 2, value);
        return sqlite3_step(put.s) == SQLITE_DONE;
    };
    // Each step runs only if all before it succeeded, so putMeta is not reached with a null
    // statement when creating the tables or preparing failed.
    ok = ok && putMeta("format", AsBytes(made.format));
    if (options.encrypted) ok = ok && putMeta("salt", made.salt) && putMeta("check", made.check);
    if (!ok) return Err(K::CannotOpen, path, DbError(db, "cannot create the store"));
    return std::nullopt;
}

// A whole new store in the empty file `tmp`, which is to become `path`. Nothing in it is flushed: the caller
// flushes the finished file once. The file is left in WAL mode, with its log folded back and removed.
std::optional<StoreError> BuildStore(const fs::path& tmp, const fs::path& path,
                                     const PreferenceStoreOptions& options) {
    using K = StoreErrorKind;
    sqlite3* db = nullptr;
    // Without the CREATE flag the temporary file has to exist already; CreateFileWhole makes it
    // empty before calling this.
    const int rc = sqlite3_open_v2(tmp.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // Closes the connection on each early return, which also drops a transaction still open. It
    // needs close_v2 because that accepts a connection with unfinished statements.
    struct Close {
        sqlite3* db;
        ~Close() { sqlite3_close_v2(db); }
    } close{db};
    if (rc != SQLITE_OK) return Err(K::CannotOpen, path, DbError(db, "cannot create the store"));
    // An exclusive lock keeps the log's index in memory, so no "-shm" file is made for it.
    bool wal = false;
    {
        Stmt mode;
        wal = sqlite3_exec(db, "PRAGMA locking_mode = EXCLUSIVE; PRAGMA synchronous = OFF", nullptr, nullptr,
                           nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, "PRAGMA journal_mode = WAL", -1, &mode.s, nullptr) == SQLITE_OK &&
              sqlite3_step(mode.s) == SQLITE_ROW &&
              std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(mode.s, 0)), "wal") == 0;
    }
    if (!wal) return Err(K::CannotOpen, path, DbError(db, "no WAL journal"));
    Contents made;
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return Err(K::CannotOpen, path, DbError(db, "cannot create the store"));
    if (auto failed = Create(db, path, options, made)) return failed;
    // The log is folded into the file here, where a failure can still be seen: closing would fold it too,
    // but silently.
    if (sqlite3_exec(db, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) != SQLITE_OK)
        return Err(K::CannotOpen, path, DbError(db, "cannot create the store"));
    // Plain close, unlike close_v2, reports a statement left open instead of putting the closing
    // off, so success means that SQLite has let go of the file.
    if (sqlite3_close(db) != SQLITE_OK)
        return Err(K::CannotOpen, path, DbError(db, "cannot create the store"));
    // Keeps the guard from closing the same connection again; closing null does nothing.
    close.db = nullptr;
    std::error_code ec;
    // Only the main file is moved into place. A log left beside the temporary name would be parted
    // from its database, so the store is refused.
    if (fs::exists(tmp.string() + "-wal", ec) || fs::exists(tmp.string() + "-shm", ec))
        return Err(K::CannotOpen, path, "the new store kept a journal");
    return std::nullopt;
}

}  // namespace

// The steps run from harmless to lasting: checks on the paths, making a missing file, read-only
// checks of the content, the journal and sync modes, tables for an empty file, the secret, and the
// statements. On an early return after the connection is opened, the store's destructor closes it.
Result<std::unique_ptr<SqlitePreferenceStore>, StoreError> SqlitePreferenceStore::Open(
    const fs::path& path, const PreferenceStoreOptions& options) {
    using K = StoreErrorKind;
    if (options.encrypted && options.secret.empty()) return Err(K::NoSecret, path, "no secret given");

    std::error_code ec;
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, ec)) return Err(K::CannotOpen, path, "the folder does not exist");
    // A link in the store's place is refused, never followed: it could make the store (or its journal)
    // outside the data folder. (SQLite's own no-follow flag would also refuse links in the folders above.)
    for (const char* ending : {"", "-wal", "-shm"}) {
        const fs::path file = fs::path(path.string() + ending);
        // symlink_status looks at the link itself, not its target. A missing file passes both
        // tests, which is normal for a new store and for journals that are not there.
        const fs::file_status st = fs::symlink_status(file, ec);
        if (fs::is_symlink(st)) return Err(K::CannotOpen, path, file.filename().string() + " is a link");
        if (fs::exists(st) && !fs::is_regular_file(st))
            return Err(K::CannotOpen, path, file.filename().string() + " is not a file");
    }
    // The folder matters as well as the file, since SQLite creates its "-wal" and "-shm" files
    // beside the store.
    if (::access(folder.c_str(), W_OK) != 0) return Err(K::CannotOpen, path, "the folder is not writable");
    // A missing store is made whole in a temporary file and moved into place, flushing the file and the
    // folder once each; made in place it would flush six times (journals, log and folder). A zero-length
    // file is made into a store where it is, below.
    if (!fs::exists(fs::symlink_status(path, ec))) {
        // The Status given back to CreateFileWhole carries just a message, so the full error with
        // its kind is kept here and looked at first.
        std::optional<StoreError> failed;
        auto made = CreateFileWhole(path, [&](const fs::path& tmp) -> Status {
            failed = BuildStore(tmp, path, options);
            return failed ? Status(Error{failed->message}) : Status::Ok();
        });
        if (failed) return *failed;
        // A result of false is no error: another process put a file there first, and it is checked
        // below like any existing one.
        if (!made) return Err(K::CannotOpen, path, made.error().message);
    }

    std::unique_ptr<SqlitePreferenceStore> store(new SqlitePreferenceStore());
    store->path_ = path;
    store->encrypted_ = options.encrypted;
    int rc = sqlite3_open_v2(path.c_str(), &store->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3* db = store->db_;
    auto dbError = [&](const char* what) { return std::string(what) + ": " + sqlite3_errmsg(db); };
    if (rc != SQLITE_OK) return Err(K::CannotOpen, path, dbError("cannot open"));
    // SQLite falls back to opening read-only when it may not write, and still reports success, so
    // this has to be asked separately.
    if (sqlite3_db_readonly(db, "main") == 1) return Err(K::CannotOpen, path, "the file is not writable");
    // Waits out other processes opening or creating the same store (the game's own lock keeps two games
    // apart).
    sqlite3_busy_timeout(db, kBusyMillis);
    sqlite3_extended_result_codes(db, 1);

    // Only reads until the file is known to be ours, so a foreign or damaged file is never changed.
    {
        Stmt check;
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check.s, nullptr);
        // A sound database gives the single row "ok", an empty one too; otherwise the rows
        // describe problems, and the first goes into the message.
        if (rc == SQLITE_OK) rc = sqlite3_step(check.s);
        if (IsDamage(rc)) return Err(K::Damaged, path, dbError("damaged"));
        if (rc != SQLITE_ROW) return Err(K::CannotOpen, path, dbError("cannot read"));
        const char* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.s, 0));
        if (!verdict || std::strcmp(verdict, "ok") != 0)
            return Err(K::Damaged, path, std::string("damaged: ") + (verdict ? verdict : "?"));
    }
    auto found = Inspect(db, path);
    if (!found) return found.error();
    Contents contents = std::move(*found);
    // An empty schema is not refused here: it is a zero-length or new file that gets its tables
    // further down.
    if (contents.entries > 0)
        if (auto refused = Refusal(contents, path, options)) return *refused;

    {
        // Switching a new file to WAL needs it to itself for a moment, and SQLite reports another process
        // reading it at once instead of waiting (it could deadlock), so the switch is retried for a while.
        Stmt wal;
        rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode = WAL", -1, &wal.s, nullptr);
        // Tries once at the start and again after each 5 ms sleep. With a limit of 5000 that is at
        // most 1000 sleeps before the busy result is taken as final.
        for (int waited = 0; rc == SQLITE_OK; waited += 5) {
            rc = sqlite3_step(wal.s);
            if ((rc & 0xff) != SQLITE_BUSY || waited >= kBusyMillis) break;
            sqlite3_reset(wal.s);
            sqlite3_sleep(5);
            rc = SQLITE_OK;
        }
        const char* mode =
            rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(wal.s, 0)) : nullptr;
        if (!mode || std::strcmp(mode, "wal") != 0)
            return Err(K::CannotOpen, path, dbError("no WAL journal"));
    }
    // In WAL mode FULL flushes the log at each commit, while NORMAL leaves flushing to
    // checkpoints. With NORMAL a power cut can lose the latest commits but does not damage the
    // file; a killed process loses none.
    const char* sync = options.flushEveryWrite ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL";
    if (sqlite3_exec(db, sync, nullptr, nullptr, nullptr) != SQLITE_OK)
        return Err(K::CannotOpen, path, dbError("cannot set the sync mode"));

    if (contents.entries == 0) {
        // Other processes may be opening the same new file at this moment: the emptiness is tested again
        // inside the write transaction that creates the store, so each one either makes it or finds it made.
        // One transaction also means a crash leaves either nothing or all of it.
        if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return Err(K::CannotOpen, path, dbError("cannot create the store"));
        auto rollback = [&] { sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr); };
        auto again = Inspect(db, path);
        if (!again) {
            rollback();
            return again.error();
        }
        // The second look replaces the first: if two processes both saw an empty file, the one
        // that got the lock second finds the tables here and has to use the other's salt and check
        // value.
        contents = std::move(*again);
        if (contents.entries == 0) {
            if (auto failed = Create(db, path, options, contents)) {
                rollback();
                return *failed;
            }
            if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
                // The message is fetched before the rollback, which would replace it with its own
                // result.
                std::string why = dbError("cannot create the store");
                rollback();
                return Err(K::CannotOpen, path, why);
            }
        } else {
            rollback();
            // The process that won may have made a store of the other kind, so the file goes
            // through the same refusal as one that existed from the start.
            if (auto refused = Refusal(contents, path, options)) return *refused;
        }
    }
    const Bytes& salt = contents.salt;
    const Bytes& checkValue = contents.check;
    if (options.encrypted) {
        auto keys = DeriveKeys(options.secret, salt);
        if (!keys) return Err(K::CannotOpen, path, keys.error().message);
        // The salt from the file and the given secret must lead to the saved check value. A wrong
        // secret is therefore caught here, before it could write rows under other keys.
        const bool match = ConstantTimeEqual(keys->check, checkValue);
        Wipe(keys->check);
        if (!match) {
            Wipe(keys->names);
            Wipe(keys->values);
            return Err(K::WrongSecret, path, "the secret does not match this store");
        }
        // The key objects are built before the raw bytes are wiped; the other order would hand
        // them empty keys.
        store->nameKey_ = std::make_unique<HmacSha256Key>(keys->names);
        store->valueKey_ = std::make_unique<Aes256GcmKey>(keys->values);
        Wipe(keys->names);
        Wipe(keys->values);
    }

    // Compiled once and kept for the store's life. OR REPLACE makes a write work for new and
    // existing keys alike. If one fails to prepare, the destructor finalizes those already made.
    const std::pair<sqlite3_stmt**, const char*> statements[] = {
        {&store->put_, "INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)"},
        {&store->get_, "SELECT value FROM prefs WHERE key = ?1"},
        {&store->delete_, "DELETE FROM prefs WHERE key = ?1"},
        {&store->deleteAll_, "DELETE FROM prefs"},
    };
    for (const auto& [stmt, sql] : statements)
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) != SQLITE_OK)
            return Err(K::CannotOpen, path, dbError("cannot prepare"));
    // Closing leaves the log as it is rather than folding it into the file, which would flush both: every
    // change in it is a whole committed transaction, and SQLite replays the log when the store next opens
    // (as after a killed process). The log is folded in as it grows, by SQLite's own automatic checkpoint.
    if (sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr) != SQLITE_OK)
        return Err(K::CannotOpen, path, dbError("cannot set the close mode"));
    return store;
}

SqlitePreferenceStore::~SqlitePreferenceStore() {
    // Statements go before the connection: close_v2 with live statements would keep it open until
    // the last one is finalized.
    for (sqlite3_stmt* s : {put_, get_, delete_, deleteAll_})
        sqlite3_finalize(s);
    if (db_) sqlite3_close_v2(db_);
}

// The row key for a preference name. An encrypted store uses a keyed hash, which gives the same 32
// bytes for the same name, so lookups still work, but names cannot be listed from the file.
Bytes SqlitePreferenceStore::StoredKey(std::string_view key) const {
    if (!encrypted_) return Bytes(AsBytes(key).begin(), AsBytes(key).end());
    Sha256Digest d = nameKey_->Digest(AsBytes(key));
    return Bytes(d.begin(), d.end());
}

// Runs a bound statement that returns no rows and makes it ready for the next call. The result is
// saved first, and the reset and clearing happen on failure too, so one failed write leaves no old
// values bound.
bool SqlitePreferenceStore::Run(sqlite3_stmt* stmt, const char* what) const {
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (rc == SQLITE_DONE) return true;
    // Key names and values stay out of the log: the encrypted store hides them.
    Log::Error("preference store " + path_.string() + ": cannot " + what + ": " + sqlite3_errstr(rc) + " (" +
               sqlite3_errmsg(db_) + ")");
    NotifyWriteFailure();
    return false;
}

bool SqlitePreferenceStore::Write(std::string_view key, PreferenceKind kind, ByteView payload) {
    Bytes record;
    record.reserve(payload.size() + 1);
    // A record is one kind byte followed by the payload, so an int takes five bytes before
    // sealing. The numeric values of PreferenceKind are thereby part of the file format and must
    // not be renumbered.
    record.push_back(static_cast<uint8_t>(kind));
    record.insert(record.end(), payload.begin(), payload.end());
    const Bytes stored = StoredKey(key);
    if (encrypted_) {
        // Seal gets the row key as well as the record, and Read passes the same row key to Open;
        // the two calls have to be changed together.
        auto sealed = valueKey_->Seal(stored, record);
        // Wipes the readable copy whether sealing worked or not, before the buffer is released or
        // replaced.
        OPENSSL_cleanse(record.data(), record.size());
        if (!sealed) {
            Log::Error("preference store " + path_.string() + ": " + sealed.error().message);
            NotifyWriteFailure();
            return false;
        }
        record = std::move(*sealed);
    }
    BindBlob(put_, 1, stored);
    BindBlob(put_, 2, record);
    return Run(put_, "write");
}

bool SqlitePreferenceStore::BeginBatch() {
    // IMMEDIATE takes the write lock now, so a busy store refuses before any value is written.
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    Log::Error("preference store " + path_.string() + ": cannot begin a batch: " + sqlite3_errmsg(db_));
    NotifyWriteFailure();
    return false;
}

bool SqlitePreferenceStore::CommitBatch() {
    // A failed commit can leave the transaction open. This only reports it; WriteBatch then calls
    // RollbackBatch to end it.
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    Log::Error("preference store " + path_.string() + ": cannot commit a batch: " + sqlite3_errmsg(db_));
    NotifyWriteFailure();
    return false;
}

void SqlitePreferenceStore::RollbackBatch() {
    // A failed statement may have ended the transaction already; then there is nothing to undo.
    if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Nothing is returned both for a missing key and for a value that cannot be read, so the getters
// give the default in either case; the failures are also logged.
std::optional<PreferenceStore::Value> SqlitePreferenceStore::Read(std::string_view key) const {
    const Bytes stored = StoredKey(key);
    BindBlob(get_, 1, stored);
    const int rc = sqlite3_step(get_);
    // The blob is copied out before the reset below, which would end the life of SQLite's pointer.
    Bytes record = rc == SQLITE_ROW ? ColumnBlob(get_, 0) : Bytes{};
    sqlite3_reset(get_);
    sqlite3_clear_bindings(get_);
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW) {
        Log::Error("preference store " + path_.string() + ": cannot read: " + sqlite3_errstr(rc));
        return std::nullopt;
    }
    if (encrypted_) {
        auto opened = valueKey_->Open(stored, record);
        if (!opened) {
            Log::Error("preference store " + path_.string() + ": a value " + opened.error().message);
            return std::nullopt;
        }
        record = std::move(*opened);
    }
    // The range test relies on String being the lowest and Bytes the highest kind; a new kind
    // outside them would be refused here. Testing for an empty record first keeps record[0] valid.
    if (record.empty() || record[0] < static_cast<uint8_t>(PreferenceKind::String) ||
        record[0] > static_cast<uint8_t>(PreferenceKind::Bytes)) {
        Log::Error("preference store " + path_.string() + ": a value of unknown kind");
        return std::nullopt;
    }
    // The payload starts after the kind byte. An empty string is a record of one byte and gives an
    // empty payload, which stays distinct from a missing key.
    Value v{static_cast<PreferenceKind>(record[0]), Bytes(record.begin() + 1, record.end())};
    if (encrypted_) OPENSSL_cleanse(record.data(), record.size());
    return v;
}

// Looks only for the row and does not open its value, so it costs no decryption and says nothing
// about the kind. A failed read is logged and counts as absent.
bool SqlitePreferenceStore::HasKey(std::string_view key) const {
    const Bytes stored = StoredKey(key);
    BindBlob(get_, 1, stored);
    const int rc = sqlite3_step(get_);
    sqlite3_reset(get_);
    sqlite3_clear_bindings(get_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        Log::Error("preference store " + path_.string() + ": cannot read: " + sqlite3_errstr(rc));
    return rc == SQLITE_ROW;
}

bool SqlitePreferenceStore::DeleteKey(std::string_view key) {
    BindBlob(delete_, 1, StoredKey(key));
    return Run(delete_, "delete");
}

bool SqlitePreferenceStore::DeleteAll() {
    return Run(deleteAll_, "delete all");
}

// ---------------------------------------------------------------- the secret from the settings

Result<std::string> ReadPreferenceSecret(const fs::path& settingsFile) {
    auto text = ReadTextFile(settingsFile);
    if (!text) return text.error();
    // Exceptions are off, so broken text gives a discarded value. An array or a bare string is
    // valid JSON but has no members to look up, hence the second test.
    auto json = nlohmann::json::parse(*text, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return Error{settingsFile.string() + " is not a JSON object"};
    auto it = json.find("preferenceSecret");
    if (it == json.end() || !it->is_string())
        return Error{settingsFile.string() + " has no \"preferenceSecret\" text"};
    std::string secret = it->get<std::string>();
    // A secret of 15 bytes is refused and one of 16 accepted. Only the length is tested here;
    // whether it fits a given store is found out in Open.
    if (secret.size() < 16) return Error{"\"preferenceSecret\" is shorter than 16 characters"};
    return secret;
}

}  // namespace engine
