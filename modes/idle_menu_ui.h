#pragma once
// The idle scene's bottom menu and its home panel. The menu opens one of four panels (0 heroes, 1 quests,
// 2 shop, 3 spawn: the board itself), keeps the locks over the tabs the player has not been led to yet and
// the badge marks, and lights the hero badge when gold changes enough to pay for an upgrade. The home panel
// shows what a return would pay now, the way to stage 20 where the return opens, and the board clear's lock.
#include <vector>

#include "engine/ui/ui.h"
#include "foundation/singletons.h"

class IdleBattleManager;
class IdleBattleUI;

class IdleMenuUI : public MonoSingleton<IdleMenuUI> {
  public:
    static constexpr int kSpawnMenu = 3;
    static constexpr float kRefreshSeconds = 1.0f / 30.0f;

    engine::Ref<engine::GameObject> menuUI;
    engine::Ref<engine::GameObject> resourceUI;
    engine::Ref<engine::GameObject> homeLock;
    engine::Ref<engine::GameObject> spawnOn;
    std::vector<engine::Ref<engine::GameObject>> menus;
    std::vector<engine::Ref<engine::GameObject>> menuButtons;
    std::vector<engine::Ref<engine::GameObject>> menuLocks;
    std::vector<engine::Ref<engine::GameObject>> checks;
    bool isFirstReturn = false;  // not read
    int currentQuestKey = 0;     // not used
    engine::Ref<engine::GameObject> tutorialUI;
    std::vector<engine::Ref<engine::GameObject>> tutorialButtons;

    IdleMenuUI();
    void Start() override;

    void OpenMenu(int index);
    void OpenHeroMenu();
    void OpenQuestMenu();
    void OpenShopMenu();
    void OpenSpawnMenu();
    void CloseMenu();
    void OpenTutorialUI(int index);
    void CloseTutorialUI();

  private:
    engine::Routine PlayRefresh();
    // One pass of the refresh; the remembered gold and count live in the routine.
    void RefreshTick(int& gold, int& count);
};

class IdleHomeUI : public MonoSingleton<IdleHomeUI> {
  public:
    engine::Ref<engine::Text> returnRewardText;
    engine::Ref<engine::Image> squadLevelBar;
    engine::Ref<engine::GameObject> returnLock;
    // The panel's scroll view and the buttons the tutorials' pointer aims at.
    engine::Ref<engine::ScrollRect> scrollRect;
    engine::Ref<engine::RectTransform> questButton;
    engine::Ref<engine::RectTransform> returnButton;
    engine::Ref<engine::RectTransform> restartButton;
    engine::Ref<engine::GameObject> restartLockButton;
    engine::Ref<engine::Text> restartDelayText;

    IdleHomeUI();
    void OnEnable() override;
    void Update() override;
    // The return and the restart ask first: dialogue events 19 and 38 carry them out.
    void Reset();
    void ClearAll();
};

// The gold and crystals over an open panel.
class IdleResourceUI : public engine::Component {
  public:
    engine::Ref<engine::Text> goldText;
    engine::Ref<engine::Text> cristalText;
    void Update() override;
};

// The bottom menu, its panels and the home panel, on the idle screen's canvas over the band between the field
// and the board.
void BuildIdleMenu(engine::GameObject* canvas, IdleBattleUI* screen, IdleBattleManager* manager);
