/*
 * Connects the platform-services client to the engine. The hooks handed to GameHooks forward to
 * the VexConnector singleton when they are called, and the data loader reads the JSON content into
 * the engine's data store when the engine runs it. The overlay's templates are registered at once,
 * while its scene is built by a callback.
 */
#include "platform_services/platform_services.h"

#include "foundation/content.h"
#include "foundation/game_hooks.h"
#include "foundation/sdk_user_sobj.h"
#include "platform_services/device_locale.h"
#include "platform_services/overlay_data.h"
#include "platform_services/overlay_scene.h"
#include "platform_services/vex_connector.h"

SDKUserSettings ReadSDKUserSettings(const engine::OrderedJson& json, const DeviceLocale& locale) {
    SDKUserSettings settings;
    // The device's region and language as the object is made; the file may set others.
    settings.DeviceCountry = locale.country;
    settings.DeviceLanguage = locale.language;
    // Runs after the locale values are set, so what the file gives replaces them. A failed read
    // goes to ThrowContentError with the file's name and the reader's message.
    if (engine::Status read = engine::FromJsonValue(json, settings); !read)
        ThrowContentError("sdk_user.json", read.message());
    return settings;
}

void RegisterPlatformServices(engine::Engine& e) {
    GameHooks& hooks = GameHooks::Of(e);
    hooks.platformUniqId = [] { return VexConnector::Instance()->UniqID(); };
    hooks.platformCurrencyLog = [](int level, std::string_view type, std::string_view label, int value,
                                   int total) {
        VexConnector::Instance()->SetCurrencyLog(level, type, label, value, total);
    };
    // Called for the effect of Instance() alone; the result is dropped.
    hooks.platformConnect = [] { VexConnector::Instance(); };
    e.RegisterDataLoader([](engine::Engine& engine) {
        engine.data().Emplace<SDKUserSObj>(
            ReadSDKUserSettings(ReadContentJson("sdk_user.json"), CurrentDeviceLocale()));
        engine.data().Emplace<HalvexSDK::HalvexSDKData>()->content = HalvexSDK::HalvexSDKData::Read();
    });
    HalvexSDK::RegisterOverlayTemplates(e);
    e.RegisterScene(HalvexSDK::kOverlayScene, [](engine::Scene) { HalvexSDK::BuildOverlayScene(); });
}
