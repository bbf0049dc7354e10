#include "servers/platform/store.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <list>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "engine/codec/crypto.h"

namespace platform {

std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string Sha256Hex(std::string_view text) {
    const auto d = engine::Sha256(engine::AsBytes(text));
    return Hex(std::vector<uint8_t>(d.begin(), d.end()));
}

void SqliteWithoutMemoryStatistics() {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

std::string Rows::Text(size_t row, size_t col) const {
    const auto& cell = rows_.at(row).at(col);
    return cell ? *cell : std::string();
}

int64_t Rows::Int(size_t row, size_t col) const {
    const auto& cell = rows_.at(row).at(col);
    if (!cell) return 0;
    int64_t v = 0;
    auto [end, ec] = std::from_chars(cell->data(), cell->data() + cell->size(), v);
    if (ec != std::errc() || end != cell->data() + cell->size())
        throw StoreError("the store gave \"" + *cell + "\" where a number was expected");
    return v;
}

std::vector<Outcome> Transaction::RunTogether(const std::vector<Statement>& statements) {
    std::vector<Outcome> outcomes;
    outcomes.reserve(statements.size());
    std::optional<StoreError> failed;
    for (const Statement& st : statements) {
        if (!failed) {
            try {
                outcomes.emplace_back(Run(st.sql, st.params));
                continue;
            } catch (const StoreError& e) {
                failed = e;
            }
        }
        outcomes.emplace_back(*failed);
    }
    return outcomes;
}

std::vector<Outcome> Transaction::RunTogetherAndCommit(const std::vector<Statement>& statements) {
    std::vector<Outcome> outcomes = RunTogether(statements);
    if (std::none_of(outcomes.begin(), outcomes.end(), [](const Outcome& o) { return o.failed(); })) Commit();
    return outcomes;
}

namespace {

// Idle connections of one store, handed out one per transaction; a broken one is dropped, not returned.
template <class Conn>
class Pool {
  public:
    std::unique_ptr<Conn> Take() {
        std::lock_guard lock(mutex_);
        if (idle_.empty()) return nullptr;
        auto c = std::move(idle_.back());
        idle_.pop_back();
        return c;
    }
    void Give(std::unique_ptr<Conn> c) {
        std::lock_guard lock(mutex_);
        if (idle_.size() < 64) idle_.push_back(std::move(c));
    }

  private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<Conn>> idle_;
};

// The statements one connection has prepared, by their text; past `kCapacity` the least recently used
// goes (friend rankings make one text per number of friends), handed to the release given to Add.
template <class Handle>
class StatementCache {
  public:
    static constexpr size_t kCapacity = 128;

    Handle* Find(std::string_view key) {
        auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        used_.splice(used_.begin(), used_, it->second);
        return &it->second->second;
    }
    template <class Release>
    Handle& Add(std::string key, Handle handle, Release&& release) {
        used_.emplace_front(std::move(key), std::move(handle));
        index_.emplace(used_.front().first, used_.begin());
        if (used_.size() > kCapacity) {
            release(used_.back().second);
            index_.erase(used_.back().first);
            used_.pop_back();
        }
        return used_.front().second;
    }
    template <class F>
    void ForEach(F&& f) {
        for (auto& entry : used_)
            f(entry.second);
    }

  private:
    using Entry = std::pair<std::string, Handle>;
    std::list<Entry> used_;  // the most recently used first
    std::unordered_map<std::string_view, typename std::list<Entry>::iterator> index_;
};

// ---------------------------------------------------------------- SQLite

class SqliteConnection {
  public:
    SqliteConnection(const std::string& path, const std::string& name) : name_(name) {
        int rc = sqlite3_open_v2(path.c_str(), &db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close(db_);
            db_ = nullptr;
            throw StoreError("cannot open " + name_ + ": " + why);
        }
        sqlite3_busy_timeout(db_, 10000);
        sqlite3_extended_result_codes(db_, 1);
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=NORMAL");
        Exec("PRAGMA foreign_keys=ON");
        // Transaction control is prepared with the connection: the statements it holds do not change with
        // its first rollback.
        for (const char* sql : {"BEGIN", "BEGIN IMMEDIATE", "COMMIT", "ROLLBACK"})
            Prepared(sql);
    }
    ~SqliteConnection() {
        statements_.ForEach([](sqlite3_stmt* s) { sqlite3_finalize(s); });
        sqlite3_close(db_);
    }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    void Exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string why = err ? err : sqlite3_errmsg(db_);
            sqlite3_free(err);
            throw StoreError(name_ + ": " + why, IsBusy());
        }
    }

    // Transaction control, every request's: prepared once like any statement rather than parsed each time.
    void Control(const char* sql) { Run(sql, {}); }

    Rows Run(std::string_view sql, const std::vector<Value>& params) {
        sqlite3_stmt* stmt = Prepared(sql);
        // The statement goes back to the cache unbound and reset, holding no lock and no value.
        struct Reset {
            sqlite3_stmt* s;
            ~Reset() {
                sqlite3_reset(s);
                sqlite3_clear_bindings(s);
            }
        } reset{stmt};
        for (size_t i = 0; i < params.size(); ++i) {
            const int at = static_cast<int>(i + 1);
            const Value& v = params[i];
            if (auto* n = std::get_if<int64_t>(&v))
                sqlite3_bind_int64(stmt, at, *n);
            else if (auto* s = std::get_if<std::string>(&v))
                sqlite3_bind_text(stmt, at, s->data(), static_cast<int>(s->size()), SQLITE_STATIC);
            else
                sqlite3_bind_null(stmt, at);
        }
        Rows rows;
        for (;;) {
            int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) throw StoreError(name_ + ": " + sqlite3_errmsg(db_), IsBusy());
            const int n = sqlite3_column_count(stmt);
            std::vector<std::optional<std::string>> row(static_cast<size_t>(n));
            for (int c = 0; c < n; ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_NULL) continue;
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                row[static_cast<size_t>(c)] =
                    std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
            }
            rows.Add(std::move(row));
        }
        rows.affected = sqlite3_changes(db_);
        return rows;
    }

  private:
    bool IsBusy() const {
        const int code = sqlite3_errcode(db_) & 0xff;
        return code == SQLITE_BUSY || code == SQLITE_LOCKED;
    }
    sqlite3_stmt* Prepared(std::string_view sql) {
        if (sqlite3_stmt** known = statements_.Find(sql)) return *known;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                               &stmt, nullptr) != SQLITE_OK)
            throw StoreError(name_ + ": " + sqlite3_errmsg(db_), IsBusy());
        return statements_.Add(std::string(sql), stmt, [](sqlite3_stmt* old) { sqlite3_finalize(old); });
    }
    sqlite3* db_ = nullptr;
    std::string name_;
    StatementCache<sqlite3_stmt*> statements_;
};

