#pragma once
// The duel's result panel, which pays a ranked duel's soul stones and rank points and leaves the duel, and
// the duel's small info panel.
#include "engine/animation/animator.h"
#include "engine/core/component.h"
#include "engine/ui/ui.h"
#include "foundation/game_types.h"

class ArenaBattleManager;
class LevelData;

class ArenaWinUI : public engine::Component {
  public:
    static constexpr int kWinStonesPerPoint = 20;
    static constexpr int kDefeatStonesPerPoint = 10;

    engine::Ref<ArenaBattleManager> manager;
    LevelData* levelData = nullptr;
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::Text> playerScorePoint, enemyScorePoint;
    engine::Ref<engine::Text> playerWinPoint, playerDefeatPoint;
    engine::Ref<engine::Text> playerName, enemyName;
    engine::Ref<engine::Text> finishText;
    engine::Ref<engine::GameObject> playerWinUI, enemyWinUI;
    engine::Ref<engine::Text> winRewardText, defeatRewardText;
    engine::Ref<engine::GameObject> winSpellUI;
    engine::Ref<engine::Text> victoryPointText;
    int rewardCube = 0;
    int victoryPoint = 0;

    void Awake() override;
    void Win();
    void Defeat();
    void Refresh();
    // The close button: back to the arena lobby through the main menu.
    void DoClose();

  private:
    void Animate(bool win);
};

class ArenaBattleInfo : public engine::Component {
  public:
    engine::Ref<engine::GameObject> playerShadow, enemyShadow, infoFrame;
    engine::Ref<engine::Text> infoText;

    // The current scene's panel, or null.
    static ArenaBattleInfo* instance();

    void Awake() override;
    // Text row `index`; the shadow of the side it speaks of (none for NPC; others leave them).
    void OpenInfo(int index, Whos whos);
    void CloseInfo();
};
