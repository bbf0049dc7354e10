#pragma once
// The advertising adapter: the rewarded video the result and research windows offer, and the banner the
// battle modes hide. Scaffolding: the least those callers need; the shop's and box's adverts, the
// interstitials, showing the banner and the reward of an advert no window asked for come with the
// outside-service adapters.
#include <memory>

#include "engine/core/engine.h"
#include "kits/advertising.h"

class ADManager : public engine::Component {
  public:
    // The one adapter of the app: made on first use on an object of its own that survives scene changes.
    static ADManager* Instance();

    int bannerHeight = 0;  // pixels the banner takes at the bottom; 0 without one

    void Awake() override;
    void Update() override;

    // Takes the banner away on the next frame.
    void HideBanner();
    bool IsLoadRewardVideo() const;
    // With a video loaded: remembers `caller`, plays the video and returns true. A video watched to the end
    // sends "BuySuccess" to `caller` and the objects below it.
    bool ShowRewardVideo(engine::GameObject* caller);

  private:
    void LoadRewardVideo();

    std::shared_ptr<kits::RewardedAd> rewarded_;
    std::shared_ptr<kits::BannerView> banner_;
    engine::Ref<engine::GameObject> caller_;
    bool earned_ = false;
    bool hideBanner_ = false;
    bool reload_ = false;
};
