#pragma once
// Two windows of the idle scene: the result of the time away (the stages passed and the gold earned
// meanwhile), and the return, which ends the run for soul stones: 10 a stage and 2 to the power of the
// board's highest tile, doubled for 25 crystals, optionally shared on the social network.
#include <string>

#include "engine/ui/ui.h"
#include "foundation/singletons.h"

class IdleBattleManager;
class PlayerData;
class StageData;

class IdleBattleAutoResultUI : public engine::Component {
  public:
    int lastStageIndex = 0;
    int stageIndex = 0;
    int rewardGold = 0;
    engine::Ref<engine::Text> lastStageText;
    engine::Ref<engine::Text> stageText;
    engine::Ref<engine::Text> rewardGoldText;

    IdleBattleAutoResultUI();
    // The gold has been paid already.
    void Open(int lastStageIndex, int stageIndex, int rewardGold);
    void Close();
};

// On the scene object "IdleBattleReturnUI", which stays active while its two panels are hidden, so that
// any screen can reach it by name: GameObject::Find("IdleBattleReturnUI")->SendMessage("Open").
class IdleBattleReturnUI : public MonoSingleton<IdleBattleReturnUI> {
  public:
    static constexpr const char* kObjectName = "IdleBattleReturnUI";
    static constexpr int kDoubleCost = 25;
    static constexpr const char* kNoCrystals = "크리스탈이 부족합니다.";

    engine::Ref<engine::GameObject> windowUI;
    engine::Ref<IdleBattleManager> manager;
    StageData* stageData = nullptr;
    PlayerData* playerData = nullptr;
    engine::Ref<engine::Text> playTimeText;
    engine::Ref<engine::Text> stageText;
    engine::Ref<engine::Text> tierLevelText;
    engine::Ref<engine::Text> rewardStageBonusText;
    engine::Ref<engine::Text> rewardTierLevelText;
    engine::Ref<engine::Text> returnText;
    engine::Ref<engine::Text> returnDoubleText;
    engine::Ref<engine::Text> returnDoubleCostText;
    engine::Ref<engine::Text> historyTimeText;
    engine::Ref<engine::Text> historyStageText;
    engine::Ref<engine::Text> rewardText;
    int rewardStageCube = 0;
    int rewardTierLevelCube = 0;
    int rewardTotal = 0;
    int doubleTotal = 0;
    int doubleTotalCost = 0;
    engine::Ref<engine::GameObject> feedUI;
    bool isDouble = false;

    IdleBattleReturnUI();
    void Awake() override;

    // Pauses the game and shows the window.
    void Open();
    void Set();
    void Close();
    void DoAD() { Set(); }
    void DoReturn();
    void DoDouble();
    // Pays and resets the run; once: the scene is being left after it.
    void DoReturnOK();
    // Shares the run's record, then returns without waiting for the share.
    void DoFeedOK();
    // "My Stage : <stage> & High Tier : <holy level>".
    static std::string FeedText(int stage, int holyLevel);

  private:
    bool isReturned_ = false;
};

// The result panel and the return window on `canvas`, handed to the controller.
void BuildIdleReturnPanels(engine::GameObject* canvas, IdleBattleManager* manager);
