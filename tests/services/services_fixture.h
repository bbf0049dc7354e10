#pragma once
// The game with its app manager and the outside-service adapters (the games service's too) over the
// in-process kits, saves in a folder of its own; a renderer that keeps a plain picture, so that screen
// captures have pixels.
#include <functional>
#include <string>
#include <vector>

#include "engine/render/draw_list.h"
#include "foundation/player_data.h"
#include "kits/services.h"
#include "platform_services/vex_connector.h"
#include "screens/open_box.h"
#include "screens/screens.h"
#include "screens/talk_manager.h"
#include "screens/talk_window.h"
#include "services/ad_manager.h"
#include "services/facebook_manager.h"
#include "services/firebase_manager.h"
#include "services/gift_data.h"
#include "services/gpg_manager.h"
#include "services/notification_manager.h"
#include "services/services.h"
#include "tests/foundation/player_fixture.h"

namespace servicestest {

// Draws nothing; its "frame" is the screen in one colour.
class PlainRenderer : public engine::Renderer {
  public:
    PlainRenderer(int width, int height) : width_(width), height_(height) {}
    void Render(const engine::DrawList&) override { ++frames; }
    void CaptureInto(engine::Texture2D& out) const override {
        out.Resize(width_, height_);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                out.SetPixel(x, y, engine::Color(0.2f, 0.4f, 0.6f, 1.0f));
    }
    int frames = 0;

  private:
    int width_, height_;
};

class ServicesGame : public testgame::Game {
  public:
    ServicesGame() = default;
    explicit ServicesGame(engine::EngineConfig config) : Game(std::move(config)) {}

    // The first scene as the title has it: the app manager, whatever `before` sets up, the reward popup,
    // the talk window and the adapters. The connector records the currency logs in place of the network.
    void Start(std::function<void()> before = {}, bool withGamesService = true) {
        StartWithAppManager([before, withGamesService] {
            if (before) before();
            BuildBoxReveal(screen_order::kBoxReveal);
            BuildTalkWindow(screen_order::kTalk);
            BuildServiceAdapters(withGamesService);
        });
        RecordCurrencyLogs();
    }
    void RecordCurrencyLogs() { testgame::RecordCurrencyLogs(currencyLogs_); }
    bool StepUntil(const std::function<bool()>& done, int frames = 600) {
        return driver.StepUntil(done, frames);
    }
    void Step(int frames = 1) { driver.StepFrames(frames); }

    static kits::Services& kits() { return kits::Services::Get(); }
    static kits::LocalGamesService& games() { return *kits().localGamesService(); }
    static kits::LocalPushAnalytics& push() { return *kits().localPushAnalytics(); }
    static kits::LocalSocialNetwork& social() { return *kits().localSocialNetwork(); }
    static kits::LocalAdvertising& ads() { return *kits().localAdvertising(); }
    static kits::LocalDeviceBridge& device() { return *kits().localDeviceBridge(); }
    static PlayerData& player() { return *PlayerData::Instance(); }
    static GiftData& inbox() { return *GiftData::Instance(); }
    static engine::PreferenceStore& store() { return engine::Prefs::Encrypted(); }
    std::vector<testgame::CurrencyLog>& currencyLogs() { return currencyLogs_; }
    // The talk event the adapters last asked for (0: none), and whether it still shows.
    static int talkAsked() { return TalkManager::Instance()->talkKey; }
    static bool talkShown() { return TalkManager::isPlay(); }
    // The reward popup's screen, and its close button.
    static bool rewardShown() { return OpenBoxManager::isPlay(); }
    static void CloseReward() { engine::FindObjectOfType<OpenBoxManager>(true)->Close(); }

  private:
    std::vector<testgame::CurrencyLog> currencyLogs_;
};

}  // namespace servicestest
