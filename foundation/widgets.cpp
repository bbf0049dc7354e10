/*
 * Small components that pass their work on to GameManager, the scene manager or the label they
 * hold.
 */
#include "foundation/widgets.h"

#include "foundation/game_manager.h"
#include "foundation/player_data.h"

void PopupBackKey::Update() {
    GameManager::UpdateBackKey(gameObject(), nullptr);
}

void PopupBackButton::Update() {
    GameManager::UpdateBackKey(targetObject.get(), function ? function->c_str() : nullptr);
}

SceneClose::SceneClose() {
    // By-name listeners look for this string, so keep it in step with them.
    RegisterMessage("DoUnloadScene", &SceneClose::DoUnloadScene);
}

void SceneClose::DoUnloadScene() {
    engine::SceneManager::UnloadSceneAsync(sceneName);
}

void VersionProperty::Update() {
    engine::Text* label = Text.get();
    PlayerData* player = PlayerData::Instance();
    // Until PlayerData exists, the label keeps its text.
    if (!label || !player) return;
    label->text =
        "Ver " + engine::Application::version() + " (" + std::to_string(player->bundleVersionCode) + ")";
}
