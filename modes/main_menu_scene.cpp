// The scene "MainMenuScene": the menu's pages come from the screens, the modes and the services.
#include "modes/main_menu_scene.h"

#include "board/block_manager.h"
#include "engine/audio/audio.h"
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
#include "screens/screen_entries.h"
#include "screens/screens.h"
#include "screens/setting_manager.h"
#include "screens/shop_window.h"
#include "screens/talk_window.h"
#include "screens/top_bar.h"
#include "services/ad_manager.h"
#include "services/gift_manager.h"

namespace {

using namespace ui_parts;

constexpr int kInboxOrder = 25;  // the message window: over the hero detail, under the box reveal
constexpr float kTabWidth = 144;
constexpr float kTabBarHeight = 130;

// The battle tab: the league card's place at the top, the mode chooser with its idle button, the idle
// entry panel, and the block battle's entry, which no other screen leads to.
engine::GameObject* BuildBattlePage(MainMenuManager* menu, engine::GameObject* pages,
                                    const std::function<std::string(const char*)>& word) {
    engine::GameObject* battle = Cover("BattlePage", pages);
    Box("LeagueSlot", battle, {0, 375}, {680, 220});
    menu->stageMap = BuildBattlePanel(battle);
    BuildIdleModePanel(battle, {0, -390});
    // No screen of the game opens the block battle: this button is its only way in.
    Button("BlockBattleButton", battle, {0, -235}, {220, 80}, "button_orange", menu->gameObject(),
           "OnBlockBattle", word("Block Battle"), 28);
    return battle;
}

// The social tab: the platform-services overlay and the inbox's gift button; the inbox's message window
// lies over every tab.
engine::GameObject* BuildSocialPage(MainMenuManager* menu, engine::GameObject* pages,
                                    const std::function<std::string(const char*)>& word) {
    engine::GameObject* social = Cover("SocialPage", pages);
    Label(Box("Title", social, {0, 480}, {600, 70}), word("Social"), 44);
    Button("OverlayButton", social, {0, 200}, {420, 120}, "button_blue", menu->gameObject(),
           "DoOpenHalvexHome", word("Community"), 38);
    engine::Button* gift =
        Button("GiftButton", social, {0, 30}, {420, 120}, "btn_gift", nullptr, {}, word("Gifts"), 38);
    BuildGiftManager(Canvas("InboxCanvas", kInboxOrder), gift);
    return social;
}

}  // namespace

void BuildMainMenuScene() {
    engine::GameObject* camera = engine::GameObject::Create("Main Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<engine::Camera>();

    engine::GameObject* root = Canvas("MainMenuCanvas", 0);
    engine::GameObject* background = Cover("Background", root);
    Picture(background, "bg_menu");
    // The menu's interface, its bottom kept above the banner.
    engine::GameObject* canvas = Cover("Menu", root);
    canvas->AddComponent<AdArea>()->canvasWidth = static_cast<float>(engine::Screen::width());
    auto* menu = canvas->AddComponent<MainMenuManager>();
    menu->canvas = root;
    menu->background = background;
    menu->bgmClip = engine::AudioClip::Find("bgm_menu");
    const Localization* texts = Localization::Instance();
    const std::function<std::string(const char*)> word = [texts](const char* english) {
        return texts ? texts->GetString(english) : std::string(english);
    };

    engine::GameObject* pages = Cover("Pages", canvas);
    engine::GetRectTransform(pages)->SetOffsetMin({0, kTabBarHeight});
    engine::GetRectTransform(pages)->SetOffsetMax({0, -kTopBarHeight});  // under the top bar
    menu->menuUI = pages;
    auto page = [&](MAINMENU tab) -> engine::Ref<engine::GameObject>& {
        return menu->menuList[static_cast<size_t>(tab)];
    };
    menu->menuList.resize(static_cast<size_t>(MAINMENU::MAX_NUM));
    menu->menuSelectRects.resize(static_cast<size_t>(MAINMENU::MAX_NUM));
    // Before the research page, whose skill buttons find the menu's shop.
    ShopManager* shop = BuildShopWindow(pages);
    menu->shop = shop;
    ResearchManager* research = BuildResearchPage(pages);
    page(MAINMENU::Research) = research->gameObject();
    if (research->blockManager) menu->blockManager = research->blockManager->gameObject();
    page(MAINMENU::Heros) = BuildHerosPage(pages)->gameObject();
    page(MAINMENU::Battle) = BuildBattlePage(menu, pages, word);
    page(MAINMENU::Shop) = shop->gameObject();
    page(MAINMENU::Social) = BuildSocialPage(menu, pages, word);
    GameHooks::Get().buildArenaMenu(page(MAINMENU::Battle).get(), root);

    engine::GameObject* bar = Box("TabBar", canvas, {0, 0}, {720, kTabBarHeight});
    engine::RectTransform* barRect = engine::GetRectTransform(bar);
    barRect->SetAnchors({0.5f, 0}, {0.5f, 0});
    barRect->SetAnchoredPosition({0, kTabBarHeight * 0.5f});
    Picture(bar, "panel_tabs", true);
    menu->menuMenu = bar;
    struct Tab {
        MAINMENU menu;
        const char* method;
        const char* text;
        int badge;  // -1: none
        bool locked;
    };
    const Tab tabs[] = {{MAINMENU::Research, "OnResearch", "Research", 1, true},
                        {MAINMENU::Heros, "OnHeros", "Heroes", 2, true},
                        {MAINMENU::Battle, "OnBattle", "Battle", 0, false},
                        {MAINMENU::Shop, "OnShop", "Shop", 3, true},
                        {MAINMENU::Social, "OnSocial", "Social", -1, true}};
    menu->menuBadges.resize(4);
    for (size_t i = 0; i < std::size(tabs); ++i) {
        const Tab& tab = tabs[i];
        const engine::Vector2 at{(static_cast<float>(i) - 2) * kTabWidth, 0};
        const engine::Vector2 size{kTabWidth - 8, 110};
        engine::Button* button = Button(tab.method, bar, at, size, "button_tab", canvas, tab.method);
        engine::GameObject* mark = Cover("Selected", button->gameObject());
        Picture(mark, "button_tab_selected");
        menu->menuSelectRects[static_cast<size_t>(tab.menu)] = mark;
        ChildLabel(button->gameObject(), word(tab.text), 26);
        if (tab.badge >= 0) {
            engine::GameObject* badge =
                Box(std::string(tab.method) + "Badge", bar, {at.x + size.x * 0.5f - 18, 38}, {30, 30});
            Picture(badge, "badge_red");
            menu->menuBadges[static_cast<size_t>(tab.badge)] = badge;
        }
        // Over the button, it takes its taps while the player is new.
        if (tab.locked) {
            engine::GameObject* lock = Box(std::string(tab.method) + "Lock", bar, at, size);
            Picture(lock, "button_gray", true);
            Picture(Box("Icon", lock, {0, 0}, {40, 40}), "icon_lock");
            menu->menuLocks.emplace_back(lock);
        }
    }

    BuildTopBar(screen_order::kTopBar, screen_order::kLevelUp);
    BuildSquadEditor(screen_order::kSquadEditor);
    menu->heroInfoPopup = BuildHeroInfoPopup(screen_order::kHeroInfo)->gameObject();
    BuildSettingWindow(screen_order::kSettings);
    BuildBoxReveal(screen_order::kBoxReveal);
    BuildTalkWindow(screen_order::kTalk);
}
