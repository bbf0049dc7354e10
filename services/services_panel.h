#pragma once
// Scaffolding: until the main menu and the settings window are built, a services panel stands on the
// placeholder main menu (added when "MainMenuScene" loads, together with the inbox's gift button and
// message window) with one button per adapter operation and a summary of their states; AdArea keeps it
// above the banner.
#include "engine/core/engine.h"
#include "engine/ui/ui.h"

class ServicesPanel : public engine::Component {
  public:
    ServicesPanel();

    engine::Ref<engine::Text> status;
    int videosPaid = 0;  // "BuySuccess" messages received
    int scorePosted = 0;

    void Update() override;

    // The buttons' operations, by their labels.
    struct Operation {
        const char* label;
        void (*run)(ServicesPanel& panel);
    };
    static const std::vector<Operation>& Operations();
};

// The panel on `canvas`, with the screenshot and share components on it.
ServicesPanel* BuildServicesPanel(engine::GameObject* canvas);
// What the placeholder main menu gets: a canvas with the panel, the gift button and the message window.
void AddServicesToMainMenu();
