#pragma once
// The main menu, the hub between battles. Scaffolding: three of its five tabs (the research board, heroes,
// and a battle tab with the mode chooser and the stage map) and the part of its start that opens the pending
// rewards; the tab bar with badges and locks, the music, the banner, the menu tutorial, the rate prompt and
// the other tabs come with the main menu.
#include <vector>

#include "engine/ui/ui.h"
#include "foundation/singletons.h"

enum class MAINMENU { Research = 0, Heros = 1, Battle = 2, Shop = 3, Social = 4, MAX_NUM = 5 };

class MainMenuManager : public MonoSingleton<MainMenuManager> {
  public:
    MainMenuManager();

    // The open tab, kept for the whole run; Battle when the app starts.
    static MAINMENU& menuState();

    std::vector<engine::Ref<engine::GameObject>> menuList;         // the pages, by tab
    std::vector<engine::Ref<engine::GameObject>> menuSelectRects;  // the tab buttons' marks, by tab
    engine::Ref<engine::GameObject> background;

    // Loads the player state and the stage progress, and clears the magic-item flags.
    void Awake() override;
    void Start() override;
    // The back key with no window open offers to quit.
    void Update() override;

    void OpenMenu(MAINMENU menu);
    void OnResearch();
    void OnHeros();
    void OnBattle();
    // The squad the block battle plays: the stage campaign's.
    static constexpr int kBlockBattleSquad = 1;

    // Scaffolding: a way into the block battle until the main menu gives it its own entry; through the squad
    // editor while the squad has no hero.
    void OnBlockBattle();

  private:
    engine::Routine PlayStart();
};
