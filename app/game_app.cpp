#include "app/game_app.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/preference_setup.h"
#include "app/push_file.h"
#include "app/register_game.h"
#include "engine/audio/audio.h"
#include "engine/desktop/desktop_window.h"
#include "engine/desktop/input_replay.h"
#include "engine/desktop/screenshot.h"
#include "engine/desktop/sdl_audio.h"
#include "engine/desktop/software_renderer.h"
#include "engine/render/draw_list.h"
#include "engine/net/device_info.h"
#include "engine/storage/app_folders.h"
#include "engine/storage/settings.h"
#include "foundation/device.h"
#include "kits/services.h"

namespace app {

namespace {

bool ReadSettings(const std::string& contentDir, engine::OrderedJson& out) {
    auto text = engine::ReadTextFile(std::filesystem::path(contentDir) / "settings.json");
    if (!text) {
        std::cerr << "error: cannot read " << contentDir << "/settings.json\n";
        return false;
    }
    auto json = engine::ParseJson(*text);
    if (!json || !json->is_object()) {
        std::cerr << "error: " << contentDir << "/settings.json is not a JSON object\n";
        return false;
    }
    out = std::move(*json);
    return true;
}

double FrameInterval(engine::Engine& e) {
    int fps = e.time().targetFrameRate;
    return 1.0 / (fps > 0 ? fps : 60);
}

// F12 in the window: into the pictures folder.
void SaveKeyScreenshot(engine::Engine& e, const engine::SoftwareRenderer& renderer) {
    std::filesystem::path folder = engine::AppFolders::ForConfig(e.config()).picturesPath();
    int64_t now = e.clock().UtcNowMicros();
    std::filesystem::path file =
        folder / engine::ScreenshotFileName(now, e.clock().LocalOffsetSeconds(now / 1000000));
    std::string error;
    if (engine::SaveScreenshot(renderer, file, &error))
        engine::Log::Info("screenshot saved to " + file.string());
    else
        engine::Log::Warning("screenshot not saved: " + error);
}

// A signal handler can reach nothing but a flag of its own.
std::atomic<bool> stopSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnStopSignal(int) {
    stopSignalled.store(true);
}

}  // namespace

StopSignals::StopSignals() {
    stopSignalled.store(false);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // A second signal ends the process at once, should the frame never end.
    action.sa_flags = SA_RESETHAND;
    // A signal the game was started to ignore (a background job's SIGINT) stays ignored.
    sigaction(SIGINT, nullptr, &oldInt_);
    sigaction(SIGTERM, nullptr, &oldTerm_);
    if (oldInt_.sa_handler != SIG_IGN) sigaction(SIGINT, &action, nullptr);
    if (oldTerm_.sa_handler != SIG_IGN) sigaction(SIGTERM, &action, nullptr);
}

StopSignals::~StopSignals() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
}

bool StopSignals::Received() {
    return stopSignalled.load();
}

int PrepareRun(const Options& options, RunPlan& plan) {
    if (!options.inputFile.empty()) {
        std::string error;
        if (!plan.replay.LoadFile(options.inputFile, &error)) {
            std::cerr << "error: --input " << error << "\n";
            return 2;
        }
    }
    if (!options.pushFile.empty()) {
        auto messages = LoadPushFile(options.pushFile);
        if (!messages) {
            std::cerr << "error: --push " << messages.error().message << "\n";
            return 2;
        }
        plan.pushMessages = std::move(*messages);
    }
    if (!options.screenshotFile.empty()) {
        if (engine::Status target = engine::CheckWriteTarget(options.screenshotFile); !target) {
            std::cerr << "error: --screenshot: " << target.message() << "\n";
            return 2;
        }
    }
    return 0;
}

