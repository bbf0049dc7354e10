#pragma once
// The platform-services connector: the app's one client of its maker's server. It carries the app and device
// identity every request starts with, finds the server's address, posts one request per operation and turns
// each reply into the connector's events and cached lists.
//
// It lives for the whole run, with its configuration and user record: one that died with each scene would
// drop scores and logs until the overlay configured it again. Nothing is sent before the overlay has
// configured it (doInit). Requests return at once; their replies arrive as events in later frames.
//
// A failed request (no reply, a timeout, a reply that cannot be read, a negative "result") changes nothing
// of the user id, session, caches and server time, logs one line, becomes lastError(), and raises only the
// failure events the operations name (OnNoReply for a request without a reply).
//
// Every body carries the app password and later requests the session key: they are sent only to https
// addresses or to this machine, and never after a redirect; a request to any other address is not sent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/codec/json_record.h"
#include "engine/core/engine.h"
#include "engine/core/routine.h"
#include "platform_services/vex_define.h"
#include "platform_services/vex_event.h"
#include "platform_services/vex_records.h"
#include "platform_services/www_helper.h"

// A text that may be absent: sent as JSON null then.
using VexText = std::optional<std::string>;

// The host of an absolute http or https address, in lower case, without port, user or brackets; nothing
// for any other text.
std::optional<std::string> HttpHost(std::string_view url);
// The server's address ("…/v1.2/" is added to it) from the root document's body: its "release_ip", or
// "debug_ip" when `debug`, when that is an absolute http(s) address; nothing otherwise, with the reason in
// `why`. The document must have come with a 2xx status.
std::optional<std::string> ServerAddressFromDocument(std::string_view body, bool debug, std::string& why);
// "localhost", 127.0.0.0/8 or ::1.
bool IsLoopbackHost(std::string_view host);
// Where the app password and the session key may go: an https address, or http to this machine.
bool MayCarrySecrets(std::string_view url);

// Where the server is and how the app signs its requests (data/settings.json).
struct PlatformSettings {
    std::string rootDocument = "http://127.0.0.1:8630/zembrix_api.json";  // "platformRootDocument"
    std::string apiHost = "127.0.0.1:8630";                               // "platformApiHost"
    std::string appPassword;                                              // "platformAppPassword"
    double timeoutSeconds = 30.0;                                         // "platformTimeoutSeconds"
    // Hosts the overlay takes pictures from ("pictureHosts", lower case); none: the platform server's.
    std::vector<std::string> pictureHosts;
    static PlatformSettings FromSettings();
};

// The current user: the id the server issued, the session it opened, and the accounts signed in.
struct UserData {
    VexDefine::CONNECTED_LOGIN_SERVICE m_ConnectedLoginService = VexDefine::CONNECTED_LOGIN_SERVICE::HALVEX;
    int32_t m_login_no = 0;
    int64_t m_login_ctime = 0;
    std::string m_session_key;  // memory only
    std::string m_UniqID;
    std::string m_Email;
    bool m_HX_IsLogin = false;
    std::string m_UserID, m_UserPhoto, m_UserName, m_UserEmail;
    bool m_FB_IsLogin = false;
    std::string m_FB_UserID, m_FB_UserPhoto, m_FB_UserName, m_FB_UserEmail;
    bool m_GP_IsLogin = false;
    std::string m_GP_UserID, m_GP_UserPhoto, m_GP_UserName, m_GP_UserEmail;

    // The connector's record.
    static UserData* Instance();
    void setConnectionLogginService(VexDefine::CONNECTED_LOGIN_SERVICE CLS);
    const std::string& getUserName() const;
    const std::string& getUserPhoto() const;
};

// Why the last request failed.
struct VexFailure {
    VexDefine::Command command = VexDefine::Command::PUBLICKEY;
    std::string path;
    std::string cause;  // "no reply", "timeout", "unreadable reply", "refused", "insecure address"
    std::string message;
};

class VexConCore : public engine::Component, public VexDefine {
  public:
    // Identity sent with every request; the overlay writes these when it configures the connector.
    int32_t m_HVXAppId = 0;
    std::string m_AppVersion;
    int32_t m_AppVersionCode = 1;
    std::string m_AppPassword;
    int32_t m_MarketCode = 20;
    PlatformID m_Platform = PlatformID::Android;
    HALVEX_STATE m_State = HALVEX_STATE::BEFORE_INIT;
    HALVEX_SESSION_STATE m_SessionState = HALVEX_SESSION_STATE::INIT;
    std::string m_DeviceOS;
    std::string m_DeviceModel;
    std::string m_DeviceCountry;
    std::string m_DeviceLanguage;
    int32_t m_DeviceScreenWidth = 0;
    int32_t m_DeviceScreenHeight = 0;
    int64_t m_ServerTime = 0;
    int64_t m_ProcessTime = 0;
    int64_t m_LastRankTime = 0;
    int64_t m_RankResetTime = 0;
    bool isConnected = false;
    bool isInternetActive = false;
    // The base address every operation path is appended to.
    std::string SERVER_MOBILE_URL;

