/*
 * Answers a game request: checks its JSON body, finds who is asking, runs one operation against
 * the store and wraps the outcome in a common reply. Service::Handle leads the way: the path gives
 * a route, the route must list the body's command number, and the app password, the session and
 * the operation are then handled in one transaction. The operations are small functions over a
 * Call, which reads the fields and gathers the reply. A refusal is thrown as Refused from any
 * depth, while a "no" of the game is a negative result in a normal reply.
 */
#include "servers/platform/service.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>
#include <map>
#include <optional>
#include <vector>

#include "engine/codec/crypto.h"
#include "engine/codec/json_record.h"
#include "engine/codec/text_encoding.h"

namespace platform {

namespace {

using Json = engine::OrderedJson;

// Ends a request from any depth with a result code and a text for the client. Handle turns it into
// the reply and the transaction is left without a commit. The retry handler in Handle takes
// StoreError only, so a refusal is not tried again.
struct Refused {
    int code;
    std::string message;
};

[[noreturn]] void Refuse(int code, std::string message) {
    throw Refused{code, std::move(message)};
}

// ---------------------------------------------------------------- routes

struct Route {
    // Holds more than one number when several commands share a path, as 35 and 37 do. Such a path
    // cannot tell which command was meant when the body does not say.
    std::vector<int> commands;
    bool served = true;     // false: a command that nothing sends
    bool numbered = false;  // the path goes on with "/" and a number
};

// Built once, on first use, and only read afterwards, so threads can share it. std::less<> lets a
// string_view be looked up without making a string of it.
const std::map<std::string, Route, std::less<>>& Routes() {
    static const std::map<std::string, Route, std::less<>> routes = {
        {"app/getPublicKey", {{0}, false}},
        {"app/checkUpdate", {{1}}},
        {"app/setToken", {{2}, false}},
        {"app/isUserAgree", {{3}}},
        {"app/pingCheck", {{4}}},
        {"app/pingResult", {{5}}},
        {"user/getUniqID", {{8}}},
        {"user/login", {{9}}},
        {"user/logout", {{10}}},
        {"user/bindSNS", {{11}}},
        {"user/verifyFriends", {{12}}},
        {"user/verifyFriend", {{13}, false}},
        {"user/savePlayerData", {{14}}},
        {"user/loadPlayerData", {{15}}},
        {"user/setInfo", {{16}, false}},
        {"user/getInfo", {{17}, false}},
        {"user/uploadSaveFile", {{18}}},
        {"user/downloadSaveFile", {{19}}},
        {"user/resetSaveFile", {{20}}},
        {"user/getType", {{21}}},
        {"log/setPlayLog", {{22}}},
        {"log/setCurrencyLog", {{23}}},
        {"notice/getList", {{24}}},
        {"notice/getListCount", {{25}}},
        {"notice/setLog", {{26}}},
        {"gift/getList", {{27}}},
        {"gift/setLog", {{28}}},
        {"coupon/getList", {{29}}},
        {"coupon/verify", {{30}}},
        {"coupon/setLog", {{31}}},
        {"rank/postScore", {{32}}},
        {"rank/setScore", {{33}}},
        {"rank/addScore", {{34}}},
        {"rank/getList", {{35, 37}}},
        {"rank/getListAroundMe", {{36}}},
        {"rank/getFriendList", {{38}}},
        {"rank/getRangeList", {{39}, false}},
        {"rank/getEventList", {{40}}},
        {"rank/getTime", {{41}}},
        {"ad/getList", {{42, 43, 44}}},
        {"ad/setView", {{45}, true, true}},
        {"ad/setClick", {{46}, true, true}},
        {"pobox/getList", {{47}}},
        {"pobox/getListCount", {{48}}},
        {"pobox/check", {{49}}},
        {"pobox/send", {{50}}},
        {"talk/getList", {{51}}},
        {"talk/post", {{52}}},
        {"cs/getList", {{53}}},
        {"cs/post", {{54}}},
        {"cs/setRead", {{55}}},
        {"cs/setReadAll", {{56}}},
        {"cs/getUnreadCount", {{57}}},
        {"shop/getItemList", {{58}}},
        {"url/passto", {{59}}},
    };
    return routes;
}

// At most 18 digits, so the text always fits an int64_t and a caller may use ParseDecimal's result
// without a check. An empty text and a sign are refused.
bool AllDigits(std::string_view s) {
    return !s.empty() && s.size() <= 18 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The route of a path; ad views and clicks carry their number after a "/".
const Route* FindRoute(std::string_view path) {
    const auto& routes = Routes();
    // A numbered route without its number is unknown: "ad/setView" alone finds nothing.
    if (auto it = routes.find(path); it != routes.end()) return it->second.numbered ? nullptr : &it->second;
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return nullptr;
    // For "ad/setView/12" the route is looked up as "ad/setView" and "12" has to be digits. Handle
    // reads the number again later and relies on this check.
    auto it = routes.find(path.substr(0, slash));
    if (it == routes.end() || !it->second.numbered || !AllDigits(path.substr(slash + 1))) return nullptr;
    return &it->second;
}

// Operations that need no session: before the login, and the lists shown before it.
bool NeedsSession(int cmd) {
    switch (cmd) {
        case 1:
        case 4:
        case 5:
        case 8:
        case 24:
        case 25:
        case 29:
        case 42:
        case 43:
        case 44:
            return false;
        // A command not listed needs a session, so a newly added one starts on the strict side.
        default:
            return true;
    }
}

// Operations that change nothing in the store.
bool OnlyReads(int cmd) {
    switch (cmd) {
        case 1:
        case 4:
        case 15:
        case 24:
        case 25:
        case 27:
        case 29:
        case 35:
        case 36:
        case 37:
        case 38:
        case 41:
        case 42:
        case 43:
        case 44:
        case 47:
        case 48:
        case 51:
        case 53:
        case 57:
            return true;
        // A command not listed gets write access. One that logs through StoreAndEcho, such as 3 or
        // 40, must stay off the list even though it seems only to answer.
        default:
            return false;
    }
}

// ---------------------------------------------------------------- reading the body

constexpr size_t kMaxDepth = 64;
constexpr size_t kMaxKeys = 1000;

// What makes a body too costly to parse, copy or log, read off its text before it is parsed: nesting
// deeper than kMaxDepth (every copy and dump recurses) or an object of more than kMaxKeys keys (lookups in
// an ordered object are linear). Text that is not JSON at all is left to the parser.
std::optional<std::string> ShapeProblem(std::string_view text) {
    std::vector<size_t> keys;  // per open level: the keys of an object, or SIZE_MAX for an array
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        // Brackets and colons inside a text do not count. A backslash skips the character after
        // it, so an escaped quote does not end the text.
        if (inString) {
            if (ch == '\\')
                ++i;
            else if (ch == '"')
                inString = false;
            continue;
        }
        switch (ch) {
            case '"':
                inString = true;
                break;
            case '{':
            case '[':
                if (keys.size() == kMaxDepth) return "the body is nested deeper than 64 levels";
                keys.push_back(ch == '{' ? 0 : SIZE_MAX);
                break;
            // The two kinds of bracket are not matched against each other, and a closing one too
            // many is passed over; the parser deals with such text.
            case '}':
            case ']':
                if (!keys.empty()) keys.pop_back();
                break;
            // Outside a text a colon stands for one key, so {"a":1,"b":2} counts two. The array
            // mark is tested first, as adding one to SIZE_MAX would wrap to 0.
            case ':':
                if (!keys.empty() && keys.back() != SIZE_MAX && ++keys.back() > kMaxKeys)
                    return "an object of the body has more than 1000 keys";
                break;
            default:
                break;
        }
    }
    return std::nullopt;
}

// PostgreSQL cannot keep a NUL character in a text, so no store is given one.
bool HoldsNul(const Json& j) {
    if (j.is_string()) return j.get_ref<const std::string&>().find('\0') != std::string::npos;
    if (j.is_object())
        for (const auto& [k, v] : j.items())
            if (k.find('\0') != std::string::npos || HoldsNul(v)) return true;
    if (j.is_array())
        for (const Json& v : j)
            if (HoldsNul(v)) return true;
    return false;
}

// Counts the bytes that start a UTF-8 character and leaves out those of the form 10xxxxxx: "é"
// takes two bytes and counts as one. This needs valid UTF-8, which Handle checks before a body is
// parsed.
size_t Characters(std::string_view s) {
    return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// A whole JSON number as int64, when it is one and fits: numbers from 2^63 on are unsigned in the parser and
// must not wrap.
std::optional<int64_t> WholeJson(const Json& v) {
    // Tested first because is_number_integer is true for unsigned values as well.
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<int64_t>(u);
    }
    if (v.is_number_integer()) return v.get<int64_t>();
    return std::nullopt;
}

// The whole text must be the number: "12a", "+5" and "" give nothing, while a leading minus is
// taken. Nineteen characters hold the largest int64_t; a greater number of that length is out of
// range for from_chars and gives nothing too.
std::optional<int64_t> ParseDecimal(std::string_view s) {
    if (s.empty() || s.size() > 19) return std::nullopt;
    int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// The "cmd" of a body as text, when it is decimal text or a whole JSON number.
std::optional<std::string> CommandText(const Json& body) {
    auto it = body.find("cmd");
    if (it == body.end()) return std::nullopt;
    // The text is kept as it came, so a cmd of "09" is echoed as "09" while it counts as command
    // 9.
    if (it->is_string() && AllDigits(it->get_ref<const std::string&>())) return it->get<std::string>();
    // A negative number or one with a fraction is not unsigned and gives nothing.
    if (it->is_number_unsigned()) return std::to_string(it->get<uint64_t>());
    return std::nullopt;
}

constexpr size_t kShortText = 100;  // names, titles, keywords, codes, ids
constexpr size_t kLinkText = 1000;  // addresses and info texts
constexpr size_t kLongText = 4000;  // messages and posts

// One attempt at one request: the body and transaction it works on, who is asking, and the reply
// so far. It holds the first two by reference, so both must outlive it. Handle makes a new one for
// each attempt, so nothing gathered in a failed attempt reaches the reply.
struct Call {
    Call(const Json& b, Transaction& t) : body(b), tx(t) {}
    const Json& body;
    Transaction& tx;
    int cmd = 0;
    int64_t appid = 0;
    std::string uniqid;
    int64_t user = -1;  // the session's user; for operations without one, the user "uniqid" names, if any
    std::string country;
    int64_t now = 0;
    int64_t number = 0;  // the number after the path of ad views and clicks

    // The operation's own answer: 0 for success, a negative number for a "no" that is still sent
    // as an accepted reply.
    int result = 0;
    std::string message;
    // The fields the operation adds; Handle puts them after the common ones.
    Json out = Json::object();
    // Set when the writes must be undone although the answer is a normal reply; Handle then skips
    // the commit.
    bool rollback = false;

    // Points into the body and is null when the key is absent. A key whose value is JSON null is
    // found, so callers that allow null test for it.
    const Json* Find(const char* key) const {
        auto it = body.find(key);
        return it == body.end() ? nullptr : &*it;
    }
    // Refuses the request unless the field is a text of at most `maxChars` characters, so callers
    // need no error path and some call it for the check alone. An empty text passes. SIZE_MAX sets
    // no limit for the field itself.
    std::string Text(const char* key, size_t maxChars) const {
        const Json* v = Find(key);
        if (!v || !v->is_string()) Refuse(kMalformed, std::string("\"") + key + "\" is missing or not text");
        const std::string& s = v->get_ref<const std::string&>();
        if (Characters(s) > maxChars)
            Refuse(kBadRange,
                   std::string("\"") + key + "\" is longer than " + std::to_string(maxChars) + " characters");
        return s;
    }
    // A text the client may send as null.
    std::optional<std::string> Nullable(const char* key, size_t maxChars) const {
        const Json* v = Find(key);
        // A field left out counts as null. A value of another type goes on to Text and is refused
        // there.
        if (!v || v->is_null()) return std::nullopt;
        return Text(key, maxChars);
    }
    // A whole number written as decimal text (or as a JSON number).
    int64_t Number(const char* key) const {
        const Json* v = Find(key);
        std::optional<int64_t> n;
        if (v && v->is_string()) n = ParseDecimal(v->get_ref<const std::string&>());
        if (v && !v->is_string()) n = WholeJson(*v);
        // Held to 32 bits although the result has 64, so sums and differences such as range_max -
        // range_min cannot overflow.
        if (!n || *n < INT32_MIN || *n > INT32_MAX)
            Refuse(kMalformed, std::string("\"") + key + "\" is missing or not a whole number");
        return *n;
    }
    // Unlike Number, refuses a number sent as text: 320 passes, "320" does not.
    int64_t JsonNumber(const char* key) const {
        const Json* v = Find(key);
        const std::optional<int64_t> n = v ? WholeJson(*v) : std::nullopt;
        if (!n || *n < INT32_MIN || *n > INT32_MAX)
            Refuse(kMalformed, std::string("\"") + key + "\" is missing or not a JSON number");
        return *n;
    }
};

std::string UniqId(int64_t user) {
    return std::to_string(user);
}

// The time is UTC, whatever zone the server runs in. Parts of a second are dropped: 1999 ms is
// still second 1.
std::string DateText(int64_t ms) {
    std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// Brings a value into the 32-bit range: 3000000000 becomes 2147483647.
int64_t ClampInt32(int64_t v) {
    return std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
}

// The body as logged: the app password masked, and the credential of a login command when it carries one
// (the device key, the password).
std::string Masked(const Json& body, int cmd) {
    // Works on a copy, as the operation and a later attempt still read the body.
    Json copy = body;
    if (copy.contains("apppw")) copy["apppw"] = "***";
    const char* secret = cmd == 8 ? "keyword" : cmd == 9 ? "password" : nullptr;
    // Without a secret for this command the iterator is the end and nothing more is masked. An
    // empty credential stays empty, so the log shows that none was sent.
    if (auto it = secret ? copy.find(secret) : copy.end(); it != copy.end() && *it != "") *it = "***";
    return engine::DumpJson(copy);
}

// Logs the whole masked body in the request's own transaction, so a refusal or a rollback leaves
// no entry. A user of -1 is written as NULL. Because it writes, a command that calls it must not
// be listed in OnlyReads.
void StoreAndEcho(Call& c) {
    c.tx.Run("INSERT INTO logs (appid, cmd, user_id, body, at_ms) VALUES (?, ?, ?, ?, ?)",
             {c.appid, int64_t{c.cmd}, c.user >= 0 ? Value(c.user) : Value(), Masked(c.body, c.cmd), c.now});
    c.out["uniqid"] = c.uniqid;
}

// Ranges of rows [min, max): never reversed, at most 100 rows.
void CheckRange(int64_t min, int64_t max) {
    if (min < 0 || max < min) Refuse(kBadRange, "the range is reversed or negative");
    // From 0 to 100 passes and from 0 to 101 does not. Equal bounds pass and give an empty list,
    // since the difference becomes the LIMIT of the query.
    if (max - min > 100) Refuse(kBadRange, "the range asks for more than 100 rows");
}

// ---------------------------------------------------------------- app and users

void CheckUpdate(Call& c) {
    // The record of market 0 serves markets without one of their own. Sorting downwards puts the
    // asked market first, so for market 2 the record of 0 is used only when there is none for 2.
    Rows r = c.tx.Run(
        "SELECT version_code, version_name, info, update_url, update_type, image_url FROM versions "
        "WHERE appid = ? AND market IN (?, 0) ORDER BY market DESC LIMIT 1",
        {c.appid, c.Number("market")});
    if (r.empty()) {
        // No record is answered with zeros and empty texts, so the reply has the same fields
        // either way.
        c.out["version_code"] = 0;
        c.out["version_name"] = "";
        c.out["info"] = "";
        c.out["update_url"] = "";
        c.out["update_type"] = 0;
        c.out["image_url"] = "";
        return;
    }
    c.out["version_code"] = r.Int(0, 0);
    c.out["version_name"] = r.Text(0, 1);
    c.out["info"] = r.Text(0, 2);
    c.out["update_url"] = r.Text(0, 3);
    c.out["update_type"] = r.Int(0, 4);
    c.out["image_url"] = r.Text(0, 5);
}

// Keeps no state of its own: the request is logged and the reply is a fixed 0.
void IsUserAgree(Call& c) {
    StoreAndEcho(c);
    c.out["agree"] = 0;
}

// The reply is the envelope alone; the server time and process time a client may want from a ping
// are added by Handle.
void PingCheck(Call&) {}

// Turns a device key into a user and a fresh session. The first call makes the user; a later one
// with the same key finds that user, whose email stays as first given because the insert then does
// nothing. The steps share one transaction, so a failure on the way leaves the old session in
// place.
void GetUniqId(Call& c) {
    const std::string key = c.Text("keyword", 200);
    const std::string email = c.Text("email", 200);
    if (key.empty()) Refuse(kMalformed, "\"keyword\" (the device key) is empty");
    // The device key is what proves the device: only its hash is kept.
    const std::string keyHash = Sha256Hex(key);
    c.tx.Run(
        "INSERT INTO users (appid, device_key, email, created_ms) VALUES (?, ?, ?, ?) "
        "ON CONFLICT (appid, device_key) DO NOTHING",
        {c.appid, keyHash, email, c.now});
    // Writing the user's row first makes racing logins of one device take turns, so the last one's session
    // is the one left.
    Rows r =
        c.tx.Run("UPDATE users SET created_ms = created_ms WHERE appid = ? AND device_key = ? RETURNING id",
                 {c.appid, keyHash});
    if (r.empty()) throw StoreError("the user just made cannot be read back");
    const int64_t user = r.Int(0, 0);
    // A new session of a device ends the ones it had.
    c.tx.Run("DELETE FROM sessions WHERE user_id = ?", {user});
    // The 32 random bytes become a key of 64 hex characters.
    auto random = engine::RandomBytes(32);
    if (!random) throw StoreError(random.error().message);
    const std::string session = Hex(*random);
    // The client gets the key itself this once. The store keeps its hash, which Handle computes
    // again from the Authorization header of later requests.
    c.tx.Run("INSERT INTO sessions (key_hash, user_id, created_ms, used_ms) VALUES (?, ?, ?, ?)",
             {Sha256Hex(session), user, c.now, c.now});
    c.out["uniqid"] = UniqId(user);
    c.out["session_key"] = session;
}

// Handle has already matched the session to this user, so the two texts are checked for form only
// and the time of the login is noted.
void Login(Call& c) {
    c.Text("password", kShortText);
    c.Text("userid", kShortText);
    c.tx.Run("UPDATE users SET login_ms = ? WHERE id = ?", {c.now, c.user});
    c.out["uniqid"] = c.uniqid;
}

// Ends the session the request came with, found by the hash Handle made. The log entry still names
// the user, as the Call keeps it. A Touch that follows finds no row and changes nothing.
void Logout(Call& c, const std::string& keyHash) {
    c.tx.Run("DELETE FROM sessions WHERE key_hash = ?", {keyHash});
    StoreAndEcho(c);
}

// Overwrites what the user had, so only the last type and id are kept.
void BindSns(Call& c) {
    const int64_t type = c.Number("social_type");
    const std::string snsid = c.Text("snsid", kShortText);
    c.tx.Run("UPDATE users SET social_type = ?, snsid = ? WHERE id = ?", {type, snsid, c.user});
    c.out["uniqid"] = c.uniqid;
}

// One row for a user and keyword: a second save under the same keyword replaces the first. The
// data has no limit of its own, so only the size allowed for the whole body bounds it.
void SavePlayerData(Call& c) {
    const std::string key = c.Text("keyword", kShortText);
    const std::string data = c.Text("data", SIZE_MAX);
    c.tx.Run(
        "INSERT INTO player_data (user_id, keyword, data) VALUES (?, ?, ?) "
        "ON CONFLICT (user_id, keyword) DO UPDATE SET data = excluded.data",
        {c.user, key, data});
    c.out["uniqid"] = c.uniqid;
}

void LoadPlayerData(Call& c) {
    const std::string key = c.Text("keyword", kShortText);
    Rows r = c.tx.Run("SELECT data FROM player_data WHERE user_id = ? AND keyword = ?", {c.user, key});
    c.out["uniqid"] = c.uniqid;
    // Nothing saved under the keyword reads the same as an empty save.
    c.out["data"] = r.empty() ? "" : r.Text(0, 0);
}

// ---------------------------------------------------------------- notices

constexpr int64_t kHoldMs = 7LL * 24 * 3600 * 1000;
// A session unused this long is ended; its last use is written down at most once a minute.
constexpr int64_t kSessionIdleMs = 30LL * 24 * 3600 * 1000;
constexpr int64_t kSessionTouchMs = 60LL * 1000;

// The list and the count both come from here, so they agree. A notice on hold for the user is left
// out until `until_ms` has passed. Without a user c.user is -1, and NoticeLog writes holds only
// for a session's user, so nothing is hidden then.
Rows Notices(Call& c) {
    return c.tx.Run(
        "SELECT notice_no, notice_type, contents, image_url, link_url FROM notices n WHERE appid = ? AND NOT "
        "EXISTS "
        "(SELECT 1 FROM notice_holds h WHERE h.user_id = ? AND h.appid = n.appid AND h.notice_no = "
        "n.notice_no "
        "AND h.until_ms > ?) ORDER BY position, notice_no",
        {c.appid, c.user, c.now});
}

void NoticeList(Call& c) {
    Rows r = Notices(c);
    Json list = Json::array();
    for (size_t i = 0; i < r.size(); ++i)
        list.push_back({{"notice_no", r.Int(i, 0)},
                        {"notice_type", r.Int(i, 1)},
                        {"contents", r.Text(i, 2)},
                        {"image_url", r.Text(i, 3)},
                        {"link_url", r.Text(i, 4)}});
    c.out["notice_list"] = std::move(list);
}

void NoticeCount(Call& c) {
    c.out["count"] = Notices(c).size();
}

// The request is logged for each hold type, but only 20 changes what the user sees. Taking the
// same notice off again restarts the week from now.
void NoticeLog(Call& c) {
    const int64_t notice = c.Number("notice_no");
    const int64_t hold = c.Number("hold_type");
    // Hold type 20: the user took the notice off the list; it stays away from that user for a week.
    if (hold == 20)
        c.tx.Run(
            "INSERT INTO notice_holds (user_id, appid, notice_no, until_ms) VALUES (?, ?, ?, ?) "
            "ON CONFLICT (user_id, appid, notice_no) DO UPDATE SET until_ms = excluded.until_ms",
            {c.user, c.appid, notice, c.now + kHoldMs});
    StoreAndEcho(c);
}

// ---------------------------------------------------------------- gifts and coupons

// The user's own gifts and those for everyone are two seeks of one index, each in gift order, merged.
constexpr const char* kGiftList =
    "SELECT gift_no, sender, item_id, item_count, message FROM gifts g "
    "WHERE appid = ? AND receiver_id = ? "
    "AND NOT EXISTS (SELECT 1 FROM gift_logs l WHERE l.gift_no = g.gift_no AND l.user_id = ?) "
    "UNION ALL "
    "SELECT gift_no, sender, item_id, item_count, message FROM gifts g "
    "WHERE appid = ? AND receiver_id IS NULL "
    "AND NOT EXISTS (SELECT 1 FROM gift_logs l WHERE l.gift_no = g.gift_no AND l.user_id = ?) "
    "ORDER BY gift_no";

// The values follow the question marks of kGiftList: app, receiver and user for the first half,
// app and user for the second. A gift has either this receiver or none, so it cannot match both
// halves and UNION ALL gives no doubles.
Statement GiftListOf(int64_t appid, int64_t user) {
    return {kGiftList, {appid, user, user, appid, user}};
}

// `read`: the gift list's rows when they were read beside the session, else they are read here.
void GiftList(Call& c, std::optional<Outcome> read) {
    // Both ways run the same statement, so the rows have the same columns whichever trip brought
    // them.
    Rows r = read ? read->Take() : [&] {
        const Statement list = GiftListOf(c.appid, c.user);
        return c.tx.Run(list.sql, list.params);
    }();
    Json list = Json::array();
    for (size_t i = 0; i < r.size(); ++i)
        list.push_back({{"gift_no", r.Int(i, 0)},
                        {"sender", r.Text(i, 1)},
                        {"item_id", r.Int(i, 2)},
                        {"item_count", r.Int(i, 3)},
                        {"message", r.Text(i, 4)}});
    c.out["uniqid"] = c.uniqid;
    c.out["local"] = c.country;
    c.out["gift_list"] = std::move(list);
}

// A gift is received once per user. A repeated log (the first reply lost on the way, or come after the
// client gave up waiting) is answered as the first was, with the same item, and adds no second entry.
void GiftLog(Call& c) {
    const int64_t gift = c.Number("gift_no");
    c.out["uniqid"] = c.uniqid;
    c.out["gift_no"] = gift;
    // Finds only a gift of this app that is meant for this user or for everyone. The number of
    // another player's gift gets the same answer as one that does not exist.
    Rows mine = c.tx.Run(
        "SELECT item_id, item_count, message FROM gifts WHERE gift_no = ? AND appid = ? "
        "AND (receiver_id = ? OR receiver_id IS NULL)",
        {gift, c.appid, c.user});
    if (mine.empty()) {
        c.result = -1;
        c.message = "no such gift";
        return;
    }
    c.tx.Run(
        "INSERT INTO gift_logs (gift_no, user_id, received_ms) VALUES (?, ?, ?) "
        "ON CONFLICT (gift_no, user_id) DO NOTHING",
        {gift, c.user, c.now});
    c.out["item_id"] = mine.Int(0, 0);
    c.out["item_count"] = mine.Int(0, 1);
    c.out["message"] = mine.Text(0, 2);
}

// Open to requests without a session. The rows carry neither the code nor the number of a coupon,
// so the list alone is not enough to redeem one.
void CouponList(Call& c) {
    Rows r = c.tx.Run(
        "SELECT item_id, message, image_url, link_url FROM coupons WHERE appid = ? ORDER BY coupon_no",
        {c.appid});
    Json list = Json::array();
    for (size_t i = 0; i < r.size(); ++i)
        list.push_back({{"item_id", r.Text(i, 0)},
                        {"message", r.Text(i, 1)},
                        {"image_url", r.Text(i, 2)},
                        {"link_url", r.Text(i, 3)}});
    c.out["coupon_list"] = std::move(list);
}

// Two writes decide a redemption: first the user's own use, then the coupon's count. Result -1 is
// an unknown code, -2 a coupon this user has already used, and -3 one whose limit is reached.
void CouponVerify(Call& c) {
    const std::string code = c.Text("coupon_num", kShortText);
    Rows r =
        c.tx.Run("SELECT coupon_no, item_id, item_count, message FROM coupons WHERE appid = ? AND code = ?",
                 {c.appid, code});
    if (r.empty()) {
        c.result = -1;
        c.message = "no such coupon";
        return;
    }
    const int64_t coupon = r.Int(0, 0);
    Rows use = c.tx.Run(
        "INSERT INTO coupon_uses (coupon_no, user_id, used_ms) VALUES (?, ?, ?) "
        "ON CONFLICT (coupon_no, user_id) DO NOTHING",
        {coupon, c.user, c.now});
    // The insert changes no row when this user already has a use. The pair of coupon and user
    // decides, so two requests at once cannot both redeem.
    if (use.affected == 0) {
        c.result = -2;
        c.message = "the coupon was already used";
        return;
    }
    // One statement takes the use, so racing redeemers cannot pass the limit together.
    Rows taken = c.tx.Run(
        "UPDATE coupons SET used = used + 1 WHERE coupon_no = ? AND (use_limit <= 0 OR used < use_limit)",
        {coupon});
    // With a limit of 1 and one use counted, 1 < 1 is false and no row changes. The use inserted
    // above must then be undone: if it stayed, a later try would answer -2 instead of -3, and
    // CouponLog would give out the reward.
    if (taken.affected == 0) {
        c.result = -3;
        c.message = "the coupon is used up";
        c.rollback = true;
        return;
    }
    // The item id of a coupon is a text, unlike that of a gift or a mail, which is a number.
    c.out["reward"] = {{"coupon_no", coupon},
                       {"item_id", r.Text(0, 1)},
                       {"item_count", r.Int(0, 2)},
                       {"message", r.Text(0, 3)}};
}

// The client's word that it holds a redeemed coupon's reward. The redemption is the coupon's one entry,
// so a log, repeated or not, only answers with that reward; a coupon this user has not redeemed is refused.
void CouponLog(Call& c) {
    const int64_t coupon = c.Number("coupon_no");
    c.out["uniqid"] = c.uniqid;
    c.out["coupon_no"] = coupon;
    // The row that CouponVerify leaves in coupon_uses is what shows the redemption. The app is
    // matched too, so a coupon of another app is answered as not redeemed.
    Rows r = c.tx.Run(
        "SELECT c.item_id, c.item_count, c.message FROM coupon_uses u JOIN coupons c ON c.coupon_no = "
        "u.coupon_no WHERE u.coupon_no = ? AND u.user_id = ? AND c.appid = ?",
        {coupon, c.user, c.appid});
    if (r.empty()) {
        c.result = -1;
        c.message = "no such coupon redeemed";
        return;
    }
    c.out["reward"] = {{"coupon_no", coupon},
                       {"item_id", r.Text(0, 0)},
                       {"item_count", r.Int(0, 1)},
                       {"message", r.Text(0, 2)}};
}

// ---------------------------------------------------------------- rankings

struct Board {
    int64_t appid = 0;
    std::string keyword;
    int64_t period = 0;
    // 0 for a period without a record, else the number of whole lengths since its start. Scores of
    // other seasons stay in the table but are not on this board.
    int64_t season = 0;
    // In lower case, as stored with the scores; unset for the world.
    std::optional<std::string> country;
    // Limits the board to these users. When set it must not be empty, as PostgreSQL does not
    // accept "IN ()"; FriendRankList puts the user on it first.
    std::optional<std::vector<int64_t>> only;

    // Builds the condition and appends its values to `params` in the same order. The question
    // marks go by position, so the condition must come first in a query, and the values of later
    // parts are appended after this call. Only question marks go into the text, never a value.
    std::string Where(std::vector<Value>& params) const {
        std::string sql = "appid = ? AND keyword = ? AND period = ? AND season = ?";
        params.insert(params.end(), {appid, keyword, period, season});
        if (country) {
            sql += " AND country = ?";
            params.push_back(*country);
        }
        if (only) {
            sql += " AND user_id IN (";
            for (size_t i = 0; i < only->size(); ++i) {
                sql += i ? ", ?" : "?";
                params.push_back((*only)[i]);
            }
            sql += ")";
        }
        return sql;
    }
};

// Division that rounds down, where plain `/` rounds towards zero: -1 over 10 gives -1, not 0. A
// moment before a period's start thus falls in season -1 and does not share the board of season 0.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

struct PeriodTime {
    int64_t season = 0;
    std::optional<int64_t> remaining;  // seconds; none for a period without a record
};

// A period with a record starts a new season every `length_s` seconds from its start.
PeriodTime Period(Call& c, int64_t period) {
    Rows r =
        c.tx.Run("SELECT start_ms, length_s FROM periods WHERE appid = ? AND period = ?", {c.appid, period});
    // No record, or a length of 0 or less, gives season 0 and no end: one lasting board. The test
    // also keeps a zero length out of the division below.
    if (r.empty() || r.Int(0, 1) <= 0) return {};
    const int64_t start = r.Int(0, 0), length = r.Int(0, 1) * 1000;
    PeriodTime t;
    t.season = FloorDiv(c.now - start, length);
    // Rounded up to whole seconds. With start 0, length 10000 and now 25001 the season is 2, it
    // ends at 30000, and (4999 + 999) / 1000 gives 5. The end is at least 1 ms away, so a running
    // season never shows 0.
    t.remaining = (start + (t.season + 1) * length - c.now + 999) / 1000;
    return t;
}

// The zero-based position of `user` on the board, if it has a score there.
std::optional<int64_t> Position(Call& c, const Board& b, int64_t user, int64_t* score = nullptr,
                                int64_t* reached = nullptr) {
    std::vector<Value> params;
    std::string where = b.Where(params);
    params.push_back(user);
    Rows mine = c.tx.Run("SELECT score, reached FROM scores WHERE " + where + " AND user_id = ?", params);
    // Also the case when the user has a score but the board is that of another country. `score`
    // and `reached` are then left as the caller set them.
    if (mine.empty()) return std::nullopt;
    if (score) *score = mine.Int(0, 0);
    if (reached) *reached = mine.Int(0, 1);
    // The condition is built again because the second query needs its own list of values.
    params.clear();
    where = b.Where(params);
    // The bound on the score alone lets the count run over the rows above only, in the board's index.
    params.insert(params.end(), {mine.Int(0, 0), mine.Int(0, 0), mine.Int(0, 0), mine.Int(0, 1)});
    // Counts the higher scores and the equal ones reached earlier. With 90, 80 reached at 5 and 80
    // reached at 9, the last has two rows above it and gets position 2.
    Rows above = c.tx.Run("SELECT COUNT(*) FROM scores WHERE " + where +
                              " AND score >= ? AND (score > ? OR (score = ? AND reached < ?))",
                          params);
    return above.Int(0, 0);
}

constexpr const char* kRankColumns =
    "SELECT user_id, name, country, photo_url, level, score, info FROM scores ";

// The column numbers follow kRankColumns, so the two have to change together. The caller gives
// `rank`, which counts from 1.
Json RankEntry(const Rows& r, size_t i, int64_t rank) {
    return {{"rank", rank},
            {"uniqid", UniqId(r.Int(i, 0))},
            {"name", r.Text(i, 1)},
            {"country", r.Text(i, 2)},
            {"photo_url", r.Text(i, 3)},
            {"level", r.Int(i, 4)},
            {"score", r.Int(i, 5)},
            {"info", r.Text(i, 6)}};
}

// Reads a window from the top of the board. The order, higher score first and then the earlier
// one, must match what Position counts, or a user's own rank would differ from the row shown. With
// an offset of 20 the first row has rank 21.
Json RankRows(Call& c, const Board& b, int64_t offset, int64_t count) {
    std::vector<Value> params;
    std::string where = b.Where(params);
    params.insert(params.end(), {count, offset});
    Rows r = c.tx.Run(std::string(kRankColumns) + "WHERE " + where +
                          " ORDER BY score DESC, reached ASC, user_id ASC LIMIT ? OFFSET ?",
                      params);
    Json list = Json::array();
    for (size_t i = 0; i < r.size(); ++i)
        list.push_back(RankEntry(r, i, offset + static_cast<int64_t>(i) + 1));
    return list;
}

// How a posted point meets the stored score: it counts only if higher, takes its place, or is
// added to it. A first post stores the point as it is under all three.
enum class ScoreRule { Keep, Replace, Add };

// Stores a score in the season running now and answers with the stored score and the world rank,
// both read in the same transaction. Name, photo, info and country are taken from each post, also
// when the score stays as it was, and a name, photo or info left out becomes NULL.
void PostScore(Call& c, ScoreRule rule) {
    const int64_t period = c.Number("period");
    const std::string keyword = c.Nullable("keyword", kShortText).value_or("");
    const int64_t point = c.Number("point");
    const int64_t level = c.Number("level");
    const auto name = c.Nullable("name", kShortText);
    const auto photo = c.Nullable("photo_url", kLinkText);
    const auto info = c.Nullable("info", kLinkText);
    const int64_t season = Period(c, period).season;
    // A counter in place of a clock: each post draws the next number, so equal scores have a clear
    // order. The row named 'reached' has to exist already, since the new value is read from the
    // row that the update returns.
    const int64_t reached =
        c.tx.Run("UPDATE counters SET value = value + 1 WHERE name = 'reached' RETURNING value").Int(0, 0);
    // One upsert decides the new score under the row's lock; the moment it was reached changes only with it.
    // Sums stop at the 32-bit range the clients read, so every reply shows the score that is stored.
    const char* score = rule == ScoreRule::Replace ? "excluded.score"
                        : rule == ScoreRule::Add
                            ? "CASE WHEN scores.score + excluded.score > 2147483647 THEN 2147483647 "
                              "WHEN scores.score + excluded.score < -2147483648 THEN -2147483648 "
                              "ELSE scores.score + excluded.score END"
                            : "CASE WHEN excluded.score > scores.score THEN excluded.score "
                              "ELSE scores.score END";
    // Under Keep the level belongs to the best score and changes only with it; the other two rules
    // take the level just sent.
    const char* levelRule = rule == ScoreRule::Keep
                                ? "CASE WHEN excluded.score > scores.score THEN excluded.level "
                                  "ELSE scores.level END"
                                : "excluded.level";
    // In the update, `excluded` is the row offered and `scores` the stored one. The score rule is
    // repeated in the test for `reached` because both expressions see the old row. A stored 80 and
    // a posted 80 under Keep leave `reached` alone, so the user keeps the place won earlier. The
    // pieces joined here are fixed texts; what the client sent goes in as values.
    const std::string sql =
        std::string(
            "INSERT INTO scores (appid, keyword, period, season, user_id, score, level, name, photo_url, "
            "info, country, reached) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
            "ON CONFLICT (appid, keyword, period, season, user_id) DO UPDATE SET score = ") +
        score + ", level = " + levelRule + ", reached = CASE WHEN (" + score +
        ") <> scores.score THEN excluded.reached ELSE scores.reached END, name = excluded.name, "
        "photo_url = excluded.photo_url, info = excluded.info, country = excluded.country RETURNING score";
    auto text = [](const std::optional<std::string>& s) { return s ? Value(*s) : Value(); };
    Rows r = c.tx.Run(sql, {c.appid, keyword, period, season, c.user, point, level, text(name), text(photo),
                            text(info), c.country, reached});
    const int64_t now = r.Int(0, 0);
    Board world;
    world.appid = c.appid;
    world.keyword = keyword;
    world.period = period;
    world.season = season;
    // Read after the upsert in the same transaction, so the position already counts the new score.
    const int64_t position = Position(c, world, c.user).value_or(0);
    c.out["uniqid"] = c.uniqid;
    c.out["keyword"] = keyword;
    c.out["my_score"] = ClampInt32(now);
    c.out["my_worldrank"] = ClampInt32(position + 1);
}

// Shared by the ranking lists. `myRank` goes out as the caller means it: zero-based with -1 for no
// score from RankList and FriendRankList, counted from 1 with 0 for no score from RankAroundMe.
void RankReply(Call& c, const std::string& local, Json rows, int64_t myRank, int64_t myPoint) {
    c.out["uniqid"] = c.uniqid;
    c.out["my_rank"] = ClampInt32(myRank);
    c.out["my_point"] = myPoint;
    c.out["local"] = local;
    c.out["rank_list"] = std::move(rows);
}

// The world board of the season running now; callers narrow it by country or by users afterwards.
Board BoardOf(Call& c, int64_t period, const std::string& keyword) {
    Board b;
    b.appid = c.appid;
    b.keyword = keyword;
    b.period = period;
    b.season = Period(c, period).season;
    return b;
}

// 35 and 37: rows [range_min, range_max) of the world ("0") or of one country; my_rank is the zero-based
// position, -1 without a score.
void RankList(Call& c) {
    const std::string local = c.Nullable("local", kShortText).value_or("0");
    const int64_t period = c.Number("period");
    const std::string keyword = c.Nullable("keyword", kShortText).value_or("");
    const int64_t min = c.Number("range_min"), max = c.Number("range_max");
    CheckRange(min, max);
    Board b = BoardOf(c, period, keyword);
    if (local != "0") {
        // Handle lowers the country stored with a score, so the asked one is brought to the same
        // form. The reply gives `local` back as it was sent.
        std::string lower = local;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char ch) { return std::tolower(ch); });
        b.country = lower;
    }
    int64_t score = 0;
    // Found on the same board as the rows: a user whose score is stored under another country gets
    // -1 and a point of 0.
    const auto position = Position(c, b, c.user, &score);
    RankReply(c, local, RankRows(c, b, min, max - min), position.value_or(-1), position ? score : 0);
}

// 36: `row_count` rows starting `range_upper` rows above the user, kept inside the board; my_rank is the
// rank, 0 without a score.
void RankAroundMe(Call& c) {
    const std::string local = c.Nullable("local", kShortText).value_or("0");
    const int64_t period = c.Number("period");
    const std::string keyword = c.Nullable("keyword", kShortText).value_or("");
    const int64_t upper = c.Number("range_upper"), count = c.Number("row_count");
    if (upper < 0 || count < 0) Refuse(kBadRange, "the range is negative");
    if (count > 100 || upper > 100) Refuse(kBadRange, "the range asks for more than 100 rows");
    Board b = BoardOf(c, period, keyword);
    if (local != "0") {
        std::string lower = local;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char ch) { return std::tolower(ch); });
        b.country = lower;
    }
    int64_t score = 0, reached = 0;
    const auto position = Position(c, b, c.user, &score, &reached);
    if (!position) {
        // There is no place to centre on, so the top of the board is shown.
        RankReply(c, local, RankRows(c, b, 0, count), 0, 0);
        return;
    }
    // The rows are read from the user's own place in the board's order, both ways: a seek, where a count
    // of the board and an offset from its top would walk all the rows before.
    const int64_t pos = *position, reach = std::max(upper, count);
    // Reads up to `limit` rows on one side of the user's place. The conditions passed in must each
    // use the score three times, `reached` twice and the user id once, in that order, as both
    // sides share this list of values.
    auto around = [&](const char* side, const char* order, int64_t limit) {
        std::vector<Value> params;
        const std::string where = b.Where(params);
        params.insert(params.end(), {score, score, score, reached, reached, c.user, limit});
        return c.tx.Run(
            std::string(kRankColumns) + "WHERE " + where + side + " ORDER BY " + order + " LIMIT ?", params);
    };
    // Up to `reach` rows are read, not just `upper`: when few rows follow the user, the window
    // moves up and may need almost `count` rows from above.
    const Rows above = around(
        " AND score >= ? AND (score > ? OR (score = ? AND (reached < ? OR (reached = ? AND user_id < ?))))",
        "score ASC, reached DESC, user_id DESC", reach);  // the nearest first
    const Rows from = around(
        " AND score <= ? AND (score < ? OR (score = ? AND (reached > ? OR (reached = ? AND user_id >= ?))))",
        "score DESC, reached ASC, user_id ASC", count);  // the user's own row first
    // Fewer than `count` rows from the user's on: the board ends there, and the window keeps inside it.
    const int64_t end = pos + static_cast<int64_t>(from.size());
    // With pos 10, upper 5 and count 10 the window is places 5 to 14. If only the user's own row
    // is left from there on, end is 11, so start moves to 1 and the window is 1 to 10. A board
    // shorter than `count` starts at 0.
    int64_t start = std::max<int64_t>(0, pos - upper);
    if (start + count > end) start = std::max<int64_t>(0, end - count);
    Json list = Json::array();
    for (int64_t at = start; at < start + count; ++at) {
        // The rows above run backwards: with pos 10, place 9 is above[0] and place 5 is above[4].
        // On the wrong side of the user the index is negative and wraps to a huge number, so `at`
        // is compared with `pos` first. The size checks skip places for which no row came back.
        const auto before = static_cast<size_t>(pos - 1 - at), after = static_cast<size_t>(at - pos);
        if (at < pos && before < above.size())
            list.push_back(RankEntry(above, before, at + 1));
        else if (at >= pos && after < from.size())
            list.push_back(RankEntry(from, after, at + 1));
    }
    RankReply(c, local, std::move(list), pos + 1, score);
}

