/*
 * Turns operation numbers and store codes into text through two fixed switches. PathOf gives a
 * sender the path to put below the base address, and getMarketName gives a display phrase for a
 * store. Neither keeps state or fails: a value without a case comes back as an empty string, so
 * callers test for that instead of an error.
 */
#include "platform_services/vex_define.h"

// Hands out pointers to string constants with static lifetime, so the caller frees nothing and may
// keep the result. It is never null. A new operation needs its number in Command, its path
// constant and a case here; without the case it falls to the default and has no path.
const char* VexDefine::PathOf(Command cmd) {
    switch (cmd) {
        case Command::CHECKUPDATE:
            return API_APP_CHECK_UPDATE;
        case Command::ISUSERAGREE:
            return API_APP_ISUSERAGREE;
        case Command::PINGCHECK:
            return API_APP_PINGCHECK;
        case Command::PINGRESULT:
            return API_APP_PINGRESULT;
        case Command::GETUNIQID:
            return API_USER_GET_UNIQID;
        case Command::LOGIN:
            return API_USER_LOGIN;
        case Command::LOGOUT:
            return API_USER_LOGOUT;
        case Command::BINDSNS:
            return API_USER_BIND_SNS;
        case Command::VERIFYFRIENDS:
            return API_USER_VERIFY_FRIENDS;
        case Command::SAVEPLAYERDATA:
            return API_USER_SAVE_PLAYERDATA;
        case Command::LOADPLAYERDATA:
            return API_USER_LOAD_PLAYERDATA;
        case Command::UPLOADSAVEFILE:
            return API_USER_UPLOAD_SAVEFILE;
        case Command::DOWNLOADSAVEFILE:
            return API_USER_DOWNLOAD_SAVEFILE;
        case Command::RESETSAVEFILE:
            return API_USER_RESET_SAVEFILE;
        case Command::GETTYPE:
            return API_USER_GET_TYPE;
        case Command::PLAYLOG:
            return API_LOG_SET_PLAYLOG;
        case Command::CURRENCYLOG:
            return API_LOG_SET_CURRENCYLOG;
        case Command::NOTICELIST:
            return API_NOTICE_GET_LIST;
        case Command::NOTICECOUNT:
            return API_NOTICE_GET_COUNT;
        case Command::SETNOTICELOG:
            return API_NOTICE_SET_LOG;
        case Command::GETGIFTLIST:
            return API_GIFT_GET_LIST;
        case Command::SETGIFTLOG:
            return API_GIFT_SET_LOG;
        case Command::COUPONLIST:
            return API_COUPON_GET_LIST;
        case Command::COUPONVERIFY:
            return API_COUPON_VERIFY;
        case Command::SETCOUPONLOG:
            return API_COUPON_SET_LOG;
        case Command::POSTSCORE:
            return API_RANK_POST_SCORE;
        case Command::SETSCORE:
            return API_RANK_SET_SCORE;
        case Command::ADDSCORE:
            return API_RANK_ADD_SCORE;
        // Both commands go to rank/getList, so the path alone does not tell them apart. Code that
        // must know which list was asked for has to keep the Command.
        case Command::GETRANKLIST:
        case Command::GETRANKLIST_LOCAL:
            return API_RANK_GET_LIST;
        case Command::GETRANKLIST_AROUNDME:
            return API_RANK_GET_LISTAROUNDME;
        case Command::GETRANKLIST_FRIEND:
            return API_RANK_GET_FRIEND_LIST;
        case Command::GETRANKLIST_EVENT:
            return API_RANK_GET_EVENT_LIST;
        case Command::GETRANKTIME:
            return API_RANK_GET_TIME;
        // Three numbers, 42, 43 and 44, share ad/getList; what sets the requests apart must travel
        // outside the path.
        case Command::ADLIST_EXIT:
        case Command::ADLIST_NEWS:
        case Command::ADLIST_ADMOB:
            return API_AD_GET_LIST;
        case Command::ADVIEW:
            return API_AD_SET_VIEW;
        case Command::ADCLICK:
            return API_AD_SET_CLICK;
        case Command::GETMAILLIST:
            return API_POBOX_GET_LIST;
        case Command::GETMAILCOUNT:
            return API_POBOX_GET_COUNT;
        case Command::CHECKMAIL:
            return API_POBOX_CHECK;
        case Command::SENDMAIL:
            return API_POBOX_SEND;
        case Command::TALKLIST:
            return API_TALK_GET_LIST;
        case Command::TALKPOST:
            return API_TALK_POST;
        case Command::CSLIST:
            return API_CS_GET_LIST;
        case Command::CSPOST:
            return API_CS_POST;
        case Command::CSREAD:
            return API_CS_READ;
        case Command::CSREADALL:
            return API_CS_READALL;
        case Command::CSUNREADCOUNT:
            return API_CS_GET_UNREADCOUNT;
        case Command::SHOPITEMLIST:
            return API_SHOP_GET_ITEM_LIST;
        case Command::PASSTO:
            return API_URL_PASSTO;
        // Reached by PUBLICKEY, TOKEN, VERIFYFRIEND, SETINFO, GETINFO and GETRANKLIST_RANGE, and
        // by a number cast to Command that has no enumerator, such as 6 or -1.
        default:
            return "";
    }
}

// Codes are matched exactly, not by range: 100 gives "for Tstore", while 101 gives an empty
// string. Code 0 is a real entry, so it must not be used to mean an unknown store.
std::string MarketCodeToName::getMarketName(int MC) const {
    switch (MC) {
        case 0:
            return "for All market";
        case 10:
            return "for iTunes";
        case 20:
            // The text ends with a space, unlike the other names; a comparison or a joined
            // sentence has to allow for it.
            return "for Google Play ";
        case 30:
            return "for Samsung market";
        case 40:
            return "for Naver market";
        case 50:
            return "for Amazon market";
        case 100:
            return "for Tstore";
        case 102:
            return "for Olleh app store";
        case 104:
            return "for Uplus store";
        default:
            return "";
    }
}