    static std::string HVXSDKVersion() { return m_HalvexVersion; }
    bool IsDebugMode() const { return m_DebugMode; }
    // The configured version, "D" in front in debug mode, cut to 10 characters.
    std::string AppVersion() const;
    void SetAppVersion(std::string_view v) { m_AppVersion = std::string(v); }
    int32_t AppVersionCode() const { return m_AppVersionCode; }
    int32_t Appid() const { return m_HVXAppId; }
    const std::string& AppPassword() const { return m_AppPassword; }
    int32_t AppMarketCode() const { return m_MarketCode; }
    std::string getMarketCodeName() const;
    void setPlatform(PlatformID PID) { m_Platform = PID; }
    HALVEX_STATE HVXState() const { return m_State; }
    HALVEX_SESSION_STATE HVXSessionState() const { return m_SessionState; }
    int64_t GetServerTime() const { return m_ServerTime; }
    int64_t GetRemainingRankTime() const { return m_LastRankTime; }
    std::string DeviceCountry() const;
    std::string DeviceLanguage() const;
    void SetDeviceCountry(std::string_view v) { m_DeviceCountry = std::string(v); }
    void SetDeviceLanguage(std::string_view v) { m_DeviceLanguage = std::string(v); }

    // The lists of the last replies, kept for the run.
    const std::vector<GiftItemData>& GiftList() const { return m_GiftList; }
    const std::vector<CouponData>& CouponList() const { return m_CouponList; }
    const std::vector<NoticeInfoData>& NoticeList() const { return m_NoticeList; }
    const std::vector<RankingData>& RankingList() const { return m_RankingList; }
    const std::vector<RankingData>& RankingListLocal() const { return m_RankingListLocal; }
    const std::vector<RankingData>& FriendRankingList() const { return m_RankingListFriend; }
    const std::vector<AdData>& ADmobList() const { return m_ADmobList; }
    const std::vector<AdData>& ADNewsBannerList() const { return m_ADNewsBannerList; }
    const std::vector<AdData>& ADExitWindowList() const { return m_ADExitWindowList; }
    const std::vector<MailData>& MailList() const { return m_MailList; }
    const std::vector<ShopItem>& ShopItemList() const { return m_ShopItemList; }
    const std::vector<TalkData>& TalkList() const { return m_TalkList; }
    const std::vector<CSTalkData>& CSTalkList() const { return m_CSTalkList; }
    const ::VersionControlData& VersionControlData() const { return m_VersionControlData; }

  protected:
    bool m_DebugMode = false;
    std::vector<GiftItemData> m_GiftList;
    std::vector<CouponData> m_CouponList;
    std::vector<NoticeInfoData> m_NoticeList;
    std::vector<RankingData> m_RankingList;
    std::vector<RankingData> m_RankingListLocal;
    std::vector<RankingData> m_RankingListFriend;
    std::vector<AdData> m_ADmobList;
    std::vector<AdData> m_ADNewsBannerList;
    std::vector<AdData> m_ADExitWindowList;
    std::vector<MailData> m_MailList;
    std::vector<ShopItem> m_ShopItemList;
    std::vector<TalkData> m_TalkList;
    std::vector<CSTalkData> m_CSTalkList;
    ::VersionControlData m_VersionControlData;
};

class VexConnector : public VexConCore {
  public:
    // Made on first use, on an object of its own that survives scene changes; never null. The connector's
    // configuration file is read on the first use of the run.
    static VexConnector* Instance();

    void Awake() override;

    // Makes the HTTP component and subscribes the reply dispatcher, once.
    void doInit();
    // Writing starts the lookup of the server's address (one at a time), whatever the value.
    bool HVXDebugMode() const { return m_DebugMode; }
    void SetHVXDebugMode(bool on);
    const std::string& RootIP() const { return SERVER_MOBILE_URL; }
    void SetRootIP(std::string_view address);
    bool DidIGotServerIP() const { return isConnected; }

