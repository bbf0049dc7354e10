#include "app/game_app.h"

#include <chrono>
#include <fstream>
#include <iostream>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/boot_scene.h"
#include "engine/engine.h"

namespace app {

namespace {

bool ReadSettings(const std::string& contentDir, nlohmann::json& out) {
    std::ifstream in(contentDir + "/settings.json");
    if (!in) {
        std::cerr << "error: cannot read " << contentDir << "/settings.json\n";
        return false;
    }
    out = nlohmann::json::parse(in, nullptr, false);
    if (out.is_discarded() || !out.is_object()) {
        std::cerr << "error: " << contentDir << "/settings.json is not a JSON object\n";
        return false;
    }
    return true;
}

}  // namespace

int RunGame(const Options& options, const std::string& contentDir) {
    nlohmann::json settings;
    if (!ReadSettings(contentDir, settings)) return 1;
    std::string firstScene = settings.value("firstScene", std::string());

    engine::EngineConfig config;
    config.contentDir = contentDir;
    config.dataDir = options.dataDir;
    config.version = GAME_VERSION;
    engine::Engine e(config);
    // Headless runs keep a simulated clock that starts now and moves with the frames.
    e.clock().UseSimulatedClock(std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count());
    e.clock().UseSystemZone();

    RegisterBootScene(e);
    if (!e.HasScene(firstScene)) {
        std::cerr << "error: settings.json names the first scene '" << firstScene
                  << "', which does not exist\n";
        return 1;
    }
    e.Start(firstScene);

    const double dt = config.fixedDeltaTime;
    long long frame = 0;
    auto next = std::chrono::steady_clock::now();
    while (!e.quitRequested()) {
        if (options.frames && frame >= *options.frames) break;
        e.Step(dt);
        ++frame;
        if (!options.frames) {
            // Without a frame count a headless run keeps real time.
            next += std::chrono::microseconds(static_cast<long long>(dt * 1e6));
            std::this_thread::sleep_until(next);
        }
    }
    return 0;
}

}  // namespace app