// Ranks the user among the named friends, so places count only the users on the list. `local` must
// be sent but is only given back; it does not narrow the board to a country.
void FriendRankList(Call& c) {
    const std::string local = c.Text("local", kShortText);
    const int64_t period = c.Number("period");
    const std::string keyword = c.Nullable("keyword", kShortText).value_or("");
    const std::string friends = c.Nullable("friend_list", 100000).value_or("");
    const int64_t min = c.Number("range_min"), max = c.Number("range_max");
    CheckRange(min, max);
    // The friends' ids separated by commas; the user is always on the list.
    std::vector<int64_t> ids{c.user};
    size_t at = 0;
    // A list of "12, ,13" gives 12 and 13: spaces around an id are cut and empty parts are
    // skipped. A null or empty list leaves the user alone on the board.
    while (at <= friends.size()) {
        size_t comma = friends.find(',', at);
        if (comma == std::string::npos) comma = friends.size();
        std::string id = friends.substr(at, comma - at);
        id.erase(0, id.find_first_not_of(' '));
        id.erase(id.find_last_not_of(' ') + 1);
        if (!id.empty()) {
            // Digits only, so a negative id is refused here rather than looked up. At most 40
            // bytes of a wrong id go into the message.
            auto n = AllDigits(id) ? ParseDecimal(id) : std::nullopt;
            if (!n) Refuse(kMalformed, "\"friend_list\" holds \"" + id.substr(0, 40) + "\", not a user id");
            ids.push_back(*n);
        }
        at = comma + 1;
    }
    // The user's own id is the one above 1000. An id named twice counts twice here, though it adds
    // no second row to the board.
    if (ids.size() > 1001) Refuse(kBadRange, "\"friend_list\" names more than 1000 friends");
    Board b = BoardOf(c, period, keyword);
    b.only = std::move(ids);
    int64_t score = 0;
    const auto position = Position(c, b, c.user, &score);
    RankReply(c, local, RankRows(c, b, min, max - min), position.value_or(-1), position ? score : 0);
}