    const std::string& UniqID() const { return userData_.m_UniqID; }
    void SetUniqID(std::string id) { userData_.m_UniqID = std::move(id); }
    const std::string& DeviceUserID() const { return userData_.m_UserID; }
    void SetDeviceUserID(std::string id) { userData_.m_UserID = std::move(id); }
    const std::string& DeviceUserEmail() const { return userData_.m_Email; }
    void SetDeviceUserEmail(std::string email) { userData_.m_Email = std::move(email); }
    UserData& userData() { return userData_; }
    // The HTTP component, once doInit has made it.
    WWWHelper* Helper() const { return helper.get(); }

    PlatformSettings& settings() { return settings_; }
    // Whether a picture may be fetched from `url`: its host is one of the "pictureHosts", or with none set
    // the host of the server's address.
    bool MayFetchPictureFrom(std::string_view url) const;
    const std::optional<VexFailure>& lastError() const { return lastError_; }

    // The reply dispatcher: one reply text, read and turned into events.
    void OnHttpRequest(const std::string& TXTData);

    // ---- requests ----
    engine::OrderedJson BuildRequestParamsForPost() const;
    std::vector<std::pair<std::string, std::string>> BuildRequestParams() const;
    static std::string GetQueryParametersInString(
        const std::vector<std::pair<std::string, std::string>>& QSParameters);
    static std::string ToByteArray(std::string_view str) { return std::string(str); }

    void CheckUpdate();
    void IsUserAgree();
    void PingCheck();
    void PingResult();
    void GetUniqID(std::string_view KEY, std::string_view EMAIL);
    void Login(std::string_view UNIQID, std::string_view PASSWORD, std::string_view USERID);
    void Logout(std::string_view UNIQID);
    void BindSNS(int SOCIAL_TYPE, std::string_view SNSID, std::string_view UNIQID);
    void GetVerifyFriends(int SOCIAL_TYPE, VexText FRIEND_LIST);
    void SavePlayerData(std::string_view UNIQID, std::string_view KEY, std::string_view DATA);
    void LoadPlayerData(std::string_view UNIQID, std::string_view KEY);
    void UploadSaveFile(std::string_view UNIQID, std::string_view KEY, int VERSION, std::string_view DATA);
    void DownloadSaveFile(std::string_view UNIQID, std::string_view KEY, int VERSION);
    void ResetSaveFile(std::string_view UNIQID, std::string_view KEY, std::string_view DATA);
    void GetUserType();
    void SetPlayLog(int ACTION, int LABEL, int VALUE1, int VALUE2, std::string_view JSONDATA);
    // The currency log (command 23); nothing comes back to the caller.
    void SetCurrencyLog(int LEVEL, std::string_view TYPE, std::string_view LABEL, int VALUE, int TOTAL);
    void GetNoticeList();
    void GetNoticeCount();
    void SetNoticeLog(int NOTICE_NO, int HOLD_TYPE);
    void GetGiftList();
    void SetGiftLog(int GIFTINFO_NO);
    void GetCouponList();
    void GetCouponVerify(std::string_view COUPON_NUM);
    void SetCouponLog(int COUPON_NO);
    void PostScore(int PERIOD, VexText KEYWORD, int POINT, int LEVEL, VexText NAME, VexText PHOTO_URL,
                   VexText INFO);
    void SetScore(int PERIOD, VexText KEYWORD, int POINT, int LEVEL, VexText NAME, VexText PHOTO_URL,
                  VexText INFO);
    void AddScore(int PERIOD, VexText KEYWORD, int POINT, int LEVEL, VexText NAME, VexText PHOTO_URL,
                  VexText INFO);
    void GetRankingList(VexText LOCAL, int PERIOD, VexText KEYWORD, int RANGE_MIN, int RANGE_MAX);
    void GetRankingListAroundMe(VexText LOCAL, int PERIOD, VexText KEYWORD, int RANGE_UPPER, int ROW_COUNT);
    void GetRankingListLocal(int PERIOD, VexText KEYWORD, int RANGE_MIN, int RANGE_MAX);
    void GetFriendRankingList(VexText LOCAL, int PERIOD, VexText KEYWORD, VexText FRIEND_LIST, int RANGE_MIN,
                              int RANGE_MAX);
    void GetRankEventList(VexText KEYWORD, int RANGE_MIN, int RANGE_MAX);
    void GetRankTime(int PERIOD);
    void GetAdForExitWindow();
    void GetAdForNewsBanner();
    void GetAdmobList();
    void SetAdClick(int AD_NO);
    void SetAdView(int AD_NO);
    void GetMailList();
    void GetMailCount();
    void CheckMail(int MAIL_NO);
    void SendMail(std::string_view SENDER_ID, std::string_view SENDER_NAME, std::string_view RECIVER,
                  std::string_view TITLE, std::string_view MESSAGE, int ITEM_ID, int ITEM_COUNT);
    void GetTalkList(int GROUP_NO, int TYPE, int RANGE_MIN, int RANGE_MAX);
    void PostTalk(int TYPE, int PARENT_NO, int GROUP_NO, std::string_view USER_NAME,
                  std::string_view USER_PHOTO, std::string_view TITLE, std::string_view CONTENT,
                  int SECURITYMODE);
    void GetCSTalkList(std::string_view CATEGORY, int RANGE_MIN, int RANGE_MAX);
    void PostCSTalk(std::string_view USER_ID, std::string_view USER_NAME, std::string_view USER_PHOTO,
                    std::string_view CATEGORY, std::string_view MESSAGE);
    void SetCSRead(std::string_view CATEGORY, int NO);
    void SetCSReadAll(std::string_view CATEGORY);
    void GetCSUnreadCount(std::string_view CATEGORY);
    void GetShopItemList(int STATE);
    void SetPassto(std::string_view KEYWORD);