class SqliteStore;

class SqliteTransaction final : public Transaction {
  public:
    // Writers of this process take turns on `writers` rather than in SQLite's busy wait; writers of other
    // processes on the same file still wait there.
    SqliteTransaction(Pool<SqliteConnection>& pool, std::unique_ptr<SqliteConnection> conn, Access access,
                      std::mutex& writers)
        : pool_(pool), conn_(std::move(conn)) {
        if (access == Access::Write) turn_ = std::unique_lock(writers);
        // Taking the write lock at the start keeps two transactions from both reading and then both writing.
        conn_->Control(access == Access::Write ? "BEGIN IMMEDIATE" : "BEGIN");
    }
    ~SqliteTransaction() override {
        if (!conn_) return;
        if (!done_) {
            try {
                conn_->Control("ROLLBACK");
            } catch (const StoreError&) {
                return;  // the connection is dropped
            }
        }
        pool_.Give(std::move(conn_));
    }
    Rows Run(std::string_view sql, const std::vector<Value>& params) override {
        return conn_->Run(sql, params);
    }
    void Commit() override {
        if (done_) return;
        conn_->Control("COMMIT");
        done_ = true;
    }

  private:
    Pool<SqliteConnection>& pool_;
    std::unique_ptr<SqliteConnection> conn_;
    bool done_ = false;
    std::unique_lock<std::mutex> turn_;  // released after the connection went back
};

