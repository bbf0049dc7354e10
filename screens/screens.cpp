#include "screens/screens.h"

#include "engine/render/camera.h"
#include "engine/ui/ui.h"
#include "screens/box_data.h"

void RegisterScreens(engine::Engine& e) {
    // The box table's rows arrive with the box screens; until then the table is empty.
    e.RegisterDataLoader([](engine::Engine& engine) { engine.data().Emplace<BoxData>(); });
    // Scaffolding: the main menu issue fills this scene; until then a camera and the scene's name.
    e.RegisterScene("MainMenuScene", [](engine::Scene) {
        engine::GameObject* camera = engine::GameObject::Create("Main Camera");
        camera->SetTag("MainCamera");
        camera->AddComponent<engine::Camera>();
        engine::GameObject* canvas = engine::CreateCanvas("MainMenuCanvas");
        engine::GameObject* label = engine::CreateUIObject("SceneName", canvas);
        engine::GetRectTransform(label)->SetSizeDelta({640, 100});
        auto* text = label->AddComponent<engine::Text>();
        text->text = "MainMenuScene";
        text->fontSize = 48;
        text->alignment = engine::TextAlign::MiddleCenter;
    });
}
