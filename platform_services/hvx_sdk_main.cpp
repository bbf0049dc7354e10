/*
 * Runs the overlay's main window: four tabs, the Home list of notices, gifts and mail, coupon
 * entry and the update prompt. SetHalvex subscribes the window to the shared connector, whose
 * answers then build the rows; a click on a row sends the matching request and removes the row at
 * once. Rewards from gifts, mail and coupons all pass through OverlayGrants, and its settled event
 * comes back to Grants_OnSettled, which raises OnDownloadGiftItem or shows the refusal. The row
 * buffers are also the source of the badge numbers, so changes to them are followed by
 * UpdateBadges. SetSDKUILanguage supplies the texts that the tabs, toasts and titles use later.
 */
#include "platform_services/hvx_sdk_main.h"

#include <charconv>

#include "engine/core/log.h"
#include "foundation/engine_local.h"
#include "platform_services/hvx_setting.h"
#include "platform_services/overlay_data.h"
#include "platform_services/overlay_grants.h"
#include "platform_services/overlay_kit.h"

namespace HalvexSDK {

namespace {

// One connector per engine, shared by the windows through the static Halvex(); it is null until
// SetHalvex has been called.
struct MainState {
    engine::Ref<VexConnector> halvex;
};

// Accepts null because Tab() returns null for an unset button or one without a ButtonWithText.
void SetLabel(ButtonWithText* tab, const std::string& label) {
    if (!tab) return;
    if (engine::Text* t = tab->_text.get()) t->text = label;
}

void SetText(const engine::Ref<engine::Text>& t, const std::string& s) {
    if (engine::Text* text = t.get()) text->text = s;
}

}  // namespace

HVXSDKMain::HVXSDKMain() {
    mainWindowType = WindowType::SDKHOME;
    RegisterMessage("PostTalk", &HVXSDKMain::PostTalk);
    RegisterMessage("PostCSTalk", &HVXSDKMain::PostCSTalk);
    RegisterMessage("VerifyCouponCode", &HVXSDKMain::VerifyCouponCode);
    RegisterMessage("ShowRankingWindow", &HVXSDKMain::ShowRankingWindow);
}

VexConnector* HVXSDKMain::Halvex() {
    return PerEngine<MainState>().halvex.get();
}

// HVXCanvas calls this before it starts the conversation, so that no early answer goes unheard. A
// null connector skips the connector events, but the grants and the child windows are wired all
// the same.
void HVXSDKMain::SetHalvex(VexConnector* HVX) {
    PerEngine<MainState>().halvex = HVX;
    if (HVX) {
        HVX->OnPing.Add(this, [this](int t) { Halvex_OnPing(t); });
        HVX->OnGetUniqId.Add(this, [this](const std::string& id) { Halvex_OnGetUniqId(id); });
        HVX->OnNoticeCount.Add(this, [this](int n) { Halvex_OnNoticeCount(n); });
        HVX->OnNoticeList.Add(this, [this](const std::vector<NoticeInfoData>& l) { Halvex_OnNoticeList(l); });
        HVX->OnGiftList.Add(this, [this](const std::vector<GiftItemData>& l) { Halvex_OnGiftList(l); });
        HVX->OnMailList.Add(this, [this](const std::vector<MailData>& l) { Halvex_OnMailList(l); });
        HVX->OnMailCount.Add(this, [this](int n) { Halvex_OnMailCount(n); });
        HVX->OnTalkList.Add(this, [this](const std::vector<TalkData>& l) { Halvex_OnTalkList(l); });
        HVX->OnTalkPostResult.Add(this,
                                  [this](bool ok, const std::string& m) { Halvex_OnTalkPostResult(ok, m); });
        HVX->OnCSTalkList.Add(this, [this](const std::vector<CSTalkData>& l) { Halvex_OnCSTalkList(l); });
        HVX->OnCSTalkPostResult.Add(
            this, [this](bool ok, const std::string& m) { Halvex_OnCSTalkPostResult(ok, m); });
        HVX->OnCouponList.Add(this, [this](const std::vector<CouponData>& l) { Halvex_OnCouponList(l); });
        HVX->OnCouponVerify.Add(this, [this](int r, const std::string& m, const RewardData* d) {
            Halvex_OnCouponVerify(r, m, d);
        });
        HVX->OnDownLoadNewVersion.Add(
            this, [this](const VersionControlData& v) { Halvex_OnDownLoadNewVersion(v); });
    }
    // Gifts, mail and coupons settle through this one event. The kind and number are ignored
    // because the window treats all three alike.
    OverlayGrants::Get().OnSettled.Add(
        this, [this](OverlayGrants::Kind, int32_t, bool granted, const GiftItemData& item,
                     const std::string& message) { Grants_OnSettled(granted, item, message); });
    if (engine::GameObject* update = _winUpdate.get()) {
        // Looked up here because the version answer shows the prompt through uiWinUpdate and does
        // nothing while it is null.
        uiWinUpdate = update->GetComponent<UIWindowUpdate>();
        if (UIWindowUpdate* prompt = uiWinUpdate.get()) {
            prompt->OnClose.Add(this, [this](WindowType t) { UiWin_OnClose(t); });
            prompt->OnOk.Add(this, [this](WindowType t, const std::string& link) { UiWin_OnOk(t, link); });
        }
    }
    if (engine::GameObject* ranking = _winRanking.get())
        uiWinRanking = ranking->GetComponent<UIWindowRanking>();
}

// Fills the name table that ItemText searches. Until this has run arrayListItem is unset, and gift
// and mail rows keep their own item text.
void HVXSDKMain::SetItemList(const std::vector<ItemData>& ITEMLIST) {
    std::vector<ShopItem> items;
    items.reserve(ITEMLIST.size());
    for (const ItemData& d : ITEMLIST) {
        ShopItem item;
        item.item_id = d.ItemID;
        item.info = d.ItemName;
        items.push_back(std::move(item));
    }
    arrayListItem = std::move(items);
}

// Relabels the tabs and coupon texts at once but just stores the titles and toast texts. A title
// already on show changes with the next SetState, which is why HVXCanvas calls SetState after this
// at login.
void HVXSDKMain::SetSDKUILanguage(GlobalDefine::UILanguage LANG) {
    _uiLanguage = LANG;
    const HVXTexts& t = HalvexSDKData::Get().Texts(LANG);
    SetLabel(Tab(_buttonTabHome), t.tabHome);
    SetLabel(Tab(_buttonTabTalk), t.tabTalk);
    SetLabel(Tab(_buttonTabQnA), t.tabQnA);
    SetLabel(Tab(_buttonTabCoupon), t.tabCoupon);
    strLangHome = t.strLangHome;
    strLangTalk = t.tabTalk;
    strLangQnA = t.strLangQnA;
    strLangCoupon = t.tabCoupon;
    strLangRanking = t.strLangRanking;
    strNoticeInfo01 = t.strNoticeInfo01;
    strCouponCaution01 = t.strCouponCaution01;
    strCouponCaution02 = t.strCouponCaution02;
    strCouponInfo = t.strCouponInfo;
    strCouponCheck = t.strCouponCheck;
    strCouponHowto = t.strCouponHowto;
    SetText(_CouponInfo, strCouponInfo);
    SetText(_CouponCheck, strCouponCheck);
    SetText(_CouponHowto, strCouponHowto);
}

ButtonWithText* HVXSDKMain::Tab(const engine::Ref<engine::Button>& button) const {
    engine::Button* b = button.get();
    return b ? b->GetComponent<ButtonWithText>() : nullptr;
}

void HVXSDKMain::Start() {
    LoadFlagSpriteResources();
    // Holds pointers to the members, not copies of the references, so the same button serves for
    // the click handler and the badge.
    const std::pair<engine::Ref<engine::Button>*, GlobalDefine::SDKState> tabs[] = {
        {&_buttonTabHome, GlobalDefine::SDKState::HOME},
        {&_buttonTabTalk, GlobalDefine::SDKState::TALK},
        {&_buttonTabQnA, GlobalDefine::SDKState::QNA},
        {&_buttonTabCoupon, GlobalDefine::SDKState::COUPON}};
    for (const auto& [button, state] : tabs) {
        // The state is captured by value because the handler outlives this loop and its array.
        if (engine::Button* b = button->get()) b->onClick.AddListener([this, s = state] { SetState(s); });
        if (ButtonWithText* tab = Tab(*button)) tab->SetBadgeCounter(0);
    }
    SetState(GlobalDefine::SDKState::HOME);
}

// The switch picks the tab, panel and title as pointers to members; the loop further down then
// shows the panel whose address matches and hides the other three.
void HVXSDKMain::SetState(GlobalDefine::SDKState STATE) {
    using S = GlobalDefine::SDKState;
    HomeState = STATE;
    // Runs before the switch so that a state without a tab, which returns early, leaves no tab
    // tinted.
    for (auto* button : {&_buttonTabHome, &_buttonTabTalk, &_buttonTabQnA, &_buttonTabCoupon})
        if (ButtonWithText* tab = Tab(*button)) tab->SetBackgroundDefault();
    engine::Ref<engine::Button>* active = nullptr;
    engine::Ref<engine::GameObject>* panel = nullptr;
    const std::string* title = nullptr;
    switch (STATE) {
        case S::HOME:
            active = &_buttonTabHome, panel = &_PanelHome, title = &strLangHome;
            break;
        case S::TALK:
            active = &_buttonTabTalk, panel = &_PanelTalk, title = &strLangTalk;
            break;
        case S::QNA:
            active = &_buttonTabQnA, panel = &_PanelQnA, title = &strLangQnA;
            break;
        case S::COUPON:
            active = &_buttonTabCoupon, panel = &_PanelCoupon, title = &strLangCoupon;
            break;
        default:
            return;  // no screen of its own: the tabs stay untinted and the panel as it was
    }
    SetTitle(*title);
    if (ButtonWithText* tab = Tab(*active)) tab->SetBackgroundColor(engine::Color(1, 0, 0, 1));
    engine::GameObject* qna = _PanelQnA.get();
    // Has to be read before the panels are switched, since afterwards the QnA panel would count as
    // shown. The messages are thus marked read when the panel opens, not when its tab is pressed
    // again.
    const bool qnaWasShown = qna && qna->activeSelf();
    for (auto* p : {&_PanelHome, &_PanelTalk, &_PanelQnA, &_PanelCoupon})
        if (engine::GameObject* go = p->get()) go->SetActive(p == panel);
    if (STATE == S::QNA && !qnaWasShown) SetQnAReadFromGM();
}

void HVXSDKMain::AddToast(ToastManager::State ST, std::string_view MESSAGE, float DURATION) {
    ToastManager::Show(gameObject(), _gObjToast, ST, MESSAGE, DURATION);
}

// Counts the rows on show, not the counts the server reports: 2 notices, 1 mail and 3 gifts give
// 6. It also sets the badge of the home button; UpdateBadges adds the one on the Home tab.
int HVXSDKMain::GetTotalBadgeCount() {
    const int total =
        static_cast<int>(_NoticeRowListBuffer.size() + _MailRowListBuffer.size() + _GiftRowListBuffer.size());
    if (engine::Button* home = _buttonHomePopupSDKHome.get())
        if (auto* badge = home->GetComponent<ButtonWithText>()) badge->SetBadgeCounter(total);
    return total;
}

void HVXSDKMain::UpdateBadges() {
    const int total = GetTotalBadgeCount();
    if (ButtonWithText* tab = Tab(_buttonTabHome)) tab->SetBadgeCounter(total);
}

void HVXSDKMain::ShowRankingWindow() {
    if (UIWindowRanking* ranking = uiWinRanking.get()) ranking->ShowMe();
}

void HVXSDKMain::HVXSDKHome_OnMailWriteOk(const std::string& TO, const MailData& DATA) {
    // The name comes from userName, which HVXCanvas fills in at login, while the id is taken from
    // the connector.
    if (VexConnector* hvx = Halvex())
        hvx->SendMail(hvx->UniqID(), userName, TO, DATA.title, DATA.message, DATA.item_id, DATA.item_count);
}

GlobalDefine::UILanguage HVXSDKMain::Language() const {
    // The settings object, when set, wins over the language last passed to SetSDKUILanguage.
    return sdkUserSObj ? sdkUserSObj->uILanguage : _uiLanguage;
}

// ---------------------------------------------------------------- the start-up conversation

void HVXSDKMain::Halvex_OnGetUniqId(const std::string& UNIQID) {
    // The id is stored and saved before the login goes out. Later canvases of this run log in with
    // it directly, and the next run uses the saved one to keep hidden notices hidden.
    GlobalSetting::SetUniqID(UNIQID);
    GlobalSetting::SaveConfigData();
    if (sdkUserSObj) sdkUserSObj->userUniqId = UNIQID;
    if (VexConnector* hvx = Halvex()) {
        // Set before Login so that later requests reading the connector's UniqID() already find
        // it.
        hvx->SetUniqID(UNIQID);
        hvx->Login(UNIQID, "", "");
    }
}

void HVXSDKMain::Halvex_OnPing(int) {
    if (VexConnector* hvx = Halvex()) hvx->PingResult();
}

// ---------------------------------------------------------------- the Home list

void HVXSDKMain::Clear(std::vector<engine::Ref<engine::GameObject>>& buffer) {
    // A reference whose object is already gone gives null and is skipped; clear() then drops it
    // with the rest.
    for (auto& row : buffer)
        if (engine::GameObject* go = row.get()) engine::Engine::Get().Destroy(go);
    buffer.clear();
}

void HVXSDKMain::Remove(std::vector<engine::Ref<engine::GameObject>>& buffer, engine::GameObject* row) {
    // Also sweeps out references whose objects no longer exist, so the badge count that follows
    // includes live rows alone.
    std::erase_if(buffer, [row](const engine::Ref<engine::GameObject>& r) { return r.get() == row || !r; });
    // A row already on its way out is not destroyed a second time.
    if (row && !row->IsDestroying()) engine::Engine::Get().Destroy(row);
}

// Gives the item's name and count, such as "Gem x 5" for an item named Gem with a count of 5. No
// value means the item is unknown, and the callers then leave the row's text untouched.
std::optional<std::string> HVXSDKMain::ItemText(int item_id, int item_count) const {
    if (!arrayListItem) return std::nullopt;
    std::optional<std::string> text;
    // The search runs to the end, so among entries with the same id the last one counts.
    for (const ShopItem& item : *arrayListItem)
        if (item.item_id == item_id) text = item.info + " x " + std::to_string(item_count);
    return text;
}

void HVXSDKMain::Halvex_OnNoticeList(const std::vector<NoticeInfoData>& NoticeList) {
    // An answer replaces the whole set of notices; an empty list leaves none and lowers the
    // badges.
    Clear(_NoticeRowListBuffer);
    engine::GameObject* content = _HomeScrollViewContent.get();
    // Without a scroll view content no row is built, but the old ones are gone and the badges
    // still get updated.
    for (size_t i = 0; i < NoticeList.size() && content; ++i) {
        const NoticeInfoData& record = NoticeList[i];
        engine::GameObject* go = engine::Instantiate(_TableRowNotice, content);
        // A failed copy ends the list here; rows built so far stay and are counted.
        if (!go) break;
        go->transform()->SetLocalScale({1, 1, 1});
        go->SetName(record.contents);
        // The content is shared with gifts and mail. Putting row i at child i keeps the notices in
        // the server's order and pushes rows already there further down.
        go->transform()->SetSiblingIndex(static_cast<int>(i));
        if (auto* row = go->GetComponent<TableRowNotice>()) {
            row->SetNoticeData(record);
            row->OnLink.Add(this, [this](const NoticeInfoData& d) { UiNoticeTableRow_OnLink(d); });
            row->OnDelete.Add(this, [this](const NoticeInfoData& d, engine::GameObject* o) {
                UiNoticeTableRow_OnDelete(d, o);
            });
        }
        _NoticeRowListBuffer.emplace_back(go);
        _GONotice = go;
    }
    UpdateBadges();
}

void HVXSDKMain::Halvex_OnGiftList(const std::vector<GiftItemData>& GiftList) {
    // Clears the gift rows alone; notices and mail have buffers of their own, so the three answers
    // may come in any order.
    Clear(_GiftRowListBuffer);
    engine::GameObject* content = _HomeScrollViewContent.get();
    for (size_t i = 0; i < GiftList.size() && content; ++i) {
        const GiftItemData& record = GiftList[i];
        engine::GameObject* go = engine::Instantiate(_TableRowGift, content);
        if (!go) break;
        go->transform()->SetLocalScale({1, 1, 1});
        go->transform()->SetSiblingIndex(static_cast<int>(i));  // gifts head the list
        if (auto* row = go->GetComponent<TableRowGift>()) {
            row->SetGiftData(record);
            row->OnDlownload.Add(this, [this](const GiftItemData& d, engine::GameObject* o) {
                UiGiftTableRow_OnDlownload(d, o);
            });
            // Row numbers start at 1: the first record is shown as 1.
            row->SetRowData(static_cast<int>(i) + 1, record.message);
            if (auto text = ItemText(record.item_id, record.item_count)) row->SetGiftItemText(*text);
        }
        _GiftRowListBuffer.emplace_back(go);
        _GOGift = go;
    }
    UpdateBadges();
}

void HVXSDKMain::Halvex_OnMailList(const std::vector<MailData>& MailList) {
    Clear(_MailRowListBuffer);
    engine::GameObject* content = _HomeScrollViewContent.get();
    for (size_t i = 0; i < MailList.size() && content; ++i) {
        const MailData& record = MailList[i];
        // Unlike notices and gifts, mail rows are given no sibling index and stay where the copy
        // was placed.
        engine::GameObject* go = engine::Instantiate(_TableRowMail, content);
        if (!go) break;
        go->transform()->SetLocalScale({1, 1, 1});
        if (auto* row = go->GetComponent<TableRowMail>()) {
            row->setRowData(static_cast<int>(i) + 1, record.message);
            row->SetMailData(record);
            row->OnDownload.Add(
                this, [this](const MailData& d, engine::GameObject* o) { UiMailTableRow_OnDownload(d, o); });
            row->OnCheck.Add(
                this, [this](const MailData& d, engine::GameObject* o) { UiMailTableRow_OnCheck(d, o); });
            row->OnMatch.Add(
                this, [this](const MailData& d, engine::GameObject* o) { UiMailTableRow_OnMatch(d, o); });
            engine::Log::Info("DATA = " + std::to_string(record.mail_type));
            if (auto text = ItemText(record.item_id, record.item_count)) row->setMailItemText(*text);
        }
        _MailRowListBuffer.emplace_back(go);
        _GOMail = go;
    }
    UpdateBadges();
}

void HVXSDKMain::UiNoticeTableRow_OnDelete(const NoticeInfoData& DATA, engine::GameObject* GO) {
    AddToast(ToastManager::State::INFO, strNoticeInfo01, 2);
    // Sent before Remove, because DATA belongs to the row that Remove destroys.
    if (VexConnector* hvx = Halvex()) hvx->SetNoticeLog(DATA.notice_no, 20);  // 20: hidden by the player
    Remove(_NoticeRowListBuffer, GO);
    UpdateBadges();
}

void HVXSDKMain::UiNoticeTableRow_OnLink(const NoticeInfoData& DATA) {
    OpenURL(DATA.link_url);
}

void HVXSDKMain::UiGiftTableRow_OnDlownload(const GiftItemData& DATA, engine::GameObject* GO) {
    const GiftItemData gift = DATA;  // the row holding DATA goes below
    // Take starts the claim with the server; the result arrives in Grants_OnSettled. The row goes
    // right away, so the player cannot press it again while the claim is under way.
    OverlayGrants::Get().Take(OverlayGrants::Kind::Gift, gift.gift_no, gift);
    Remove(_GiftRowListBuffer, GO);
    UpdateBadges();
}

// Listeners hear of a reward here, after the grant and not at the click. A refused one ends in a
// toast with the message passed along.
void HVXSDKMain::Grants_OnSettled(bool granted, const GiftItemData& item, const std::string& message) {
    if (granted)
        OnDownloadGiftItem.Raise(item);
    else
        AddToast(ToastManager::State::CAUTION, message, 2);
}

void HVXSDKMain::UiMailTableRow_OnCheck(const MailData& DATA, engine::GameObject* GO) {
    // The mail number is read from DATA while the row still exists.
    if (VexConnector* hvx = Halvex()) hvx->CheckMail(DATA.mail_no);
    Remove(_MailRowListBuffer, GO);
    UpdateBadges();
}

// Repacks the mail's reward as a gift so that mail and gifts share one path through OverlayGrants.
void HVXSDKMain::UiMailTableRow_OnDownload(const MailData& DATA, engine::GameObject* GO) {
    GiftItemData gift;
    // The mail has no gift number; Take identifies it by its kind and mail_no instead.
    gift.gift_no = 0;
    gift.item_id = DATA.item_id;
    gift.item_count = DATA.item_count;
    gift.message = DATA.message;
    OverlayGrants::Get().Take(OverlayGrants::Kind::Mail, DATA.mail_no, gift);
    Remove(_MailRowListBuffer, GO);
    UpdateBadges();
}

void HVXSDKMain::UiMailTableRow_OnMatch(const MailData& DATA, engine::GameObject* GO) {
    // Built first, while the row that holds DATA is still there.
    const MatchRequestData request{DATA.sender_id, DATA.sender_name, DATA.title, DATA.message};
    if (VexConnector* hvx = Halvex()) hvx->CheckMail(DATA.mail_no);
    Remove(_MailRowListBuffer, GO);
    UpdateBadges();
    // Raised last, so listeners find the row removed and the badges already updated.
    OnMailMatchRequest.Raise(request);
}

// ---------------------------------------------------------------- coupons

void HVXSDKMain::VerifyCouponCode() {
    engine::InputField* field = _CouponCodeInputField.get();
    // A missing input field is handled like an empty code and gives the first caution.
    const std::string code = field ? field->text() : std::string();
    if (code.empty()) {
        AddToast(ToastManager::State::CAUTION, strCouponCaution01, 2);
        return;
    }
    // Counts UTF-16 units, not bytes: "ABC" has 3 and is refused, "ABCD" has 4 and is sent. Three
    // Hangul syllables also count as 3, although they take 9 bytes in UTF-8.
    if (Utf16Length(code) <= 3) {
        AddToast(ToastManager::State::CAUTION, strCouponCaution02, 2);
        return;
    }
    if (VexConnector* hvx = Halvex()) hvx->GetCouponVerify(code);
}

// Result 0 with a reward hands the reward to OverlayGrants and then shows the server's message.
// Another result, or a missing reward, shows the message alone.
void HVXSDKMain::Halvex_OnCouponVerify(int RESULT, const std::string& RESULT_MESSAGE,
                                       const RewardData* RDATA) {
    // A redemption without a reward hands on and logs nothing.
    if (RESULT == 0 && RDATA) {
        int item = 0;
        const std::string& id = RDATA->item_id;
        auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), item);
        // The whole text has to be a number. "12" gives 12; "12a" stops at the letter, so `end`
        // falls short of the end; an empty or too large number sets an error. In these cases the
        // method leaves before Take, so no grant is started with a wrong item.
        if (ec != std::errc() || end != id.data() + id.size() || id.empty()) {
            engine::Log::Warning("coupon " + std::to_string(RDATA->coupon_no) + ": the item \"" + id +
                                 "\" is not a number; nothing is handed on");
            return;
        }
        // Made up from the reward's fields; the coupon number goes to Take separately, as the mail
        // number does for mail.
        GiftItemData gift;
        gift.item_id = item;
        gift.item_count = RDATA->item_count;
        gift.message = RDATA->message;
        // Granted once the server has its log (OverlayGrants); the window reports it then.
        OverlayGrants::Get().Take(OverlayGrants::Kind::Coupon, RDATA->coupon_no, gift);
        if (engine::InputField* field = _CouponCodeInputField.get()) field->SetText("Check coupon code.");
    }
    AddToast(ToastManager::State::CAUTION, RESULT_MESSAGE, 2);
}

