/*
 * Connects the game to the overlay's main window and puts the game's language into the shared
 * settings. Both managers find the window's component through GOSDKWindowMain and subscribe to its
 * gift event. HalvexManager does so in a coroutine that first waits for the connector,
 * HalvexGiftManager directly in Start. The connector each one found is kept per engine for the
 * static accessors.
 */
#include "platform_services/halvex_manager.h"

#include "foundation/engine_local.h"
#include "screens/open_box.h"
#include "screens/setting_manager.h"

namespace {

// The two connectors are stored apart, so each class's HalvexCon() gives what its own manager
// stored, and null before that manager has started.
struct ManagerState {
    engine::Ref<HalvexManager> instance;
    engine::Ref<VexConnector> managerCon;
    engine::Ref<VexConnector> giftCon;
};

}  // namespace

GlobalDefine::UILanguage OverlayLanguageForGame() {
    using L = GlobalDefine::UILanguage;
    switch (SettingManager::curLanguage()) {
        case engine::SystemLanguage::French:
            return L::French;
        case engine::SystemLanguage::Korean:
            return L::Korean;
        case engine::SystemLanguage::Portuguese:
            return L::Portuguese;
        case engine::SystemLanguage::Spanish:
            return L::Spanish;
        default:
            return L::English;
    }
}

void OpenGiftInRewardPopup(const GiftItemData& GITEM) {
    if (OpenBoxUI* popup = OpenBoxUI::Instance()) popup->Open(GITEM.item_id, GITEM.item_count);
}

// ---------------------------------------------------------------- HalvexManager

HalvexManager* HalvexManager::Instance() {
    auto& instance = PerEngine<ManagerState>().instance;
    // A search that finds nothing is not remembered; the next call searches again.
    if (!instance) instance = engine::FindObjectOfType<HalvexManager>();
    return instance.get();
}

VexConnector* HalvexManager::HalvexCon() {
    return PerEngine<ManagerState>().managerCon.get();
}

SDKUserSObj* HalvexManager::Settings() const {
    return sdkUserSObj ? sdkUserSObj : engine::FindData<SDKUserSObj>();
}

void HalvexManager::Awake() {
    // Reads the stored reference instead of calling Instance(), so waking neither searches nor
    // records this manager. With nothing stored yet, the object stays.
    HalvexManager* first = PerEngine<ManagerState>().instance.get();
    if (first && first != this) engine::Engine::Get().Destroy(gameObject());
}

void HalvexManager::Start() {
    StartCoroutine(PlayConnect());
}

engine::Routine HalvexManager::PlayConnect() {
    auto& state = PerEngine<ManagerState>();
    state.managerCon = VexConnector::Instance();
    co_await engine::WaitUntil([] { return VexConnector::Instance() != nullptr; });
    VexConnector* con = VexConnector::Instance();
    state.managerCon = con;
    // Must come after the wait, since the connector is used here without a null check.
    con->OnSendMailResult.Add(this,
                              [this](int r, const std::string& m) { HalvexCon_OnSendMailResult(r, m); });
    if (engine::GameObject* main = GOSDKWindowMain.get())
        HVXSDKMain = main->GetComponent<HalvexSDK::HVXSDKMain>();
    const GlobalDefine::UILanguage language = OverlayLanguageForGame();
    // Written to the settings as well as to the window: HVXCanvas reads the language from there
    // when it wires its windows and again at login.
    if (SDKUserSObj* settings = Settings()) settings->uILanguage = language;
    if (HalvexSDK::HVXSDKMain* main = HVXSDKMain.get()) {
        main->SetSDKUILanguage(language);
        main->OnDownloadGiftItem.Add(this, [this](const GiftItemData& g) { OnDownloadGiftItem(g); });
    }
}

// ---------------------------------------------------------------- HalvexGiftManager

VexConnector* HalvexGiftManager::HalvexCon() {
    return PerEngine<ManagerState>().giftCon.get();
}

void HalvexGiftManager::Start() {
    PerEngine<ManagerState>().giftCon = VexConnector::Instance();
    // With no window object set, HVXSDKMain keeps the value the scene gave it.
    if (engine::GameObject* main = GOSDKWindowMain.get())
        HVXSDKMain = main->GetComponent<HalvexSDK::HVXSDKMain>();
    HalvexSDK::HVXSDKMain* main = HVXSDKMain.get();
    if (main) main->OnDownloadGiftItem.Add(this, [this](const GiftItemData& g) { OnDownloadGiftItem(g); });
    const GlobalDefine::UILanguage language = OverlayLanguageForGame();
    if (SDKUserSObj* settings = sdkUserSObj ? sdkUserSObj : engine::FindData<SDKUserSObj>())
        settings->uILanguage = language;
    if (main) main->SetSDKUILanguage(language);
}
