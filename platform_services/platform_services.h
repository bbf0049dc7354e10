#pragma once
#include "engine/codec/json_record.h"
#include "engine/core/engine.h"
#include "foundation/sdk_user_sobj.h"
#include "platform_services/device_locale.h"

// The platform-services client's data loaders, templates and scenes.
void RegisterPlatformServices(engine::Engine& e);
// The shared settings from the content of data/sdk_user.json, over the device's region and language.
SDKUserSettings ReadSDKUserSettings(const engine::OrderedJson& json, const DeviceLocale& locale);
