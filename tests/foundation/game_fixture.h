#pragma once
// A fresh engine with the whole game registered, saves in a folder of its own, a known device, and a
// first scene that builds the app manager as the real first scene does.
#include <filesystem>
#include <string>
#include <vector>

#include "app/register_game.h"
#include "engine/audio/audio.h"
#include "engine/storage/preferences.h"
#include "foundation/app_manager.h"
#include "foundation/device.h"
#include "foundation/game_manager.h"
#include "foundation/object_pooler.h"
#include "foundation/sound_manager.h"
#include "tests/support/driver.h"
#include "tests/support/temp_dir.h"

namespace testgame {

inline engine::EngineConfig GameConfig(const std::filesystem::path& dataDir) {
    engine::EngineConfig c = testsupport::DefaultTestConfig();
    c.dataDir = dataDir;
    return c;
}

class Game {
  public:
    explicit Game(engine::EngineConfig config) : driver(config) { Setup(); }
    Game() : driver(GameConfig(dir.path())) { Setup(); }

    testsupport::TempDir dir;
    testsupport::Driver driver;
    std::vector<std::string> errors;  // errors and warnings logged

    engine::Engine& engine() { return driver.engine(); }
    void LoadData() { engine().LoadData(); }
    PoolTable& pools() {
        LoadData();
        return *engine::FindData<PoolTable>();
    }

    // "First" builds the app manager (and whatever `more` adds); it is started at once.
    void StartWithAppManager(std::function<void()> more = {}) {
        driver.RegisterScene("First", [more](engine::Scene) {
            BuildAppManager();
            if (more) more();
        });
        driver.Start("First");
    }

    // Clip names started on the recording backend since the last call.
    std::vector<std::string> TakePlayed() {
        std::vector<std::string> out;
        auto* rec = engine().System<engine::Audio>().recording();
        for (const auto& r : rec->log())
            if (r.action == engine::RecordingAudioBackend::Action::Play) out.push_back(r.clip);
        rec->ClearLog();
        return out;
    }

  private:
    void Setup() {
        RegisterGame(engine());
        Device::SetLanguage(engine::SystemLanguage::English);
        Device::SetUniqueIdentifier("device-under-test");
        engine().SetLogSink([this](engine::LogLevel level, std::string_view m) {
            if (level != engine::LogLevel::Info) errors.emplace_back(m);
        });
    }
};

}  // namespace testgame
