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

// A currency log as the connector posts it (command 23).
struct CurrencyLog {
    int level = 0;
    std::string type;
    std::string label;
    int value = 0;
    int total = 0;
    bool operator==(const CurrencyLog&) const = default;
};

// The connector set up with a recorder in place of the network: every currency log it posts lands in `into`.
inline void RecordCurrencyLogs(std::vector<CurrencyLog>& into) {
    VexConnector* connector = VexConnector::Instance();
    connector->doInit();
    connector->Helper()->SetSender([&into](const WWWHelper::Request& r) {
        if (r.cmd != VexDefine::Command::CURRENCYLOG) return;
        auto body = engine::ParseJson(r.body);
        if (!body) return;
        const engine::OrderedJson& b = *body;
        into.push_back({std::stoi(b["level"].get<std::string>()), b["type"].get<std::string>(),
                        b["label"].get<std::string>(), std::stoi(b["value"].get<std::string>()),
                        std::stoi(b["total"].get<std::string>())});
    });
}

class PlayerGame : public Game {
  public:
    // The connector is configured with a recorder in place of the network.
    PlayerGame() {
        StartWithAppManager();
        RecordCurrencyLogs(currencyLogs_);
    }

    PlayerData& player() { return *PlayerData::Instance(); }
    HerosData& heroes() { return *HerosData::Instance(); }
    StageData& stages() { return *StageData::Instance(); }
    engine::PreferenceStore& store() { return engine::Prefs::Encrypted(); }

    const std::vector<kits::AnalyticsEvent>& events() {
        return kits::Services::Get().localPushAnalytics()->events();
    }
    void ClearLogs() {
        kits::Services::Get().localPushAnalytics()->ClearEvents();
        currencyLogs_.clear();
    }
    const std::vector<CurrencyLog>& currencyLogs() const { return currencyLogs_; }
    // Now on the app manager's clock (seconds since 1970).
    int Now() { return GameManager::GetCurrentTime(); }
    void Jump(double seconds) { engine().clock().Jump(seconds); }

  private:
    std::vector<CurrencyLog> currencyLogs_;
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
