/*
 * Builds the title screen in code under one canvas: a background, the title text, and a progress
 * bar made of a track and a fill. The TitleManager on the canvas receives the fill image and
 * drives it once started. The box, dialogue and service parts are built last.
 */
#include "app/title_scene.h"

#include "app/title_manager.h"
#include "engine/storage/settings.h"
#include "engine/ui/ui.h"
#include "foundation/localization.h"
#include "screens/open_box.h"
#include "screens/screens.h"
#include "screens/talk_window.h"
#include "services/services.h"

void BuildTitleScene(bool withGamesService) {
    engine::GameObject* canvas = engine::CreateCanvas("TitleCanvas");
    engine::GameObject* background = engine::CreateUIObject("Background", canvas);
    engine::RectTransform* rt = engine::GetRectTransform(background);
    // Anchors in opposite corners with a zero size delta stretch the background over the whole
    // canvas, whatever its size.
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetSizeDelta({0, 0});
    background->AddComponent<engine::Image>()->sprite = engine::Sprite("bg_title");

    auto* title = engine::CreateUIObject("Title", canvas, {0, 200}, {640, 120})->AddComponent<engine::Text>();
    const Localization* texts = Localization::Instance();
    // Without a Localization instance the title stays empty instead of dereferencing null.
    title->text = texts ? texts->GetString(0) : std::string();
    title->fontSize = 64;
    title->alignment = engine::TextAlign::MiddleCenter;

    engine::GameObject* track = engine::CreateUIObject("BarBack", canvas, {0, -400}, {560, 36});
    track->AddComponent<engine::Image>()->sprite = engine::Sprite("bar_title_back");
    engine::GameObject* fill = engine::CreateUIObject("Bar", track);
    engine::RectTransform* fillRect = engine::GetRectTransform(fill);
    fillRect->SetAnchors({0, 0}, {1, 1});
    // Stretched to the track but 8 units smaller each way: 560 by 36 becomes 552 by 28, which
    // leaves the track visible as a rim.
    fillRect->SetSizeDelta({-8, -8});
    auto* bar = fill->AddComponent<engine::Image>();
    bar->sprite = engine::Sprite("bar_title_fill");
    // The bar needs the filled type, as progress is shown through the fill amount and not by
    // resizing.
    bar->type = engine::Image::Type::Filled;
    bar->fillMethod = engine::FillMethod::Horizontal;

    auto* manager = canvas->AddComponent<TitleManager>();
    manager->bar = bar;
    BuildBoxReveal(screen_order::kBoxReveal);
    BuildTalkWindow(screen_order::kTalk);
    BuildServiceAdapters(withGamesService);
}

void RegisterTitleScene(engine::Engine& e) {
    e.RegisterScene("TitleScene", [](engine::Scene) {
        // The setting is read when the scene is built, not at registration; when it is missing,
        // the scene is built without the games service.
        BuildTitleScene(engine::Settings::Get().GetBool("gamesServicePresent", false));
    });
}
