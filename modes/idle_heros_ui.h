#pragma once
// The idle hero panel: one row per tier of the idle squad, where gold raises a slot's level and re-levels
// that hero's unit on the field at once. The holy stones' rows pay their crystals once instead, and a tier
// the board has not yet passed shows locked. Tutorial events broadcast "DeLevelUp" with a hero key to the
// panel: the row of that hero takes it.
#include <functional>
#include <string>

#include "engine/animation/animator.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_list_view.h"
#include "foundation/player_dec.h"

class HeroIdleCellView : public engine::ListViewCell {
  public:
    static constexpr const char* kRewardReason = "신성석 보상";

    int slotIndex = 0;
    PlayerSlot slot;  // that slot of the idle squad as last shown
    engine::Ref<engine::Image> faceImage;
    engine::Ref<engine::Text> levelText;
    engine::Ref<engine::GameObject> stateUI;
    engine::Ref<engine::GameObject> healthStat;
    engine::Ref<engine::Text> healthText;
    engine::Ref<engine::GameObject> damageStat;
    engine::Ref<engine::Text> damageText;
    engine::Ref<engine::GameObject> goldBonusStat;
    engine::Ref<engine::Text> goldBonusText;
    engine::Ref<engine::Text> goldText;
    engine::Ref<engine::GameObject> okButton;
    engine::Ref<engine::Text> redGoldText;
    engine::Ref<engine::GameObject> lowButton;
    int goldCost = 0;
    engine::Ref<engine::GameObject> shop;  // handed over by the panel; the row does not use it
    std::function<void()> refresh;
    engine::Ref<engine::GameObject> lockUI;
    engine::Ref<engine::GameObject> tierLockUI;
    engine::Ref<engine::GameObject> tierLockBar;
    engine::Ref<engine::Image> tierLockFaceImage;
    engine::Ref<engine::Text> tierLockText;
    engine::Ref<engine::GameObject> rewardUI;
    engine::Ref<engine::Text> rewardNameText;
    engine::Ref<engine::GameObject> rewardValueUI;
    int rewardValue = 0;
    engine::Ref<engine::Text> rewardValueText;
    engine::Ref<engine::Image> rewardFace;
    engine::Ref<engine::Text> rewardHealthText;
    engine::Ref<engine::Text> rewardDamageText;
    engine::Ref<engine::GameObject> rewardLockUI;
    engine::Ref<engine::Text> rewardLockNameText;
    engine::Ref<engine::Text> rewardLockValueText;
    engine::Ref<engine::Image> rewardLockFace;
    engine::Ref<engine::Text> rewardLockHealthText;
    engine::Ref<engine::Text> rewardLockDamageText;

    HeroIdleCellView();

    void Set(int heroSlotIndex);
    void RefreshCellView() override { Set(slotIndex); }
    void Refresh() { Set(slotIndex); }
    // Only when the player can pay.
    void DoLevelUp();
    // Pays what it can and raises the slot, unchecked.
    void DoLevelUpOK();
    void DeLevelUp(const std::string& key);
    void DoLevelUpLowGold() {}
    void DoHeroInfo();
    void DoReward();

  private:
    // The slot's new level written into the idle squad and saved.
    int RaiseSlot();
};

class IdleHerosUI : public engine::Component, public engine::IListViewDelegate {
  public:
    static constexpr int kCells = 16;
    static constexpr float kCellSize = 80;

    engine::Ref<engine::ListView> scroller;
    engine::Ease scrollerTweenType = engine::Ease::EaseOutQuad;  // not used
    float scrollerTweenTime = 0.3f;                              // not used
    // Builds one row under the list's content; set by the scene.
    std::function<engine::GameObject*(engine::GameObject*)> buildCell;
    engine::Ref<engine::GameObject> shop;

    IdleHerosUI();
    // Registered here rather than at the first frame: the first opening reloads before that frame.
    void Awake() override;
    void OnEnable() override;
    void Refresh();

    int GetNumberOfCells(engine::ListView&) override { return kCells; }
    float GetCellViewSize(engine::ListView&, int) override { return kCellSize; }
    engine::ListViewCell* GetCellView(engine::ListView& list, int dataIndex, int cellIndex) override;
};
