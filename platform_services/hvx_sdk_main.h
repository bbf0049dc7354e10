#pragma once
// The overlay's main window: four tabs — Home (one list of gifts, notices and mails), Talk (the players'
// talk board), QnA (the player's support conversation) and Coupon (coupon entry) — with badges, toasts and
// the new-version prompt. Gifts, mail items and coupon rewards leave the overlay through OnDownloadGiftItem,
// answered match requests through OnMailMatchRequest.
//
// A gift, mail item or coupon reward the player takes waits with OverlayGrants, which grants it once the
// server has confirmed its log, whether or not this window is still open; the window then reports it
// through OnDownloadGiftItem, or shows the server's text for a refusal. Its row goes at once either way.
#include <string>
#include <vector>

#include "foundation/global_define.h"
#include "foundation/sdk_user_sobj.h"
#include "platform_services/match_request_data.h"
#include "platform_services/table_rows.h"
#include "platform_services/ui_window.h"
#include "platform_services/ui_window_ranking.h"
#include "platform_services/vex_connector.h"

namespace HalvexSDK {

// The templates the window copies for its rows and toasts.
inline constexpr const char* kNoticeRowTemplate = "HVX_TableRowNotice";
inline constexpr const char* kGiftRowTemplate = "HVX_TableRowGift";
inline constexpr const char* kMailRowTemplate = "HVX_TableRowMail";
inline constexpr const char* kTalkRowTemplate = "HVX_TableRowTalk";
inline constexpr const char* kTalkRowMyTemplate = "HVX_TableRowTalkMy";
inline constexpr const char* kCSTalkRowTemplate = "HVX_TableRowCSTalk";
inline constexpr const char* kCSTalkRowMyTemplate = "HVX_TableRowCSTalkMy";
inline constexpr const char* kToastTemplate = "HVX_Toast";

class ButtonWithText;

class HVXSDKMain : public UIWindow {
  public:
    SDKUserSObj* sdkUserSObj = nullptr;
    GlobalDefine::SDKState HomeState = GlobalDefine::SDKState::HOME;
    VexEvent<const GiftItemData&> OnDownloadGiftItem;
    VexEvent<const MatchRequestData&> OnMailMatchRequest;

    engine::Ref<engine::Button> _buttonHomePopupSDKHome;
    engine::Sprite _TypeIcon_Notice, _TypeIcon_Mail, _TypeIcon_Gift;
    engine::Ref<engine::Button> _buttonTabHome, _buttonTabCoupon, _buttonTabTalk, _buttonTabQnA;
    engine::Ref<engine::GameObject> _PanelHome, _PanelTalk, _PanelQnA, _PanelCoupon;
    engine::Ref<engine::GameObject> _HomeScrollViewContent;
    std::string _TableRowNotice = kNoticeRowTemplate, _TableRowMail = kMailRowTemplate,
                _TableRowGift = kGiftRowTemplate;
    engine::Ref<engine::GameObject> _TalkScrollViewContent;
    std::string _TableRowTalk = kTalkRowTemplate, _TableRowTalkMy = kTalkRowMyTemplate;
    engine::Ref<engine::ScrollRect> _TalkScrollRect;
    engine::Ref<engine::InputField> _TalkInputField;
    engine::Ref<engine::Button> _ButtonTalkSend;
    std::string _TableRowCSTalk = kCSTalkRowTemplate, _TableRowCSTalkMy = kCSTalkRowMyTemplate;
    engine::Ref<engine::GameObject> _CSTalkScrollViewContent;
    engine::Ref<engine::ScrollRect> _CSTalkScrollRect;
    engine::Ref<engine::InputField> _CSTalkInputField;
    engine::Ref<engine::Button> _ButtonCSTalkSend;
    engine::Ref<engine::InputField> _CouponCodeInputField;
    engine::Ref<engine::Text> _CouponInfo, _CouponCheck, _CouponHowto;

    std::string userName = "tester001";
    std::string userId;
    std::string userKey;
    std::optional<std::vector<ShopItem>> arrayListItem;  // unset until SetItemList
    engine::Ref<engine::GameObject> _winUpdate;
    engine::Ref<UIWindowUpdate> uiWinUpdate;
    engine::Ref<engine::GameObject> _winRanking;
    engine::Ref<UIWindowRanking> uiWinRanking;
    std::string _gObjToast = kToastTemplate;
    GlobalDefine::UILanguage _uiLanguage = GlobalDefine::UILanguage::English;

    std::string strLangHome = "Home", strLangTalk = "Talk", strLangQnA = "QnA", strLangCoupon = "Coupon",
                strLangRanking = "Ranking";
    std::string strNoticeInfo01 = "Notice hided for 7 days";
    std::string strCouponCaution01 = "Please insert any Coupon Code.";
    std::string strCouponCaution02 = "Coupon Code must be longer then 3 characters.";
    std::string strCouponInfo = "Enter coupon code to get item";
    std::string strCouponCheck = "Check";
    std::string strCouponHowto = "Coupon code can be found in our Facebook, twitter and san sites.";

