/*
 * Describes the server's replies as plain structs and reads JSON into them. A record lists its
 * fields in Fields(), and ReadVexRecord strips null members from the reply, then lets the engine's
 * decoder fill the record from that list. CouponVerifyResult has no such list and goes through its
 * own overload, because its reward may be absent. CommandResult and ShopItem have none either and
 * are filled by other code. A caller should check the returned bool before using a record, and
 * then its result field, since a well-formed reply can still report a failure.
 */
#pragma once
// The records the platform-services server answers with; each JSON member fills the field of its name.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/codec/json_record.h"

// Uses the field's own name as the JSON key, so renaming a C++ member also changes what is read
// from the wire. A new member must be added to Fields() as well, or the decoder does not know it.
// The macro is undefined again at the end of the records.
#define VEX_FIELD(R, name) engine::Field(#name, &R::name)

struct CommandResult {
    // Optional so that a missing "cmd" and an empty one stay distinct: getCMD gives -1 for the
    // first and nothing for the second. Text "-1" also yields -1, so that value alone does not
    // prove the member was missing.
    std::optional<std::string> cmd;
    // The operation number, -1 without "cmd"; nothing when "cmd" is not decimal.
    std::optional<int32_t> getCMD() const;
};

// The general reply shape: the operation as text, a result code with its message, the user, the
// two times and a count. Here cmd is a plain string, so a missing one cannot be told from an empty
// one, as it can in CommandResult.
struct DefaultResult {
    std::string cmd;
    // A fresh record starts at 0, so a result that was not sent looks the same as a sent 0.
    int32_t result = 0;
    std::string result_message;
    std::string uniqid;
    int64_t server_time = 0;
    int64_t process_time = 0;
    int32_t count = 0;
    static constexpr auto Fields() {
        using R = DefaultResult;
        return std::tuple{VEX_FIELD(R, cmd),    VEX_FIELD(R, result),      VEX_FIELD(R, result_message),
                          VEX_FIELD(R, uniqid), VEX_FIELD(R, server_time), VEX_FIELD(R, process_time),
                          VEX_FIELD(R, count)};
    }
};

// Has the members of DefaultResult except count, and adds the session key. Replies that carry no
// key leave a fresh record's session_key empty, so test it before replacing a stored one.
struct LoginResult {
    std::string cmd;
    int32_t result = 0;
    std::string result_message;
    std::string uniqid;
    int64_t server_time = 0;
    int64_t process_time = 0;
    // The session the server opened for this device (user/getUniqID only).
    std::string session_key;
    static constexpr auto Fields() {
        using R = LoginResult;
        return std::tuple{VEX_FIELD(R, cmd),        VEX_FIELD(R, result),      VEX_FIELD(R, result_message),
                          VEX_FIELD(R, uniqid),     VEX_FIELD(R, server_time), VEX_FIELD(R, process_time),
                          VEX_FIELD(R, session_key)};
    }
};

struct UserAgreeResult {
    std::string cmd;
    int32_t result = 0;
    std::string result_message;
    // Kept as an integer, not a bool, so the JSON member has to be a number; a fresh record holds
    // 0.
    int32_t agree = 0;
    static constexpr auto Fields() {
        using R = UserAgreeResult;
        return std::tuple{VEX_FIELD(R, cmd), VEX_FIELD(R, result), VEX_FIELD(R, result_message),
                          VEX_FIELD(R, agree)};
    }
};

struct PingResult {
    std::string cmd;
    // A double here, while most records use int32_t, so a reply with a fractional result can be
    // held. Convert it deliberately before comparing it with integer codes.
    double result = 0;
    std::string result_message;
    // The message has two fields because two spellings of the key are read. Neither is copied into
    // the other, so code that shows the message must look at both.
    std::string resultMessage;
    int64_t server_time = 0;
    int64_t process_time = 0;
    static constexpr auto Fields() {
        using R = PingResult;
        return std::tuple{
            VEX_FIELD(R, cmd),           VEX_FIELD(R, result),      VEX_FIELD(R, result_message),
            VEX_FIELD(R, resultMessage), VEX_FIELD(R, server_time), VEX_FIELD(R, process_time)};
    }
};

