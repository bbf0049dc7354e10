#include "screens/main_menu.h"

#include "engine/render/camera.h"
#include "foundation/game_manager.h"
#include "foundation/localization.h"
#include "foundation/player_data.h"
#include "foundation/sound_manager.h"
#include "foundation/stage_data.h"
#include "modes/idle_mode_manager.h"
#include "modes/research_manager.h"
#include "modes/stage_map.h"
#include "screens/box_data.h"
#include "screens/hero_info.h"
#include "screens/heros_dec.h"
#include "screens/heros_list.h"
#include "screens/open_box.h"
#include "screens/screens.h"
#include "screens/talk_window.h"
#include "screens/ui_parts.h"
#include "services/ad_manager.h"

namespace {
struct MenuState {
    MAINMENU menuState = MAINMENU::Battle;
};
}  // namespace

MAINMENU& MainMenuManager::menuState() {
    return PerEngine<MenuState>().menuState;
}

MainMenuManager::MainMenuManager() {
    RegisterMessage("OnResearch", &MainMenuManager::OnResearch);
    RegisterMessage("OnHeros", &MainMenuManager::OnHeros);
    RegisterMessage("OnBattle", &MainMenuManager::OnBattle);
    RegisterMessage("OnBlockBattle", &MainMenuManager::OnBlockBattle);
}

void MainMenuManager::Awake() {
    if (PlayerData* player = PlayerData::Instance()) {
        player->Load();
        player->isMagicHealer = false;
        player->isMagicTimer = false;
        player->isMagicPower = false;
    }
    if (StageData* stage = StageData::Instance()) stage->Load();
}

void MainMenuManager::Start() {
    if (StageData* stage = StageData::Instance()) stage->mode = StageMode::Research;
    OpenMenu(menuState());
    StartCoroutine(PlayStart());
}

void MainMenuManager::Update() {
    GameManager::UpdateBackKey(nullptr, nullptr);
}

engine::Routine MainMenuManager::PlayStart() {
    // The banner's adapter, which the reward popup's doubling offer also needs loaded.
    ADManager::Instance();
    co_await engine::WaitForSeconds(0.033333335f);
    if (BoxData* boxes = BoxData::Instance()) boxes->CheckRewardBox();
}

void MainMenuManager::OpenMenu(MAINMENU menu) {
    menuState() = menu;
    // The research board stands in the world, under every canvas.
    if (engine::GameObject* bg = background.get()) bg->SetActive(menu != MAINMENU::Research);
    for (int i = 0; i < static_cast<int>(MAINMENU::MAX_NUM); ++i) {
        const bool open = i == static_cast<int>(menu);
        if (static_cast<size_t>(i) < menuList.size())
            if (engine::GameObject* page = menuList[static_cast<size_t>(i)].get()) page->SetActive(open);
        if (static_cast<size_t>(i) < menuSelectRects.size())
            if (engine::GameObject* mark = menuSelectRects[static_cast<size_t>(i)].get())
                mark->SetActive(open);
    }
    if (static_cast<size_t>(menu) < menuList.size())
        if (engine::GameObject* page = menuList[static_cast<size_t>(menu)].get())
            page->SendMessage("Refresh");
}

void MainMenuManager::OnResearch() {
    OpenMenu(MAINMENU::Research);
    if (SoundManager* sound = SoundManager::instance()) sound->PlayOpen();
}

void MainMenuManager::OnHeros() {
    OpenMenu(MAINMENU::Heros);
    if (PlayerData* player = PlayerData::Instance()) player->CheckBadgeOK(CHECKBADGE::homeHeroMenu);
    if (SoundManager* sound = SoundManager::instance()) sound->PlayOpen();
}

void MainMenuManager::OnBattle() {
    OpenMenu(MAINMENU::Battle);
    if (PlayerData* player = PlayerData::Instance()) player->CheckBadgeOK(CHECKBADGE::homeHeroMenu);
    if (SoundManager* sound = SoundManager::instance()) sound->PlayOpen();
}

void MainMenuManager::OnBlockBattle() {
    PlayerData* player = PlayerData::Instance();
    if (!player) return;
    // The block battle plays the selected squad: the entry selects the campaign's, so that the board shows
    // the same heroes whichever screen named a squad last (the hero list names none, the research tab its
    // own, the idle squad carries the holy stones above its heroes).
    player->selectedHeroDecIndex = kBlockBattleSquad;
    if (player->GetDecSlotKey(kBlockBattleSquad, 1).empty()) {
        // A squad without heroes is filled in the squad editor first, whose start leads on; the campaign's
        // chosen stage and wave are recorded unchanged.
        StageData* stage = StageData::Instance();
        if (HerosDecManager* editor = engine::FindObjectOfType<HerosDecManager>())
            editor->Open(StageMode::BlockBattle, stage ? stage->StageIndex() : 1,
                         stage ? stage->WaveIndex() : 1);
        return;
    }
    GameManager::LoadSceneAsync("BlockBattleScene");
}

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
    Button("BlockBattleButton", battle, {0, -460}, {320, 90}, "button_orange", canvas, "OnBlockBattle",
           word("Block Battle"), 34);
    menu->menuList[static_cast<size_t>(MAINMENU::Battle)] = battle;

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