// The store and its journal files hold device data and session hashes: they are the owner's alone. SQLite
// makes its -wal and -shm files with the mode of the store file.
void OwnerOnly(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;  // SQLite names the reason when it opens the file
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) fchmod(fd, 0600);
    close(fd);
    for (const char* side : {"-wal", "-shm", "-journal"})
        if (stat((path + side).c_str(), &st) == 0 && S_ISREG(st.st_mode)) chmod((path + side).c_str(), 0600);
}

class SqliteStore final : public Store {
  public:
    explicit SqliteStore(std::string path) : path_(std::move(path)), name_("the SQLite store " + path_) {
        OwnerOnly(path_);
        pool_.Give(std::make_unique<SqliteConnection>(path_, name_));
    }
    Backend backend() const override { return Backend::Sqlite; }
    const std::string& name() const override { return name_; }
    std::unique_ptr<Transaction> Begin(Access access) override {
        auto conn = pool_.Take();
        if (!conn) conn = std::make_unique<SqliteConnection>(path_, name_);
        return std::make_unique<SqliteTransaction>(pool_, std::move(conn), access, writers_);
    }

  private:
    std::string path_;
    std::string name_;
    Pool<SqliteConnection> pool_;
    std::mutex writers_;
};

// ---------------------------------------------------------------- PostgreSQL

constexpr Oid kInt8Oid = 20;
constexpr Oid kTextOid = 25;

// "?" placeholders become "$1", "$2", ...; the statements hold no quoted question marks.
std::string Numbered(std::string_view sql) {
    std::string out;
    out.reserve(sql.size() + 16);
    int n = 0;
    for (char c : sql) {
        if (c == '?')
            out += "$" + std::to_string(++n);
        else
            out += c;
    }
    return out;
}

