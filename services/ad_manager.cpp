/*
 * Keeps one rewarded video and one interstitial loaded, shows them on request, and places a banner
 * whose recorded size AdArea reads on every update to lift its panel. A video runs from
 * ShowRewardVideo through StartVideo into the PlayVideo coroutine, which puts a Showing into the
 * slot of the current advert and waits until that advert's events mark it over. The events record
 * the outcome; the coroutine does the paying. Start loads the first advert of each kind, and the
 * end of each one loads the next.
 */
#include "services/ad_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/storage/settings.h"
#include "foundation/engine_local.h"
#include "kits/services.h"
#include "screens/open_box.h"
#include "services/analytics_events.h"

namespace {

struct AdState {
    engine::Ref<ADManager> instance;
};

// Gives the adapter without making one, unlike Instance. The scene is searched only when the
// stored reference is empty or its object is on the way out; null means there is none.
ADManager* Live() {
    auto& stored = PerEngine<AdState>().instance;
    if (!stored || stored->IsDestroying()) stored = engine::FindObjectOfType<ADManager>();
    return stored.get();
}

kits::Advertising& Ads() {
    return kits::Services::Get().advertising();
}

}  // namespace

// One show of a video: what it pays and to whom. The events of the advert shown reach only its own show.
struct ADManager::Showing {
    // Held apart from `window`, which reads as empty once the window is gone. Without this flag a
    // show for a vanished window would look like one without a window and pay the own reward.
    bool forWindow = false;
    engine::Ref<engine::GameObject> window;
    std::string key;
    int value = 0;
    bool earned = false;
    // Set once, by the close or by a failure to show; events that come after it are ignored.
    bool over = false;
};

// The show an advert is serving, shared by its events.
struct ADManager::VideoSlot {
    // Empty until PlayVideo fills it, so an advert that is loaded but not yet shown has nobody to
    // pay.
    std::shared_ptr<Showing> showing;
};

ADManager* ADManager::Instance() {
    if (ADManager* live = Live()) return live;
    return BuildAdvertAdapter()->GetComponent<ADManager>();
}

ADManager::ADManager() {
    const engine::Settings& settings = engine::Settings::Get();
    isTest = settings.GetBool("adUseTestUnits", false);
    rewardAdAndroidId = settings.GetString("adRewardedUnitId");
    interstitialAndroidId = settings.GetString("adInterstitialUnitId");
    bannerAndroidId = settings.GetString("adBannerUnitId");
    testRewardedId_ = settings.GetString("adTestRewardedUnitId");
    testInterstitialId_ = settings.GetString("adTestInterstitialUnitId");
    testBannerId_ = settings.GetString("adTestBannerUnitId");
}

void ADManager::Awake() {
    ADManager* live = Live();
    // The search inside Live may have found this very component, so only a different one makes
    // this a copy.
    if (live && live != this) {
        engine::Destroy(gameObject());
        return;
    }
    PerEngine<AdState>().instance = this;
}

void ADManager::Start() {
    Ads().Initialize(nullptr);
    CreateAndLoadRewardedAd();
    RequestInterstitial();
}

const std::string& ADManager::Unit(const std::string& unit, const std::string& testUnit) const {
    return isTest ? testUnit : unit;
}

// ---------------------------------------------------------------- rewarded video

void ADManager::CreateAndLoadRewardedAd() {
    // The spent advert is kept until the next one is spent: its own closing event may be what runs this.
    retiredVideo_ = std::move(rewardedAd);
    rewardedAd = CreateAndLoadRewardedAd(Unit(rewardAdAndroidId, testRewardedId_));
}

