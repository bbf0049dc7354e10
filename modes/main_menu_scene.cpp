// The scene "MainMenuScene": the menu's pages come from the screens and the modes.
#include "modes/main_menu_scene.h"

#include "engine/render/camera.h"
#include "foundation/game_hooks.h"
#include "foundation/localization.h"
#include "foundation/ui_parts.h"
#include "modes/idle_mode_manager.h"
#include "modes/research_manager.h"
#include "modes/stage_map.h"
#include "screens/hero_info.h"
#include "screens/heros_dec.h"
#include "screens/heros_list.h"
#include "screens/main_menu.h"
#include "screens/open_box.h"
#include "screens/screens.h"
#include "screens/talk_window.h"

void BuildMainMenuScene() {
    using namespace ui_parts;
    engine::GameObject* camera = engine::GameObject::Create("Main Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<engine::Camera>();

    engine::GameObject* canvas = Canvas("MainMenuCanvas", 0);
    engine::GameObject* background = Cover("Background", canvas);
    Picture(background, "bg_menu");
    auto* menu = canvas->AddComponent<MainMenuManager>();
    menu->background = background;
    const Localization* texts = Localization::Instance();
    auto word = [&](const char* english) { return texts ? texts->GetString(english) : std::string(english); };

    engine::GameObject* pages = Box("Pages", canvas, {0, 65}, {720, 1150});
    menu->menuList.resize(static_cast<size_t>(MAINMENU::MAX_NUM));
    menu->menuSelectRects.resize(static_cast<size_t>(MAINMENU::MAX_NUM));
    menu->menuList[static_cast<size_t>(MAINMENU::Research)] = BuildResearchPage(pages)->gameObject();
    menu->menuList[static_cast<size_t>(MAINMENU::Heros)] = BuildHerosPage(pages)->gameObject();

    engine::GameObject* battle = Cover("BattlePage", pages);
    BuildBattlePanel(battle);
    // Scaffolding: the idle entry panel stands in for the chooser's own idle button until the main menu
    // gives the idle run its place.
    if (engine::Transform* chooserIdle = battle->transform()->Find("StageMode/IdleButton"))
        chooserIdle->gameObject()->SetActive(false);
    BuildIdleModePanel(battle, {0, -305});
    Button("BlockBattleButton", battle, {-100, -460}, {320, 90}, "button_orange", canvas, "OnBlockBattle",
           word("Block Battle"), 34);
    // Scaffolding: the lobby issue removes this; until then it is the way into an arena duel.
    engine::Button* arena = Button("ArenaButton", battle, {180, -460}, {200, 90}, "button_orange", nullptr,
                                   {}, word("Arena"), 30);
    arena->onClick.AddListener([] {
        if (HerosDecManager* editor = engine::FindObjectOfType<HerosDecManager>())
            editor->Open(StageMode::ArenaBattle, 0, 0);
    });
    menu->menuList[static_cast<size_t>(MAINMENU::Battle)] = battle;
    GameHooks::Get().buildArenaMenu(battle, canvas);

    engine::GameObject* bar = Box("TabBar", canvas, {0, -575}, {720, 130});
    Picture(bar, "panel_tabs", true);
    struct Tab {
        MAINMENU menu;
        const char* method;
        const char* text;
        float x;
    };
    for (const Tab& tab :
         {Tab{MAINMENU::Research, "OnResearch", "Research", -235},
          Tab{MAINMENU::Heros, "OnHeros", "Heroes", 0}, Tab{MAINMENU::Battle, "OnBattle", "Battle", 235}}) {
        engine::Button* button =
            Button(std::string(tab.method), bar, {tab.x, 0}, {220, 100}, "button_tab", canvas, tab.method);
        engine::GameObject* mark = Cover("Selected", button->gameObject());
        Picture(mark, "button_tab_selected");
        menu->menuSelectRects[static_cast<size_t>(tab.menu)] = mark;
        ChildLabel(button->gameObject(), word(tab.text), 34);
    }

    BuildSquadEditor(screen_order::kSquadEditor);
    BuildHeroInfoPopup(screen_order::kHeroInfo);
    BuildBoxReveal(screen_order::kBoxReveal);
    BuildTalkWindow(screen_order::kTalk);
}
