#include "platform_services/vex_connector.h"

#include "foundation/engine_local.h"

namespace {
struct ConnectorState {
    engine::Ref<VexConnector> instance;
};
}  // namespace

VexConnector* VexConnector::Instance() {
    auto& instance = PerEngine<ConnectorState>().instance;
    if (!instance) {
        engine::GameObject* go = engine::GameObject::Create("VexConnector");
        engine::DontDestroyOnLoad(go);
        instance = go->AddComponent<VexConnector>();
    }
    return instance.get();
}

void VexConnector::SetCurrencyLog(int, std::string_view, std::string_view, int, int) {}
