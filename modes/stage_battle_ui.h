#pragma once
// The stage battle's screen: the pause panel (game time stopped, the wave's three goals with the standing
// on each), the battle screen (castle or boss health, stage and wave, unit count, tower level, and the play
// timer, which it counts down), and the battle menu (the hero card panel, the way back to the menu).
#include <vector>

#include "engine/ui/ui_graphics.h"
#include "foundation/stage_data.h"

class StageBattleManager;

class PauseManager : public engine::Component {
  public:
    PauseManager();

    engine::Ref<StageBattleManager> manager;
    engine::Ref<engine::GameObject> pauseUI;
    bool isPause = false;
    engine::Ref<engine::Text> timeText;
    engine::Ref<engine::Text> tierText;
    engine::Ref<engine::Text> healthText;
    std::vector<engine::Ref<engine::Image>> stars;
    std::vector<engine::Ref<engine::Image>> silverStars;  // stars already earned on this wave

    void Refresh();
    void DoPause();
    void DoResume();
    void DoHome();
};

class StageBattleUI : public engine::Component {
  public:
    StageData* stageData = nullptr;
    engine::Ref<StageBattleManager> stageManager;
    engine::Ref<engine::GameObject> towerUI;
    engine::Ref<engine::Text> playerHealthText;
    engine::Ref<engine::Image> playerHealthBar;
    engine::Ref<engine::Text> enemyHealthText;
    engine::Ref<engine::Image> enemyHealthBar;
    engine::Ref<engine::GameObject> bossUI;
    engine::Ref<engine::Image> bossFaceImage;
    engine::Ref<engine::Text> bossHealthText;
    engine::Ref<engine::Image> bossHealthBar;
    engine::Ref<engine::Text> bossTimeText;
    engine::Ref<engine::Image> bossTimeBar;
    engine::Ref<engine::Image> bossTimeBarRed;
    engine::Ref<engine::Text> stageName;
    engine::Ref<engine::Text> playerLevelText;
    engine::Ref<engine::Text> playerCountText;
    engine::Ref<engine::Text> timeText;
    engine::Ref<engine::Image> timeBar;
    engine::Ref<engine::Image> targetBar;

    void Awake() override;
    void Start() override;

    // One pass of the frame refresh.
    void RefreshFrame();
    // One second of the play timer.
    void CountSecond();

  private:
    engine::Routine FrameRefresh();
    engine::Routine Timer();
};

class StageBattleMenu : public engine::Component {
  public:
    StageBattleMenu();

    engine::Ref<engine::GameObject> selectedMenu;
    engine::Ref<engine::GameObject> heroCards;
    engine::Ref<engine::GameObject> heroCardsOn;

    void Start() override;
    void SetMenu(engine::GameObject* menu);
    void OpenCards();
    void CloseCards();
    // Back to the main menu with the app manager's plain load, which returns every pooled unit first.
    void DoClose();
};
