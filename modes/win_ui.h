#pragma once
// The result panels of a battle: the win panel (three stars for the wave just won, soul stones for each
// star not earned before, saved; the same amount again for a watched advertisement; a second entry for the
// spawn-lane duel), and the reward box both stage panels show: a box of the box table picked by the result
// and queued to open at the next main-menu start.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/animation/skeleton.h"
#include "engine/ui/ui_graphics.h"
#include "foundation/stage_data.h"

class StageBattleManager;
class BoxData;
struct SBoxDB;

class WinUI : public engine::Component {
  public:
    static constexpr int kStarReward = 100;  // soul stones per new star
    static constexpr int kDuelStarReward = 50;

    WinUI();

    engine::Ref<StageBattleManager> manager;  // its play timer decides the time star
    StageData* stageData = nullptr;
    engine::Ref<engine::Animator> anim;
    std::vector<engine::Ref<engine::Image>> stars;
    std::vector<engine::Ref<engine::Image>> checks;  // on a star earned before
    std::vector<engine::Ref<engine::Text>> starsText;
    engine::Ref<engine::Text> totalCubeText;
    engine::Ref<engine::GameObject> adButton;
    int rewardCubes = 0;
    StageState stageState;
    std::vector<uint8_t> rewardStars = std::vector<uint8_t>(3, 0);

    // Shows and settles the win panel of the current stage and wave.
    void SetStage();
    // The two halves of SetStage: the stars, their soul stones and the saved progress of the wave just won,
    // settled while the panel stays hidden; then the panel showing them.
    void SettleStage();
    void ShowStage();
    // The spawn-lane duel's panel: `rewardStar` stars, 50 soul stones each.
    void SetBattle(bool isWin, int rewardGold, int rewardStar);
    void DoAD();
    // The advertisement's second payment; once per shown panel.
    void BuySuccess();
    void PlayItemSfx();

  private:
    void Show();
    bool paidAgain_ = false;
};

class RewardBox : public engine::Component {
  public:
    static constexpr int kDeck = 100;

    // The latest created.
    static RewardBox* instance();

    BoxData* boxData = nullptr;  // the box table when unset
    engine::Ref<engine::SkeletonAnimation> skeleton;
    engine::Ref<engine::Image> picture;  // shows the box the skin names
    int rewardBoxIndex = 0;
    const SBoxDB* data = nullptr;
    std::vector<int> randList;  // the draw deck; empty until first used
    int randListIndex = 0;

    void Awake() override;

    // Picks the box (position 0 for a loss; 1, or 2 for 30 of every 100 wins), shows it and queues it.
    void Set(bool isWin);
    int GetRand();
    void SetRand();
};

// Formats a float as its shortest decimal text (90, 22.5).
std::string ShortestNumber(float value);
