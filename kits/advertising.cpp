/*
 * Plays out ad loads and shows inside the process, with no ad service behind them.
 * LocalAdvertising makes the ad objects and shares one Core with them, which holds the steering
 * values and the counters. An ad goes from Load through StartLoad to loaded, and Show then spends
 * it; a banner has no Show and appears once loaded. Events are raised from work posted to the
 * dispatcher, and that work holds an ad weakly, so one let go in the meantime hears nothing more.
 */
#include "kits/advertising.h"

#include <algorithm>
#include <array>

#include "kits/local_overlay.h"

namespace kits {

// Shared with every ad it made, so an ad the game still holds keeps working after the kit was replaced.
struct LocalAdvertising::Core {
    Core(engine::Engine& e, LocalAdvertisingOptions o)
        : engine(e), dispatcher(Dispatcher::Of(e)), options(o) {}
    engine::Engine& engine;
    Dispatcher& dispatcher;
    Dispatcher::Scope scope;
    LocalAdvertisingOptions options;
    bool initialized = false;
    // This array and the two below are indexed by Kind: Rewarded 0, Interstitial 1, Banner 2. A
    // new Kind needs all three made longer.
    std::array<bool, 3> loadFails{};
    std::array<int, 3> loads{};
    std::array<int, 3> shows{};
    RewardedOutcome rewardedOutcome = RewardedOutcome::WatchedToEnd;
    // Weak, because each banner owns a share of this Core: owning references here would form a
    // cycle that keeps both alive.
    std::vector<std::weak_ptr<BannerView>> banners;

    void Post(std::function<void()> work, double delay) { dispatcher.Post(scope, std::move(work), delay); }
    bool Fails(Kind k) const { return loadFails[static_cast<size_t>(k)]; }
};

namespace {

using Core = LocalAdvertising::Core;
using Kind = LocalAdvertising::Kind;

// Loading shared by the three kinds: one load at a time, settled after the load delay.
template <class Ad>
void StartLoad(Ad& ad, Core& core, Kind kind) {
    // A repeated call during a load is dropped and not counted, so two calls in a row give loads
    // 1. A failed load leaves loading and loaded false, so it may be tried again.
    if (ad.loading || ad.loaded || ad.destroyed) return;
    ad.loading = true;
    ++core.loads[static_cast<size_t>(kind)];
    // The result is fixed when the load starts: SetLoadFails during the delay affects the next
    // load. An empty unit id fails whatever the steering says, with its own error text.
    const bool fails = ad.unitId.empty() || core.Fails(kind);
    std::string error = ad.unitId.empty() ? "no ad unit id" : "no ad to show";
    core.Post(
        [weak = ad.weak_from_this(), fails, error = std::move(error)] {
            // The lock keeps the ad alive while its handlers run, even if one of them lets go of
            // the game's last reference.
            auto self = weak.lock();
            if (!self || self->destroyed) return;
            self->loading = false;
            self->loaded = !fails;
            if (fails) {
                self->events.failedToLoad(error);
            } else {
                // Of the three ads only LocalBanner has Loaded(). It runs first, so the strip is
                // already up when the game hears the loaded event.
                if constexpr (requires { self->Loaded(); }) self->Loaded();
                self->events.loaded();
            }
        },
        core.options.loadSeconds);
}

class LocalRewardedAd final : public RewardedAd, public std::enable_shared_from_this<LocalRewardedAd> {
  public:
    LocalRewardedAd(std::shared_ptr<Core> core, std::string unit)
        : core_(std::move(core)), unitId(std::move(unit)) {}
    void Load() override { StartLoad(*this, *core_, Kind::Rewarded); }
    bool IsLoaded() const override { return loaded; }
    void Show() override {
        auto weak = weak_from_this();
        if (!loaded) {
            // Posted rather than raised here, so the handler does not run in the middle of the
            // caller's own code.
            core_->Post(
                [weak] {
                    if (auto self = weak.lock()) self->events.failedToShow("the ad is not loaded");
                },
                0.0);
            return;
        }
        // Spent before the outcome is looked at, so a failed show needs a new Load too. That Load
        // may start while this ad is still on screen, since neither flag blocks it any longer.
        loaded = false;
        // Read at show time, so the outcome can still be steered between Load and Show.
        const RewardedOutcome outcome = core_->rewardedOutcome;
        if (outcome == RewardedOutcome::FailedToShow) {
            core_->Post(
                [weak] {
                    if (auto self = weak.lock()) self->events.failedToShow("the ad could not be shown");
                },
                0.0);
            return;
        }
        ++core_->shows[static_cast<size_t>(Kind::Rewarded)];
        core_->Post(
            [weak] {
                auto self = weak.lock();
                if (!self) return;
                self->onScreen.Show(self->core_->engine, {LocalOverlay::FullScreen(self->core_->engine),
                                                          "overlay_advert", "Rewarded video advert"});
                self->events.opening();
            },
            0.0);
        // Outcome, reward and delay are all taken now, so steering during the show does not change
        // it. WatchedToEnd gives earnedReward and then closed; ClosedEarly gives closed alone.
        core_->Post(
            [weak, outcome, reward = core_->options.reward] {
                auto self = weak.lock();
                if (!self) return;
                self->onScreen.Hide();
                if (outcome == RewardedOutcome::WatchedToEnd) self->events.earnedReward(reward);
                self->events.closed();
            },
            core_->options.showSeconds);
    }