// Has no cmd member, so the record itself does not say which operation it answers; the caller must
// know that from the request.
struct VersionControlData {
    int32_t result = 0;
    std::string result_message;
    int32_t version_code = 0;
    // This default and update_type's 20 are not neutral values: a record that was never filled
    // already looks like version 1.0.0 with an update type. Check that the read succeeded before
    // acting on them.
    std::string version_name = "1.0.0";
    std::string info;
    std::string update_url;
    int32_t update_type = 20;
    std::string image_url;
    int64_t server_time = 0;
    int64_t process_time = 0;
    // Returns a reference into the record, which is valid only while the record lives and
    // image_url is not changed.
    const std::string& ImageURL() const { return image_url; }
    static constexpr auto Fields() {
        using R = VersionControlData;
        return std::tuple{VEX_FIELD(R, result),       VEX_FIELD(R, result_message),
                          VEX_FIELD(R, version_code), VEX_FIELD(R, version_name),
                          VEX_FIELD(R, info),         VEX_FIELD(R, update_url),
                          VEX_FIELD(R, update_type),  VEX_FIELD(R, image_url),
                          VEX_FIELD(R, server_time),  VEX_FIELD(R, process_time)};
    }
};

struct UserDataResult {
    std::string cmd;
    int32_t result = 0;
    std::string result_message;
    std::string uniqid;
    // Read as one string, so the player data has to arrive as text. A nested JSON object in its
    // place has the wrong type and fails the read.
    std::string data;
    int64_t server_time = 0;
    int64_t process_time = 0;
    static constexpr auto Fields() {
        using R = UserDataResult;
        return std::tuple{VEX_FIELD(R, cmd),         VEX_FIELD(R, result), VEX_FIELD(R, result_message),
                          VEX_FIELD(R, uniqid),      VEX_FIELD(R, data),   VEX_FIELD(R, server_time),
                          VEX_FIELD(R, process_time)};
    }
};

struct VerifyFriendResult {
    std::string cmd;
    int32_t result = 0;
    std::string result_message;
    std::string uniqid;
    std::string local;
    static constexpr auto Fields() {
        using R = VerifyFriendResult;
        return std::tuple{VEX_FIELD(R, cmd), VEX_FIELD(R, result), VEX_FIELD(R, result_message),
                          VEX_FIELD(R, uniqid), VEX_FIELD(R, local)};
    }
};

struct NoticeInfoData {
    int32_t notice_no = 0;
    // Starts at 10 rather than 0, so a notice sent without a type counts as type 10.
    int32_t notice_type = 10;
    std::string contents;
    std::string image_url;
    std::string link_url;
    // Compares each field, not just the number: a notice with the same notice_no but edited
    // contents is unequal. To find a notice by identity, compare notice_no.
    bool operator==(const NoticeInfoData&) const = default;
    static constexpr auto Fields() {
        using R = NoticeInfoData;
        return std::tuple{VEX_FIELD(R, notice_no), VEX_FIELD(R, notice_type), VEX_FIELD(R, contents),
                          VEX_FIELD(R, image_url), VEX_FIELD(R, link_url)};
    }
};

struct NoticeListResult {
    std::string cmd;
    int32_t result = 0;
    std::string result_message;
    // An empty list can mean that there are no notices or that the member was missing; result is
    // the field that tells how the request went.
    std::vector<NoticeInfoData> notice_list;
    static constexpr auto Fields() {
        using R = NoticeListResult;
        return std::tuple{VEX_FIELD(R, cmd), VEX_FIELD(R, result), VEX_FIELD(R, result_message),
                          VEX_FIELD(R, notice_list)};
    }
};

struct NoticeCountResult {
    std::string cmd;
    int32_t result = 0;
    std::string result_message;
    // Just the number, without the entries: this record can serve a badge without the list being
    // decoded.
    int32_t count = 0;
    static constexpr auto Fields() {
        using R = NoticeCountResult;
        return std::tuple{VEX_FIELD(R, cmd), VEX_FIELD(R, result), VEX_FIELD(R, result_message),
                          VEX_FIELD(R, count)};
    }
};

