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

void VexConnector::SetCurrencyLog(int level, std::string_view type, std::string_view label, int value,
                                  int total) {
    currencyLogs.push_back({level, std::string(type), std::string(label), value, total});
}