class PgConnection {
  public:
    PgConnection(const std::string& conninfo, const std::string& name) : name_(name) {
        conn_ = PQconnectdb(conninfo.c_str());
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            std::string why = conn_ ? PQerrorMessage(conn_) : "out of memory";
            PQfinish(conn_);
            conn_ = nullptr;
            throw StoreError("cannot open " + name_ + ": " + Trim(why));
        }
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
    }
    ~PgConnection() { PQfinish(conn_); }
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    bool healthy() const {
        return !broken_ && PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_IDLE &&
               PQpipelineStatus(conn_) == PQ_PIPELINE_OFF;
    }
    bool inTransaction() const {
        const PGTransactionStatusType status = PQtransactionStatus(conn_);
        return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
    }

    // Transaction control, without parameters or a cached statement.
    void Exec(const char* sql) { Check(Result(PQexec(conn_, sql)).get()); }

    // The BEGIN of a transaction travels with its first statement, in one round trip; a transaction that
    // runs nothing sends nothing.
    void BeginWithNext() { beginPending_ = true; }
    // False when the BEGIN was never sent.
    bool TakeBegun() { return !std::exchange(beginPending_, false); }

    // A transaction that only read ends without waiting for its COMMIT: the answer is read when the
    // connection is next taken (Settle). The COMMIT has gone out whole, so the server ends the transaction
    // even if the connection is closed first.
    void CommitUnawaited() {
        if (!PQenterPipelineMode(conn_) ||
            !PQsendQueryParams(conn_, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0) ||
            !PQpipelineSync(conn_)) {
            broken_ = true;
            return;
        }
        commitPending_ = true;
    }
    // Reads the answer of a COMMIT not waited for; false when the connection cannot serve on.
    bool Settle() {
        if (!std::exchange(commitPending_, false)) return true;
        try {
            Check(Collect(1).front().get());
        } catch (const StoreError&) {
            broken_ = true;
        }
        return healthy();
    }
    // Whether the connection may go back to the pool.
    bool reusable() const {
        return commitPending_ ? !broken_ && PQstatus(conn_) == CONNECTION_OK : healthy();
    }

    Rows Run(std::string_view sql, const std::vector<Value>& params) {
        const Item item{sql, &params};
        return Together(&item, 1).front().Take();
    }

    // How a trip ends its transaction: not at all, with a COMMIT after its statements (waited for), or as
    // the transaction's only trip, which the server runs as one transaction of its own, ended at the
    // pipeline's end (no BEGIN and no COMMIT travel); for reads, which cannot fail to commit.
    enum class End { Open, Commit, Alone };

    // True until a statement of the transaction has been sent.
    bool nothingSent() const { return beginPending_; }

    std::vector<Outcome> RunTogether(const std::vector<Statement>& statements, End end) {
        std::vector<Item> items;
        items.reserve(statements.size());
        for (const Statement& st : statements)
            items.push_back({st.sql, &st.params});
        return Together(items.data(), items.size(), end);
    }

  private:
    static std::string Trim(std::string s) {
        while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
            s.pop_back();
        return s;
    }

    struct Result : std::unique_ptr<PGresult, void (*)(PGresult*)> {
        explicit Result(PGresult* r) : unique_ptr(r, PQclear) {}
    };

    // Throws for a result that is not a success.
    void Check(const PGresult* res) {
        const ExecStatusType status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
        const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
        const std::string code = state ? state : "";
        // Serialization failures and deadlocks: the transaction may be run again.
        const bool retry = code == "40001" || code == "40P01";
        throw StoreError(name_ + ": " + Trim(res ? PQresultErrorMessage(res) : PQerrorMessage(conn_)), retry);
    }

    struct Item {
        std::string_view sql;
        const std::vector<Value>* params;
    };

    // A statement's values as libpq takes them, and the key of its prepared form: a statement is prepared
    // with the types of its values (a null's is left to the server), so the same text with other kinds of
    // values is another statement.
    struct Bound {
        std::string key;
        std::vector<Oid> types;
        std::vector<std::string> texts;
        std::vector<const char*> values;
        std::string name;      // of its prepared form
        bool prepare = false;  // not yet prepared on this connection
    };

    void Bind(const Item& item, Bound& b) {
        const std::vector<Value>& params = *item.params;
        b.types.assign(params.size(), 0);
        b.texts.resize(params.size());
        b.values.assign(params.size(), nullptr);
        b.key = std::string(item.sql);
        b.key += '\0';
        for (size_t i = 0; i < params.size(); ++i) {
            if (auto* n = std::get_if<int64_t>(&params[i])) {
                b.types[i] = kInt8Oid;
                b.texts[i] = std::to_string(*n);
                b.values[i] = b.texts[i].c_str();
                b.key += 'i';
            } else if (auto* t = std::get_if<std::string>(&params[i])) {
                // Texts travel as C strings: one holding a NUL would be cut there and reported stored.
                if (t->find('\0') != std::string::npos)
                    throw StoreError(name_ + ": a text holding a NUL character cannot be stored");
                b.types[i] = kTextOid;
                b.values[i] = t->c_str();
                b.key += 't';
            } else {
                b.key += 'n';
            }
        }
    }

    static Rows RowsOf(const PGresult* res) {
        Rows rows;
        const int nrows = PQntuples(res), ncols = PQnfields(res);
        for (int r = 0; r < nrows; ++r) {
            std::vector<std::optional<std::string>> row(static_cast<size_t>(ncols));
            for (int c = 0; c < ncols; ++c)
                if (!PQgetisnull(res, r, c))
                    row[static_cast<size_t>(c)] =
                        std::string(PQgetvalue(res, r, c), static_cast<size_t>(PQgetlength(res, r, c)));
            rows.Add(std::move(row));
        }
        const char* tuples = PQcmdTuples(const_cast<PGresult*>(res));
        if (tuples && *tuples) rows.affected = std::stoll(tuples);
        return rows;
    }

    // Runs the connection's prepared statements for `items`, in one round trip: statements not yet prepared
    // are prepared in it, and a BEGIN still to be sent goes first; libpq's pipeline sends them together and
    // answers them in order. A lone statement already prepared, with nothing before it, goes without the
    // pipeline. Prepared statements belong to the connection, not to the transaction: one prepared in a
    // transaction that rolls back stays. A COMMIT (End::Commit) goes last; it is skipped by the server, and
    // the transaction left to roll back, when a statement failed.
    std::vector<Outcome> Together(const Item* items, size_t count, End end = End::Open) {
        std::vector<Bound> bound(count);
        for (size_t i = 0; i < count; ++i) {
            Bound& b = bound[i];
            Bind(items[i], b);
            if (const std::string* known = statements_.Find(b.key)) {
                b.name = *known;
                continue;
            }
            // The same new statement twice in one trip is prepared once.
            auto twin = std::find_if(bound.begin(), bound.begin() + static_cast<std::ptrdiff_t>(i),
                                     [&](const Bound& o) { return o.key == b.key; });
            if (twin != bound.begin() + static_cast<std::ptrdiff_t>(i)) {
                b.name = twin->name;
                continue;
            }
            b.name = "s" + std::to_string(++prepared_);
            b.prepare = true;
        }
        std::vector<Outcome> outcomes;
        outcomes.reserve(count);
        if (count == 1 && !bound[0].prepare && !beginPending_ && end == End::Open) {
            const Bound& b = bound[0];
            Result res(PQexecPrepared(conn_, b.name.c_str(), static_cast<int>(b.types.size()),
                                      b.values.data(), nullptr, nullptr, 0));
            Check(res.get());
            outcomes.emplace_back(RowsOf(res.get()));
            return outcomes;
        }
        const bool begin = std::exchange(beginPending_, false) && end != End::Alone;
        const bool commit = end == End::Commit;
        if (!PQenterPipelineMode(conn_)) Broken();
        if (begin && !PQsendQueryParams(conn_, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0)) Broken();
        int commands = int{begin};
        for (size_t i = 0; i < count; ++i) {
            const Bound& b = bound[i];
            const int n = static_cast<int>(b.types.size());
            if (b.prepare &&
                !PQsendPrepare(conn_, b.name.c_str(), Numbered(items[i].sql).c_str(), n, b.types.data()))
                Broken();
            if (!PQsendQueryPrepared(conn_, b.name.c_str(), n, b.values.data(), nullptr, nullptr, 0))
                Broken();
            commands += int{b.prepare} + 1;
        }
        if (commit && !PQsendQueryParams(conn_, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0)) Broken();
        commands += int{commit};
        if (!PQpipelineSync(conn_)) Broken();
        std::vector<Result> results = Collect(commands);
        size_t at = 0;
        if (begin) Check(results[at++].get());
        // After a failure the server skips the rest of the trip: those statements hold the same failure.
        std::optional<StoreError> failed;
        for (size_t i = 0; i < count; ++i) {
            Bound& b = bound[i];
            if (b.prepare) {
                const PGresult* prepared = results[at++].get();
                if (!failed) {
                    try {
                        Check(prepared);
                        statements_.Add(std::move(b.key), b.name, [this](const std::string& old) {
                            // Should this fail, the old statement stays on the server until the connection
                            // ends.
                            Result(PQexec(conn_, ("DEALLOCATE " + old).c_str()));
                        });
                    } catch (const StoreError& e) {
                        failed = e;
                    }
                }
            }
            const PGresult* res = results[at++].get();
            if (!failed) {
                try {
                    Check(res);
                    outcomes.emplace_back(RowsOf(res));
                    continue;
                } catch (const StoreError& e) {
                    failed = e;
                }
            }
            outcomes.emplace_back(*failed);
        }
        if (commit && !failed) Check(results[at].get());
        return outcomes;
    }

    // The results of the pipeline's `commands`, in order, up to its end; then the pipeline is left.
    std::vector<Result> Collect(int commands) {
        std::vector<Result> results;
        for (; commands > 0; --commands) {
            Result res(PQgetResult(conn_));
            if (!res) Broken();
            while (PGresult* more = PQgetResult(conn_))  // up to the null that ends each command's results
                PQclear(more);
            results.push_back(std::move(res));
        }
        if (PQresultStatus(Result(PQgetResult(conn_)).get()) != PGRES_PIPELINE_SYNC ||
            !PQexitPipelineMode(conn_))
            Broken();
        return results;
    }

    // The connection lost track of its pipeline: it is dropped after this transaction.
    [[noreturn]] void Broken() {
        broken_ = true;
        throw StoreError(name_ + ": " + Trim(PQerrorMessage(conn_)));
    }

    PGconn* conn_ = nullptr;
    std::string name_;
    StatementCache<std::string> statements_;
    uint64_t prepared_ = 0;  // statements this connection has prepared, for their names
    bool beginPending_ = false;
    bool commitPending_ = false;
    bool broken_ = false;
};