struct NoticeLogResult {
    std::string cmd;
    int32_t result = 0;
    std::string result_message;
    std::string uniqid;
    static constexpr auto Fields() {
        using R = NoticeLogResult;
        return std::tuple{VEX_FIELD(R, cmd), VEX_FIELD(R, result), VEX_FIELD(R, result_message),
                          VEX_FIELD(R, uniqid)};
    }
};

struct GiftItemData {
    int32_t gift_no = 0;
    std::string sender;
    // An integer here and in MailData, but a string in CouponData and RewardData. Code that grants
    // items from both kinds of source must convert one form to the other.
    int32_t item_id = 0;
    int32_t item_count = 0;
    std::string message;
    bool operator==(const GiftItemData&) const = default;
    static constexpr auto Fields() {
        using R = GiftItemData;
        return std::tuple{VEX_FIELD(R, gift_no), VEX_FIELD(R, sender), VEX_FIELD(R, item_id),
                          VEX_FIELD(R, item_count), VEX_FIELD(R, message)};
    }
};

struct GiftItemListResult {
    std::string cmd;
    int32_t result = 0;
    std::string result_message;
    std::string uniqid;
    std::string local;
    // Each item is decoded through GiftItemData's own Fields(), so one badly typed gift makes the
    // read of the whole reply fail.
    std::vector<GiftItemData> gift_list;
    static constexpr auto Fields() {
        using R = GiftItemListResult;
        return std::tuple{VEX_FIELD(R, cmd),    VEX_FIELD(R, result), VEX_FIELD(R, result_message),
                          VEX_FIELD(R, uniqid), VEX_FIELD(R, local),  VEX_FIELD(R, gift_list)};
    }
};

// The gift log's reply names the gift it was for.
struct GiftItemLogResult {
    std::string cmd;
    int32_t result = 0;
    std::string result_message;
    std::string uniqid;
    // Lets the caller match the reply to the gift it logged; a fresh record holds 0.
    int32_t gift_no = 0;
    static constexpr auto Fields() {
        using R = GiftItemLogResult;
        return std::tuple{VEX_FIELD(R, cmd), VEX_FIELD(R, result), VEX_FIELD(R, result_message),
                          VEX_FIELD(R, uniqid), VEX_FIELD(R, gift_no)};
    }
};

// Carries no coupon number; that appears in RewardData and CouponLogResult.
struct CouponData {
    std::string item_id;
    std::string message;
    std::string image_url;
    std::string link_url;
    bool operator==(const CouponData&) const = default;
    static constexpr auto Fields() {
        using R = CouponData;
        return std::tuple{VEX_FIELD(R, item_id), VEX_FIELD(R, message), VEX_FIELD(R, image_url),
                          VEX_FIELD(R, link_url)};
    }
};

struct CouponListResult {
    std::string cmd;
    int32_t result = 0;
    std::string result_message;
    std::vector<CouponData> coupon_list;
    static constexpr auto Fields() {
        using R = CouponListResult;
        return std::tuple{VEX_FIELD(R, cmd), VEX_FIELD(R, result), VEX_FIELD(R, result_message),
                          VEX_FIELD(R, coupon_list)};
    }
};

// The nested part of a coupon check, decoded on its own by the CouponVerifyResult overload. Its
// error text is prefixed with "reward: " so that it can be told from an error in the outer reply.
struct RewardData {
    int32_t coupon_no = 0;
    std::string item_id;
    int32_t item_count = 0;
    std::string message;
    bool operator==(const RewardData&) const = default;
    static constexpr auto Fields() {
        using R = RewardData;
        return std::tuple{VEX_FIELD(R, coupon_no), VEX_FIELD(R, item_id), VEX_FIELD(R, item_count),
                          VEX_FIELD(R, message)};
    }
};

// Has no Fields() because of the optional member: the overload decodes the outer three fields
// through a helper record and the reward separately. A field added here must also be added to that
// helper and copied over by hand.
struct CouponVerifyResult {
    std::string cmd;
    int32_t result = 0;
    std::string result_message;
    std::optional<RewardData> reward;  // absent unless the reply carries one
};

