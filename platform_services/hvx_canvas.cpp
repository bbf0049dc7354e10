/*
 * Drives the overlay scene from start-up to the first filled windows. Start hooks up the buttons,
 * InitHalvex finds or configures the shared connector and subscribes this canvas, and WireWindows
 * passes that connector to the windows. The server check then leads to a login, directly or by way
 * of an id request that HVXSDKMain answers, and the login handler asks for the lists. A ranking
 * wanted before the login is remembered in rankingPending_ and requested once the login has
 * succeeded.
 */
#include "platform_services/hvx_canvas.h"

#include "foundation/device.h"
#include "foundation/engine_local.h"
#include "platform_services/hvx_setting.h"
#include "platform_services/overlay_data.h"
#include "platform_services/overlay_grants.h"

namespace {

struct CanvasState {
    engine::Ref<VexConnector> halvexCon;
};

constexpr int kRankingPeriod = 20;
constexpr const char* kWorldRanking = "0";

}  // namespace

VexConnector* HVXCanvas::HalvexCon() {
    VexConnector* con = PerEngine<CanvasState>().halvexCon.get();
    // A connector that is being destroyed counts as none, so InitHalvex configures a new one
    // instead of reusing it.
    return con && !con->IsDestroying() ? con : nullptr;
}

HVXCanvas::HVXCanvas() {
    RegisterMessage("InitUiAnimation", &HVXCanvas::InitUiAnimation);
    RegisterMessage("HideUIAnimation", &HVXCanvas::HideUIAnimation);
}

SDKUserSObj* HVXCanvas::Settings() const {
    return sdkUserSObj ? sdkUserSObj : engine::FindData<SDKUserSObj>();
}

void HVXCanvas::Start() {
    using S = GlobalDefine::SDKState;
    if (engine::Button* home = _buttonHomePopupSDKHome.get()) {
        home->onClick.AddListener([this] { ShowSDKWindow(S::HOME); });
        if (auto* badge = home->GetComponent<HalvexSDK::ButtonWithText>()) badge->SetBadgeCounter(0);
    }
    if (engine::Button* ranking = _buttonHomePopupRanking.get())
        ranking->onClick.AddListener([this] { ShowSDKWindow(S::RANKING); });
    InitHalvex();
    // Follows InitHalvex because the windows are given the connector it has set up, and comes
    // before the conversation below so that their handlers are in place for the first answers.
    WireWindows();
    // A connector configured a moment ago already has its lookup running and reports through
    // OnCheckServerConnection. One taken over from an earlier canvas has finished its lookup, so a
    // known address is treated here as if that event had just come in.
    if (VexConnector* con = HalvexCon(); con && !freshlyConfigured_) {
        if (con->DidIGotServerIP())
            Halvex_OnCheckServerConnection(true);
        else if (const SDKUserSObj* settings = Settings())
            con->SetHVXDebugMode(settings->HVXDebugMode);  // the last lookup failed: look again
    }
    // When the settings name RANKING and the login has not answered yet, this opens the ranking
    // window and leaves its request pending.
    if (const SDKUserSObj* settings = Settings()) ShowSDKWindow(settings->sdkState);
}

void HVXCanvas::InitHalvex() {
    HalvexSDK::GlobalSetting::SetDevice();
    // Loaded before anything is sent: the server check falls back on the stored id in the
    // configuration.
    HalvexSDK::GlobalSetting::LoadConfigData();
    VexConnector* con = HalvexCon();
    if (!con) {
        con = VexConnector::Instance();
        PerEngine<CanvasState>().halvexCon = con;
        // Keeps Start from beginning a second conversation or lookup beside the one started here.
        freshlyConfigured_ = true;
        const SDKUserSObj* settings = Settings();
        SDKUserSettings fresh;
        // Without a settings object the connector gets the default values of SDKUserSettings.
        // `fresh` is declared outside the expression so that the reference stays valid down to
        // doInit.
        const SDKUserSettings& s = settings ? static_cast<const SDKUserSettings&>(*settings) : fresh;
        con->SetHVXDebugMode(s.HVXDebugMode);  // starts the address lookup
        con->m_HVXAppId = s.appId;
        con->m_AppVersionCode = s.appVCode;
        con->m_AppVersion = s.appVersion;
        con->m_MarketCode = static_cast<int32_t>(s.appMarket);
        con->m_DeviceCountry = s.DeviceCountry;
        con->m_DeviceLanguage = s.DeviceLanguage;
        con->doInit();
    }
    // Outside the block above, because the handlers belong to this canvas: a connector configured
    // by an earlier canvas needs them as well.
    con->OnCheckServerConnection.Add(this, [this](bool ok) { Halvex_OnCheckServerConnection(ok); });
    con->OnLogin.Add(this, [this](bool ok) { HalvexCon_OnLogin(ok); });
    con->OnNoReply.Add(this, [this](VexDefine::Command cmd) {
        using C = VexDefine::Command;
        // Without these the overlay stays empty; other requests failing leave what is shown.
        if (cmd == C::GETUNIQID || cmd == C::LOGIN || cmd == C::GETRANKLIST_AROUNDME) ShowConnectionFailure();
    });
    // Rewards an earlier run or window left waiting go again after the login.
    OverlayGrants::Get();
}

