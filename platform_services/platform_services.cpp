#include "platform_services/platform_services.h"

#include "foundation/content.h"
#include "platform_services/device_locale.h"
#include "platform_services/overlay_data.h"
#include "platform_services/overlay_scene.h"
#include "platform_services/sdk_user_sobj.h"

SDKUserSettings ReadSDKUserSettings(const engine::OrderedJson& json, const DeviceLocale& locale) {
    SDKUserSettings settings;
    // The device's region and language as the object is made; the file may set others.
    settings.DeviceCountry = locale.country;
    settings.DeviceLanguage = locale.language;
    if (engine::Status read = engine::FromJsonValue(json, settings); !read)
        ThrowContentError("sdk_user.json", read.message());
    return settings;
}

void RegisterPlatformServices(engine::Engine& e) {
    e.RegisterDataLoader([](engine::Engine& engine) {
        engine.data().Emplace<SDKUserSObj>(
            ReadSDKUserSettings(ReadContentJson("sdk_user.json"), CurrentDeviceLocale()));
        engine.data().Emplace<HalvexSDK::HalvexSDKData>()->content = HalvexSDK::HalvexSDKData::Read();
    });
    HalvexSDK::RegisterOverlayTemplates(e);
    e.RegisterScene(HalvexSDK::kOverlayScene, [](engine::Scene) { HalvexSDK::BuildOverlayScene(); });
}