// The reply to a coupon's log: the coupon it answers.
struct CouponLogResult {
    std::string cmd;
    int32_t result = 0;
    std::string result_message;
    std::string uniqid;
    // An integer like RewardData's coupon_no, so the two can be compared directly to pair a log
    // reply with its reward.
    int32_t coupon_no = 0;
    static constexpr auto Fields() {
        using R = CouponLogResult;
        return std::tuple{VEX_FIELD(R, cmd), VEX_FIELD(R, result), VEX_FIELD(R, result_message),
                          VEX_FIELD(R, uniqid), VEX_FIELD(R, coupon_no)};
    }
};

struct PostScoreResult {
    std::string cmd;
    int32_t result = 0;
    std::string result_message;
    std::string uniqid;
    std::string keyword;
    // 32 bits wide, while RankingData::score has 64. A score of 3000000000 fits in a ranking row
    // but not here, where the limit is 2147483647.
    int32_t my_score = 0;
    int32_t my_worldrank = 0;
    static constexpr auto Fields() {
        using R = PostScoreResult;
        return std::tuple{VEX_FIELD(R, cmd),         VEX_FIELD(R, result),  VEX_FIELD(R, result_message),
                          VEX_FIELD(R, uniqid),      VEX_FIELD(R, keyword), VEX_FIELD(R, my_score),
                          VEX_FIELD(R, my_worldrank)};
    }
};

struct RankingData {
    int32_t rank = 0;
    std::string uniqid;
    std::string name;
    std::string country;
    std::string photo_url;
    int32_t level = 0;
    // 64 bits, as is my_point in RankingListResult; keep that width when copying or subtracting
    // scores.
    int64_t score = 0;
    std::string info;
    bool operator==(const RankingData&) const = default;
    static constexpr auto Fields() {
        using R = RankingData;
        return std::tuple{VEX_FIELD(R, rank),    VEX_FIELD(R, uniqid),    VEX_FIELD(R, name),
                          VEX_FIELD(R, country), VEX_FIELD(R, photo_url), VEX_FIELD(R, level),
                          VEX_FIELD(R, score),   VEX_FIELD(R, info)};
    }
};

struct RankingListResult {
    std::string cmd;
    int32_t result = 0;
    std::string result_message;
    std::string uniqid;
    int64_t server_time = 0;
    int64_t process_time = 0;
    int64_t remaining_time = 0;
    // The user's own standing travels beside the rows, so it can be shown even when rank_list does
    // not contain the user. In a fresh record 0 means that no rank was read.
    int32_t my_rank = 0;
    int64_t my_point = 0;
    std::string local;
    std::vector<RankingData> rank_list;
    static constexpr auto Fields() {
        using R = RankingListResult;
        return std::tuple{VEX_FIELD(R, cmd),
                          VEX_FIELD(R, result),
                          VEX_FIELD(R, result_message),
                          VEX_FIELD(R, uniqid),
                          VEX_FIELD(R, server_time),
                          VEX_FIELD(R, process_time),
                          VEX_FIELD(R, remaining_time),
                          VEX_FIELD(R, my_rank),
                          VEX_FIELD(R, my_point),
                          VEX_FIELD(R, local),
                          VEX_FIELD(R, rank_list)};
    }
};

struct AdData {
    // Not a member of the decoded row: Fields() lists just the three strings, so a row does not
    // say which type it belongs to. The type has to be known from the request.
    enum class AdType : int32_t { ALL = 0, NEWS_BANNER = 10, EXIT_WINDOW = 20, ADMOB = 30 };
    std::string ad_banner_url;
    std::string ad_link_url;
    std::string admob_key;
    bool operator==(const AdData&) const = default;
    static constexpr auto Fields() {
        using R = AdData;
        return std::tuple{VEX_FIELD(R, ad_banner_url), VEX_FIELD(R, ad_link_url), VEX_FIELD(R, admob_key)};
    }
};

// Departs from the usual reply shape: result is a double, the message may come under either of two
// keys, and the operation is read from "command" instead of "cmd".
struct AdResult {
    double result = 0;
    std::string result_message;
    std::string resultMessage;
    std::string command;
    std::vector<AdData> ad_list;
    static constexpr auto Fields() {
        using R = AdResult;
        return std::tuple{VEX_FIELD(R, result), VEX_FIELD(R, result_message), VEX_FIELD(R, resultMessage),
                          VEX_FIELD(R, command), VEX_FIELD(R, ad_list)};
    }
};