// ---------------------------------------------------------------- the update prompt

void HVXSDKMain::Halvex_OnDownLoadNewVersion(const VersionControlData& VCD) {
    // Without settings the own version counts as 0, so a server version above 0 brings up the
    // prompt. With an own version of 12, a server version of 12 is ignored and 13 is offered.
    const int own = sdkUserSObj ? sdkUserSObj->appVCode : 0;
    if (GlobalSetting::sysUpdateCanceled() || own >= VCD.version_code) return;
    UIWindowUpdate* prompt = uiWinUpdate.get();
    if (!prompt) return;
    // The version data goes in before the window is shown, so that it does not open on old
    // contents.
    prompt->SetVersionData(VCD);
    prompt->ShowMe();
    prompt->SetTitle(HalvexSDKData::Get().Texts(Language()).strLangUpdate);
}

// Serves more than one window type: closing the main window hides it, while closing the update
// prompt sets the flag that makes Halvex_OnDownLoadNewVersion ignore further version answers.
void HVXSDKMain::UiWin_OnClose(WindowType WINTYPE) {
    if (WINTYPE == WindowType::SDKHOME)
        HideMe();
    else if (WINTYPE == WindowType::UPDATE)
        GlobalSetting::SetSysUpdateCanceled(true);
}

void HVXSDKMain::UiWin_OnOk(WindowType WINTYPE, const std::string& LINKURL) {
    if (WINTYPE != WindowType::UPDATE) return;
    // Accepting hides the prompt without setting the cancel flag, so a later version answer can
    // bring it up again.
    if (UIWindowUpdate* prompt = uiWinUpdate.get()) prompt->HideMe();
    OpenURL(LINKURL);
}

}  // namespace HalvexSDK
