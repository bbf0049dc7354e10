#include "foundation/foundation.h"

#include "foundation/app_manager.h"
#include "foundation/heros_data.h"
#include "foundation/level_data.h"
#include "foundation/localization.h"
#include "foundation/object_pooler.h"
#include "foundation/player_data.h"
#include "foundation/sound_manager.h"
#include "foundation/stage_data.h"
#include "platform_services/platform_services.h"
#include "screens/screens.h"

void RegisterFoundation(engine::Engine& e) {
    e.RegisterDataLoader([](engine::Engine& engine) {
        LoadPlayerData(engine);
        engine.data().Emplace<StageData>();
        engine.data().Emplace<HerosData>();
        LoadLocalization(engine);
        LoadLevelData(engine);
        LoadPoolTable(engine);
        LoadSoundTable(engine);
        LoadAppManagerSettings(engine);
    });
}

void RegisterGame(engine::Engine& e) {
    RegisterFoundation(e);
    RegisterScreens(e);
    RegisterPlatformServices(e);
}
