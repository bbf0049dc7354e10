#pragma once
// The root of the overlay scene: configures the platform-services connector once per run, talks the
// overlay's start-up conversation with the server (address lookup, device login, ping, update check and
// notices; after the login gifts, mail, talk posts, support messages and the ranking time), wires the main
// and ranking windows and opens them from its entry buttons.
//
// Each canvas wires its own windows and subscribes its own handlers, owned by it, before anything is sent.
// A canvas that finds the server's address known starts the conversation at once (a login with the id of
// this run); one that finds a lookup failed before starts a new lookup. The ranking around the player is
// asked for once this canvas's login has answered, since the server only gives it to a signed-in player.
//
// When the server cannot be reached (its address is not found, or the login or the ranking gets no reply
// within the request time-out) the canvas says so in a toast and the ranking stops its spinner.
#include "foundation/sdk_user_sobj.h"
#include "platform_services/hvx_sdk_main.h"
#include "platform_services/ui_window_ranking.h"

class HVXCanvas : public HalvexSDK::HVXSDKBehaviour {
  public:
    SDKUserSObj* sdkUserSObj = nullptr;  // the loaded settings object when unset
    engine::Ref<engine::Button> _buttonHomePopupSDKHome;
    engine::Ref<engine::Button> _buttonHomePopupRanking;
    engine::Ref<engine::GameObject> GOSDKWindowMain;
    engine::Ref<engine::GameObject> GOSDKWindowRanking;
    engine::Ref<HalvexSDK::HVXSDKMain> HVXSDKMain;
    engine::Ref<HalvexSDK::UIWindow> HVXSDKWindow;  // not used
    engine::Ref<HalvexSDK::UIWindowRanking> HVXSDKWindowRanking;

    // The configured connector of the run; null until a canvas has configured one.
    static VexConnector* HalvexCon();

    HVXCanvas();

    // Wires the entry buttons and the windows, configures the connector when no canvas has, starts the
    // conversation (or a new address lookup), and opens the window the settings name.
    void Start() override;
    void InitHalvex();
    void Halvex_OnCheckServerConnection(bool YESNO);
    void HalvexCon_OnLogin(bool YESNO);
    void ShowSDKWindow(GlobalDefine::SDKState ST);
    void HVXSDKHome_OnDownloadGiftItem(const GiftItemData&) {}
    void HVXSDKMain_OnMailMatchRequest(const MatchRequestData&) {}
    void InitUiAnimation();
    void HideUIAnimation();

    bool loggedIn() const { return loggedIn_; }

    // The toast saying the server cannot be reached, over every window; once per canvas.
    void ShowConnectionFailure();

  private:
    SDKUserSObj* Settings() const;
    void WireWindows();
    void RequestRanking();

    bool freshlyConfigured_ = false;
    bool loggedIn_ = false;
    bool rankingPending_ = false;
    bool failureShown_ = false;
};
