#pragma once
// The platform-services server connector. Scaffolding: the user id and the request surface the game
// calls are here; the configuration, the server protocol and the requests come with the platform-services
// client.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"

class VexConnector : public engine::Component {
  public:
    // Made on first use, on an object of its own that survives scene changes; never null.
    static VexConnector* Instance();

    // The user id the server issued; empty until the device login has succeeded.
    const std::string& UniqID() const { return uniqID_; }
    void SetUniqID(std::string id) { uniqID_ = std::move(id); }

    // The currency log (command 23); its reply is not awaited and a failure is dropped.
    void SetCurrencyLog(int level, std::string_view type, std::string_view label, int value, int total);

    struct CurrencyLog {
        int level = 0;
        std::string type;
        std::string label;
        int value = 0;
        int total = 0;
        bool operator==(const CurrencyLog&) const = default;
    };
    // The currency logs asked for, kept until the client posts them.
    std::vector<CurrencyLog> currencyLogs;

  private:
    std::string uniqID_;
};