// The result must become `rewardedAd`: rewardSlot_ is switched to the new advert here, and
// PlayVideo fills that slot just before it shows `rewardedAd`.
std::shared_ptr<kits::RewardedAd> ADManager::CreateAndLoadRewardedAd(std::string_view adUnitId) {
    std::shared_ptr<kits::RewardedAd> ad = Ads().CreateRewardedAd(adUnitId);
    auto slot = std::make_shared<VideoSlot>();
    // The event handlers own the slot and this member only watches it, so the slot goes when the
    // advert's events go.
    rewardSlot_ = slot;
    auto current = [slot] { return slot->showing; };
    ad->events.earnedReward =
        kits::Callback<const kits::AdReward&>(this, [this, current](const kits::AdReward& reward) {
            std::shared_ptr<Showing> showing = current();
            if (!showing || showing->over) return;
            // A show started with 0 or less takes key and amount from the advert. The amount is
            // then normally above 0, so a repeated event leaves it alone.
            if (showing->value <= 0) {
                showing->key = reward.type;
                // NaN and the infinities become 0, and the clamp keeps the cast within int, where
                // an out-of-range value would be undefined. 2.9 gives 2, and 1e12 gives
                // 2147483647.
                const double amount = std::isfinite(reward.amount) ? reward.amount : 0.0;
                showing->value =
                    static_cast<int>(std::trunc(std::clamp(amount, -2147483648.0, 2147483647.0)));
                rewardKey = showing->key;
                rewardValue = showing->value;
            }
            showing->earned = true;
            isRewardSuccess = true;
        });
    // Serves both the close and the failure to show. `over` is set first, so a second event stops
    // at the check above it; isRewardPlaying is cleared last, so no new show is accepted before
    // `rewardedAd` is the fresh advert.
    auto finish = [this, current] {
        std::shared_ptr<Showing> showing = current();
        if (!showing || showing->over) return;
        showing->over = true;
        CreateAndLoadRewardedAd();
        isRewardPlaying = false;
    };
    ad->events.closed = kits::Callback<>(this, finish);
    ad->events.failedToShow =
        kits::Callback<const std::string&>(this, [finish](const std::string&) { finish(); });
    ad->Load();
    return ad;
}

bool ADManager::IsLoadRewardVideo() const {
    return rewardedAd && rewardedAd->IsLoaded();
}

bool ADManager::ShowRewardVideo(engine::GameObject* shop) {
    return StartVideo({}, 0, shop);
}

bool ADManager::ShowRewardVideo(std::string_view key, int value) {
    return StartVideo(std::string(key), value, nullptr);
}

bool ADManager::StartVideo(std::string key, int value, engine::GameObject* shop) {
    // Refuses while nothing is loaded or another video plays. A null `shop` counts as no window,
    // so ShowRewardVideo(nullptr) pays whatever the advert reports.
    if (!IsLoadRewardVideo() || isRewardPlaying) return false;
    auto showing = std::make_shared<Showing>();
    showing->forWindow = shop != nullptr;
    showing->window = shop;
    showing->key = std::move(key);
    showing->value = value;
    // These fields only mirror the show. The payout reads the Showing, which a later show cannot
    // overwrite.
    rewardKey = showing->key;
    rewardValue = value;
    rewardShop = shop;
    StartCoroutine(PlayVideo(std::move(showing)));
    return true;
}

engine::Routine ADManager::PlayVideo(std::shared_ptr<Showing> showing) {
    isRewardPlaying = true;
    isRewardSuccess = false;
    // The slot has to be filled before Show: the events look the show up there, and without it
    // `over` would never be set and the wait below never end.
    if (auto slot = rewardSlot_.lock()) slot->showing = showing;
    // A failure reported during Show would replace `rewardedAd`; this copy keeps the advert alive
    // across the call.
    std::shared_ptr<kits::RewardedAd> ad = rewardedAd;
    ad->Show();
    co_await engine::WaitWhile([showing] { return !showing->over; });
    // Reached only after the advert has ended, so a reward earned in the middle of a video waits
    // for the close.
    if (showing->earned) {
        if (showing->forWindow) {
            // A window gone by now gets nothing, and the reward is not paid in its place either.
            if (engine::GameObject* window = showing->window.get(); window && !window->IsDestroying())
                window->BroadcastMessage("BuySuccess");
        } else {
            OpenBoxUI::Instance()->OpenItem(showing->key, showing->value, "광고 보상");
            kits::Services::Get().pushAnalytics().LogEvent(analytics_events::kRewardAD, showing->key,
                                                           int64_t{showing->value});
        }
    }
    rewardShop = nullptr;
}

// ---------------------------------------------------------------- interstitial

void ADManager::RequestInterstitial() {
    if (interstitial) interstitial->Destroy();
    retiredInterstitial_ = std::move(interstitial);
    interstitial = Ads().CreateInterstitial(Unit(interstitialAndroidId, testInterstitialId_));
    // The game stands still from opening to close. The close sets the scale to 1, whatever it was
    // before the advert.
    interstitial->events.opening = kits::Callback<>(this, [] { engine::Time::SetTimeScale(0.0f); });
    interstitial->events.closed = kits::Callback<>(this, [this] {
        engine::Time::SetTimeScale(1.0f);
        RequestInterstitial();
    });
    interstitial->Load();
}

