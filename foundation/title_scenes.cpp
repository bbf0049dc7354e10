/*
 * Registers and builds the opening scene: the app manager and top banner come first, then a loader
 * object whose DoLoading is named as the call on start.
 */
#include "foundation/title_scenes.h"

#include "engine/ui/ui.h"
#include "foundation/app_manager.h"
#include "foundation/loading_manager.h"

void BuildLoadingScene() {
    BuildAppManager();
    BuildTopBanner();
    engine::GameObject* loader = engine::GameObject::Create("LoadingManager");
    loader->AddComponent<LoadingManager>();
    auto* call = loader->AddComponent<InvokeOnStart>();
    call->target = loader;
    call->method = "DoLoading";
}

void RegisterLoadingScene(engine::Engine& e) {
    e.RegisterScene("LoadingScene", [](engine::Scene) { BuildLoadingScene(); });
}