    // ---- events ----
    VexEvent<bool> OnCheckServerConnection;
    VexEvent<const ::VersionControlData&> OnDownLoadNewVersion;
    VexEvent<bool> OnIsUserAgree;
    VexEvent<int> OnPing;
    VexEvent<const std::string&> OnGetUniqId;
    VexEvent<bool> OnLogin;
    VexEvent<bool> OnBindSNS;
    VexEvent<bool, const std::string&> OnSavePlayerData;
    VexEvent<const std::string&> OnLoadPlayerData;
    // List events lend the cached list for the call; a receiver that keeps it copies it.
    VexEvent<const std::vector<NoticeInfoData>&> OnNoticeList;
    VexEvent<int> OnNoticeCount;
    VexEvent<const std::vector<GiftItemData>&> OnGiftList;
    // (gift number, received, server message)
    VexEvent<int, bool, const std::string&> OnGiftLog;
    VexEvent<const std::vector<CouponData>&> OnCouponList;
    // The reward is null when the reply carries none.
    VexEvent<int, const std::string&, const RewardData*> OnCouponVerify;
    VexEvent<Command, const std::string&, int, int> OnMyRankInfo;
    VexEvent<Command, const std::string&, const std::vector<RankingData>&, int, int64_t> OnRankingList;
    VexEvent<Command, const std::string&, const std::vector<RankingData>&, int, int64_t>
        OnRankingListAroundMe;
    VexEvent<const std::vector<RankingData>&> OnFriendRankingList;
    VexEvent<Command, int64_t> OnRankingRemainingTime;
    VexEvent<const std::vector<MailData>&> OnMailList;
    VexEvent<int> OnMailCount;
    // (mail number, checked, server message)
    VexEvent<int, bool, const std::string&> OnMailChecked;
    // A request that got no reply (no connection, a timeout), or that was not sent to an address that may
    // not carry the app password and the session key.
    VexEvent<Command> OnNoReply;
    // (coupon number, logged, server message)
    VexEvent<int, bool, const std::string&> OnCouponLog;
    VexEvent<int, const std::string&> OnSendMailResult;
    VexEvent<const std::vector<TalkData>&> OnTalkList;
    VexEvent<bool, const std::string&> OnTalkPostResult;
    VexEvent<const std::vector<CSTalkData>&> OnCSTalkList;
    VexEvent<bool, const std::string&> OnCSTalkPostResult;
    VexEvent<bool, const std::string&> OnCSTalkReadAllResult;
    VexEvent<int> OnCSTalkUnreadCount;

  private:
    void Post(Command cmd, const char* path, engine::OrderedJson body, std::string suffix = {});
    engine::OrderedJson Body(Command cmd) const;
    void PostScoreLike(Command cmd, const char* path, int PERIOD, VexText KEYWORD, int POINT, int LEVEL,
                       VexText NAME, VexText PHOTO_URL, VexText INFO);
    void AdList(Command cmd, int adType);
    void OnReply(const WWWHelper::Reply& reply);
    void Dispatch(const WWWHelper::Reply* request, const std::string& text);
    void Fail(const WWWHelper::Reply* request, std::optional<int32_t> cmd, std::string cause,
              std::string message);
    engine::Routine WaitForRequestForRootIP(std::string STR_IP);
    int64_t NowMillis() const;

    UserData userData_;
    PlatformSettings settings_;
    engine::Ref<WWWHelper> helper;
    bool lookupRunning_ = false;
    int64_t _pingTime = 0;
    std::optional<VexFailure> lastError_;
};
