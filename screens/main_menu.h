#pragma once
// The main menu, the hub between battles: five tabs (the research board, the heroes, the battle modes, the
// shop and the social tab), one open at a time and remembered for the whole run, badges on the tab buttons,
// lock covers while the player is new, and a start that waits for the pools, shows the banner, raises the
// menu's dialogue event, offers the rate prompt and opens the pending rewards.
#include <string>
#include <vector>

#include "engine/ui/ui.h"
#include "foundation/singletons.h"

class PlayerData;
class ShopManager;
namespace engine {
struct AudioClip;
}

enum class MAINMENU { Research = 0, Heros = 1, Battle = 2, Shop = 3, Social = 4, MAX_NUM = 5 };

class MainMenuManager : public MonoSingleton<MainMenuManager> {
  public:
    MainMenuManager();

    // The open tab, kept for the whole run; Battle when the app starts.
    static MAINMENU& menuState();

    PlayerData* playerData = nullptr;                              // the loaded player state when not set
    engine::Ref<engine::GameObject> menuMenu;                      // the tab bar
    engine::Ref<engine::GameObject> menuUI;                        // the menu's interface root
    std::vector<engine::Ref<engine::GameObject>> menuList;         // the pages, by tab
    std::vector<engine::Ref<engine::GameObject>> menuSelectRects;  // the tab buttons' marks, by tab
    // Badges 0 to 3, for the counters homeBattleMenu, homeBookMenu, homeHeroMenu and homeShopMenu.
    std::vector<engine::Ref<engine::GameObject>> menuBadges;
    std::vector<engine::Ref<engine::GameObject>> menuLocks;  // shown while the highest stage is below 2
    engine::Ref<engine::GameObject> stageMap;                // hidden at start
    engine::Ref<engine::GameObject> canvas;
    engine::Ref<engine::GameObject> blockManager;  // the research tab's board
    engine::Ref<engine::GameObject> heroInfoPopup;
    engine::Ref<ShopManager> shop;
    const engine::AudioClip* bgmClip = nullptr;
    engine::Ref<engine::GameObject> background;  // hidden on the research tab, whose board lies behind it

    // Loads the player state and the stage progress, and clears the magic-item flags.
    void Awake() override;
    void Start() override;
    // The back key with no window open offers to quit.
    void Update() override;

    void OpenMenu(MAINMENU menu);
    void CloseMenu();
    void OnResearch();
    void OnHeros();
    void OnBattle();
    // The shop's own title page.
    void OnShop();
    // The shop as it was left (`menu` is not used).
    void OnShop(const std::string& menu);
    void OnSocial();
    void OnGoldPlus();
    void OnGemPlus();
    // The platform-services overlay over the menu, on its home window.
    void DoOpenHalvexHome();

    // The squad the block battle plays: the stage campaign's.
    static constexpr int kBlockBattleSquad = 1;
    // The block battle button: no screen of the game leads into the block battle, so the battle tab keeps
    // this button as its way in; through the squad editor while the squad has no hero.
    void OnBlockBattle();

  private:
    engine::Routine PlayStart();
    PlayerData* Player() const;
    void ShowBadges();
};