// Checks and logs the request; the list in the reply is always empty.
void RankEventList(Call& c) {
    c.Nullable("keyword", kShortText);
    CheckRange(c.Number("range_min"), c.Number("range_max"));
    StoreAndEcho(c);
    c.out["rank_list"] = Json::array();
}

void RankTime(Call& c) {
    const int64_t period = c.Number("period");
    PeriodTime t = Period(c, period);
    c.out["uniqid"] = c.uniqid;
    // Without a record there is no end to count down to, which is answered as a result and not as
    // a refusal.
    if (!t.remaining) {
        c.result = -1;
        c.message = "no such ranking period";
        return;
    }
    c.out["remaining_time"] = *t.remaining;
}

// ---------------------------------------------------------------- ads

void AdList(Call& c) {
    // Read for the check alone; the width does not change which ads are sent.
    c.JsonNumber("screen_width");
    const int64_t type = c.JsonNumber("ad_type");
    // The three commands on this path have one ad type each: 42 has 20, 43 has 10 and 44 has 30. A
    // body whose type belongs to another command is refused.
    const int64_t want = c.cmd == 42 ? 20 : c.cmd == 43 ? 10 : 30;
    if (type != want)
        Refuse(kMalformed,
               "\"ad_type\" " + std::to_string(type) + " is not that of command " + std::to_string(c.cmd));
    // May be sent as text or as a JSON number, while the two fields above must be JSON numbers. A
    // limit of 0 gives an empty list.
    const int64_t limit = c.Number("limit");
    if (limit < 0 || limit > 100) Refuse(kBadRange, "\"limit\" asks for more than 100 rows");
    Rows r = c.tx.Run(
        "SELECT ad_banner_url, ad_link_url, admob_key FROM ads WHERE appid = ? AND ad_type = ? "
        "ORDER BY position, ad_no LIMIT ?",
        {c.appid, type, limit});
    Json list = Json::array();
    for (size_t i = 0; i < r.size(); ++i)
        list.push_back(
            {{"ad_banner_url", r.Text(i, 0)}, {"ad_link_url", r.Text(i, 1)}, {"admob_key", r.Text(i, 2)}});
    // These two are sent in addition to the envelope's own `cmd` and `result_message`.
    c.out["resultMessage"] = "";
    c.out["command"] = std::to_string(c.cmd);
    c.out["ad_list"] = std::move(list);
}