struct MailData {
    int32_t mail_no = 0;
    int32_t mail_type = 0;
    std::string sender_id;
    std::string sender_name;
    std::string title;
    std::string message;
    int32_t item_id = 0;
    int32_t item_count = 0;
    // Kept as the text the server sent, without parsing or checking; code that needs to compare
    // times must parse it first.
    std::string deadline;
    bool operator==(const MailData&) const = default;
    static constexpr auto Fields() {
        using R = MailData;
        return std::tuple{VEX_FIELD(R, mail_no),     VEX_FIELD(R, mail_type),  VEX_FIELD(R, sender_id),
                          VEX_FIELD(R, sender_name), VEX_FIELD(R, title),      VEX_FIELD(R, message),
                          VEX_FIELD(R, item_id),     VEX_FIELD(R, item_count), VEX_FIELD(R, deadline)};
    }
};

struct MailListResult {
    std::string cmd;
    int32_t result = 0;
    std::string result_message;
    std::string uniqid;
    // Whole mails come with the list, attached item included, so opening one needs no further read
    // of its text.
    std::vector<MailData> mail_list;
    static constexpr auto Fields() {
        using R = MailListResult;
        return std::tuple{VEX_FIELD(R, cmd), VEX_FIELD(R, result), VEX_FIELD(R, result_message),
                          VEX_FIELD(R, uniqid), VEX_FIELD(R, mail_list)};
    }
};

struct MailCountResult {
    std::string cmd;
    int32_t result = 0;
    std::string result_message;
    // The count of a separate request; it is not derived from mail_list and can differ from a list
    // fetched at another moment.
    int32_t count = 0;
    static constexpr auto Fields() {
        using R = MailCountResult;
        return std::tuple{VEX_FIELD(R, cmd), VEX_FIELD(R, result), VEX_FIELD(R, result_message),
                          VEX_FIELD(R, count)};
    }
};

// The mail check's reply names the mail it was for.
struct MailCheckedResult {
    std::string cmd;
    int32_t result = 0;
    std::string result_message;
    std::string uniqid;
    // Identifies the mail that was checked, so that the caller can update that entry in its list
    // without fetching it again.
    int32_t mail_no = 0;
    static constexpr auto Fields() {
        using R = MailCheckedResult;
        return std::tuple{VEX_FIELD(R, cmd), VEX_FIELD(R, result), VEX_FIELD(R, result_message),
                          VEX_FIELD(R, uniqid), VEX_FIELD(R, mail_no)};
    }
};

struct TalkData {
    int32_t talk_no = 0;
    // Refers to another entry by number. The decoder does not link the two, so a caller that
    // builds threads must match the numbers itself and allow for a parent that is not in the list.
    int32_t parent_no = 0;
    int32_t talk_type = 0;
    int32_t group_no = 0;
    std::string country;
    std::string user_id;
    std::string user_name;
    std::string user_photo;
    std::string title;
    std::string content;
    std::string write_date;
    int32_t sub_count = 0;
    int32_t view_count = 0;
    bool operator==(const TalkData&) const = default;
    static constexpr auto Fields() {
        using R = TalkData;
        return std::tuple{VEX_FIELD(R, talk_no),   VEX_FIELD(R, parent_no),  VEX_FIELD(R, talk_type),
                          VEX_FIELD(R, group_no),  VEX_FIELD(R, country),    VEX_FIELD(R, user_id),
                          VEX_FIELD(R, user_name), VEX_FIELD(R, user_photo), VEX_FIELD(R, title),
                          VEX_FIELD(R, content),   VEX_FIELD(R, write_date), VEX_FIELD(R, sub_count),
                          VEX_FIELD(R, view_count)};
    }
};

