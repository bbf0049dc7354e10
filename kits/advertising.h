#pragma once
// The advertising client: rewarded videos, interstitials and a banner, each an object the game creates,
// subscribes to and loads. Events reach the game on the main thread in a later frame; an ad object that
// the game lets go gets no more events, and neither does a subscriber whose owner is gone.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "kits/callback.h"
#include "kits/dispatcher.h"

namespace kits {

struct AdReward {
    std::string type;
    double amount = 0.0;
};

class RewardedAd {
  public:
    struct Events {
        Callback<> loaded;
        Callback<const std::string&> failedToLoad;
        Callback<> opening;
        Callback<const std::string&> failedToShow;
        Callback<const AdReward&> earnedReward;  // before closed, when the video was watched to the end
        Callback<> closed;
    };
    virtual ~RewardedAd() = default;
    Events events;  // set before Load
    virtual void Load() = 0;
    virtual bool IsLoaded() const = 0;
    // One show per load: the ad is spent once shown.
    virtual void Show() = 0;
};

class InterstitialAd {
  public:
    struct Events {
        Callback<> loaded;
        Callback<const std::string&> failedToLoad;
        Callback<> opening;
        Callback<> closed;
    };
    virtual ~InterstitialAd() = default;
    Events events;
    virtual void Load() = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
    // No more events after this.
    virtual void Destroy() = 0;
};

enum class BannerPosition { Top, Bottom };

class BannerView {
  public:
    struct Events {
        Callback<> loaded;
        Callback<const std::string&> failedToLoad;
    };
    virtual ~BannerView() = default;
    Events events;
    virtual void Load() = 0;
    virtual bool IsLoaded() const = 0;
    // Known from creation, whether or not the banner loads.
    virtual int WidthInPixels() const = 0;
    virtual int HeightInPixels() const = 0;
    // Takes the banner off the screen for good; no more events after this.
    virtual void Destroy() = 0;
};

class Advertising {
  public:
    virtual ~Advertising() = default;
    virtual void Initialize(Callback<> done) = 0;
    virtual std::shared_ptr<RewardedAd> CreateRewardedAd(std::string_view unitId) = 0;
    virtual std::shared_ptr<InterstitialAd> CreateInterstitial(std::string_view unitId) = 0;
    // A banner as wide as the screen, of a height the service chooses.
    virtual std::shared_ptr<BannerView> CreateBanner(std::string_view unitId, BannerPosition position) = 0;
};

// ---------------------------------------------------------------- in-process implementation

enum class RewardedOutcome { WatchedToEnd, ClosedEarly, FailedToShow };

struct LocalAdvertisingOptions {
    double loadSeconds = 1.0;  // on unscaled frame time, so a paused game still gets its ads
    double showSeconds = 0.0;  // how long an ad stays on screen after it opened
    AdReward reward{"Reward", 1.0};
    int bannerHeightPixels = 100;
};

class LocalAdvertising final : public Advertising {
  public:
    enum class Kind { Rewarded, Interstitial, Banner };
    struct Core;

    explicit LocalAdvertising(engine::Engine& engine, LocalAdvertisingOptions options = {});
    ~LocalAdvertising() override;

    void Initialize(Callback<> done) override;
    std::shared_ptr<RewardedAd> CreateRewardedAd(std::string_view unitId) override;
    std::shared_ptr<InterstitialAd> CreateInterstitial(std::string_view unitId) override;
    std::shared_ptr<BannerView> CreateBanner(std::string_view unitId, BannerPosition position) override;

    // ---- steering (for loads and shows that start afterwards)
    void SetLoadSeconds(double seconds);
    void SetShowSeconds(double seconds);
    void SetLoadFails(Kind kind, bool fails);
    void SetRewardedOutcome(RewardedOutcome outcome);
    void SetReward(AdReward reward);

    // ---- read back
    bool initialized() const;
    int loads(Kind kind) const;  // loads started
    int shows(Kind kind) const;  // ads that opened on screen
    // Banners loaded and not destroyed (and still held by the game).
    int visibleBanners() const;

  private:
    std::shared_ptr<Core> core_;
};

}  // namespace kits