// The number comes twice, in the path and in the body, and the two must agree: ad/setView/12 needs
// an "ad_no" of 12. The view or click is kept as an entry in the log.
void AdEvent(Call& c) {
    if (c.Number("ad_no") != c.number) Refuse(kMalformed, "\"ad_no\" is not the number of the path");
    StoreAndEcho(c);
}

// ---------------------------------------------------------------- mail

Rows Mails(Call& c) {
    // Mail that is not yet checked, newest first. The list and the count share this query, and a
    // mail leaves both once CheckMail has marked it.
    return c.tx.Run(
        "SELECT mail_no, mail_type, sender_id, sender_name, title, message, item_id, item_count, deadline "
        "FROM mails "
        "WHERE appid = ? AND receiver_id = ? AND checked_ms IS NULL ORDER BY mail_no DESC",
        {c.appid, c.user});
}

void MailList(Call& c) {
    Rows r = Mails(c);
    Json list = Json::array();
    for (size_t i = 0; i < r.size(); ++i)
        list.push_back({{"mail_no", r.Int(i, 0)},
                        {"mail_type", r.Int(i, 1)},
                        {"sender_id", r.Text(i, 2)},
                        {"sender_name", r.Text(i, 3)},
                        {"title", r.Text(i, 4)},
                        {"message", r.Text(i, 5)},
                        {"item_id", r.Int(i, 6)},
                        {"item_count", r.Int(i, 7)},
                        {"deadline", r.Text(i, 8)}});
    c.out["uniqid"] = c.uniqid;
    c.out["mail_list"] = std::move(list);
}

