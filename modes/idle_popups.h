#pragma once
// Two small panels of the idle scene: the defeat panel of a boss fight whose time ran out, and the popup
// that announces a new holy level.
#include "engine/animation/animator.h"
#include "engine/ui/ui.h"

class DefeatUI : public engine::Component {
  public:
    engine::Ref<engine::Text> stageText;
    engine::Ref<engine::Text> waveText;  // not written
    engine::Ref<engine::Text> returnRewardText;

    static DefeatUI* instance();

    DefeatUI();
    void Awake() override;
    void OnEnable() override;
    // The return reward the run would pay now, kept up to date while shown.
    void Update() override;
    void Popup();
    void DoOK();
};

class LevelUpUI : public engine::Component {
  public:
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::Text> levelText;

    static LevelUpUI* instance();

    LevelUpUI();
    void Awake() override;
    void Popup();
    void EndAnimation();
    void PlaySound();
};
