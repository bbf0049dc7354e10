#pragma once
// The advertising adapter: one rewarded video and one interstitial kept loaded (a fresh one after each has
// closed), the video shown for a window that asks, and a banner at the bottom of the screen whose size is
// recorded in density-independent units. AdArea lifts a panel's bottom edge above the banner.
//
// A video watched to the end pays once: "BuySuccess" to the asking window and everything below it, or,
// when no window asked, the adapter's own reward. A video closed early, one that fails to show, or one
// whose window is gone by the close pays nothing.
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "kits/advertising.h"

class ADManager : public engine::Component {
  public:
    // The one adapter of the app: the live one, else made on an object of its own that survives scene
    // changes.
    static ADManager* Instance();

    // Settings ("adUseTestUnits", "adRewardedUnitId", "adInterstitialUnitId", "adBannerUnitId", and the
    // test set "adTestRewardedUnitId", "adTestInterstitialUnitId", "adTestBannerUnitId"), read at creation.
    bool isTest = false;
    std::string rewardAdAndroidId, interstitialAndroidId, bannerAndroidId;
    std::string rewardAdiOSId, interstitialiOSId, banneriOSId;  // another platform's; not used

    std::shared_ptr<kits::RewardedAd> rewardedAd;
    std::string rewardKey;  // the own reward
    int rewardValue = 0;
    bool isRewardPlaying = false;
    bool isRewardSuccess = false;
    engine::Ref<engine::GameObject> rewardShop;  // the window that asked, or none
    std::shared_ptr<kits::InterstitialAd> interstitial;
    std::shared_ptr<kits::BannerView> bannerView;
    float bannerPixelWidth = 0;   // density-independent units, despite the name
    float bannerPixelHeight = 0;  // 0 while no banner is up

    ADManager();

    // A later copy removes its own object at once.
    void Awake() override;
    // The client's start, a video and an interstitial loading.
    void Start() override;

    bool IsLoadRewardVideo() const;
    // With a video loaded: plays it for `shop` and answers true.
    bool ShowRewardVideo(engine::GameObject* shop);
    // With a video loaded: plays it for the own reward of `key` x `value` (0 or less: what the advert
    // reports) and answers true.
    bool ShowRewardVideo(std::string_view key, int value);
    void CreateAndLoadRewardedAd();
    std::shared_ptr<kits::RewardedAd> CreateAndLoadRewardedAd(std::string_view adUnitId);
    void RequestInterstitial();
    void ShowInterstitial();
    void ShowBanner();
    void RequestBanner();
    // The banner goes at once; its recorded height is 0 from the next frame.
    void HideBanner();

    // Pixels and density-independent units, through the density factor.
    float BannerSizeToPixels(float size) const;
    float PixelsToBannerSize(float size) const;
    int bannerSizeToPixels(int size) const;
    int pixelsToBannerSize(int size) const;
    engine::Rect GetSafeArea() const;

    // The screen's dots per inch over 160, rounded half to even, and at least 1 (also for an unknown
    // density).
    static int DensityFactor(float dpi);

  private:
    struct Showing;
    struct VideoSlot;
    bool StartVideo(std::string key, int value, engine::GameObject* shop);
    engine::Routine PlayVideo(std::shared_ptr<Showing> showing);
    engine::Routine PlayHideBanner();
    // The set unit, or the test set's when testing.
    const std::string& Unit(const std::string& unit, const std::string& testUnit) const;

    std::string testRewardedId_, testInterstitialId_, testBannerId_;
    // Spent adverts, kept until the next one is spent: their own events may be what replaced them.
    std::shared_ptr<kits::RewardedAd> retiredVideo_;
    std::shared_ptr<kits::InterstitialAd> retiredInterstitial_;
    std::weak_ptr<VideoSlot> rewardSlot_;  // the show the current video serves
};

// Keeps its panel's bottom edge above the banner.
class AdArea : public engine::Component {
  public:
    engine::Ref<engine::RectTransform> panel;  // its own rect transform
    float bannerPixelHeight = 0;               // the inset it set last, in canvas units
    // How many units wide the canvas is that the inset is measured in.
    float canvasWidth = 480;

    void Awake() override;
    void Update() override;
};

// "ADManager": an object carrying the adapter; it survives scene changes.
engine::GameObject* BuildAdvertAdapter();