void MailCount(Call& c) {
    c.out["count"] = Mails(c).size();
}

// A mail is checked once; a repeated check by its receiver is answered as the first, with the same item,
// and keeps the first check's time.
void CheckMail(Call& c) {
    const int64_t mail = c.Number("mail_no");
    c.out["uniqid"] = c.uniqid;
    c.out["mail_no"] = mail;
    // The session's user must be the receiver. A mail already checked is still found, which is
    // what lets a repeated check get the same item in its answer.
    Rows mine = c.tx.Run("SELECT item_id, item_count FROM mails WHERE mail_no = ? AND receiver_id = ?",
                         {mail, c.user});
    if (mine.empty()) {
        c.result = -1;
        c.message = "no such mail";
        return;
    }
    c.tx.Run("UPDATE mails SET checked_ms = ? WHERE mail_no = ? AND checked_ms IS NULL", {c.now, mail});
    c.out["item_id"] = mine.Int(0, 0);
    c.out["item_count"] = mine.Int(0, 1);
}

// An unknown receiver is answered with -1; a missing or overlong field, or a sender other than the
// session's user, refuses the request. The fields are read first, so those faults come before the
// receiver is looked up.
void SendMail(Call& c) {
    const std::string sender = c.Text("sender_id", kShortText);
    if (sender != c.uniqid) Refuse(kWrongSession, "\"sender_id\" is not the session's user");
    const std::string senderName = c.Text("sender_name", kShortText);
    const std::string receiver = c.Text("receiver", kShortText);
    const std::string title = c.Text("title", kShortText);
    const std::string message = c.Text("message", kLongText);
    const int64_t item = c.Number("item_id"), count = c.Number("item_count");
    c.out["uniqid"] = c.uniqid;
    auto to = AllDigits(receiver) ? ParseDecimal(receiver) : std::nullopt;
    // The receiver must be a user of the same app. A text that is not digits fails the first test,
    // so no query is made for it.
    if (!to || c.tx.Run("SELECT 1 FROM users WHERE id = ? AND appid = ?", {*to, c.appid}).empty()) {
        c.result = -1;
        c.message = "no such receiver";
        return;
    }
    // Players send no items: the duel challenge is a match request, everything else a message.
    const bool challenge = title == "Fight" && item == 900 && count == 1;
    // A challenge is stored as type 30 with item 900 and count 1. Anything else becomes type 10
    // with item and count 0: a mail titled "Hi" with item 7 and count 2 arrives without them.
    c.tx.Run(
        "INSERT INTO mails (appid, receiver_id, mail_type, sender_id, sender_name, title, message, item_id, "
        "item_count, "
        "deadline, created_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '', ?)",
        {c.appid, *to, int64_t{challenge ? 30 : 10}, sender, senderName, title, message, challenge ? item : 0,
         challenge ? count : 0, c.now});
}