class PgTransaction final : public Transaction {
  public:
    PgTransaction(Pool<PgConnection>& pool, std::unique_ptr<PgConnection> conn, Access access)
        : pool_(pool), conn_(std::move(conn)), access_(access) {
        conn_->BeginWithNext();
    }
    ~PgTransaction() override {
        conn_->TakeBegun();
        if (!done_ && conn_->inTransaction()) {
            try {
                conn_->Exec("ROLLBACK");
            } catch (const StoreError&) {
            }
        }
        if (conn_->reusable()) pool_.Give(std::move(conn_));
    }
    Rows Run(std::string_view sql, const std::vector<Value>& params) override {
        return conn_->Run(sql, params);
    }
    std::vector<Outcome> RunTogether(const std::vector<Statement>& statements) override {
        return conn_->RunTogether(statements, PgConnection::End::Open);
    }
    std::vector<Outcome> RunTogetherAndCommit(const std::vector<Statement>& statements) override {
        if (statements.empty()) {
            Commit();
            return {};
        }
        const bool alone = access_ == Access::Read && conn_->nothingSent();
        std::vector<Outcome> outcomes =
            conn_->RunTogether(statements, alone ? PgConnection::End::Alone : PgConnection::End::Commit);
        done_ = !conn_->inTransaction();
        return outcomes;
    }
    void Commit() override {
        if (done_) return;
        if (conn_->TakeBegun()) {  // else nothing ran, and there is nothing to end
            if (access_ == Access::Read)
                conn_->CommitUnawaited();
            else
                conn_->Exec("COMMIT");
        }
        done_ = true;
    }

