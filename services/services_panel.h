#pragma once
// Scaffolding: until the settings window is built, the main menu carries (added when "MainMenuScene" loads)
// a services panel, opened and closed by a small button at the top, with one button per adapter operation
// and a summary of their states, which AdArea keeps above the banner.
#include "engine/core/engine.h"
#include "engine/ui/ui.h"

class ScreenCaptureManager;
class AndroidScreenShareManager;

class ServicesPanel : public engine::Component {
  public:
    ServicesPanel();

    engine::Ref<engine::Text> status;
    engine::Ref<ScreenCaptureManager> capture;  // on the canvas, so a capture outlives a closed panel
    engine::Ref<AndroidScreenShareManager> share;
    int videosPaid = 0;  // "BuySuccess" messages received
    int scorePosted = 0;

    // The back key while open, and the summary.
    void Update() override;

    // The buttons' operations, by their labels.
    struct Operation {
        const char* label;
        void (*run)(ServicesPanel& panel);
    };
    static const std::vector<Operation>& Operations();
};

// The panel on `canvas` (hidden), the button that opens and closes it, and the screenshot and share
// components on the canvas.
ServicesPanel* BuildServicesPanel(engine::GameObject* canvas);
// What the main menu gets: a canvas with the panel.
void AddServicesToMainMenu();