int RunLoop(engine::Engine& e, const Options& options, std::string_view firstScene, RunPlan* prepared) {
    RunPlan own;
    if (!prepared) {
        if (int rc = PrepareRun(options, own); rc != 0) return rc;
        prepared = &own;
    }
    engine::InputReplay& replay = prepared->replay;

    const engine::EngineConfig& config = e.config();
    std::unique_ptr<engine::DesktopWindow> window;
    if (!options.headless) {
        std::string why;
        window = engine::DesktopWindow::Open("Hero Merge", config.screenWidth, config.screenHeight, &why);
        if (!window) {
            std::cerr << "error: no display: run with --headless, or under xvfb-run (" << why << ")\n";
            return 2;
        }
    }

    // Headless runs draw a frame only when one is asked for (the last, for its screenshot), unless the last
    // frame is only known at quit; a frame drawn alone keeps none of its pictures.
    const bool drawEveryFrame = window || (!options.screenshotFile.empty() && !options.frames);
    engine::SoftwareRendererConfig look{config.contentDir};
    look.keepPictures = drawEveryFrame;
    engine::SoftwareRenderer renderer(look);
    engine::Graphics& graphics = e.System<engine::Graphics>();
    graphics.SetRenderer(&renderer);
    struct Uninstall {
        engine::Graphics& graphics;
        ~Uninstall() { graphics.SetRenderer(nullptr); }
    } uninstall{graphics};

    if (window) {
        e.clock().UseSystemClock();
        e.SetAlwaysDraw(true);
        // Windowed runs play sound; headless runs keep the recording backend.
        e.System<engine::Audio>().SetBackend(std::make_unique<engine::SdlAudioBackend>());
    } else {
        // Headless runs keep a simulated clock that starts now and moves with the frames.
        e.clock().UseSimulatedClock(std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
        if (drawEveryFrame) e.SetAlwaysDraw(true);
    }
    e.clock().UseSystemZone();

    e.Start(firstScene);
    if (!prepared->pushMessages.empty()) {
        // Held by the service until the game listens for messages.
        if (kits::LocalPushAnalytics* push = kits::Services::Of(e).localPushAnalytics())
            for (kits::PushMessage& message : prepared->pushMessages)
                push->ReceiveMessage(std::move(message));
        else
            engine::Log::Warning(
                "--push: the push service in use is not the in-process one; nothing delivered");
    }

    using Clock = std::chrono::steady_clock;
    const double fixedDt = config.fixedDeltaTime;
    long long frame = 0;
    auto last = Clock::now();
    auto nextHeadless = last;
    bool keyScreenshot = false;
    // SIGINT and SIGTERM end the run as closing the window does: the frame ends, the screenshot is saved and
    // the stores close.
    while (!e.quitRequested() && !StopSignals::Received()) {
        if (options.frames && frame >= *options.frames) break;
        double dt = fixedDt;
        auto frameStart = Clock::now();
        if (window) {
            engine::DesktopWindow::Polled polled = window->PollEvents(e.input());
            if (polled.quit) {
                e.RequestQuit();
                break;
            }
            keyScreenshot = keyScreenshot || polled.screenshot;
            if (polled.focused) e.SetFocused(*polled.focused);
            dt = frame == 0
                     ? FrameInterval(e)
                     : std::clamp(std::chrono::duration<double>(frameStart - last).count(), 0.0, 1.0 / 3.0);
            last = frameStart;
        } else if (!options.screenshotFile.empty() && options.frames && frame + 1 == *options.frames) {
            e.RequestDraw();
        }
        replay.QueueUpTo(e.time().frameCount + 1, e.input());
        e.Step(dt);
        ++frame;
        if (window) {
            window->Present(renderer);
            if (keyScreenshot) SaveKeyScreenshot(e, renderer);
            keyScreenshot = false;
            std::this_thread::sleep_until(frameStart + std::chrono::duration_cast<Clock::duration>(
                                                           std::chrono::duration<double>(FrameInterval(e))));
        } else if (!options.frames || options.realtime) {
            // Without a frame count (or with --realtime) a headless run keeps real time.
            nextHeadless += std::chrono::microseconds(static_cast<long long>(dt * 1e6));
            std::this_thread::sleep_until(nextHeadless);
        }
    }

    if (!options.screenshotFile.empty()) {
        // No frame drawn (--frames 0, or a quit before the last frame): draw the model as it stands.
        if (renderer.framesRendered() == 0) renderer.Render(graphics.Collect());
        std::string error;
        if (!engine::SaveScreenshot(renderer, options.screenshotFile, &error)) {
            std::cerr << "error: --screenshot: " << error << "\n";
            return 1;
        }
    }
    return e.exitCode();
}

engine::EngineConfig GameConfig(const Options& options, const std::string& contentDir) {
    engine::EngineConfig config;
    config.contentDir = contentDir;
    config.dataDir = options.dataDir;
    config.version = GAME_VERSION;
    if (options.seed) {
        config.randomSeed = *options.seed;
    } else {
        std::random_device device;
        config.randomSeed = (uint64_t{device()} << 32) ^ device();
    }
    return config;
}

int RunGame(const Options& options, const std::string& contentDir) {
    // From the start on, so that a signal never finds the default action that would kill the game mid-save.
    StopSignals signals;
    engine::OrderedJson settings;
    if (!ReadSettings(contentDir, settings)) return 1;
    if (engine::Status changed = engine::ApplySettingOverrides(settings, options.settingOverrides);
        !changed) {
        std::cerr << "error: --set: " << changed.message() << "\n";
        return 2;
    }
    const auto named = settings.find("firstScene");
    if (named == settings.end() || !named->is_string()) {
        std::cerr << "error: " << (std::filesystem::path(contentDir) / "settings.json").string()
                  << ": \"firstScene\" should name the first scene as a text\n";
        return 1;
    }
    const std::string firstScene = named->get<std::string>();

    // The command line's files are checked before anything in the data folder is touched.
    RunPlan plan;
    if (int rc = PrepareRun(options, plan); rc != 0) return rc;

    engine::EngineConfig config = GameConfig(options, contentDir);
    config.settingOverrides = options.settingOverrides;
    // The desktop stands in for the device, whose screen density is then a setting (the start checks its
    // kind).
    if (const auto dpi = settings.find("screenDpi"); dpi != settings.end() && dpi->is_number())
        config.screenDpi = dpi->get<float>();
    // One game per data folder: two copies writing one store would undo each other's saves. The lock is
    // held until the engine (and with it the stores) is gone.
    const std::filesystem::path folder = engine::AppFolders::ForConfig(config).persistentDataPath();
    auto lock = engine::FileLock::Acquire(folder / kLockFileName);
    if (!lock) {
        if (lock.error().heldElsewhere)
            std::cerr << "error: the game is already running with the data folder " << folder.string()
                      << "\n";
        else
            std::cerr << "error: " << lock.error().message << "\n";
        return 1;
    }
    // Read before the game starts, so that a FIFO or a device in its place stops the start with a message
    // instead of hanging it.
    auto deviceId = engine::LoadOrCreateDeviceId(folder);
    if (!deviceId) {
        std::cerr << "error: " << deviceId.error().message << "\n";
        return 1;
    }

    engine::Engine e(config);
    if (engine::Status stores = InstallPreferenceStores(e); !stores) {
        std::cerr << "error: " << stores.message() << "\n";
        return 1;
    }
    Device::SetUniqueIdentifier(std::move(*deviceId));

    RegisterGame(e);
    if (!e.HasScene(firstScene)) {
        std::cerr << "error: settings.json names the first scene '" << firstScene
                  << "', which does not exist\n";
        return 1;
    }
    return RunLoop(e, options, firstScene, &plan);
}

}  // namespace app
