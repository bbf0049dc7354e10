#include "modes/modes.h"

#include "engine/render/camera.h"
#include "engine/ui/ui.h"
#include "modes/block_battle_manager.h"
#include "screens/open_box.h"
#include "screens/screens.h"
#include "screens/talk_window.h"

void RegisterModes(engine::Engine& e) {
    // Scaffolding: the idle battle issue fills this scene; until then a camera and the scene's name.
    e.RegisterScene("IdleBattleScene", [](engine::Scene) {
        engine::GameObject* camera = engine::GameObject::Create("Main Camera");
        camera->SetTag("MainCamera");
        camera->AddComponent<engine::Camera>();
        engine::GameObject* canvas = engine::CreateCanvas("IdleBattleCanvas");
        engine::GameObject* label = engine::CreateUIObject("SceneName", canvas);
        engine::GetRectTransform(label)->SetSizeDelta({640, 100});
        auto* text = label->AddComponent<engine::Text>();
        text->text = "IdleBattleScene";
        text->fontSize = 48;
        text->alignment = engine::TextAlign::MiddleCenter;
        BuildBoxReveal(screen_order::kBoxReveal);
        BuildTalkWindow(screen_order::kTalk);
    });
    e.RegisterScene("StageBattleScene", [](engine::Scene) { BuildStageBattleScene(); });
    e.RegisterScene("BlockBattleScene", [](engine::Scene) { BuildBlockBattleScene(); });
}
