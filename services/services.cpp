#include "services/services.h"

#include "engine/storage/settings.h"
#include "foundation/content.h"
#include "kits/services.h"

void RegisterServices(engine::Engine& e) {
    e.RegisterDataLoader([](engine::Engine& engine) {
        auto local = kits::LocalServicesSettings::FromSettings(engine::Settings::Get().json());
        if (!local) ThrowContentError("settings.json", local.error().message);
        kits::Services::Of(engine).UseLocal(*local);
        auto realtime = kits::RealtimeSettings::FromSettings(engine::Settings::Get().json());
        if (!realtime) ThrowContentError("settings.json", realtime.error().message);
        kits::Services::Of(engine).SetRealtimeSettings(*realtime);
    });
}
