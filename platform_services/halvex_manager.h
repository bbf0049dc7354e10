#pragma once
// The game's side of the platform-services overlay: gifts and coupon rewards taken in the overlay open in
// the game's reward popup, and the overlay's main window speaks the game's language.
//
// The rewards themselves are granted by OverlayGrants once the server has confirmed them, window or not:
// the managers' gift handlers only hear of them.
#include "engine/core/routine.h"
#include "foundation/sdk_user_sobj.h"
#include "platform_services/hvx_sdk_main.h"
#include "platform_services/match_request_data.h"

// The overlay language for the game's language: French, Korean, Portuguese and Spanish have their own,
// every other language (Italian too) shows English.
GlobalDefine::UILanguage OverlayLanguageForGame();
// Opens the reward popup on the box of the gift's item id, item_count times over (for OverlayGrants).
void OpenGiftInRewardPopup(const GiftItemData& GITEM);

class HalvexManager : public engine::Component {
  public:
    SDKUserSObj* sdkUserSObj = nullptr;  // the loaded settings object when unset
    engine::Ref<HalvexSDK::HVXSDKMain> HVXSDKMain;
    engine::Ref<engine::GameObject> GOSDKWindowMain;

    // The scene's manager: the first one in the loaded scenes, found on first use; null when there is none.
    static HalvexManager* Instance();
    static VexConnector* HalvexCon();

    // A second manager, once the first is known, takes its object away.
    void Awake() override;
    void Start() override;
    engine::Routine PlayConnect();
    // A reward the overlay handed on; OverlayGrants has granted it already.
    void OnDownloadGiftItem(const GiftItemData&) {}
    void HalvexCon_OnSendMailResult(int, const std::string&) {}

  private:
    SDKUserSObj* Settings() const;
};

class HalvexGiftManager : public engine::Component {
  public:
    SDKUserSObj* sdkUserSObj = nullptr;  // the loaded settings object when unset
    engine::Ref<HalvexSDK::HVXSDKMain> HVXSDKMain;
    engine::Ref<engine::GameObject> GOSDKWindowMain;

    static VexConnector* HalvexCon();

    void Start() override;
    // A reward the overlay handed on; OverlayGrants has granted it already.
    void OnDownloadGiftItem(const GiftItemData&) {}
};
