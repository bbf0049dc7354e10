#pragma once
// The heads-up display of the idle scene: the stage strip, the wave counter and bar, the enemies' total
// health, the gold, the board's tier progress and holy level, the pending reward boxes, the three timed magic
// items and the boss panel. It only reads the run, except that every refresh stores whether each magic item
// is running in the player state, where the controller and the units read it.
#include <array>
#include <vector>

#include "engine/ui/ui.h"

class IdleBattleManager;
class LevelUpUI;

class IdleBattleUI : public engine::Component {
  public:
    static constexpr std::array<const char*, 3> kMagicItems = {"Timer", "Healer", "Power"};

    static IdleBattleUI* instance();

    engine::Ref<IdleBattleManager> manager;
    engine::Ref<engine::Text> stageText;
    engine::Ref<engine::Text> nextStageText;
    engine::Ref<engine::Text> nextStageText2;
    engine::Ref<engine::Text> waveText;
    engine::Ref<engine::Image> stageBar;
    engine::Ref<engine::GameObject> stageScroll;
    engine::Ref<engine::Text> enemyHealthText;
    engine::Ref<engine::Image> enemyHealthBar;
    engine::Ref<engine::GameObject> bossUI;
    engine::Ref<engine::GameObject> bossStartBossButton;
    engine::Ref<engine::GameObject> bossLeaveBossButton;
    engine::Ref<engine::GameObject> bossTimeUI;
    engine::Ref<engine::GameObject> bossTimeBar;
    engine::Ref<engine::Image> bossFaceImage;
    engine::Ref<engine::Text> bossHealthText;
    engine::Ref<engine::Image> bossHealthBar;
    engine::Ref<engine::GameObject> bossWaveUI;
    engine::Ref<engine::Text> bossText;
    engine::Ref<engine::Text> rewardGoldText;
    std::vector<engine::Ref<engine::GameObject>> rewardBoxUI;
    std::vector<engine::Ref<engine::Text>> rewardBoxText;
    engine::Ref<engine::Text> levelText;
    engine::Ref<engine::Text> expText;
    engine::Ref<engine::Image> levelBar;
    engine::Ref<LevelUpUI> levelUpUI;
    engine::Ref<engine::GameObject> cardIcon;
    engine::Ref<engine::Image> holyBar;
    engine::Ref<engine::GameObject> holyIcon;
    engine::Ref<engine::GameObject> herosUI;
    std::vector<engine::Ref<engine::GameObject>> magicItems;
    std::vector<engine::Ref<engine::Text>> magicItemText;
    int stageIndex = 1;  // the stage the strip shows in its current slot

    void Awake() override;
    void Start() override;

    void ShowStageUI();
    void ShowNextStageUI();
    void ShowBossUI();
    void ShowRank() {}
    // One pass of the general refresh.
    void Refresh();

  private:
    engine::Routine PlayRefresh();
    engine::Routine PlayNextStage();
    engine::Routine PlayBossBanner();
    engine::Routine PlayBossPanel();
    engine::Routine PlayBossTime();
};