// ---------------------------------------------------------------- talk board and support

void TalkList(Call& c) {
    const int64_t group = c.Number("group_no"), type = c.Number("type");
    const int64_t min = c.Number("range_min"), max = c.Number("range_max");
    CheckRange(min, max);
    // Type 0 asks for posts of every type.
    std::vector<Value> params{c.appid, group};
    std::string sql =
        "SELECT talk_no, parent_no, talk_type, group_no, country, user_id, user_name, user_photo, title, "
        "content, "
        "write_ms, (SELECT COUNT(*) FROM talks s WHERE s.parent_no = t.talk_no) FROM talks t "
        "WHERE appid = ? AND group_no = ?";
    if (type != 0) {
        sql += " AND talk_type = ?";
        params.push_back(type);
    }
    sql += " ORDER BY talk_no DESC LIMIT ? OFFSET ?";
    // Appended last, in the order of the question marks: the optional type has to come before the
    // limit and the offset.
    params.insert(params.end(), {max - min, min});
    Rows r = c.tx.Run(sql, params);
    // sub_count is how many posts name this one as their parent. Views are not counted, so
    // view_count is a fixed 0.
    Json list = Json::array();
    for (size_t i = 0; i < r.size(); ++i)
        list.push_back({{"talk_no", r.Int(i, 0)},
                        {"parent_no", r.Int(i, 1)},
                        {"talk_type", r.Int(i, 2)},
                        {"group_no", r.Int(i, 3)},
                        {"country", r.Text(i, 4)},
                        {"user_id", r.Text(i, 5)},
                        {"user_name", r.Text(i, 6)},
                        {"user_photo", r.Text(i, 7)},
                        {"title", r.Text(i, 8)},
                        {"content", r.Text(i, 9)},
                        {"write_date", DateText(r.Int(i, 10))},
                        {"sub_count", r.Int(i, 11)},
                        {"view_count", 0}});
    c.out["talk_list"] = std::move(list);
}

// Compares the text with the request's uniqid, which Handle has matched to the session for the
// commands that call this. Both must be written alike: "07" is not "7".
void CheckOwnUser(Call& c) {
    if (c.Text("user_id", kShortText) != c.uniqid)
        Refuse(kWrongSession, "\"user_id\" is not the session's user");
}

