#pragma once
// The game with the overlay scene open over its first scene, the connector's requests recorded instead of
// sent and the server's replies fed to its dispatcher by the test. Links the overlay opens are recorded too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/codec/json_record.h"
#include "engine/storage/preference_store.h"
#include "engine/storage/preferences.h"
#include "platform_services/hvx_canvas.h"
#include "platform_services/hvx_sdk_main.h"
#include "platform_services/overlay_kit.h"
#include "platform_services/overlay_scene.h"
#include "platform_services/ui_window_popup.h"
#include "tests/foundation/game_fixture.h"

namespace testoverlay {

// An address nothing answers, so the address lookup fails at once.
inline constexpr const char* kDeadRoot = "http://127.0.0.1:1/zembrix_api.json";

class Overlay {
  public:
    Overlay() { Begin(); }
    // Saves in the folder `dataDir` the test keeps, with the stores on disk: a second Overlay on it is the
    // next run of the game.
    explicit Overlay(const std::filesystem::path& dataDir) : game(testgame::GameConfig(dataDir)) {
        auto encrypted = engine::SqlitePreferenceStore::Open(dataDir / "prefs.db", {});
        auto plain = engine::SqlitePreferenceStore::Open(dataDir / "prefs_plain.db", {});
        EXPECT_TRUE(encrypted && plain);
        if (encrypted && plain)
            game.engine().System<engine::Preferences>().Install(std::move(*encrypted), std::move(*plain));
        Begin();
    }

    void Begin() {
        game.StartWithAppManager();
        game.driver.StepSeconds(1.3);  // the app manager's first fade clears the screen
        settings = engine::FindData<SDKUserSObj>();
        con = VexConnector::Instance();
        con->settings().rootDocument = kDeadRoot;
        con->doInit();
        con->Helper()->SetSender([this](const WWWHelper::Request& r) { sent.push_back(r); });
        HalvexSDK::SetURLOpener([this](const std::string& url) { opened.push_back(url); });
    }

    testgame::Game game;
    SDKUserSObj* settings = nullptr;
    VexConnector* con = nullptr;
    std::vector<WWWHelper::Request> sent;
    std::vector<std::string> opened;

    // Loads the overlay on top and runs its first frames (every start step).
    void Open() {
        engine::SceneManager::LoadSceneAsync(HalvexSDK::kOverlayScene, engine::LoadSceneMode::Additive);
        ASSERT_TRUE(game.driver.StepUntil([] { return Loaded(); }, 30));
        game.driver.StepFrames(2);
    }
    void Close() {
        engine::SceneManager::UnloadSceneAsync(HalvexSDK::kOverlayScene);
        game.driver.StepFrames(2);
    }
    static bool Loaded() { return engine::SceneManager::GetSceneByName(HalvexSDK::kOverlayScene).IsValid(); }

    HVXCanvas* canvas() const { return engine::FindObjectOfType<HVXCanvas>(); }
    HalvexSDK::HVXSDKMain* main() const { return engine::FindObjectOfType<HalvexSDK::HVXSDKMain>(); }
    HalvexSDK::UIWindowRanking* ranking() const {
        return engine::FindObjectOfType<HalvexSDK::UIWindowRanking>();
    }
    HalvexSDK::UIWindowUpdate* update() const {
        return engine::FindObjectOfType<HalvexSDK::UIWindowUpdate>();
    }
    HalvexSDK::UIWindowPopup* popup() const { return engine::FindObjectOfType<HalvexSDK::UIWindowPopup>(); }
    HalvexSDK::UIWindowWrite* write() const { return engine::FindObjectOfType<HalvexSDK::UIWindowWrite>(); }

    // One reply as the server would send it; handled at once.
    void Feed(const std::string& json) { con->OnHttpRequest(json); }
    // The device login as the server answers it: a new id, then the login with it.
    void SignIn(const std::string& id = "U1") {
        Feed(R"({"cmd":"8","result":0,"uniqid":")" + id + R"("})");
        Feed(R"({"cmd":"9","result":0,"uniqid":")" + id + R"("})");
    }

    // The operation numbers sent since the last call.
    std::vector<int> TakeCommands() {
        std::vector<int> out;
        for (const auto& r : sent)
            out.push_back(static_cast<int>(r.cmd));
        sent.clear();
        return out;
    }
    // The body of the last request of that operation.
    engine::OrderedJson LastBody(VexDefine::Command cmd) const {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->cmd == cmd) return *engine::ParseJson(it->body);
        return engine::OrderedJson();
    }

    // A press and release on the middle of an object's rect.
    void ClickOn(engine::GameObject* go) {
        ASSERT_NE(go, nullptr);
        const engine::Rect r = engine::GetRectTransform(go)->worldRect();
        game.driver.Click(r.center());
    }
    void Type(engine::InputField* field, const std::string& text) {
        ASSERT_NE(field, nullptr);
        field->SetText(text);
    }
    // The texts of the visible UI below an object.
    static std::string Texts(const engine::GameObject* root) { return engine::DumpUI(root); }
};

}  // namespace testoverlay
