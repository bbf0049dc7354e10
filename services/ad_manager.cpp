#include "services/ad_manager.h"

#include "engine/storage/settings.h"
#include "foundation/engine_local.h"
#include "kits/services.h"

namespace {

struct AdState {
    engine::Ref<ADManager> instance;
};

}  // namespace

ADManager* ADManager::Instance() {
    auto& instance = PerEngine<AdState>().instance;
    if (!instance || instance->IsDestroying()) {
        engine::GameObject* go = engine::GameObject::Create("ADManager");
        engine::DontDestroyOnLoad(go);
        instance = go->AddComponent<ADManager>();
    }
    return instance.get();
}

void ADManager::Awake() {
    kits::Services::Get().advertising().Initialize(nullptr);
    LoadRewardVideo();
}

void ADManager::LoadRewardVideo() {
    rewarded_ = kits::Services::Get().advertising().CreateRewardedAd(
        engine::Settings::Get().GetString("adRewardedUnitId"));
    rewarded_->events.earnedReward =
        kits::Callback<const kits::AdReward&>(this, [this](const kits::AdReward&) { earned_ = true; });
    rewarded_->events.closed = kits::Callback<>(this, [this] {
        if (earned_)
            if (engine::GameObject* caller = caller_.get()) caller->BroadcastMessage("BuySuccess");
        earned_ = false;
        caller_ = nullptr;
        reload_ = true;  // one show per load; not from inside the spent ad's own event
    });
    rewarded_->Load();
}

void ADManager::Update() {
    if (reload_) {
        reload_ = false;
        LoadRewardVideo();
    }
    if (!hideBanner_) return;
    hideBanner_ = false;
    if (banner_) banner_->Destroy();
    banner_.reset();
}

void ADManager::HideBanner() {
    hideBanner_ = true;
    bannerHeight = 0;
}

bool ADManager::IsLoadRewardVideo() const {
    return rewarded_ && rewarded_->IsLoaded();
}

bool ADManager::ShowRewardVideo(engine::GameObject* caller) {
    if (!IsLoadRewardVideo()) return false;
    caller_ = caller;
    earned_ = false;
    rewarded_->Show();
    return true;
}