void HVXCanvas::ShowConnectionFailure() {
    // Stands before the once-per-canvas check, so a later failure still stops the spinner although
    // no second toast appears.
    if (HalvexSDK::UIWindowRanking* ranking = HVXSDKWindowRanking.get()) ranking->HideLoading();
    if (failureShown_) return;
    failureShown_ = true;
    const SDKUserSObj* settings = Settings();
    // The toast needs a language even when no settings are loaded; English is the fallback.
    const auto language = settings ? settings->uILanguage : GlobalDefine::UILanguage::English;
    HalvexSDK::ToastManager::Show(gameObject(), HalvexSDK::kToastTemplate,
                                  HalvexSDK::ToastManager::State::ERROR,
                                  HalvexSDK::HalvexSDKData::Get().Texts(language).strConnectFailed, 2);
}

void HVXCanvas::WireWindows() {
    VexConnector* con = HalvexCon();
    if (engine::GameObject* main = GOSDKWindowMain.get())
        HVXSDKMain = main->GetComponent<HalvexSDK::HVXSDKMain>();
    if (HalvexSDK::HVXSDKMain* main = HVXSDKMain.get()) {
        // Subscribes the main window to the connector's events. Its handler for the id answer
        // performs the first login of a run, so this has to happen before GetUniqID is sent.
        main->SetHalvex(con);
        if (const SDKUserSObj* settings = Settings()) main->SetItemList(settings->itemDataList);
        main->OnDownloadGiftItem.Add(this,
                                     [this](const GiftItemData& g) { HVXSDKHome_OnDownloadGiftItem(g); });
        main->OnMailMatchRequest.Add(this,
                                     [this](const MatchRequestData& m) { HVXSDKMain_OnMailMatchRequest(m); });
    }
    if (engine::GameObject* ranking = GOSDKWindowRanking.get())
        HVXSDKWindowRanking = ranking->GetComponent<HalvexSDK::UIWindowRanking>();
    if (HalvexSDK::UIWindowRanking* ranking = HVXSDKWindowRanking.get()) {
        ranking->SetHalvex(con);
        if (const SDKUserSObj* settings = Settings()) ranking->SetSDKUILanguage(settings->uILanguage);
    }
}

void HVXCanvas::Halvex_OnCheckServerConnection(bool YESNO) {
    if (!YESNO) {
        ShowConnectionFailure();
        return;
    }
    VexConnector* con = HalvexCon();
    if (!con) return;
    // Empty until the server has given an id in this run. HVXSDKMain::Halvex_OnGetUniqId sets it,
    // so a canvas opened later takes the other branch and logs in without asking for an id.
    const std::string& id = HalvexSDK::GlobalSetting::UniqID();
    if (id.empty()) {
        // The notices below go before the device login answers: with the id the last run stored, the
        // notices the player hid stay hidden.
        if (con->UniqID().empty()) con->SetUniqID(HVXSetting::configData()._uniqId);
        // The login is not sent here: it follows from the id answer, in HVXSDKMain.
        con->GetUniqID(Device::UniqueIdentifier(), "");
    } else {
        con->SetUniqID(id);
        if (SDKUserSObj* settings = Settings()) settings->userUniqId = id;
        con->Login(id, "", "");
    }
    con->PingCheck();
    con->CheckUpdate();
    con->GetNoticeCount();
    con->GetNoticeList();
}

