/*
 * Holds the constants that both ends of the platform-services protocol must agree on, plus two
 * lookups over them. A request starts from a Command, PathOf turns it into a relative path, and
 * the number itself can come back as decimal text in a reply's "cmd". The enums have explicit
 * values and a fixed 32-bit type, so they can be converted to and from plain integers. Nothing
 * here has state, and both lookups answer an unlisted value with an empty string.
 */
#pragma once
// The platform-services wire: operation numbers, the path of each operation below the base address, and the
// codes that travel in requests and replies.
#include <cstdint>
#include <string>

// Serves as a named scope: its members are types, static constants and one static function, so no
// instance is needed to use it.
struct VexDefine {
    static constexpr const char* m_HalvexVersion = "1.2.0";

    // Values are written out because they are wire numbers: renumbering or reusing one changes
    // what a peer understands. Add new operations with a fresh number and leave the existing ones
    // alone.
    enum class Command : int32_t {
        PUBLICKEY = 0,
        CHECKUPDATE = 1,
        TOKEN = 2,
        ISUSERAGREE = 3,
        PINGCHECK = 4,
        PINGRESULT = 5,
        // Numbering jumps from 5 to 8. The values 6 and 7 have no enumerator, so a loop from 0 to
        // 59 does not visit a valid operation at each step.
        GETUNIQID = 8,
        LOGIN = 9,
        LOGOUT = 10,
        BINDSNS = 11,
        VERIFYFRIENDS = 12,
        // Differs from VERIFYFRIENDS by one letter, but PathOf answers only the plural, 12, with a
        // path; 13 gives an empty string.
        VERIFYFRIEND = 13,
        SAVEPLAYERDATA = 14,
        LOADPLAYERDATA = 15,
        SETINFO = 16,
        GETINFO = 17,
        UPLOADSAVEFILE = 18,
        DOWNLOADSAVEFILE = 19,
        RESETSAVEFILE = 20,
        GETTYPE = 21,
        PLAYLOG = 22,
        CURRENCYLOG = 23,
        NOTICELIST = 24,
        NOTICECOUNT = 25,
        SETNOTICELOG = 26,
        GETGIFTLIST = 27,
        SETGIFTLOG = 28,
        COUPONLIST = 29,
        COUPONVERIFY = 30,
        SETCOUPONLOG = 31,
        POSTSCORE = 32,
        SETSCORE = 33,
        ADDSCORE = 34,
        GETRANKLIST = 35,
        GETRANKLIST_AROUNDME = 36,
        // Has its own number, 37, yet shares the path of GETRANKLIST, 35.
        GETRANKLIST_LOCAL = 37,
        GETRANKLIST_FRIEND = 38,
        GETRANKLIST_RANGE = 39,
        GETRANKLIST_EVENT = 40,
        GETRANKTIME = 41,
        // This and the next two numbers are separate operations on one path, ad/getList.
        ADLIST_EXIT = 42,
        ADLIST_NEWS = 43,
        ADLIST_ADMOB = 44,
        ADVIEW = 45,
        ADCLICK = 46,
        GETMAILLIST = 47,
        GETMAILCOUNT = 48,
        CHECKMAIL = 49,
        SENDMAIL = 50,
        TALKLIST = 51,
        TALKPOST = 52,
        CSLIST = 53,
        CSPOST = 54,
        CSREAD = 55,
        CSREADALL = 56,
        CSUNREADCOUNT = 57,
        SHOPITEMLIST = 58,
        PASSTO = 59,
    };

    // Scoped enums keep equal names apart: LOGIN is 9 in Command but 2 in HALVEX_STATE, and INIT
    // is 1 there but 0 in HALVEX_SESSION_STATE. A cast from one enum to another therefore changes
    // the meaning.
    enum class PlatformID : int32_t { Android = 0, IOS = 1 };
    // The service-specific logins have values of their own, so a test for LOGIN alone misses 3, 4
    // and 5.
    enum class HALVEX_STATE : int32_t {
        BEFORE_INIT = 0,
        INIT = 1,
        LOGIN = 2,
        LOGIN_GOOGLE = 3,
        LOGIN_FACEBOOK = 4,
        LOGIN_GUEST = 5,
        LOGOUT = 6
    };
    // Separate from HALVEX_STATE: the session's condition is a second value, not a further step of
    // the login state.
    enum class HALVEX_SESSION_STATE : int32_t { INIT = 0, LIVE = 1, LOST = 2, DEAD = 3 };
    // The order is not that of the LOGIN_ states: FACEBOOK is 2 here and LOGIN_FACEBOOK is 4
    // there, GUEST is 0 here and LOGIN_GUEST is 5. Map between them by name, not by arithmetic.
    enum class CONNECTED_LOGIN_SERVICE : int32_t { GUEST = 0, HALVEX = 1, FACEBOOK = 2, GOOGLE_PLUS = 3 };

