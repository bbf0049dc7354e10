/*
 * Holds one kit per service and swaps them at run time; a null passed to a setter means a default
 * built from the stored settings. Realtime and chat have two defaults, and relay_ picks between
 * them: empty gives the hub, anything else the relay. UseHub, UseRelay and SetRealtimeSettings
 * therefore store their state first and rebuild those two kits afterwards, since the setters read
 * that state.
 */
#include "kits/services.h"

#include <cmath>

namespace kits {

engine::Result<LocalServicesSettings> LocalServicesSettings::FromSettings(
    const engine::OrderedJson& settings) {
    LocalServicesSettings read;
    if (!settings.is_object()) return engine::Error{"settings: expected an object"};
    auto it = settings.find("localServices");
    // A missing object isn't an error: `read` still holds the defaults of its member initializers.
    if (it == settings.end()) return read;
    if (engine::Status s = engine::FromJsonValue(*it, read); !s)
        return engine::Error{"localServices: " + s.message()};
    if (read.playerName.empty()) read.playerName = "Player";
    // The isfinite test is needed besides the comparison, since NaN < 0.0 is false and infinity
    // isn't negative. So 0 and 2.5 pass, while -1 is refused.
    if (!std::isfinite(read.dialogSeconds) || read.dialogSeconds < 0.0)
        return engine::Error{"localServices: \"dialogSeconds\" should be 0 or more"};
    if (read.packageName.empty()) read.packageName = "local.app";
    return read;
}

Services::Services(engine::Engine& engine) : engine_(engine), hub_(std::make_shared<LocalHub>()) {
    // The hub until the settings name a relay.
    realtimeSettings_.relay.clear();
    // Made first, so it exists before any kit posts to it.
    Dispatcher::Of(engine_);
    UseLocal(settings_);
    // relay_ is still empty here, so both kits start on the hub. They must exist before
    // SetRealtimeSettings is called, as it uses realtime_ without a null check.
    SetRealtime(nullptr);
    SetChat(nullptr);
}

Services::~Services() {
    // The realtime kit goes before the chat, each leaving the hub as a lost connection would.
    realtime_.reset();
    // Left to the implicit member destruction, chat_ would go first, being declared after
    // realtime_.
    chat_.reset();
}

std::unique_ptr<GamesService> Services::MakeGamesService() const {
    LocalGamesServiceOptions o;
    o.playerName = settings_.playerName;
    o.signInSucceeds = settings_.signInSucceeds;
    if (settings_.keepSavedGamesOnDisk) o.savedGamesFile = SavedGamesFileIn(engine_.config());
    o.pickerSeconds = settings_.dialogSeconds;
    return std::make_unique<LocalGamesService>(engine_, std::move(o));
}

std::unique_ptr<PushAnalytics> Services::MakePushAnalytics() const {
    LocalPushAnalyticsOptions o;
    o.user.displayName = settings_.playerName;
    return std::make_unique<LocalPushAnalytics>(engine_, std::move(o));
}

std::unique_ptr<SocialNetwork> Services::MakeSocialNetwork() const {
    LocalSocialNetworkOptions o;
    o.profile.name = settings_.playerName;
    o.delaySeconds = settings_.dialogSeconds;
    return std::make_unique<LocalSocialNetwork>(engine_, std::move(o));
}

std::unique_ptr<Advertising> Services::MakeAdvertising() const {
    LocalAdvertisingOptions o;
    o.showSeconds = settings_.dialogSeconds;
    return std::make_unique<LocalAdvertising>(engine_, o);
}

std::unique_ptr<DeviceBridge> Services::MakeDeviceBridge() const {
    LocalDeviceBridgeOptions o;
    o.packageName = settings_.packageName;
    o.dialogSeconds = settings_.dialogSeconds;
    return std::make_unique<LocalDeviceBridge>(engine_, std::move(o));
}

// The new kit is complete before the old one is destroyed, and the slot already points to it when
// the old kit's destructor runs.
template <class K>
void Services::Replace(std::unique_ptr<K>& slot, std::unique_ptr<K> kit) {
    slot = std::move(kit);
}

void Services::SetGamesService(std::unique_ptr<GamesService> kit) {
    Replace(games_, kit ? std::move(kit) : MakeGamesService());
}
void Services::SetSocialNetwork(std::unique_ptr<SocialNetwork> kit) {
    Replace(social_, kit ? std::move(kit) : MakeSocialNetwork());
}
void Services::SetPushAnalytics(std::unique_ptr<PushAnalytics> kit) {
    Replace(push_, kit ? std::move(kit) : MakePushAnalytics());
}
void Services::SetAdvertising(std::unique_ptr<Advertising> kit) {
    Replace(ads_, kit ? std::move(kit) : MakeAdvertising());
}
void Services::SetShareSheet(std::unique_ptr<ShareSheet> kit) {
    Replace(share_, kit ? std::move(kit) : std::make_unique<LocalShareSheet>());
}
void Services::SetNotifications(std::unique_ptr<Notifications> kit) {
    Replace(notifications_, kit ? std::move(kit) : std::make_unique<LocalNotifications>(engine_));
}
void Services::SetRatePrompt(std::unique_ptr<RatePrompt> kit) {
    Replace(rate_, kit ? std::move(kit) : std::make_unique<LocalRatePrompt>());
}
void Services::SetDeviceBridge(std::unique_ptr<DeviceBridge> kit) {
    Replace(device_, kit ? std::move(kit) : MakeDeviceBridge());
}

void Services::SetRealtime(std::unique_ptr<Realtime> kit) {
    if (!kit) {
        // The old kit leaves the hub first, so the new one finds its user free.
        realtime_.reset();
        // The test is on relay_, not on the address in realtimeSettings_, which may name a relay
        // while UseHub keeps the kits on the hub. Whenever relay_ isn't empty the two are equal,
        // so the realtime and chat kits reach the same relay.
        if (relay_.empty())
            kit = std::make_unique<LocalRealtime>(engine_, hub_, realtimeSettings_, advanceHubClock_);
        else
            kit = std::make_unique<RelayRealtime>(engine_, realtimeSettings_);
    }
    Replace(realtime_, std::move(kit));
}
void Services::SetChat(std::unique_ptr<Chat> kit) {
    if (!kit) {
        chat_.reset();
        if (relay_.empty())
            kit = std::make_unique<LocalChat>(engine_, hub_);
        else
            kit = std::make_unique<RelayChat>(engine_, relay_);
    }
    Replace(chat_, std::move(kit));
}

// A null `hub` gives a new, empty hub. Clearing relay_ is what makes the two setters below choose
// the hub kits.
void Services::UseHub(std::shared_ptr<LocalHub> hub, bool advanceClock) {
    hub_ = hub ? std::move(hub) : std::make_shared<LocalHub>();
    advanceHubClock_ = advanceClock;
    hubChosen_ = true;
    relay_.clear();
    SetRealtime(nullptr);
    SetChat(nullptr);
}

// Lifts the hold of an earlier UseHub and changes only the address, keeping the other realtime
// settings. After UseHub relay_ is empty, so a non-empty address always differs from it and brings
// fresh kits.
void Services::UseRelay(const std::string& address) {
    hubChosen_ = false;
    RealtimeSettings settings = realtimeSettings_;
    settings.relay = address;
    SetRealtimeSettings(settings);
}

void Services::SetRealtimeSettings(const RealtimeSettings& settings) {
    realtimeSettings_ = settings;
    // While a hub was chosen the address counts as empty, which matches the relay_ that UseHub
    // cleared, so no kit is rebuilt. Otherwise going from "" to "HOST:PORT" replaces both kits,
    // and passing "HOST:PORT" again replaces neither.
    const std::string relay = hubChosen_ ? std::string() : settings.relay;
    if (relay != relay_) {
        relay_ = relay;
        SetRealtime(nullptr);
        SetChat(nullptr);
        // The fresh realtime kit was already built from the settings stored above.
        return;
    }
    realtime_->SetSettings(settings);
}

void Services::UseLocal(const LocalServicesSettings& settings) {
    // Stored before the setters run, because the Make functions read settings_ for names and
    // delays. Kits set by hand for these eight services are replaced too.
    settings_ = settings;
    if (settings_.playerName.empty()) settings_.playerName = "Player";
    SetGamesService(nullptr);
    SetSocialNetwork(nullptr);
    SetPushAnalytics(nullptr);
    SetAdvertising(nullptr);
    SetShareSheet(nullptr);
    SetNotifications(nullptr);
    SetRatePrompt(nullptr);
    SetDeviceBridge(nullptr);
}

}  // namespace kits
