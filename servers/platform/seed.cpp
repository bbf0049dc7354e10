/*
 * Fills a store from a JSON text: apps and what belongs to them, such as versions, notices, gifts,
 * coupons, mails and support answers. The text is first read whole into a SeedFile through the
 * Fields() tables, then written list by list in one transaction, apps first because the other
 * lists are checked against them. Entries with a key of their own (apps, versions, periods,
 * notices, coupons) replace the row already there, so they can be seeded again. The others are
 * plain inserts, and seeding the same file twice adds them twice. Users are not created here:
 * whoever a gift, mail or answer names must already exist.
 */
#include "servers/platform/seed.h"

#include <stdexcept>
#include <vector>

#include "engine/codec/crypto.h"
#include "engine/codec/json_record.h"

namespace platform {

namespace {

// The appid comes from the file and is the key: a second entry with the same one overwrites the
// password and name of the first.
struct AppSeed {
    int64_t appid = 0;
    // In plain text in the file; Seed refuses an empty one and stores only its SHA-256 hash.
    std::string password;
    std::string name;
    // Ties each JSON key to its member for engine::FromJsonValue. A member added to the struct
    // needs an entry here too, or the file cannot set it; the same holds for the other seed types.
    static constexpr auto Fields() {
        return std::tuple{engine::Field("appid", &AppSeed::appid),
                          engine::Field("password", &AppSeed::password),
                          engine::Field("name", &AppSeed::name)};
    }
};

// One row per app and market, so an app sold in two markets needs two entries.
struct VersionSeed {
    int64_t appid = 0;
    int64_t market = 0;
    int64_t version_code = 0;
    std::string version_name;
    std::string info;
    std::string update_url;
    int64_t update_type = 20;
    std::string image_url;
    static constexpr auto Fields() {
        using R = VersionSeed;
        return std::tuple{engine::Field("appid", &R::appid),
                          engine::Field("market", &R::market),
                          engine::Field("version_code", &R::version_code),
                          engine::Field("version_name", &R::version_name),
                          engine::Field("info", &R::info),
                          engine::Field("update_url", &R::update_url),
                          engine::Field("update_type", &R::update_type),
                          engine::Field("image_url", &R::image_url)};
    }
};

// Keyed by app and period number; seeding the pair again moves the period's start and length.
struct PeriodSeed {
    int64_t appid = 0;
    int64_t period = 0;
    int64_t start = 0;  // seconds since 1970
    // Must be above 0, so an entry left at this default is refused by Seed.
    int64_t seconds = 0;
    static constexpr auto Fields() {
        using R = PeriodSeed;
        return std::tuple{engine::Field("appid", &R::appid), engine::Field("period", &R::period),
                          engine::Field("start", &R::start), engine::Field("seconds", &R::seconds)};
    }
};

// The notice number is chosen in the file, not by the store, which lets a later seeding find the
// same notice and change it.
struct NoticeSeed {
    int64_t appid = 0;
    int64_t notice_no = 0;
    int64_t notice_type = 10;
    std::string contents;
    std::string image_url;
    std::string link_url;
    int64_t position = 0;
    static constexpr auto Fields() {
        using R = NoticeSeed;
        return std::tuple{engine::Field("appid", &R::appid),
                          engine::Field("notice_no", &R::notice_no),
                          engine::Field("notice_type", &R::notice_type),
                          engine::Field("contents", &R::contents),
                          engine::Field("image_url", &R::image_url),
                          engine::Field("link_url", &R::link_url),
                          engine::Field("position", &R::position)};
    }
};

// Carries no number: the store assigns gift_no, so a gift seeded earlier cannot be addressed or
// changed from the file.
struct GiftSeed {
    int64_t appid = 0;
    std::string receiver;  // a uniqid; empty: every user of the app
    std::string sender;
    int64_t item_id = 0;
    int64_t item_count = 0;
    std::string message;
    static constexpr auto Fields() {
        using R = GiftSeed;
        return std::tuple{
            engine::Field("appid", &R::appid),           engine::Field("receiver", &R::receiver),
            engine::Field("sender", &R::sender),         engine::Field("item_id", &R::item_id),
            engine::Field("item_count", &R::item_count), engine::Field("message", &R::message)};
    }
};

// Matched by app and code. Its item_id is text, as in the coupons table, while gifts and mails
// carry a number.
struct CouponSeed {
    int64_t appid = 0;
    std::string code;
    std::string item_id;
    int64_t item_count = 0;
    std::string message;
    std::string image_url;
    std::string link_url;
    int64_t use_limit = 0;  // 0: no limit
    static constexpr auto Fields() {
        using R = CouponSeed;
        return std::tuple{
            engine::Field("appid", &R::appid),       engine::Field("code", &R::code),
            engine::Field("item_id", &R::item_id),   engine::Field("item_count", &R::item_count),
            engine::Field("message", &R::message),   engine::Field("image_url", &R::image_url),
            engine::Field("link_url", &R::link_url), engine::Field("use_limit", &R::use_limit)};
    }
};

// Has no key to match on, so a changed ad is added beside the old one instead of replacing it.
struct AdSeed {
    int64_t appid = 0;
    int64_t ad_type = 0;
    std::string ad_banner_url;
    std::string ad_link_url;
    std::string admob_key;
    int64_t position = 0;
    static constexpr auto Fields() {
        using R = AdSeed;
        return std::tuple{engine::Field("appid", &R::appid),
                          engine::Field("ad_type", &R::ad_type),
                          engine::Field("ad_banner_url", &R::ad_banner_url),
                          engine::Field("ad_link_url", &R::ad_link_url),
                          engine::Field("admob_key", &R::admob_key),
                          engine::Field("position", &R::position)};
    }
};

// Goes to one user; unlike a gift, it has no form that reaches everyone.
struct MailSeed {
    int64_t appid = 0;
    // A uniqid in the same app. Empty is an error here, because Seed passes it to UserOf without
    // the test it makes for gifts.
    std::string receiver;
    int64_t mail_type = 20;
    std::string sender_id;
    std::string sender_name;
    std::string title;
    std::string message;
    int64_t item_id = 0;
    int64_t item_count = 0;
    // Stored as the text given, without being parsed or checked as a date.
    std::string deadline;
    static constexpr auto Fields() {
        using R = MailSeed;
        return std::tuple{engine::Field("appid", &R::appid),
                          engine::Field("receiver", &R::receiver),
                          engine::Field("mail_type", &R::mail_type),
                          engine::Field("sender_id", &R::sender_id),
                          engine::Field("sender_name", &R::sender_name),
                          engine::Field("title", &R::title),
                          engine::Field("message", &R::message),
                          engine::Field("item_id", &R::item_id),
                          engine::Field("item_count", &R::item_count),
                          engine::Field("deadline", &R::deadline)};
    }
};

// The numbers of parent and group are stored as given, with no check that such posts exist. The
// store assigns talk_no on insert, so a post cannot reliably name another one from the same file
// as its parent.
struct TalkSeed {
    int64_t appid = 0;
    int64_t parent_no = 0;
    int64_t group_no = 0;
    int64_t talk_type = 0;
    std::string country;
    // Free text, not looked up among the users as a gift's receiver is, so a post may carry an
    // author who has no account.
    std::string user_id;
    std::string user_name;
    std::string user_photo;
    std::string title;
    std::string content;
    static constexpr auto Fields() {
        using R = TalkSeed;
        return std::tuple{
            engine::Field("appid", &R::appid),         engine::Field("parent_no", &R::parent_no),
            engine::Field("group_no", &R::group_no),   engine::Field("talk_type", &R::talk_type),
            engine::Field("country", &R::country),     engine::Field("user_id", &R::user_id),
            engine::Field("user_name", &R::user_name), engine::Field("user_photo", &R::user_photo),
            engine::Field("title", &R::title),         engine::Field("content", &R::content)};
    }
};

// A support answer to one user.
struct AnswerSeed {
    int64_t appid = 0;
    std::string user;  // the uniqid
    // Also selects which of the user's earlier messages the answer marks as read, so it must equal
    // the category they were written under.
    std::string category = "qna";
    std::string gm_id;
    std::string gm_name;
    std::string gm_photo;
    std::string message;
    static constexpr auto Fields() {
        using R = AnswerSeed;
        return std::tuple{engine::Field("appid", &R::appid),       engine::Field("user", &R::user),
                          engine::Field("category", &R::category), engine::Field("gm_id", &R::gm_id),
                          engine::Field("gm_name", &R::gm_name),   engine::Field("gm_photo", &R::gm_photo),
                          engine::Field("message", &R::message)};
    }
};

// The order of keys in the JSON does not matter: Seed walks these lists in its own order, so an
// app may stand after the entries that refer to it.
struct SeedFile {
    std::vector<AppSeed> apps;
    std::vector<VersionSeed> versions;
    std::vector<PeriodSeed> periods;
    std::vector<NoticeSeed> notices;
    std::vector<GiftSeed> gifts;
    std::vector<CouponSeed> coupons;
    std::vector<AdSeed> ads;
    std::vector<MailSeed> mails;
    std::vector<TalkSeed> talks;
    std::vector<AnswerSeed> answers;
    static constexpr auto Fields() {
        using R = SeedFile;
        return std::tuple{engine::Field("apps", &R::apps),       engine::Field("versions", &R::versions),
                          engine::Field("periods", &R::periods), engine::Field("notices", &R::notices),
                          engine::Field("gifts", &R::gifts),     engine::Field("coupons", &R::coupons),
                          engine::Field("ads", &R::ads),         engine::Field("mails", &R::mails),
                          engine::Field("talks", &R::talks),     engine::Field("answers", &R::answers)};
    }
};

// The user a uniqid names in an app; throws when there is none.
int64_t UserOf(Transaction& tx, int64_t appid, const std::string& uniqid, const char* what) {
    // Stays empty when the text is not a usable number, so that case ends in the same error as an
    // unknown user.
    Rows r;
    // At most 18 digits pass, and 999999999999999999 fits in 64 bits, so std::stoll cannot
    // overflow. The digits-only test matters because std::stoll alone would take "12x" or " 12" as
    // 12. Leading zeros do pass: "007" finds user 7.
    if (!uniqid.empty() && uniqid.size() < 19 && uniqid.find_first_not_of("0123456789") == std::string::npos)
        r = tx.Run("SELECT id FROM users WHERE id = ? AND appid = ?", {std::stoll(uniqid), appid});
    // Reached for a malformed uniqid, an unknown one, and a user of another app alike; `what`
    // tells the reader of the message which kind of entry was wrong.
    if (r.empty())
        throw std::runtime_error(std::string(what) + ": \"" + uniqid + "\" is not a user of app " +
                                 std::to_string(appid));
    // The id is the table's primary key, so there is one row at most.
    return r.Int(0, 0);
}

// Throws unless the app is in the store, either from before or written earlier in this
// transaction. The tables declare no foreign key on apps, so without this call a mistyped appid
// would be stored unnoticed.
void NeedApp(Transaction& tx, int64_t appid, const char* what) {
    if (tx.Run("SELECT 1 FROM apps WHERE appid = ?", {appid}).empty())
        throw std::runtime_error(std::string(what) + ": app " + std::to_string(appid) + " is not known");
}

}  // namespace

// One line in a fixed order, zeros included. The numbers count entries processed, so a replaced
// row counts like a new one.
std::string SeedCounts::Summary() const {
    return std::to_string(apps) + " apps, " + std::to_string(versions) + " versions, " +
           std::to_string(periods) + " periods, " + std::to_string(notices) + " notices, " +
           std::to_string(gifts) + " gifts, " + std::to_string(coupons) + " coupons, " + std::to_string(ads) +
           " ads, " + std::to_string(mails) + " mails, " + std::to_string(talks) + " talk posts, " +
           std::to_string(answers) + " support answers";
}

// Returns how many entries of each kind were written, and throws std::runtime_error for a file it
// cannot use. `nowMs` becomes the creation time of all gifts, mails, posts and answers of this
// call.
SeedCounts Seed(Store& store, std::string_view json, int64_t nowMs) {
    SeedFile file;
    // Reading and its three checks finish before the transaction opens, so a malformed file never
    // reaches the store.
    auto json_value = engine::ParseJson(json);
    if (!json_value) throw std::runtime_error("the seed file is not JSON");
    // Valid JSON can still be the wrong shape: "[]" parses but has no named lists.
    if (!json_value->is_object()) throw std::runtime_error("the seed file is not a JSON object");
    if (auto read = engine::FromJsonValue(*json_value, file); !read)
        throw std::runtime_error("the seed file cannot be read: " + read.message());

    return store.Transact([&](Transaction& tx) {
        // Declared inside the callback, so the counts start from zero whenever it runs.
        SeedCounts n;
        for (const auto& a : file.apps) {
            // An empty text has a hash like any other, so it would be stored without complaint if
            // not stopped here.
            if (a.password.empty())
                throw std::runtime_error("app " + std::to_string(a.appid) + " has no password");
            // For an app already there this replaces the password hash and the name; its users,
            // scores and other rows are left alone.
            tx.Run(
                "INSERT INTO apps (appid, password_hash, name) VALUES (?, ?, ?) ON CONFLICT (appid) DO "
                "UPDATE "
                "SET password_hash = excluded.password_hash, name = excluded.name",
                {a.appid, Sha256Hex(a.password), a.name});
            ++n.apps;
        }
        for (const auto& v : file.versions) {
            NeedApp(tx, v.appid, "a version");
            // The conflict target must name the table's primary key, (appid, market); the other
            // six columns are all taken from the new entry.
            tx.Run(
                "INSERT INTO versions (appid, market, version_code, version_name, info, update_url, "
                "update_type, "
                "image_url) VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (appid, market) DO UPDATE SET "
                "version_code = excluded.version_code, version_name = excluded.version_name, info = "
                "excluded.info, "
                "update_url = excluded.update_url, update_type = excluded.update_type, image_url = "
                "excluded.image_url",
                {v.appid, v.market, v.version_code, v.version_name, v.info, v.update_url, v.update_type,
                 v.image_url});
            ++n.versions;
        }
        for (const auto& p : file.periods) {
            NeedApp(tx, p.appid, "a ranking period");
            // Zero and negative lengths are both refused, before anything is written for this
            // period.
            if (p.seconds <= 0)
                throw std::runtime_error("ranking period " + std::to_string(p.period) + " has no length");
            // Only the start changes unit: 1700000000 seconds become 1700000000000 in start_ms,
            // while the length stays in seconds in length_s.
            tx.Run(
                "INSERT INTO periods (appid, period, start_ms, length_s) VALUES (?, ?, ?, ?) ON CONFLICT "
                "(appid, "
                "period) DO UPDATE SET start_ms = excluded.start_ms, length_s = excluded.length_s",
                {p.appid, p.period, p.start * 1000, p.seconds});
            ++n.periods;
        }
        for (const auto& x : file.notices) {
            NeedApp(tx, x.appid, "a notice");
            // A notice_no already used in this app is overwritten, while the same number in
            // another app is a different notice.
            tx.Run(
                "INSERT INTO notices (appid, notice_no, notice_type, contents, image_url, link_url, "
                "position) VALUES "
                "(?, ?, ?, ?, ?, ?, ?) ON CONFLICT (appid, notice_no) DO UPDATE SET notice_type = "
                "excluded.notice_type, contents = excluded.contents, image_url = excluded.image_url, "
                "link_url = "
                "excluded.link_url, position = excluded.position",
                {x.appid, x.notice_no, x.notice_type, x.contents, x.image_url, x.link_url, x.position});
            ++n.notices;
        }
        for (const auto& g : file.gifts) {
            NeedApp(tx, g.appid, "a gift");
            // An empty receiver leaves this value unset, for a gift to everyone; gifts.receiver_id
            // allows NULL for it, as mails.receiver_id does not.
            Value receiver;
            if (!g.receiver.empty()) receiver = UserOf(tx, g.appid, g.receiver, "a gift's receiver");
            // Without a conflict clause, since gift_no is left to the store: every seeding hands
            // the gift out anew.
            tx.Run(
                "INSERT INTO gifts (appid, receiver_id, sender, item_id, item_count, message, created_ms) "
                "VALUES "
                "(?, ?, ?, ?, ?, ?, ?)",
                {g.appid, receiver, g.sender, g.item_id, g.item_count, g.message, nowMs});
            ++n.gifts;
        }
        for (const auto& c : file.coupons) {
            NeedApp(tx, c.appid, "a coupon");
            // The code is half of the coupon's key, and the schema would accept an empty one.
            if (c.code.empty()) throw std::runtime_error("a coupon has no code");
            // `used` starts at 0 for a new coupon and is left out of the update on purpose: a
            // coupon used 40 times whose limit is raised from 100 to 200 keeps its 40 uses, so 160
            // remain.
            tx.Run(
                "INSERT INTO coupons (appid, code, item_id, item_count, message, image_url, link_url, "
                "use_limit, "
                "used) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0) ON CONFLICT (appid, code) DO UPDATE SET item_id = "
                "excluded.item_id, item_count = excluded.item_count, message = excluded.message, image_url = "
                "excluded.image_url, link_url = excluded.link_url, use_limit = excluded.use_limit",
                {c.appid, c.code, c.item_id, c.item_count, c.message, c.image_url, c.link_url, c.use_limit});
            ++n.coupons;
        }
        for (const auto& a : file.ads) {
            NeedApp(tx, a.appid, "an ad");
            // Leaves ad_no to the store and adds a row each time; ads that are no longer wanted
            // are not removed by seeding.
            tx.Run(
                "INSERT INTO ads (appid, ad_type, ad_banner_url, ad_link_url, admob_key, position) VALUES "
                "(?, ?, ?, "
                "?, ?, ?)",
                {a.appid, a.ad_type, a.ad_banner_url, a.ad_link_url, a.admob_key, a.position});
            ++n.ads;
        }
        for (const auto& m : file.mails) {
            NeedApp(tx, m.appid, "a mail");
            // Looked up before the insert, so a mail to a user of another app stops the seeding
            // instead of lying there unread.
            const int64_t to = UserOf(tx, m.appid, m.receiver, "a mail's receiver");
            tx.Run(
                "INSERT INTO mails (appid, receiver_id, mail_type, sender_id, sender_name, title, message, "
                "item_id, "
                "item_count, deadline, created_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {m.appid, to, m.mail_type, m.sender_id, m.sender_name, m.title, m.message, m.item_id,
                 m.item_count, m.deadline, nowMs});
            ++n.mails;
        }
        for (const auto& t : file.talks) {
            NeedApp(tx, t.appid, "a talk post");
            // The 0 among the placeholders is `security`, a column that the file cannot set.
            tx.Run(
                "INSERT INTO talks (appid, parent_no, group_no, talk_type, country, user_id, user_name, "
                "user_photo, "
                "title, content, security, write_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?)",
                {t.appid, t.parent_no, t.group_no, t.talk_type, t.country, t.user_id, t.user_name,
                 t.user_photo, t.title, t.content, nowMs});
            ++n.talks;
        }
        for (const auto& a : file.answers) {
            NeedApp(tx, a.appid, "a support answer");
            // The numeric id is needed twice below: to mark the user's messages and to address the
            // answer.
            const int64_t user = UserOf(tx, a.appid, a.user, "a support answer's user");
            // Answering reads what the user wrote before.
            tx.Run(
                "UPDATE cs_messages SET read_cnt = 0 WHERE appid = ? AND user_id = ? AND category = ? AND "
                "from_gm = 0",
                {a.appid, user, a.category});
            // The fixed values make this a message from support: from_gm is 1, and the user's
            // name, photo and app details are blank or 0 because those columns reject NULL.
            // read_cnt starts at 1, the opposite of the 0 just given to the user's own messages,
            // so the answer counts as not yet read. The update before it is limited to from_gm = 0
            // and leaves earlier answers as they were.
            tx.Run(
                "INSERT INTO cs_messages (appid, user_id, category, from_gm, user_name, user_photo, gm_id, "
                "gm_name, "
                "gm_photo, app_vcode, app_version, market, message, write_ms, read_cnt, state) VALUES (?, ?, "
                "?, 1, "
                "'', '', ?, ?, ?, 0, '', 0, ?, ?, 1, 0)",
                {a.appid, user, a.category, a.gm_id, a.gm_name, a.gm_photo, a.message, nowMs});
            ++n.answers;
        }
        // Reached only when every list went through; any bad entry has thrown before this point.
        return n;
    });
}

}  // namespace platform