    // Paths have no leading slash, so the code that joins one to the base address must see that
    // exactly one slash stands between them. Their spelling and letter case are part of the
    // protocol.
    static constexpr const char* API_APP_CHECK_UPDATE = "app/checkUpdate";
    static constexpr const char* API_APP_GET_PUBLICKEY = "app/getPublicKey";
    static constexpr const char* API_APP_SET_TOKEN = "app/setToken";
    static constexpr const char* API_APP_VIEW_PPOLICY = "app/viewPPolicy";
    static constexpr const char* API_APP_VIEW_USERAGREEMENT = "app/viewUserAgreement";
    static constexpr const char* API_APP_ISUSERAGREE = "app/isUserAgree";
    static constexpr const char* API_APP_PINGCHECK = "app/pingCheck";
    static constexpr const char* API_APP_PINGRESULT = "app/pingResult";
    static constexpr const char* API_USER_GET_UNIQID = "user/getUniqID";
    static constexpr const char* API_USER_LOGIN = "user/login";
    static constexpr const char* API_USER_LOGOUT = "user/logout";
    static constexpr const char* API_USER_BIND_SNS = "user/bindSNS";
    static constexpr const char* API_USER_VERIFY_FRIENDS = "user/verifyFriends";
    static constexpr const char* API_USER_VERIFY_FRIEND = "user/verifyFriend";
    static constexpr const char* API_USER_SAVE_PLAYERDATA = "user/savePlayerData";
    static constexpr const char* API_USER_LOAD_PLAYERDATA = "user/loadPlayerData";
    static constexpr const char* API_USER_SET_INFO = "user/setInfo";
    static constexpr const char* API_USER_GET_INFO = "user/getInfo";
    static constexpr const char* API_USER_UPLOAD_SAVEFILE = "user/uploadSaveFile";
    static constexpr const char* API_USER_DOWNLOAD_SAVEFILE = "user/downloadSaveFile";
    static constexpr const char* API_USER_RESET_SAVEFILE = "user/resetSaveFile";
    static constexpr const char* API_USER_GET_TYPE = "user/getType";
    static constexpr const char* API_LOG_SET_PLAYLOG = "log/setPlayLog";
    static constexpr const char* API_LOG_SET_CURRENCYLOG = "log/setCurrencyLog";
    static constexpr const char* API_NOTICE_GET_LIST = "notice/getList";
    // The last part is getListCount, not getCount as the constant's name suggests; the pobox count
    // follows the same pattern.
    static constexpr const char* API_NOTICE_GET_COUNT = "notice/getListCount";
    static constexpr const char* API_NOTICE_SET_LOG = "notice/setLog";
    static constexpr const char* API_GIFT_GET_LIST = "gift/getList";
    static constexpr const char* API_GIFT_SET_LOG = "gift/setLog";
    static constexpr const char* API_COUPON_GET_LIST = "coupon/getList";
    static constexpr const char* API_COUPON_VERIFY = "coupon/verify";
    static constexpr const char* API_COUPON_SET_LOG = "coupon/setLog";
    static constexpr const char* API_RANK_POST_SCORE = "rank/postScore";
    static constexpr const char* API_RANK_SET_SCORE = "rank/setScore";
    static constexpr const char* API_RANK_ADD_SCORE = "rank/addScore";
    static constexpr const char* API_RANK_GET_LIST = "rank/getList";
    static constexpr const char* API_RANK_GET_LISTAROUNDME = "rank/getListAroundMe";
    static constexpr const char* API_RANK_GET_FRIEND_LIST = "rank/getFriendList";
    static constexpr const char* API_RANK_GET_RANGE_LIST = "rank/getRangeList";
    static constexpr const char* API_RANK_GET_EVENT_LIST = "rank/getEventList";
    static constexpr const char* API_RANK_GET_TIME = "rank/getTime";
    static constexpr const char* API_AD_GET_LIST = "ad/getList";
    static constexpr const char* API_AD_SET_CLICK = "ad/setClick";
    static constexpr const char* API_AD_SET_VIEW = "ad/setView";
    static constexpr const char* API_POBOX_GET_LIST = "pobox/getList";
    static constexpr const char* API_POBOX_GET_COUNT = "pobox/getListCount";
    static constexpr const char* API_POBOX_CHECK = "pobox/check";
    static constexpr const char* API_POBOX_SEND = "pobox/send";
    static constexpr const char* API_TALK_GET_LIST = "talk/getList";
    static constexpr const char* API_TALK_POST = "talk/post";
    static constexpr const char* API_CS_GET_LIST = "cs/getList";
    static constexpr const char* API_CS_POST = "cs/post";
    // Marks one entry through cs/setRead, while the next path, cs/setReadAll, covers them all; the
    // constants' names leave out the "set".
    static constexpr const char* API_CS_READ = "cs/setRead";
    static constexpr const char* API_CS_READALL = "cs/setReadAll";
    static constexpr const char* API_CS_GET_UNREADCOUNT = "cs/getUnreadCount";
    static constexpr const char* API_SHOP_GET_ITEM_LIST = "shop/getItemList";
    static constexpr const char* API_URL_PASSTO = "url/passto";
    // Web pages: no operation sends them.
    static constexpr const char* API_WALLPAGE_TALK = "wallpage/talkList";
    static constexpr const char* API_WALLPAGE_RANK = "wallpage/rankList";
    static constexpr const char* API_WALLPAGE_VIEWPPOLICY = "wallpage/viewPPolicy";
    static constexpr const char* API_WALLPAGE_COUPON = "wallpage/coupon";
    static constexpr const char* API_WALLPAGE_NOTICE = "wallpage/notice";

    // The path of an operation that the connector sends; "" for the others.
    static const char* PathOf(Command cmd);
};

// Store codes and their display texts.
class MarketCodeToName {
  public:
    // Takes a plain int, so a code read from a reply or a setting can be passed without a range
    // check. The result is a phrase that begins with "for", not a bare store name.
    std::string getMarketName(int MC) const;
};