// Checks the whole post before the insert. The author is stored as the uniqid, and the country is
// the common field of the body, in lower case.
void TalkPost(Call& c) {
    const int64_t type = c.Number("type"), parent = c.Number("parent_no"), group = c.Number("group_no");
    CheckOwnUser(c);
    const std::string name = c.Text("user_name", kShortText);
    const std::string photo = c.Text("user_photo", kLinkText);
    const std::string title = c.Text("title", kShortText);
    const std::string content = c.Text("content", kLongText);
    const int64_t security = c.Number("security");
    c.tx.Run(
        "INSERT INTO talks (appid, parent_no, group_no, talk_type, country, user_id, user_name, user_photo, "
        "title, "
        "content, security, write_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {c.appid, parent, group, type, c.country, c.uniqid, name, photo, title, content, security, c.now});
    c.out["uniqid"] = c.uniqid;
}

// Shows one category of the user's messages with support, from both sides, newest first. Rows are
// found by the user's number, whereas the talk board stores the id as text.
void CsList(Call& c) {
    CheckOwnUser(c);
    const std::string category = c.Text("category", kShortText);
    const int64_t min = c.Number("range_min"), max = c.Number("range_max");
    CheckRange(min, max);
    Rows r = c.tx.Run(
        "SELECT no, user_name, user_photo, gm_id, gm_name, gm_photo, app_vcode, app_version, market, "
        "category, "
        "message, write_ms, read_cnt, state FROM cs_messages WHERE appid = ? AND user_id = ? AND category = "
        "? "
        "ORDER BY no DESC LIMIT ? OFFSET ?",
        {c.appid, c.user, category, max - min, min});
    Json list = Json::array();
    for (size_t i = 0; i < r.size(); ++i)
        list.push_back({{"no", r.Int(i, 0)},
                        {"user_id", c.uniqid},
                        {"user_name", r.Text(i, 1)},
                        {"user_photo", r.Text(i, 2)},
                        {"gm_id", r.Text(i, 3)},
                        {"gm_name", r.Text(i, 4)},
                        {"gm_photo", r.Text(i, 5)},
                        {"app_vcode", r.Int(i, 6)},
                        {"app_version", r.Text(i, 7)},
                        {"market", r.Int(i, 8)},
                        {"category", r.Text(i, 9)},
                        {"message", r.Text(i, 10)},
                        {"write_date", DateText(r.Int(i, 11))},
                        {"read_cnt", r.Int(i, 12)},
                        {"state", r.Int(i, 13)},
                        {"appid", c.appid}});
    c.out["cstalk_list"] = std::move(list);
}

// Writes the player's side: from_gm is 0 and the gm fields are empty. The functions below that
// mark or count messages take only rows with from_gm 1, so players' own messages never show up as
// unread to them.
void CsPost(Call& c) {
    CheckOwnUser(c);
    const std::string name = c.Text("user_name", kShortText);
    const std::string photo = c.Text("user_photo", kLinkText);
    const std::string category = c.Text("category", kShortText);
    const std::string message = c.Text("message", kLongText);
    // read_cnt 1: not yet read by the other side.
    c.tx.Run(
        "INSERT INTO cs_messages (appid, user_id, category, from_gm, user_name, user_photo, gm_id, gm_name, "
        "gm_photo, "
        "app_vcode, app_version, market, message, write_ms, read_cnt, state) "
        "VALUES (?, ?, ?, 0, ?, ?, '', '', '', ?, ?, ?, ?, ?, 1, 0)",
        {c.appid, c.user, category, name, photo, c.Number("appvc"), c.Text("appver", kShortText),
         c.Number("market"), message, c.now});
    c.out["uniqid"] = c.uniqid;
}

// Clears read_cnt on one answer from support. A number that does not fit the app, user and
// category changes no row, and the reply is the same.
void CsRead(Call& c) {
    CheckOwnUser(c);
    const std::string category = c.Text("category", kShortText);
    const int64_t no = c.Number("no");
    c.tx.Run(
        "UPDATE cs_messages SET read_cnt = 0 WHERE no = ? AND appid = ? AND user_id = ? AND category = ? AND "
        "from_gm = 1",
        {no, c.appid, c.user, category});
    c.out["uniqid"] = c.uniqid;
}

// Does for a whole category what CsRead does for one message.
void CsReadAll(Call& c) {
    CheckOwnUser(c);
    const std::string category = c.Text("category", kShortText);
    c.tx.Run(
        "UPDATE cs_messages SET read_cnt = 0 WHERE appid = ? AND user_id = ? AND category = ? AND from_gm = "
        "1",
        {c.appid, c.user, category});
    c.out["uniqid"] = c.uniqid;
}

// Counts the rows that CsReadAll would clear, so right after it the count for that category is 0.
void CsUnreadCount(Call& c) {
    CheckOwnUser(c);
    const std::string category = c.Text("category", kShortText);
    Rows r = c.tx.Run(
        "SELECT COUNT(*) FROM cs_messages WHERE appid = ? AND user_id = ? AND category = ? AND from_gm = 1 "
        "AND read_cnt > 0",
        {c.appid, c.user, category});
    c.out["uniqid"] = c.uniqid;
    c.out["count"] = r.Int(0, 0);
}

// ---------------------------------------------------------------- the rest: checked, stored and echoed

void CheckedEcho(Call& c) {
    // The values read here are dropped: the calls only refuse a field that is missing, of the
    // wrong type or too long. Nothing sent is lost, as StoreAndEcho logs the whole body.
    switch (c.cmd) {
        case 5:
            c.Text("timezone", kShortText);
            c.Number("ping");
            break;
        case 11:
            break;
        case 12:
            c.Number("social_type");
            c.Nullable("friend_list", 100000);
            break;
        case 18:
            c.Text("snsid", kShortText);
            c.Text("keyword", kShortText);
            c.Number("version");
            c.Text("data", SIZE_MAX);
            break;
        case 19:
            c.Text("snsid", kShortText);
            c.Number("version");
            break;
        case 20:
            c.Text("snsid", kShortText);
            c.Text("keyword", kShortText);
            break;
        case 22:
            c.Number("action");
            c.Number("label");
            c.Number("value1");
            c.Number("value2");
            c.Text("jsondata", SIZE_MAX);
            break;
        case 23:
            c.Number("level");
            c.Text("type", kShortText);
            c.Text("label", kShortText);
            c.Number("value");
            c.Number("total");
            break;
        case 58:
            c.Number("state");
            break;
        case 59:
            c.Text("keyword", kShortText);
            break;
        // Commands without fields of their own to check, such as 21.
        default:
            break;
    }
    StoreAndEcho(c);
}

// The fields a reply starts with; the object keeps the order they are added in. `cmd` is left out
// when it is not known. `floatResult` sends the result as a floating-point number, which Handle
// asks for with command 4 and the ad lists.
Json Envelope(const std::optional<std::string>& cmd, int result, bool floatResult,
              const std::string& message) {
    Json j = Json::object();
    if (cmd) j["cmd"] = *cmd;
    if (floatResult)
        j["result"] = static_cast<double>(result);
    else
        j["result"] = result;
    j["result_message"] = message;
    return j;
}

}  // namespace

// Gives a refusal its HTTP status. A result without a case gets 200, so the status alone does not
// tell a success from a "no" of the game; that takes the `result` in the body.
int StatusForResult(int result) {
    switch (result) {
        case kMalformed:
            return 400;
        case kUnknownPath:
            return 404;
        case kWrongCommand:
            return 400;
        case kTooLarge:
            return 413;
        case kUnknownApp:
            return 403;
        case kWrongSession:
            return 401;
        case kBadRange:
            return 400;
        case kStorageDown:
            return 503;
        default:
            return 200;
    }
}

// Wall-clock time in milliseconds since 1970, the unit of the `_ms` columns.
int64_t Service::SystemClock() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The store has to outlive the service. `now` gives Handle its time, so another clock can be
// passed in.
Service::Service(Store& store, Clock now) : store_(store), now_(std::move(now)) {}

// Answers with no body to look at, so the command can come only from the path, and only when that
// has a single one: user/login gives "9", while rank/getList has two and the reply has no cmd.
ApiReply Service::TooLarge(std::string_view path) {
    std::optional<std::string> cmd;
    if (const Route* route = FindRoute(path); route && route->commands.size() == 1)
        cmd = std::to_string(route->commands[0]);
    ApiReply reply;
    reply.result = kTooLarge;
    reply.status = StatusForResult(kTooLarge);
    reply.body = engine::DumpJson(Envelope(cmd, kTooLarge, false, "the body is over the size limit"));
    return reply;
}

