/*
 * Listens for scene loads and gives the main menu a button that opens the settings window.
 */
#include "tests/sandbox/setting_sandbox.h"

#include "foundation/ui_parts.h"
#include "screens/setting_manager.h"

void RegisterSettingSandbox(engine::Engine& e) {
    e.AddSceneLoaded([](engine::Scene scene, engine::LoadSceneMode) {
        if (scene.name() != "MainMenuScene") return;
        // Under the window's canvas, so that the open window covers it.
        engine::GameObject* canvas = ui_parts::Canvas("SettingSandboxCanvas", 25);
        engine::GameObject* top = ui_parts::Box("Top", canvas, {0, 0}, {720, 1280});
        engine::Button* open = ui_parts::Button("SettingsButton", top, {-250, 600}, {200, 64}, "button_blue",
                                                nullptr, {}, "Settings");
        // The manager is looked up at the click, so it need not exist yet when the scene loads.
        open->onClick.AddListener([] { SettingManager::Instance()->Open(); });
    });
}
