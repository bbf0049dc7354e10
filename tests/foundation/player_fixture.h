#pragma once
// The game's data loaded into a fresh engine running the app manager, for the player-state tests;
// the analytics events and currency logs the player state sends can be read back.
#include <string>
#include <vector>

#include "foundation/heros_data.h"
#include "foundation/inven_data.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "kits/services.h"
#include "platform_services/vex_connector.h"
#include "tests/foundation/game_fixture.h"

namespace testgame {

class PlayerGame : public Game {
  public:
    PlayerGame() { StartWithAppManager(); }

    PlayerData& player() { return *PlayerData::Instance(); }
    HerosData& heroes() { return *HerosData::Instance(); }
    StageData& stages() { return *StageData::Instance(); }
    engine::PreferenceStore& store() { return engine::Prefs::Encrypted(); }

    const std::vector<kits::AnalyticsEvent>& events() {
        return kits::Services::Get().localPushAnalytics()->events();
    }
    void ClearLogs() {
        kits::Services::Get().localPushAnalytics()->ClearEvents();
        VexConnector::Instance()->currencyLogs.clear();
    }
    std::vector<VexConnector::CurrencyLog>& currencyLogs() { return VexConnector::Instance()->currencyLogs; }
    // Now on the app manager's clock (seconds since 1970).
    int Now() { return GameManager::GetCurrentTime(); }
    void Jump(double seconds) { engine().clock().Jump(seconds); }
};

inline kits::AnalyticsEvent Earn(int64_t value, const std::string& currency) {
    namespace a = kits::analytics;
    return {std::string(a::kEarnVirtualCurrency),
            {{std::string(a::kValue), value}, {std::string(a::kVirtualCurrencyName), currency}}};
}

inline kits::AnalyticsEvent Spend(const std::string& reason, int64_t value, const std::string& currency) {
    namespace a = kits::analytics;
    return {std::string(a::kSpendVirtualCurrency),
            {{std::string(a::kItemName), reason},
             {std::string(a::kValue), value},
             {std::string(a::kVirtualCurrencyName), currency}}};
}

}  // namespace testgame