// The order of the checks decides which fault a client hears about: path, method, content type,
// body, common fields, command, app password, session, and then the operation's own fields.
// Replies are built by `finish`, also after an error of the store, which becomes a result code
// here instead of reaching the caller.
ApiReply Service::Handle(const ApiRequest& request) {
    const auto started = std::chrono::steady_clock::now();
    std::optional<Json> body;
    // Read off the raw text, so a body that is nested too deep never reaches the parser. The
    // finding is kept and reported in its turn below.
    const std::optional<std::string> shape = ShapeProblem(request.body);
    if (!shape && engine::IsValidUtf8(request.body)) {
        auto parsed = engine::ParseJson(request.body);
        if (parsed && parsed->is_object()) body = std::move(*parsed);
    }
    const Route* route = FindRoute(request.path);
    // Worked out before the checks, so that a refusal can name its command too. The body's own cmd
    // comes first; the path fills in when it has just one.
    std::optional<std::string> echo = body ? CommandText(*body) : std::nullopt;
    if (!echo && route && route->commands.size() == 1) echo = std::to_string(route->commands[0]);

    // Stays -1 until the command is known to belong to the path. `finish` sees it by reference, so
    // an earlier refusal is sent with a whole-number result.
    int cmd = -1;
    bool touch = false;
    // Read once, so that all attempts, the stored times and the reply agree.
    const int64_t now = now_();
    // Builds the reply in the order envelope, the operation's fields, times. A field in `out` with
    // the name of an envelope field would replace it.
    auto finish = [&](int result, const std::string& message, Json out, bool accepted) {
        const bool floatResult = cmd == 4 || (cmd >= 42 && cmd <= 44);
        Json reply = Envelope(echo, result, floatResult, message);
        for (auto& [k, v] : out.items())
            reply[k] = std::move(v);
        reply["server_time"] = now / 1000;
        reply["process_time"] =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                .count();
        ApiReply r;
        r.result = result;
        r.status = StatusForResult(result);
        r.body = engine::DumpJson(reply);
        r.accepted = accepted;
        // `accepted` is true only after an operation has run, so there is a body to read.
        // Credentials are masked before the text leaves the service.
        if (accepted && journal_) r.journal = Masked(*body, cmd);
        return r;
    };

    try {
        if (!route) Refuse(kUnknownPath, "unknown path " + request.path);
        if (!route->served)
            Refuse(kUnknownPath, "command " + std::to_string(route->commands[0]) + " is not served");
        if (request.method != "POST") Refuse(kMalformed, "use POST");
        // Parameters are cut off, so "application/json; charset=utf-8" passes. Without a ";" find
        // gives npos and the whole text is compared.
        const std::string_view type =
            std::string_view(request.contentType).substr(0, request.contentType.find(';'));
        if (type != "application/json") Refuse(kMalformed, "the body must be application/json");
        if (!request.contentEncoding.empty() && request.contentEncoding != "identity")
            Refuse(kMalformed, "compressed bodies are not taken");
        if (shape) Refuse(kMalformed, *shape);
        if (!body) Refuse(kMalformed, "the body is not a UTF-8 JSON object");
        if (HoldsNul(*body)) Refuse(kMalformed, "a text of the body holds a NUL character");
        static constexpr const char* kCommon[] = {"appid",   "apppw",    "appver",    "appvc",
                                                  "country", "language", "dmodel",    "dos",
                                                  "market",  "scrwidth", "scrheight", "uniqid"};
        // Only presence, type and length are checked here. That appvc, market and the two screen
        // sizes are whole numbers is checked later through Call::Number, and the appid when the
        // app is looked up.
        for (const char* key : kCommon) {
            auto it = body->find(key);
            if (it == body->end() || !it->is_string())
                Refuse(kMalformed, std::string("\"") + key + "\" is missing or not text");
            if (Characters(it->get_ref<const std::string&>()) > kShortText)
                Refuse(kBadRange, std::string("\"") + key + "\" is longer than 100 characters");
        }
        const std::optional<std::string> command = CommandText(*body);
        if (!command) Refuse(kMalformed, "\"cmd\" is missing or not decimal");
        // Gives nothing for a JSON number above the int64 range, which is then refused as a
        // command that does not belong to the path.
        const std::optional<int64_t> number = ParseDecimal(*command);
        if (!number ||
            std::find(route->commands.begin(), route->commands.end(), *number) == route->commands.end())
            Refuse(kWrongCommand,
                   "command " + command->substr(0, 20) + " does not belong to " + request.path);
        // The number is one of the route's own, so the cast loses nothing.
        cmd = static_cast<int>(*number);

        // Runs the request again only when the store's error says a retry may help, with five
        // attempts at most; then the error goes to the outer handler. Each attempt has a new
        // transaction and a new Call, so it starts from nothing.
        for (int attempt = 1;; ++attempt) {
            try {
                auto tx = store_.Begin(OnlyReads(cmd) ? Access::Read : Access::Write);
                Call c(*body, *tx);
                c.cmd = cmd;
                c.now = now;
                c.uniqid = (*body)["uniqid"].get<std::string>();
                c.country = (*body)["country"].get<std::string>();
                // Scores are stored under this form, so "KR" and "kr" share one country board.
                std::transform(c.country.begin(), c.country.end(), c.country.begin(),
                               [](unsigned char ch) { return std::tolower(ch); });
                for (const char* key : {"appvc", "market", "scrwidth", "scrheight"})
                    c.Number(key);
                // FindRoute lets a numbered path through only with digits after the last "/", so
                // there is a value to take.
                if (route->numbered)
                    c.number = *ParseDecimal(request.path.substr(request.path.rfind('/') + 1));

                const auto appid = ParseDecimal((*body)["appid"].get<std::string>());
                std::string keyHash;
                // The session key comes as a bearer token, and its hash is what the sessions table
                // holds. Without the header keyHash stays empty and the request counts as having
                // no session.
                if (const std::string_view auth = request.authorization;
                    auth.starts_with("Bearer ") && auth.size() > 7)
                    keyHash = Sha256Hex(auth.substr(7));
                const auto user = AllDigits(c.uniqid) ? ParseDecimal(c.uniqid) : std::nullopt;
                // The app and the session the request names come in one statement: one trip to the store.
                // The gift list, which reads nothing else, goes in the same trip for the user the request
                // names; its rows are used only once the session is found to be that user's. The session's
                // app is compared here, not in the statement, so that the user is always found by its key
                // alone: matched on the app there, a store without statistics may plan to read every user
                // of the app.
                Rows app;
                std::optional<Outcome> gifts;
                // An appid that is not a number runs no query at all: `app` stays empty and the
                // request is refused as an unknown app. Without a session key the app's row has
                // just the one column.
                if (appid && keyHash.empty()) {
                    app = tx->Run("SELECT password_hash FROM apps WHERE appid = ?", {*appid});
                } else if (appid) {
                    // The LEFT JOIN keeps the app's row when no session matches, with NULL in the
                    // session columns, so an unknown app and a missing session can be told apart.
                    // The question marks run key, cutoff, app. A session last used 30 days ago or
                    // longer is not matched.
                    std::vector<Statement> reads = {
                        {"SELECT a.password_hash, s.user_id, s.used_ms, s.appid FROM apps a LEFT JOIN "
                         "(SELECT s.user_id, s.used_ms, u.appid FROM sessions s "
                         "JOIN users u ON u.id = s.user_id WHERE s.key_hash = ? AND s.used_ms > ?) s "
                         "ON TRUE WHERE a.appid = ?",
                         {keyHash, now - kSessionIdleMs, *appid}}};
                    // With it, the request reads nothing more: the transaction ends in the same trip.
                    const bool listing = cmd == 27 && user;
                    if (listing) reads.push_back(GiftListOf(*appid, *user));
                    std::vector<Outcome> read =
                        listing ? tx->RunTogetherAndCommit(reads) : tx->RunTogether(reads);
                    app = read[0].Take();
                    if (read.size() > 1) gifts = std::move(read[1]);
                }
                // Hashes are compared, in a time that does not depend on where they differ.
                const std::string given = Sha256Hex((*body)["apppw"].get<std::string>());
                if (app.empty() ||
                    !engine::ConstantTimeEqual(engine::AsBytes(given), engine::AsBytes(app.Text(0, 0))))
                    Refuse(kUnknownApp, "unknown app or wrong app password");
                // `app` has a row only when the appid was a number, so there is a value here.
                c.appid = *appid;

                std::optional<int64_t> sessionUser;
                // keyHash is tested first because the row has session columns only when there was
                // a key. A session that belongs to a user of another app counts as none.
                if (!keyHash.empty() && !app.IsNull(0, 1) && app.Int(0, 3) == *appid) {
                    sessionUser = app.Int(0, 1);
                    // Set when the last noted use is a minute or more ago; the write itself waits
                    // until the request's own transaction has ended.
                    touch = now - app.Int(0, 2) >= kSessionTouchMs;
                }
                if (NeedsSession(cmd)) {
                    // The user the request names and the user of the session have to be the same,
                    // and both must be there.
                    if (!user || sessionUser != user) Refuse(kWrongSession, "no session of this user");
                    c.user = *user;
                } else if (sessionUser) {
                    // An operation open to requests without a session may leave uniqid empty; then
                    // the session alone says who is asking.
                    if (!c.uniqid.empty() && user != sessionUser)
                        Refuse(kWrongSession, "\"uniqid\" is not the session's user");
                    c.user = *sessionUser;
                } else if (user) {
                    // Before its login the overlay asks for the notice list with the id it keeps, so that
                    // the notices its player hid stay hidden; what such a request reads or logs is of no
                    // worth to another user, and a session, once given, always speaks for itself.
                    c.user = *user;
                }

                // Runs one operation on `c`. A command that only has its fields checked and logged
                // needs no case and goes to CheckedEcho.
                switch (cmd) {
                    case 1:
                        CheckUpdate(c);
                        break;
                    case 3:
                        IsUserAgree(c);
                        break;
                    case 4:
                        PingCheck(c);
                        break;
                    case 8:
                        GetUniqId(c);
                        break;
                    case 9:
                        Login(c);
                        break;
                    case 10:
                        Logout(c, keyHash);
                        break;
                    case 11:
                        BindSns(c);
                        break;
                    case 14:
                        SavePlayerData(c);
                        break;
                    case 15:
                        LoadPlayerData(c);
                        break;
                    case 24:
                        NoticeList(c);
                        break;
                    case 25:
                        NoticeCount(c);
                        break;
                    case 26:
                        NoticeLog(c);
                        break;
                    case 27:
                        GiftList(c, std::move(gifts));
                        break;
                    case 28:
                        GiftLog(c);
                        break;
                    case 29:
                        CouponList(c);
                        break;
                    case 30:
                        CouponVerify(c);
                        break;
                    case 31:
                        CouponLog(c);
                        break;
                    case 32:
                        PostScore(c, ScoreRule::Keep);
                        break;
                    case 33:
                        PostScore(c, ScoreRule::Replace);
                        break;
                    case 34:
                        PostScore(c, ScoreRule::Add);
                        break;
                    case 35:
                    case 37:
                        RankList(c);
                        break;
                    case 36:
                        RankAroundMe(c);
                        break;
                    case 38:
                        FriendRankList(c);
                        break;
                    case 40:
                        RankEventList(c);
                        break;
                    case 41:
                        RankTime(c);
                        break;
                    case 42:
                    case 43:
                    case 44:
                        AdList(c);
                        break;
                    case 45:
                    case 46:
                        AdEvent(c);
                        break;
                    case 47:
                        MailList(c);
                        break;
                    case 48:
                        MailCount(c);
                        break;
                    case 49:
                        CheckMail(c);
                        break;
                    case 50:
                        SendMail(c);
                        break;
                    case 51:
                        TalkList(c);
                        break;
                    case 52:
                        TalkPost(c);
                        break;
                    case 53:
                        CsList(c);
                        break;
                    case 54:
                        CsPost(c);
                        break;
                    case 55:
                        CsRead(c);
                        break;
                    case 56:
                        CsReadAll(c);
                        break;
                    case 57:
                        CsUnreadCount(c);
                        break;
                    default:
                        CheckedEcho(c);
                        break;
                }
                // A negative result commits as well, which is harmless where nothing was written.
                // Only the used-up coupon asks for its writes to be dropped, by ending the
                // transaction without a commit.
                if (!c.rollback) tx->Commit();
                // Ended here because Touch opens a transaction of its own.
                tx.reset();
                if (touch) Touch(keyHash, now);
                return finish(c.result, c.message, std::move(c.out), true);
            } catch (const StoreError& e) {
                if (!e.retry() || attempt >= 5) throw;
            }
        }
    } catch (const Refused& r) {
        // The operation's transaction was not committed and its gathered fields are left out: the
        // reply has only the code and the text, and it is not journaled.
        return finish(r.code, r.message, Json::object(), false);
    } catch (const StoreError& e) {
        // The client gets a general text, while the store's own message goes into `problem`, which
        // Serve prints for the operator.
        ApiReply r = finish(kStorageDown, "the store is not available", Json::object(), false);
        r.problem = e.what();
        return r;
    } catch (const std::exception& e) {
        ApiReply r = finish(kStorageDown, "the server failed", Json::object(), false);
        r.problem = e.what();
        return r;
    }
}

void Service::Touch(const std::string& keyHash, int64_t now) {
    // Marking a session used is worth a write once a minute at most, and never fails the request it came
    // with.
    try {
        // A transaction apart from the request's, so a failure here cannot undo what the operation
        // did. The last condition keeps the time from going back when a request with an earlier
        // `now` gets here later, and a session deleted meanwhile matches no row.
        store_.Transact([&](Transaction& tx) {
            tx.Run("UPDATE sessions SET used_ms = ? WHERE key_hash = ? AND used_ms < ?", {now, keyHash, now});
        });
    } catch (const StoreError&) {
    }
}

}  // namespace platform