    std::shared_ptr<Core> core_;
    std::string unitId;
    bool loading = false, loaded = false, destroyed = false;
    LocalOverlayPanel onScreen;
};

// Differs from the rewarded ad in two ways: Show without a loaded ad is ignored with no event, and
// the game can end the ad with Destroy while still holding it.
class LocalInterstitial final : public InterstitialAd,
                                public std::enable_shared_from_this<LocalInterstitial> {
  public:
    LocalInterstitial(std::shared_ptr<Core> core, std::string unit)
        : core_(std::move(core)), unitId(std::move(unit)) {}
    void Load() override { StartLoad(*this, *core_, Kind::Interstitial); }
    bool IsLoaded() const override { return loaded; }
    void Show() override {
        if (!loaded || destroyed) return;
        loaded = false;
        ++core_->shows[static_cast<size_t>(Kind::Interstitial)];
        auto weak = weak_from_this();
        core_->Post(
            [weak] {
                auto self = weak.lock();
                if (!self || self->destroyed) return;
                self->onScreen.Show(self->core_->engine, {LocalOverlay::FullScreen(self->core_->engine),
                                                          "overlay_advert", "Interstitial advert"});
                self->events.opening();
            },
            0.0);
        core_->Post(
            [weak] {
                auto self = weak.lock();
                // After a Destroy during the show the panel is already hidden, and closed is not
                // raised.
                if (!self || self->destroyed) return;
                self->onScreen.Hide();
                self->events.closed();
            },
            core_->options.showSeconds);
    }
    void Destroy() override {
        // Work already posted still runs later, and this flag is what makes it return without an
        // event. It also blocks any new load or show.
        destroyed = true;
        loaded = loading = false;
        onScreen.Hide();
    }

    std::shared_ptr<Core> core_;
    std::string unitId;
    bool loading = false, loaded = false, destroyed = false;
    LocalOverlayPanel onScreen;
};

// loaded stays true until Destroy, so a second Load after a success does nothing and the strip is
// shown once.
class LocalBanner final : public BannerView, public std::enable_shared_from_this<LocalBanner> {
  public:
    LocalBanner(std::shared_ptr<Core> core, std::string unit, int width, int height)
        : core_(std::move(core)), unitId(std::move(unit)), width_(width), height_(height) {}
    void Load() override { StartLoad(*this, *core_, Kind::Banner); }
    // The strip shows from the moment the banner has loaded until it is destroyed or let go.
    void Loaded() {
        onScreen.Show(core_->engine, {{0, 0, static_cast<float>(width_), static_cast<float>(height_)},
                                      "overlay_banner",
                                      "Banner advert"});
    }
    bool IsLoaded() const override { return loaded; }
    int WidthInPixels() const override { return width_; }
    int HeightInPixels() const override { return height_; }
    void Destroy() override {
        destroyed = true;
        loaded = loading = false;
        onScreen.Hide();
    }

    std::shared_ptr<Core> core_;
    std::string unitId;
    bool loading = false, loaded = false, destroyed = false;
    LocalOverlayPanel onScreen;

  private:
    int width_, height_;
};

}  // namespace

LocalAdvertising::LocalAdvertising(engine::Engine& engine, LocalAdvertisingOptions options)
    : core_(std::make_shared<Core>(engine, options)) {}

LocalAdvertising::~LocalAdvertising() = default;

void LocalAdvertising::Initialize(Callback<> done) {
    // Posted, so done runs after Initialize has returned, and initialized() is already true by
    // then.
    core_->Post(
        [core = core_.get(), done = std::move(done)] {
            core->initialized = true;
            done();
        },
        0.0);
}

std::shared_ptr<RewardedAd> LocalAdvertising::CreateRewardedAd(std::string_view unitId) {
    return std::make_shared<LocalRewardedAd>(core_, std::string(unitId));
}

std::shared_ptr<InterstitialAd> LocalAdvertising::CreateInterstitial(std::string_view unitId) {
    return std::make_shared<LocalInterstitial>(core_, std::string(unitId));
}

std::shared_ptr<BannerView> LocalAdvertising::CreateBanner(std::string_view unitId,
                                                           BannerPosition /*position*/) {
    // Taken once, at creation: the banner keeps this width and the height from the options, which
    // is why its size is known before any load.
    const int width = core_->engine.config().screenWidth;
    auto banner =
        std::make_shared<LocalBanner>(core_, std::string(unitId), width, core_->options.bannerHeightPixels);
    // Clears out entries of banners the game has let go, so the list does not grow with every
    // banner made.
    std::erase_if(core_->banners, [](const auto& w) { return w.expired(); });
    core_->banners.push_back(banner);
    return banner;
}

void LocalAdvertising::SetLoadSeconds(double seconds) {
    // StartLoad hands the delay over as a load begins: one started at 1.0 keeps it, and a change
    // to 5.0 counts from the next.
    core_->options.loadSeconds = seconds;
}
void LocalAdvertising::SetShowSeconds(double seconds) {
    core_->options.showSeconds = seconds;
}
void LocalAdvertising::SetLoadFails(Kind kind, bool fails) {
    core_->loadFails[static_cast<size_t>(kind)] = fails;
}
void LocalAdvertising::SetRewardedOutcome(RewardedOutcome outcome) {
    core_->rewardedOutcome = outcome;
}
void LocalAdvertising::SetReward(AdReward reward) {
    core_->options.reward = std::move(reward);
}

bool LocalAdvertising::initialized() const {
    return core_->initialized;
}
int LocalAdvertising::loads(Kind kind) const {
    return core_->loads[static_cast<size_t>(kind)];
}
int LocalAdvertising::shows(Kind kind) const {
    return core_->shows[static_cast<size_t>(kind)];
}
// Goes by the loaded flag: with one banner loaded, one still loading and one destroyed, the result
// is 1.
int LocalAdvertising::visibleBanners() const {
    int n = 0;
    for (const auto& w : core_->banners)
        if (auto b = w.lock(); b && b->IsLoaded()) ++n;
    return n;
}

}  // namespace kits
