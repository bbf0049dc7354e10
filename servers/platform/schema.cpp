// The schema, made in an empty store and upgraded in an older one, inside one transaction; servers starting
// together on one PostgreSQL database take turns through an advisory lock.
#include <string>
#include <utility>
#include <vector>

#include "servers/platform/store.h"

namespace platform {

namespace {

// Users are numbered; the number in decimal is the "uniqid" the clients carry.
constexpr const char* kVersion1[] = {
    "CREATE TABLE apps (appid {int} PRIMARY KEY, password_hash TEXT NOT NULL, name TEXT NOT NULL DEFAULT '')",
    "CREATE TABLE versions (appid {int} NOT NULL, market {int} NOT NULL, version_code {int} NOT NULL, "
    "version_name TEXT NOT NULL, info TEXT NOT NULL, update_url TEXT NOT NULL, update_type {int} NOT NULL, "
    "image_url TEXT NOT NULL, PRIMARY KEY (appid, market))",
    "CREATE TABLE users (id {id}, appid {int} NOT NULL, device_key TEXT NOT NULL, email TEXT NOT NULL, "
    "social_type {int}, snsid TEXT, created_ms {int} NOT NULL, login_ms {int}, UNIQUE (appid, device_key))",
    "CREATE TABLE sessions (key_hash TEXT PRIMARY KEY, user_id {int} NOT NULL REFERENCES users (id), "
    "created_ms {int} NOT NULL)",
    "CREATE TABLE notices (appid {int} NOT NULL, notice_no {int} NOT NULL, notice_type {int} NOT NULL, "
    "contents TEXT NOT NULL, image_url TEXT NOT NULL, link_url TEXT NOT NULL, position {int} NOT NULL, "
    "PRIMARY KEY (appid, notice_no))",
    "CREATE TABLE notice_holds (user_id {int} NOT NULL, appid {int} NOT NULL, notice_no {int} NOT NULL, "
    "until_ms {int} NOT NULL, PRIMARY KEY (user_id, appid, notice_no))",
    "CREATE TABLE gifts (gift_no {id}, appid {int} NOT NULL, receiver_id {int}, sender TEXT NOT NULL, "
    "item_id {int} NOT NULL, item_count {int} NOT NULL, message TEXT NOT NULL, created_ms {int} NOT NULL)",
    "CREATE INDEX gifts_by_receiver ON gifts (appid, receiver_id)",
    "CREATE TABLE gift_logs (gift_no {int} NOT NULL, user_id {int} NOT NULL, received_ms {int} NOT NULL, "
    "PRIMARY KEY (gift_no, user_id))",
    "CREATE TABLE coupons (coupon_no {id}, appid {int} NOT NULL, code TEXT NOT NULL, item_id TEXT NOT NULL, "
    "item_count {int} NOT NULL, message TEXT NOT NULL, image_url TEXT NOT NULL, link_url TEXT NOT NULL, "
    "use_limit {int} NOT NULL, used {int} NOT NULL, UNIQUE (appid, code))",
    "CREATE TABLE coupon_uses (coupon_no {int} NOT NULL, user_id {int} NOT NULL, used_ms {int} NOT NULL, "
    "PRIMARY KEY (coupon_no, user_id))",
    "CREATE TABLE periods (appid {int} NOT NULL, period {int} NOT NULL, start_ms {int} NOT NULL, "
    "length_s {int} NOT NULL, PRIMARY KEY (appid, period))",
    "CREATE TABLE scores (appid {int} NOT NULL, keyword TEXT NOT NULL, period {int} NOT NULL, "
    "season {int} NOT NULL, user_id {int} NOT NULL, score {int} NOT NULL, level {int} NOT NULL, "
    "name TEXT, photo_url TEXT, info TEXT, country TEXT NOT NULL, reached {int} NOT NULL, "
    "PRIMARY KEY (appid, keyword, period, season, user_id))",
    "CREATE INDEX scores_by_rank ON scores (appid, keyword, period, season, score DESC, reached)",
    "CREATE INDEX scores_by_country ON scores (appid, keyword, period, season, country, score DESC, reached)",
    "CREATE TABLE counters (name TEXT PRIMARY KEY, value {int} NOT NULL)",
    "INSERT INTO counters (name, value) VALUES ('reached', 0)",
    "CREATE TABLE ads (ad_no {id}, appid {int} NOT NULL, ad_type {int} NOT NULL, ad_banner_url TEXT NOT "
    "NULL, "
    "ad_link_url TEXT NOT NULL, admob_key TEXT NOT NULL, position {int} NOT NULL)",
    "CREATE TABLE mails (mail_no {id}, appid {int} NOT NULL, receiver_id {int} NOT NULL, mail_type {int} NOT "
    "NULL, "
    "sender_id TEXT NOT NULL, sender_name TEXT NOT NULL, title TEXT NOT NULL, message TEXT NOT NULL, "
    "item_id {int} NOT NULL, item_count {int} NOT NULL, deadline TEXT NOT NULL, created_ms {int} NOT NULL, "
    "checked_ms {int})",
    "CREATE INDEX mails_by_receiver ON mails (appid, receiver_id)",
    "CREATE TABLE talks (talk_no {id}, appid {int} NOT NULL, parent_no {int} NOT NULL, group_no {int} NOT "
    "NULL, "
    "talk_type {int} NOT NULL, country TEXT NOT NULL, user_id TEXT NOT NULL, user_name TEXT NOT NULL, "
    "user_photo TEXT NOT NULL, title TEXT NOT NULL, content TEXT NOT NULL, security {int} NOT NULL, "
    "write_ms {int} NOT NULL)",
    "CREATE INDEX talks_by_group ON talks (appid, group_no, talk_no)",
    "CREATE TABLE cs_messages (no {id}, appid {int} NOT NULL, user_id {int} NOT NULL, category TEXT NOT "
    "NULL, "
    "from_gm {int} NOT NULL, user_name TEXT NOT NULL, user_photo TEXT NOT NULL, gm_id TEXT NOT NULL, "
    "gm_name TEXT NOT NULL, gm_photo TEXT NOT NULL, app_vcode {int} NOT NULL, app_version TEXT NOT NULL, "
    "market {int} NOT NULL, message TEXT NOT NULL, write_ms {int} NOT NULL, read_cnt {int} NOT NULL, "
    "state {int} NOT NULL)",
    "CREATE INDEX cs_by_user ON cs_messages (appid, user_id, category, no)",
    "CREATE TABLE player_data (user_id {int} NOT NULL, keyword TEXT NOT NULL, data TEXT NOT NULL, "
    "PRIMARY KEY (user_id, keyword))",
    "CREATE TABLE logs (id {id}, appid {int} NOT NULL, cmd {int} NOT NULL, user_id {int}, body TEXT NOT "
    "NULL, "
    "at_ms {int} NOT NULL)",
};

// Sessions end when unused for a while, and a device's new session ends its older ones.
constexpr const char* kVersion2[] = {
    "ALTER TABLE sessions ADD COLUMN used_ms {int} NOT NULL DEFAULT 0",
    "UPDATE sessions SET used_ms = created_ms",
    "CREATE INDEX sessions_by_user ON sessions (user_id)",
    // Sums of scores stop at the 32-bit range the clients read.
    ("UPDATE scores SET score = CASE WHEN score > 2147483647 THEN 2147483647 ELSE -2147483648 END "
     "WHERE score > 2147483647 OR score < -2147483648"),
};

// A user's gift list reads two runs of one index in gift order: the user's own gifts and those for everyone.
// A ranking's indexes hold its whole order, ties to the user, so the rows around a place are read from there
// without sorting what lies before. The steps may run again over a store that has them.
constexpr const char* kVersion3[] = {
    "CREATE INDEX IF NOT EXISTS gifts_for_receiver ON gifts (appid, receiver_id, gift_no)",
    "DROP INDEX IF EXISTS gifts_by_receiver",
    "CREATE INDEX IF NOT EXISTS scores_in_order ON scores "
    "(appid, keyword, period, season, score DESC, reached, user_id)",
    "DROP INDEX IF EXISTS scores_by_rank",
    "CREATE INDEX IF NOT EXISTS scores_in_country_order ON scores "
    "(appid, keyword, period, season, country, score DESC, reached, user_id)",
    "DROP INDEX IF EXISTS scores_by_country",
};

// Edits its own copy of one statement, swapping the type tokens for the backend's words. The
// search resumes after the inserted text, so what was put in is not scanned again. For PostgreSQL,
// "gift_no {id}, appid {int} NOT NULL" becomes "gift_no BIGSERIAL PRIMARY KEY, appid BIGINT NOT
// NULL"; a statement without tokens comes back unchanged.
std::string ForBackend(std::string sql, Backend backend) {
    auto replace = [&](std::string_view token, std::string_view with) {
        for (size_t at = sql.find(token); at != std::string::npos; at = sql.find(token, at + with.size()))
            sql.replace(at, token.size(), with);
    };
    // The token brings PRIMARY KEY with it, so a table that uses it must not declare another. Both
    // forms number the row when an INSERT leaves the column out, as the seeding of gifts and mails
    // does.
    replace("{id}", backend == Backend::Sqlite ? "INTEGER PRIMARY KEY" : "BIGSERIAL PRIMARY KEY");
    // PostgreSQL's INTEGER has 32 bits, too few for the millisecond times kept in these columns;
    // SQLite's INTEGER holds 64.
    replace("{int}", backend == Backend::Sqlite ? "INTEGER" : "BIGINT");
    return sql;
}

}  // namespace

// Brings a store from the version it holds up to kSchemaVersion by running each later list of
// steps in turn. The tests on `have` do not exclude each other: a new store counts as 0 and runs
// all three lists, one at version 1 runs the second and third, one at 2 only the third. The number
// is written in the same transaction as the steps, so the two agree.
void Migrate(Store& store) {
    store.Transact([&](Transaction& tx) {
        // Must come before the version is read: two servers that both read 0 would both try to
        // create the tables. PostgreSQL releases this lock by itself when the transaction ends, so
        // nothing here unlocks it.
        if (store.backend() == Backend::Postgres) tx.Run("SELECT pg_advisory_xact_lock(8630)");
        // Runs at every start, before the version is known, hence IF NOT EXISTS; without the table
        // the next query would fail on a new store.
        tx.Run(ForBackend("CREATE TABLE IF NOT EXISTS schema_version (version {int} NOT NULL)",
                          store.backend()));
        // These rows are kept until the end, where their absence decides between inserting and
        // updating the version.
        Rows v = tx.Run("SELECT version FROM schema_version");
        const int64_t have = v.empty() ? 0 : v.Int(0, 0);
        // An older server must not work on tables whose layout it does not know. The check stands
        // before the steps, so a refused store has had none of them run on it.
        if (have > kSchemaVersion)
            throw StoreError(store.name() + " holds schema version " + std::to_string(have) +
                             ", newer than this server's " + std::to_string(kSchemaVersion));
        // Leaves only the callback, with nothing to change: the usual case when a server starts
        // again on an up-to-date store.
        if (have == kSchemaVersion) return;
        // Later versions add their steps after the first.
        if (have < 1)
            for (const char* sql : kVersion1)
                tx.Run(ForBackend(sql, store.backend()));
        // This part must run only once on a store: a second pass would hash the hashes, and no
        // device key would match its user again. On a new store it follows the first list directly
        // and finds no users to convert.
        if (have < 2) {
            for (const char* sql : kVersion2)
                tx.Run(ForBackend(sql, store.backend()));
            // Device keys were kept as sent; from now on only their hashes are.
            Rows users = tx.Run("SELECT id, device_key FROM users");
            // Each user is rewritten by id, one statement per row. Equal keys give equal hashes,
            // so a key still finds its user once it is hashed the same way, and UNIQUE (appid,
            // device_key) goes on telling devices apart.
            for (size_t i = 0; i < users.size(); ++i)
                tx.Run("UPDATE users SET device_key = ? WHERE id = ?",
                       {Sha256Hex(users.Text(i, 1)), users.Int(i, 0)});
        }
        // These statements hold no type tokens, so they skip ForBackend; a step added here with
        // {int} or {id} would have to go through it.
        if (have < 3)
            for (const char* sql : kVersion3)
                tx.Run(sql);
        // The table keeps a single row: inserted the first time, overwritten afterwards. That is
        // why the UPDATE needs no WHERE.
        if (v.empty())
            tx.Run("INSERT INTO schema_version (version) VALUES (?)", {int64_t{kSchemaVersion}});
        else
            tx.Run("UPDATE schema_version SET version = ?", {int64_t{kSchemaVersion}});
    });
}

// Changes the stored number and nothing else; no step is run or undone. The row must already be
// there, as it is after Migrate, or the UPDATE touches nothing. A lower number makes the next
// Migrate repeat the later steps: from 2 the index steps tolerate that, but from 1 adding used_ms
// fails because the column exists.
void SetSchemaVersion(Store& store, int version) {
    store.Transact(
        [&](Transaction& tx) { tx.Run("UPDATE schema_version SET version = ?", {int64_t{version}}); });
}

}  // namespace platform
