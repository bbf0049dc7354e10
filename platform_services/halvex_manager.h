#pragma once
// The game's side of the platform-services overlay: gifts and coupon rewards taken in the overlay open in
// the game's reward popup, and the overlay's main window speaks the game's language.
//
// The overlay scene holds one HalvexGiftManager for its main window; a scene holds no gift-taking
// HalvexManager beside it, so a reward opens once.
#include "engine/core/routine.h"
#include "platform_services/hvx_sdk_main.h"
#include "platform_services/match_request_data.h"
#include "platform_services/sdk_user_sobj.h"

// The overlay language for the game's language: French, Korean, Portuguese and Spanish have their own,
// every other language (Italian too) shows English.
GlobalDefine::UILanguage OverlayLanguageForGame();
// Opens the reward popup on the box of the gift's item id, item_count times over.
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
    void OnDownloadGiftItem(const GiftItemData& GITEM) { OpenGiftInRewardPopup(GITEM); }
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
    void OnDownloadGiftItem(const GiftItemData& GITEM) { OpenGiftInRewardPopup(GITEM); }
};
