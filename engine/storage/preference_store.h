#pragma once
// Key-value preference stores: strings, 32-bit ints, 32-bit floats, doubles, bools and byte arrays.
//
// One value per key: setting a key replaces whatever kind it held, and a get of a key that holds another
// kind gives the default. Stores are used from the main thread only.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/codec/crypto.h"
#include "engine/core/bytes.h"
#include "engine/core/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

enum class PreferenceKind : uint8_t { String = 1, Int = 2, Float = 3, Double = 4, Bool = 5, Bytes = 6 };

class PreferenceStore {
  public:
    virtual ~PreferenceStore() = default;

    // Setters return false (and log) when the value could not be kept; a true return means it is stored.
    bool SetString(std::string_view key, std::string_view value);
    bool SetInt(std::string_view key, int32_t value);
    bool SetFloat(std::string_view key, float value);
    bool SetDouble(std::string_view key, double value);
    bool SetBool(std::string_view key, bool value);
    bool SetBytes(std::string_view key, ByteView value);

    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    double GetDouble(std::string_view key, double defaultValue = 0.0) const;
    bool GetBool(std::string_view key, bool defaultValue = false) const;
    Bytes GetBytes(std::string_view key, Bytes defaultValue = {}) const;

    // Runs `writes` as one change of the store: when it returns true and the change is kept, every value it
    // set or deleted stays; when it returns false (or throws), or the store cannot keep the change, none
    // does. Batches do not nest; a store that cannot group its changes refuses at once, running nothing.
    bool WriteBatch(const std::function<bool()>& writes);

    // Called for every change the store could not keep (a setter, a delete or a batch that failed), after
    // the failure is logged; unset, failures are only logged.
    void SetWriteFailureHandler(std::function<void()> handler) { onWriteFailure_ = std::move(handler); }

    // Any kind.
    virtual bool HasKey(std::string_view key) const = 0;
    // Deleting a missing key is no error; false only when the store could not be changed.
    virtual bool DeleteKey(std::string_view key) = 0;
    virtual bool DeleteAll() = 0;

  protected:
    struct Value {
        PreferenceKind kind;
        Bytes payload;
    };
    virtual bool Write(std::string_view key, PreferenceKind kind, ByteView payload) = 0;
    virtual std::optional<Value> Read(std::string_view key) const = 0;
    // A batch: begin (false: refused), then commit (false: not kept) or roll back.
    virtual bool BeginBatch() { return false; }
    virtual bool CommitBatch() { return false; }
    virtual void RollbackBatch() {}

    void NotifyWriteFailure() const {
        if (onWriteFailure_) onWriteFailure_();
    }

  private:
    std::optional<Bytes> ReadKind(std::string_view key, PreferenceKind kind) const;
    std::function<void()> onWriteFailure_;
};

// For tests and tools: kept in memory, gone with the object.
class MemoryPreferenceStore : public PreferenceStore {
  public:
    bool HasKey(std::string_view key) const override;
    bool DeleteKey(std::string_view key) override;
    bool DeleteAll() override;
    size_t size() const { return values_.size(); }

  protected:
    bool Write(std::string_view key, PreferenceKind kind, ByteView payload) override;
    std::optional<Value> Read(std::string_view key) const override;

    bool BeginBatch() override;
    bool CommitBatch() override;
    void RollbackBatch() override;

  private:
    std::map<std::string, Value, std::less<>> values_;
    std::optional<std::map<std::string, Value, std::less<>>> beforeBatch_;
};

enum class StoreErrorKind {
    CannotOpen,   // missing or unwritable folder, file not writable, locked by another process
    Damaged,      // not a database, or its pages fail the check; the file is left exactly as it was
    NotAStore,    // a database of something else
    WrongKind,    // a plain store opened as encrypted, or the other way round
    WrongSecret,  // an encrypted store opened with another secret
    NoSecret,     // an encrypted store asked for without a secret
};

struct StoreError {
    StoreErrorKind kind;
    std::string message;
};

struct PreferenceStoreOptions {
    bool encrypted = false;
    // The encrypted store's secret, read from the settings by the caller; never written anywhere.
    std::string secret;
    // Off (the default): every returned setter survives a crash of the process, and a power cut can lose
    // only the last writes, never the store. On: every setter is also flushed to the disk itself, which
    // survives a power cut too and costs a disk flush per write.
    bool flushEveryWrite = false;

    static PreferenceStoreOptions Plain() { return {}; }
    static PreferenceStoreOptions Encrypted(std::string secret) {
        PreferenceStoreOptions o;
        o.encrypted = true;
        o.secret = std::move(secret);
        return o;
    }
};

// One SQLite file per store, in WAL mode, one statement (so one transaction) per change. A new store appears
// whole; closing leaves the log ("-wal") beside the file, and the next open replays it.
//
// Encrypted: the file holds, per key, HMAC-SHA256 of its name and AES-256-GCM of kind + value with that hash
// as associated data (a value cannot be moved to another key). The keys come from the secret by HKDF-SHA256
// with a random salt kept in the file, next to a check value that tells a wrong secret at open.
class SqlitePreferenceStore final : public PreferenceStore {
  public:
    // Creates the store when the file is missing or empty. A file that cannot be opened or is damaged is an
    // error, never replaced by a fresh store.
    static Result<std::unique_ptr<SqlitePreferenceStore>, StoreError> Open(
        const std::filesystem::path& path, const PreferenceStoreOptions& options);
    ~SqlitePreferenceStore() override;
    SqlitePreferenceStore(const SqlitePreferenceStore&) = delete;
    SqlitePreferenceStore& operator=(const SqlitePreferenceStore&) = delete;

    const std::filesystem::path& path() const { return path_; }
    bool encrypted() const { return encrypted_; }

    bool HasKey(std::string_view key) const override;
    bool DeleteKey(std::string_view key) override;
    bool DeleteAll() override;

  protected:
    bool Write(std::string_view key, PreferenceKind kind, ByteView payload) override;
    std::optional<Value> Read(std::string_view key) const override;
    bool BeginBatch() override;
    bool CommitBatch() override;
    void RollbackBatch() override;

  private:
    SqlitePreferenceStore() = default;
    Bytes StoredKey(std::string_view key) const;
    bool Run(sqlite3_stmt* stmt, const char* what) const;

    std::filesystem::path path_;
    bool encrypted_ = false;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* put_ = nullptr;
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* deleteAll_ = nullptr;
    std::unique_ptr<HmacSha256Key> nameKey_;  // for key names
    std::unique_ptr<Aes256GcmKey> valueKey_;  // for values
};

// The encrypted store's secret from the game's settings file ("preferenceSecret"); refuses a missing or
// short one rather than falling back to a built-in value.
Result<std::string> ReadPreferenceSecret(const std::filesystem::path& settingsFile);

}  // namespace engine