    std::vector<engine::Ref<engine::GameObject>> _NoticeRowListBuffer, _GiftRowListBuffer, _MailRowListBuffer;
    engine::Ref<engine::GameObject> _GONotice, _GOGift, _GOMail;
    int _talkIndex = 0;
    int _talkRow = 10;
    bool _talkReload = false;
    std::vector<engine::Ref<engine::GameObject>> _TalkRowListBuffer;
    engine::Ref<engine::GameObject> _GOTalk;
    int _cstalkRow = 20;
    bool _cstalkReload = false;
    std::vector<engine::Ref<engine::GameObject>> _CSTalkRowListBuffer;
    engine::Ref<engine::GameObject> _GOCSTalk;

    HVXSDKMain();

    // ---- the window (main window) ----
    // Stores the connector and subscribes the window's handlers, owned by the window; finds the update and
    // ranking windows.
    void SetHalvex(VexConnector* HVX);
    static VexConnector* Halvex();
    void SetItemList(const std::vector<ItemData>& ITEMLIST);
    void SetSDKUILanguage(GlobalDefine::UILanguage LANG);
    void SetState(GlobalDefine::SDKState STATE);
    void AddToast(ToastManager::State ST, std::string_view MESSAGE, float DURATION);
    // The number of Home rows; also shown on the SDK-home button's badge.
    int GetTotalBadgeCount();
    void ShowRankingWindow();
    void HVXSDKHome_OnMailWriteOk(const std::string& TO, const MailData& DATA);

    void Halvex_OnGetUniqId(const std::string& UNIQID);
    void Halvex_OnPing(int PINGTIME);
    void Halvex_OnNoticeCount(int) {}
    void Halvex_OnMailCount(int) {}
    void Halvex_OnNoticeList(const std::vector<NoticeInfoData>& NoticeList);
    void Halvex_OnGiftList(const std::vector<GiftItemData>& GiftList);
    void Halvex_OnMailList(const std::vector<MailData>& MailList);
    // A reward this or an earlier window took, answered by the server.
    void Grants_OnSettled(bool granted, const GiftItemData& item, const std::string& message);

    void UiNoticeTableRow_OnDelete(const NoticeInfoData& DATA, engine::GameObject* GO);
    void UiNoticeTableRow_OnLink(const NoticeInfoData& DATA);
    void UiGiftTableRow_OnDlownload(const GiftItemData& DATA, engine::GameObject* GO);
    void UiMailTableRow_OnCheck(const MailData& DATA, engine::GameObject* GO);
    void UiMailTableRow_OnDownload(const MailData& DATA, engine::GameObject* GO);
    void UiMailTableRow_OnMatch(const MailData& DATA, engine::GameObject* GO);

    // ---- talk board and support ----
    void Halvex_OnTalkList(const std::vector<TalkData>& TALKLIST);
    void TalkScrollRectCallBack(engine::Vector2 value);
    void PostTalk();
    void Halvex_OnTalkPostResult(bool TRUEFALSE, const std::string& DR);
    void Halvex_OnCSTalkList(const std::vector<CSTalkData>& CSTALKLIST);
    void PostCSTalk();
    void Halvex_OnCSTalkPostResult(bool TRUEFALSE, const std::string& RESULT_MESSAGE);
    void SetQnAReadFromGM();

    // ---- coupons and the update prompt ----
    void VerifyCouponCode();
    void Halvex_OnCouponVerify(int RESULT, const std::string& RESULT_MESSAGE, const RewardData* RDATA);
    void Halvex_OnCouponList(const std::vector<CouponData>&) {}
    void Halvex_OnDownLoadNewVersion(const VersionControlData& VCD);
    void UiWin_OnClose(WindowType WINTYPE);
    void UiWin_OnOk(WindowType WINTYPE, const std::string& LINKURL);

    // Loads the flags, wires the tabs, clears their badges and opens Home.
    void Start() override;

  private:
    ButtonWithText* Tab(const engine::Ref<engine::Button>& button) const;
    // Destroys the rows of a buffer and empties it.
    static void Clear(std::vector<engine::Ref<engine::GameObject>>& buffer);
    // Takes one row out of its buffer and destroys it.
    static void Remove(std::vector<engine::Ref<engine::GameObject>>& buffer, engine::GameObject* row);
    void UpdateBadges();
    // The item name of an id from the item list, the last entry that matches; nothing without one.
    std::optional<std::string> ItemText(int item_id, int item_count) const;
    GlobalDefine::UILanguage Language() const;
};

}  // namespace HalvexSDK
