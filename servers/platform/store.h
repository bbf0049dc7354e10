#pragma once
// The server's storage: one interface over SQLite and PostgreSQL. Every request runs in one transaction on
// a pooled connection and nothing is kept in memory between requests, so several servers can share one
// PostgreSQL database.
//
// Statements are written once, with "?" for each parameter; values are always bound, never spliced in.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

// A bound value: null, a whole number or a text.
using Value = std::variant<std::monostate, int64_t, std::string>;

// Rows of a statement, every cell as its text (numbers in decimal), null cells empty.
class Rows {
  public:
    size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    bool IsNull(size_t row, size_t col) const { return !rows_.at(row).at(col).has_value(); }
    std::string Text(size_t row, size_t col) const;
    int64_t Int(size_t row, size_t col) const;  // 0 for null
    // Rows changed by an INSERT, UPDATE or DELETE.
    int64_t affected = 0;

    void Add(std::vector<std::optional<std::string>> row) { rows_.push_back(std::move(row)); }

  private:
    std::vector<std::vector<std::optional<std::string>>> rows_;
};

// The store cannot do what was asked (down, locked past waiting, a broken statement).
class StoreError : public std::runtime_error {
  public:
    explicit StoreError(const std::string& what, bool retry = false)
        : std::runtime_error(what), retry_(retry) {}
    // A conflict with another transaction: running the whole transaction again may succeed.
    bool retry() const { return retry_; }

  private:
    bool retry_;
};

enum class Backend { Sqlite, Postgres };

// A transaction that only reads can run beside others, and on PostgreSQL its commit is not waited for; one
// that writes may wait for the other writers.
enum class Access { Read, Write };

// A statement and its values, for running several together.
struct Statement {
    std::string_view sql;
    std::vector<Value> params;
};

// What one statement run together with others gave: its rows, or the failure Take throws. A statement
// after a failed one did not run and holds that failure.
class Outcome {
  public:
    explicit Outcome(Rows rows) : rows_(std::move(rows)) {}
    explicit Outcome(StoreError error) : error_(std::move(error)) {}
    Rows Take() {
        if (error_) throw *error_;
        return std::move(rows_);
    }
    bool failed() const { return error_.has_value(); }

  private:
    Rows rows_;
    std::optional<StoreError> error_;
};

// One transaction. Ended without Commit it rolls back.
class Transaction {
  public:
    virtual ~Transaction() = default;
    virtual Rows Run(std::string_view sql, const std::vector<Value>& params = {}) = 0;
    Rows Run(std::string_view sql, std::initializer_list<Value> params) {
        return Run(sql, std::vector(params));
    }
    // Runs the statements in order, in one trip to the store where it can (PostgreSQL), one by one where
    // trips cost nothing (SQLite). A failure is the caller's to see when it takes that statement's rows, so
    // that a later statement's failure does not hide what the earlier ones gave.
    virtual std::vector<Outcome> RunTogether(const std::vector<Statement>& statements);
    // RunTogether for the last statements of a transaction, and its Commit, in the same trip where the store
    // can (PostgreSQL). When a statement fails nothing is committed and the transaction rolls back at its
    // end. A Commit after it does nothing. Throws StoreError when the commit fails.
    virtual std::vector<Outcome> RunTogetherAndCommit(const std::vector<Statement>& statements);
    // Ends the transaction keeping what it did; once ended, does nothing.
    virtual void Commit() = 0;
};

class Store {
  public:
    virtual ~Store() = default;

    // "sqlite:PATH" or a PostgreSQL URI ("postgresql://..." or "postgres://..."). Throws StoreError naming
    // the store when it cannot be opened or its schema made or upgraded.
    static std::unique_ptr<Store> Open(std::string_view url);

    virtual Backend backend() const = 0;
    // How logs and messages name the store: never a password.
    virtual const std::string& name() const = 0;
    virtual std::unique_ptr<Transaction> Begin(Access access = Access::Write) = 0;

    // Runs `body` in a transaction and commits it, running it again when it lost a conflict.
    template <class F>
    auto Transact(F&& body) {
        for (int attempt = 1;; ++attempt) {
            try {
                auto tx = Begin();
                if constexpr (std::is_void_v<decltype(body(*tx))>) {
                    body(*tx);
                    tx->Commit();
                    return;
                } else {
                    auto result = body(*tx);
                    tx->Commit();
                    return result;
                }
            } catch (const StoreError& e) {
                if (!e.retry() || attempt >= 5) throw;
            }
        }
    }
};

// Lower-case hex of `bytes`, and of the SHA-256 of `text`: how app passwords, device keys and session keys
// are kept.
std::string Hex(const std::vector<uint8_t>& bytes);
std::string Sha256Hex(std::string_view text);

// SQLite counts every allocation under one lock of the process for its memory statistics, which the server
// never reads; without them, requests on different connections do not wait for each other there. For the
// serving program, before any store opens and before a second thread starts (SQLite takes the setting only
// then).
void SqliteWithoutMemoryStatistics();

// The schema version this server makes and reads.
inline constexpr int kSchemaVersion = 3;

// Makes the schema in an empty store, upgrades an older one, and refuses a newer one (StoreError).
void Migrate(Store& store);

// For tests and tools: sets the stored schema version as it stands.
void SetSchemaVersion(Store& store, int version);

}  // namespace platform
