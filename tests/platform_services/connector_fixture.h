#pragma once
// The game with its connector configured against a platform-server process of its own (a fresh SQLite store,
// a journal of every accepted body), as the overlay configures it: app 1, version "0.1", device "JP"/"KO".
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/codec/json_record.h"
#include "engine/storage/settings.h"
#include "platform_services/vex_connector.h"
#include "tests/foundation/game_fixture.h"
#include "tests/support/platform_server.h"
#include "tests/support/temp_dir.h"

namespace testplatform {

struct WireLine {
    std::string path;
    std::string body;
};

class ServerGame {
  public:
    ServerGame() {
        game.StartWithAppManager();
        const std::string password = engine::Settings::Get().GetString("platformAppPassword");
        storage = "sqlite:" + (serverDir / "platform.db").string();
        testsupport::SeedPlatformStore(storage, R"({"apps": [{"appid": 1, "password": ")" + password + R"("}],
            "periods": [{"appid": 1, "period": 20, "start": 1767571200, "seconds": 604800}]})");
        server = std::make_unique<testsupport::PlatformServer>(
            storage, std::vector<std::string>{"--journal", (serverDir / "journal").string()});
        connector = VexConnector::Instance();
        connector->settings().rootDocument = server->rootDocument();
        connector->m_HVXAppId = 1;
        connector->m_AppVersion = "0.1";
        connector->m_AppVersionCode = 1;
        connector->m_DeviceCountry = "JP";
        connector->m_DeviceLanguage = "KO";
    }

    testsupport::TempDir serverDir;
    std::string storage;
    std::unique_ptr<testsupport::PlatformServer> server;
    testgame::Game game;
    VexConnector* connector = nullptr;

    // Steps frames until `done` holds, for at most `seconds` of real time.
    bool StepUntil(const std::function<bool()>& done, double seconds = 20) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            game.driver.StepFrames(1);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Configures the connector and finds the server.
    bool Connect() {
        connector->doInit();
        int answers = 0;
        const int id = connector->OnCheckServerConnection.Add([&](bool) { ++answers; });
        connector->SetHVXDebugMode(false);
        const bool ok = StepUntil([&] { return answers > 0; }) && connector->DidIGotServerIP();
        connector->OnCheckServerConnection.Remove(id);
        return ok;
    }

    // The device login: a user id and a session.
    bool SignIn(const std::string& device = "device-under-test") {
        connector->GetUniqID(device, "");
        return StepUntil([&] { return !connector->UniqID().empty(); });
    }

    void Seed(const std::string& json) { testsupport::SeedPlatformStore(storage, json); }

    // The accepted bodies in the order the server took them.
    std::vector<WireLine> Journal() const {
        std::vector<WireLine> out;
        std::ifstream in(serverDir / "journal");
        for (std::string line; std::getline(in, line);) {
            auto j = engine::ParseJson(line);
            if (j) out.push_back({(*j)["path"].get<std::string>(), (*j)["body"].get<std::string>()});
        }
        return out;
    }
    // Waits for `count` journal lines.
    std::vector<WireLine> JournalOf(size_t count) {
        StepUntil([&] { return Journal().size() >= count; }, 20);
        return Journal();
    }
};

}  // namespace testplatform
