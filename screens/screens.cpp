#include "screens/screens.h"

#include "screens/box_data.h"
#include "screens/main_menu.h"
#include "screens/talk_manager.h"

void RegisterScreens(engine::Engine& e) {
    e.RegisterDataLoader([](engine::Engine& engine) {
        LoadBoxData(engine);
        LoadTalkEventData(engine);
    });
    e.RegisterScene("MainMenuScene", [](engine::Scene) { BuildMainMenuScene(); });
}
