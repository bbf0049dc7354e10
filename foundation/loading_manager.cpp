/*
 * Registers the scene loader under a message name, so a component holding only strings can start
 * it.
 */
#include "foundation/loading_manager.h"

LoadingManager::LoadingManager() {
    RegisterMessage("DoLoading", &LoadingManager::DoLoading);
}

void LoadingManager::DoLoading() {
    engine::SceneManager::LoadScene("TitleScene");
}

void InvokeOnStart::Start() {
    if (engine::GameObject* go = target.get()) go->SendMessage(method);
}
