#pragma once
// Where the game finds the outside services: one registry per engine holding the current implementation of
// each kit, the in-process ones unless something else was set (a test's fake, a later real client).
//
//   kits::Services::Get().gamesService().Authenticate(...);
#include <memory>
#include <string>

#include "engine/codec/json_record.h"
#include "engine/core/engine.h"
#include "engine/core/result.h"
#include "kits/advertising.h"
#include "kits/chat.h"
#include "kits/device_bridge.h"
#include "kits/games_service.h"
#include "kits/local_hub.h"
#include "kits/local_notifications.h"
#include "kits/local_realtime.h"
#include "kits/push_analytics.h"
#include "kits/rate_prompt.h"
#include "kits/realtime.h"
#include "kits/relay_realtime.h"
#include "kits/share_sheet.h"
#include "kits/social_network.h"

namespace kits {

// How the in-process kits behave in the desktop build: the "localServices" object of settings.json.
struct LocalServicesSettings {
    std::string playerName = "Player";
    bool signInSucceeds = true;
    bool keepSavedGamesOnDisk = false;  // in the persistent data folder, between runs
    // How long the pictures of the services' own screens stay up: adverts, social dialogs, the saved-game
    // list, permission questions (unscaled seconds).
    double dialogSeconds = 0.0;
    std::string packageName = "local.app";

    static constexpr auto Fields() {
        return std::tuple{engine::Field("playerName", &LocalServicesSettings::playerName),
                          engine::Field("signInSucceeds", &LocalServicesSettings::signInSucceeds),
                          engine::Field("keepSavedGamesOnDisk", &LocalServicesSettings::keepSavedGamesOnDisk),
                          engine::Field("dialogSeconds", &LocalServicesSettings::dialogSeconds),
                          engine::Field("packageName", &LocalServicesSettings::packageName)};
    }
    // Defaults when the object is missing; an error for a value of the wrong type.
    static engine::Result<LocalServicesSettings> FromSettings(const engine::OrderedJson& settings);
};

class Services final : public engine::EngineSystem {
  public:
    explicit Services(engine::Engine& engine);
    ~Services() override;

    static Services& Of(engine::Engine& engine) { return engine.System<Services>(); }
    // Of the current engine.
    static Services& Get() { return Of(engine::Engine::Get()); }

    GamesService& gamesService() { return *games_; }
    SocialNetwork& socialNetwork() { return *social_; }
    PushAnalytics& pushAnalytics() { return *push_; }
    Advertising& advertising() { return *ads_; }
    ShareSheet& shareSheet() { return *share_; }
    Notifications& notifications() { return *notifications_; }
    RatePrompt& ratePrompt() { return *rate_; }
    DeviceBridge& deviceBridge() { return *device_; }
    Realtime& realtime() { return *realtime_; }
    Chat& chat() { return *chat_; }

    // Null puts the in-process kit back. The kit replaced is destroyed at once and what it had posted is
    // dropped; this is safe from inside one of its own results, since the kits call the game last.
    void SetGamesService(std::unique_ptr<GamesService> kit);
    void SetSocialNetwork(std::unique_ptr<SocialNetwork> kit);
    void SetPushAnalytics(std::unique_ptr<PushAnalytics> kit);
    void SetAdvertising(std::unique_ptr<Advertising> kit);
    void SetShareSheet(std::unique_ptr<ShareSheet> kit);
    void SetNotifications(std::unique_ptr<Notifications> kit);
    void SetRatePrompt(std::unique_ptr<RatePrompt> kit);
    void SetDeviceBridge(std::unique_ptr<DeviceBridge> kit);
    // Views registered with the realtime kit replaced stay with the old one: replace it before a scene.
    void SetRealtime(std::unique_ptr<Realtime> kit);
    void SetChat(std::unique_ptr<Chat> kit);