void ADManager::ShowInterstitial() {
    if (interstitial && interstitial->IsLoaded()) interstitial->Show();
}

// ---------------------------------------------------------------- banner

int ADManager::DensityFactor(float dpi) {
    // Written as a negation so that NaN, for which every comparison is false, is caught as well.
    if (!(dpi > 0.0f) || !std::isfinite(dpi)) return 1;
    const double x = static_cast<double>(dpi) / 160.0;
    double whole = std::floor(x);
    const double fraction = x - whole;
    // A half goes to the even neighbour: 240 dpi is 1.5 and gives 2, 400 dpi is 2.5 and also gives
    // 2, while 420 dpi is 2.625 and gives 3.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
    // The upper bound keeps the cast within int. The lower one turns 72 dpi, which rounds to 0,
    // into 1, so the conversions never divide by 0.
    return std::max(1, static_cast<int>(std::min(whole, 1e6)));
}

float ADManager::BannerSizeToPixels(float size) const {
    return size * static_cast<float>(DensityFactor(engine::Screen::dpi()));
}
float ADManager::PixelsToBannerSize(float size) const {
    return size / static_cast<float>(DensityFactor(engine::Screen::dpi()));
}
int ADManager::bannerSizeToPixels(int size) const {
    return size * DensityFactor(engine::Screen::dpi());
}
int ADManager::pixelsToBannerSize(int size) const {
    // Whole division drops the rest: at a factor of 3, 100 pixels are 33 units, and those are 99
    // pixels again.
    return size / DensityFactor(engine::Screen::dpi());
}

engine::Rect ADManager::GetSafeArea() const {
    return {0, 0, static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())};
}

void ADManager::ShowBanner() {
    RequestBanner();
}

void ADManager::RequestBanner() {
    if (bannerView) bannerView->Destroy();
    bannerView = Ads().CreateBanner(Unit(bannerAndroidId, testBannerId_), kits::BannerPosition::Bottom);
    // Recorded at once, whether or not the banner loads.
    bannerPixelWidth = PixelsToBannerSize(static_cast<float>(bannerView->WidthInPixels()));
    bannerPixelHeight = PixelsToBannerSize(static_cast<float>(bannerView->HeightInPixels()));
    bannerView->Load();
}

void ADManager::HideBanner() {
    if (!bannerView) {
        bannerPixelHeight = 0;
        return;
    }
    bannerView->Destroy();
    bannerView.reset();
    // bannerView is already empty here, which is how the coroutine tells on the next frame whether
    // a new banner has taken its place.
    StartCoroutine(PlayHideBanner());
}

engine::Routine ADManager::PlayHideBanner() {
    co_await engine::NextFrame();
    // A banner requested again meanwhile keeps its height.
    if (!bannerView) bannerPixelHeight = 0;
}

// ---------------------------------------------------------------- ad area

void AdArea::Awake() {
    panel = engine::GetRectTransform(gameObject());
}

void AdArea::Update() {
    const ADManager* ads = Live();
    const float height = ads ? ads->bannerPixelHeight : 0.0f;
    const float width = ads ? ads->bannerPixelWidth : 0.0f;
    // Scales the banner's height to canvas units by the ratio of the widths: 50 high and 320 wide
    // on a canvas of 480 gives 50 * 480 / 320 = 75. A width of 0, before the first banner, gives 0
    // and avoids the division.
    if (bannerPixelHeight != height) bannerPixelHeight = width > 0.0f ? height * canvasWidth / width : 0.0f;
    if (engine::RectTransform* rect = panel.get()) {
        const engine::Vector2 offset = rect->offsetMin();
        // Touches the rect only when the inset differs, and keeps its left offset.
        if (offset.y != bannerPixelHeight) rect->SetOffsetMin({offset.x, bannerPixelHeight});
    }
}

engine::GameObject* BuildAdvertAdapter() {
    engine::GameObject* go = engine::GameObject::Create("ADManager");
    engine::DontDestroyOnLoad(go);
    go->AddComponent<ADManager>();
    return go;
}
