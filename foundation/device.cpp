/*
 * Keeps the language and the device id per engine and looks each one up at its first request. A
 * value set before that request prevents the lookup; one set later replaces the result.
 */
#include "foundation/device.h"

#include <optional>

#include "engine/core/engine.h"
#include "engine/storage/app_folders.h"
#include "foundation/engine_local.h"

namespace {
struct DeviceState {
    std::optional<engine::SystemLanguage> language;
    std::optional<std::string> uniqueId;
};
DeviceState& State() {
    return PerEngine<DeviceState>();
}
}  // namespace

engine::SystemLanguage Device::Language() {
    if (!State().language) State().language = engine::DeviceLanguage();
    return *State().language;
}

void Device::SetLanguage(engine::SystemLanguage language) {
    State().language = language;
}

std::string Device::UniqueIdentifier() {
    if (!State().uniqueId) {
        auto folders = engine::AppFolders::ForConfig(engine::Engine::Get().config());
        auto id = engine::LoadOrCreateDeviceId(folders.persistentDataPath());
        if (!id) engine::Log::Error("no device id: " + id.error().message);
        // A failure is kept as an empty id, so the load is tried and logged once, not at every
        // call.
        State().uniqueId = id ? *id : std::string();
    }
    return *State().uniqueId;
}

void Device::SetUniqueIdentifier(std::string id) {
    State().uniqueId = std::move(id);
}