    // The in-process realtime and chat kits meet other players on a hub. By default each engine has a hub
    // of its own whose clock follows the frames; a test puts several engines and scripted peers on one hub
    // and moves its clock itself. Makes fresh kits on `hub`, and keeps to the hub whatever the settings'
    // relay says (tests and their drivers).
    void UseHub(std::shared_ptr<LocalHub> hub, bool advanceClock);
    const std::shared_ptr<LocalHub>& hub() const { return hub_; }
    // Fresh kits over the relay at `address` ("HOST:PORT"), which the realtime settings name from now on.
    void UseRelay(const std::string& address);
    // Also given to the realtime kit in use. Unless UseHub was called, a relay address puts fresh kits
    // over that relay (RelayRealtime, RelayChat), and an empty one fresh kits on the hub, whenever the
    // address changes.
    void SetRealtimeSettings(const RealtimeSettings& settings);
    const RealtimeSettings& realtimeSettings() const { return realtimeSettings_; }

    // Fresh in-process kits for every service but the realtime and chat ones, set up from `settings`.
    void UseLocal(const LocalServicesSettings& settings);

    // The in-process kit in use, for steering; null when another implementation was set.
    LocalGamesService* localGamesService() { return dynamic_cast<LocalGamesService*>(games_.get()); }
    LocalSocialNetwork* localSocialNetwork() { return dynamic_cast<LocalSocialNetwork*>(social_.get()); }
    LocalPushAnalytics* localPushAnalytics() { return dynamic_cast<LocalPushAnalytics*>(push_.get()); }
    LocalAdvertising* localAdvertising() { return dynamic_cast<LocalAdvertising*>(ads_.get()); }
    LocalShareSheet* localShareSheet() { return dynamic_cast<LocalShareSheet*>(share_.get()); }
    LocalNotifications* localNotifications() {
        return dynamic_cast<LocalNotifications*>(notifications_.get());
    }
    LocalRatePrompt* localRatePrompt() { return dynamic_cast<LocalRatePrompt*>(rate_.get()); }
    LocalDeviceBridge* localDeviceBridge() { return dynamic_cast<LocalDeviceBridge*>(device_.get()); }
    LocalRealtime* localRealtime() { return dynamic_cast<LocalRealtime*>(realtime_.get()); }
    LocalChat* localChat() { return dynamic_cast<LocalChat*>(chat_.get()); }
    // The relay kits in use, or null.
    RelayRealtime* relayRealtime() { return dynamic_cast<RelayRealtime*>(realtime_.get()); }
    RelayChat* relayChat() { return dynamic_cast<RelayChat*>(chat_.get()); }

  private:
    template <class K>
    void Replace(std::unique_ptr<K>& slot, std::unique_ptr<K> kit);
    std::unique_ptr<GamesService> MakeGamesService() const;
    std::unique_ptr<PushAnalytics> MakePushAnalytics() const;
    std::unique_ptr<SocialNetwork> MakeSocialNetwork() const;
    std::unique_ptr<Advertising> MakeAdvertising() const;
    std::unique_ptr<DeviceBridge> MakeDeviceBridge() const;

    engine::Engine& engine_;
    LocalServicesSettings settings_;
    std::unique_ptr<GamesService> games_;
    std::unique_ptr<SocialNetwork> social_;
    std::unique_ptr<PushAnalytics> push_;
    std::unique_ptr<Advertising> ads_;
    std::unique_ptr<ShareSheet> share_;
    std::unique_ptr<Notifications> notifications_;
    std::unique_ptr<RatePrompt> rate_;
    std::unique_ptr<DeviceBridge> device_;
    std::shared_ptr<LocalHub> hub_;
    bool advanceHubClock_ = true;
    bool hubChosen_ = false;
    // The relay the kits in use talk to; empty: the hub.
    std::string relay_;
    RealtimeSettings realtimeSettings_;
    std::unique_ptr<Realtime> realtime_;
    std::unique_ptr<Chat> chat_;
};

}  // namespace kits