  private:
    Pool<PgConnection>& pool_;
    std::unique_ptr<PgConnection> conn_;
    Access access_;
    bool done_ = false;
};

// The database and host a PostgreSQL URI names, without user or password, for messages.
std::string PgName(const std::string& uri) {
    char* err = nullptr;
    PQconninfoOption* opts = PQconninfoParse(uri.c_str(), &err);
    if (!opts) {
        std::string why = err ? err : "not a connection address";
        PQfreemem(err);
        throw StoreError("the PostgreSQL store address cannot be read: " + why);
    }
    std::string db, host;
    for (PQconninfoOption* o = opts; o->keyword; ++o) {
        if (!o->val) continue;
        if (std::string_view(o->keyword) == "dbname") db = o->val;
        if (std::string_view(o->keyword) == "host") host = o->val;
    }
    PQconninfoFree(opts);
    std::string name = "the PostgreSQL store";
    if (!db.empty()) name += " " + db;
    if (!host.empty()) name += " on " + host;
    return name;
}

class PgStore final : public Store {
  public:
    explicit PgStore(std::string uri) : uri_(std::move(uri)), name_(PgName(uri_)) {
        pool_.Give(std::make_unique<PgConnection>(uri_, name_));
    }
    Backend backend() const override { return Backend::Postgres; }
    const std::string& name() const override { return name_; }
    std::unique_ptr<Transaction> Begin(Access access) override {
        auto conn = pool_.Take();
        while (conn && !conn->Settle())
            conn = pool_.Take();
        if (!conn) conn = std::make_unique<PgConnection>(uri_, name_);
        return std::make_unique<PgTransaction>(pool_, std::move(conn), access);
    }

  private:
    std::string uri_;
    std::string name_;
    Pool<PgConnection> pool_;
};

}  // namespace

std::unique_ptr<Store> Store::Open(std::string_view url) {
    std::unique_ptr<Store> store;
    if (url.starts_with("sqlite:")) {
        std::string path(url.substr(7));
        if (path.empty()) throw StoreError("the SQLite store needs a file: sqlite:PATH");
        store = std::make_unique<SqliteStore>(std::move(path));
    } else if (url.starts_with("postgresql://") || url.starts_with("postgres://")) {
        store = std::make_unique<PgStore>(std::string(url));
    } else {
        // Only the kind is named: the rest of an address may hold a password.
        const std::string kind(url.substr(0, url.find(':')));
        throw StoreError("unknown store kind \"" + kind + "\": use sqlite:PATH or postgresql://...");
    }
    Migrate(*store);
    return store;
}

}  // namespace platform
