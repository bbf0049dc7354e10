#include "platform_services/platform_services.h"

#include "foundation/content.h"
#include "platform_services/sdk_user_sobj.h"

void RegisterPlatformServices(engine::Engine& e) {
    e.RegisterDataLoader([](engine::Engine& engine) {
        engine.data().Emplace<SDKUserSObj>(ReadContentRecord<SDKUserSettings>("sdk_user.json"));
    });
    // The overlay is loaded on top of the game's scene. Scaffolding: empty until the overlay's screens
    // are built.
    e.RegisterScene("HalvexSDK_Home", [](engine::Scene) {});
}