struct TalkListResult {
    std::string cmd;
    int32_t result = 0;
    std::string result_message;
    std::vector<TalkData> talk_list;
    static constexpr auto Fields() {
        using R = TalkListResult;
        return std::tuple{VEX_FIELD(R, cmd), VEX_FIELD(R, result), VEX_FIELD(R, result_message),
                          VEX_FIELD(R, talk_list)};
    }
};

// One support entry with the user's and the gm_ side's names and photos in the same row, next to
// the app details. Strings that the server leaves out are empty in a fresh row, so test them
// before showing them.
struct CSTalkData {
    int32_t no = 0;
    std::string user_id;
    std::string user_name;
    std::string user_photo;
    std::string gm_id;
    std::string gm_name;
    std::string gm_photo;
    int32_t app_vcode = 0;
    std::string app_version;
    int32_t market = 0;
    std::string category;
    std::string message;
    std::string write_date;
    int32_t read_cnt = 0;
    int32_t state = 0;
    int32_t appid = 0;
    bool operator==(const CSTalkData&) const = default;
    static constexpr auto Fields() {
        using R = CSTalkData;
        return std::tuple{VEX_FIELD(R, no),         VEX_FIELD(R, user_id),   VEX_FIELD(R, user_name),
                          VEX_FIELD(R, user_photo), VEX_FIELD(R, gm_id),     VEX_FIELD(R, gm_name),
                          VEX_FIELD(R, gm_photo),   VEX_FIELD(R, app_vcode), VEX_FIELD(R, app_version),
                          VEX_FIELD(R, market),     VEX_FIELD(R, category),  VEX_FIELD(R, message),
                          VEX_FIELD(R, write_date), VEX_FIELD(R, read_cnt),  VEX_FIELD(R, state),
                          VEX_FIELD(R, appid)};
    }
};

struct CSTalkListResult {
    std::string cmd;
    int32_t result = 0;
    std::string result_message;
    // The key is "cstalk_list", not "talk_list", so a support reply cannot be read as a
    // TalkListResult without losing its rows.
    std::vector<CSTalkData> cstalk_list;
    static constexpr auto Fields() {
        using R = CSTalkListResult;
        return std::tuple{VEX_FIELD(R, cmd), VEX_FIELD(R, result), VEX_FIELD(R, result_message),
                          VEX_FIELD(R, cstalk_list)};
    }
};

// Made by the overlay from its settings; no reply fills it.
struct ShopItem {
    int32_t item_id = 0;
    // Starts at 20, not 0, so the code that makes an item has to set the unit whenever it is a
    // different one.
    int32_t payment_unit = 20;
    std::string info;
};

// The root-address document.
struct ServerIPData {
    // Both addresses come in one document and the record does not choose between them; the caller
    // picks one. This record has no result field, so an empty address is the sign that none was
    // given.
    std::string release_ip;
    std::string debug_ip;
    static constexpr auto Fields() {
        using R = ServerIPData;
        return std::tuple{VEX_FIELD(R, release_ip), VEX_FIELD(R, debug_ip)};
    }
};

#undef VEX_FIELD

// Reads a reply into a record: members named as the fields, null members as missing; false when a member
// has the wrong type.
bool ReadVexRecord(const engine::OrderedJson& reply, CouponVerifyResult& record, std::string* why = nullptr);
// For CouponVerifyResult the compiler prefers the plain overload above, since a non-template wins
// over an equally good template. Its declaration must stay visible to callers, or they would pick
// this form, which needs Fields().
template <class T>
bool ReadVexRecord(const engine::OrderedJson& reply, T& record, std::string* why = nullptr);

// The reply without its null members, at every depth.
engine::OrderedJson WithoutNulls(const engine::OrderedJson& json);

// Stands below the declaration of WithoutNulls because the call to it does not depend on T and is
// looked up where the template is defined.
template <class T>
bool ReadVexRecord(const engine::OrderedJson& reply, T& record, std::string* why) {
    // Decodes straight into the caller's record, unlike the coupon overload, which fills locals
    // first. Pass a fresh record and do not rely on its contents after false.
    auto status = engine::FromJsonValue(WithoutNulls(reply), record);
    // The reason is written only on failure, so text already in why survives a successful read; a
    // null why simply skips it.
    if (!status && why) *why = status.message();
    return status.ok();
}