void HVXCanvas::HalvexCon_OnLogin(bool YESNO) {
    // A refused login leaves loggedIn_ false, so a wanted ranking stays pending and none of the
    // lists below is requested.
    if (!YESNO) return;
    VexConnector* con = HalvexCon();
    SDKUserSObj* settings = Settings();
    if (!con || !settings) return;
    // From here on ShowSDKWindow requests the ranking at once instead of marking it pending.
    loggedIn_ = true;
    if (HalvexSDK::HVXSDKMain* main = HVXSDKMain.get()) {
        main->userName = settings->userName;
        main->userId = con->UniqID();
        main->userKey = settings->userKey;
        main->SetSDKUILanguage(settings->uILanguage);
        // HVXSDKMain::Start has its own default of HOME; this applies the tab the settings name.
        // For RANKING the window's panels stay as they are, since that state has no tab.
        main->SetState(settings->sdkState);
    }
    con->GetGiftList();
    con->GetMailCount();
    con->GetMailList();
    con->GetTalkList(0, 0, 0, settings->talkListCount);
    con->GetCSTalkList("qna", 0, settings->talkQnAListCount);
    con->GetRankTime(kRankingPeriod);
    if (rankingPending_) RequestRanking();
}

void HVXCanvas::RequestRanking() {
    // Cleared before the checks, so one wish leads to at most one request; without a connector or
    // settings it is dropped.
    rankingPending_ = false;
    VexConnector* con = HalvexCon();
    const SDKUserSObj* settings = Settings();
    if (con && settings)
        con->GetRankingListAroundMe(kWorldRanking, kRankingPeriod, settings->RankingKeyword,
                                    settings->RankingRangeUpper, settings->RankingRangeCount);
}

// RANKING has a window of its own; the other states are tabs of the main window, which is switched
// to the tab before it is shown.
void HVXCanvas::ShowSDKWindow(GlobalDefine::SDKState ST) {
    if (ST == GlobalDefine::SDKState::RANKING) {
        if (loggedIn_)
            RequestRanking();
        else
            rankingPending_ = true;
        // The window opens whether or not the request could go out yet; the rows follow with the
        // answer.
        if (HalvexSDK::UIWindowRanking* ranking = HVXSDKWindowRanking.get()) {
            const SDKUserSObj* settings = Settings();
            ranking->ShowMe(settings ? settings->RankingKeyword : std::string());
        }
        return;
    }
    if (HalvexSDK::HVXSDKMain* main = HVXSDKMain.get()) {
        main->SetState(ST);
        main->ShowMe();
    }
}

void HVXCanvas::InitUiAnimation() {
    const float w = static_cast<float>(engine::Screen::width());
    auto slideIn = [w](const engine::Ref<engine::Button>& b, float time) {
        engine::Button* button = b.get();
        if (!button) return;
        // The present position is where the slide ends. On a screen 1080 wide the button starts at
        // x = 1180, just past the right edge, and moves back to p.
        const engine::Vector3 p = button->transform()->position();
        engine::Tween::MoveFrom(button->gameObject(), {w + 100, p.y, p.z},
                                {.time = time, .ease = engine::Ease::Spring});
    };
    // The longer time for the second button makes it arrive after the first.
    slideIn(_buttonHomePopupSDKHome, 1.1f);
    slideIn(_buttonHomePopupRanking, 1.3f);
}

void HVXCanvas::HideUIAnimation() {
    const float w = static_cast<float>(engine::Screen::width());
    auto slideOut = [w](const engine::Ref<engine::Button>& b, float time) {
        engine::Button* button = b.get();
        if (!button) return;
        const engine::Vector3 p = button->transform()->position();
        // Here the present position is the start and the target lies beyond the right edge: x =
        // 1280 on a screen 1080 wide. The buttons are moved, not deactivated.
        engine::Tween::MoveTo(button->gameObject(), {w + 200, p.y, p.z},
                              {.time = time, .ease = engine::Ease::Spring});
    };
    slideOut(_buttonHomePopupSDKHome, 1.1f);
    slideOut(_buttonHomePopupRanking, 1.3f);
}
