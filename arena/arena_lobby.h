#pragma once
// The arena's screens on the main menu's battle tab: the league card, the lobby with its ladder of ranks,
// one ladder cell, and the popup of a rank change that a finished duel left behind.
#include <string>
#include <string_view>

#include "engine/animation/animator.h"
#include "engine/animation/skeleton.h"
#include "engine/ui/tween.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_list_view.h"

class LevelData;
class PlayerData;
class HerosDecManager;
struct LevelDBData;

// The rank-up and rank-down popup.
class ArenaRankUp : public engine::Component {
  public:
    ArenaRankUp();

    engine::Ref<engine::SkeletonAnimation> trophyAnimation;
    engine::Ref<engine::Image> trophyImage;  // shows the new trophy's skin
    engine::Ref<engine::Text> trophyName;
    engine::Ref<engine::SkeletonAnimation> oldTrophyAnimation;
    engine::Ref<engine::Image> oldTrophyImage;
    engine::Ref<engine::Text> oldTrophyName;
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::GameObject> rewardUI;  // the reward the popup carries, shown while there is one
    engine::Ref<engine::Text> rewardText;
    engine::Ref<engine::Image> rewardIcon;
    std::string rewardName;
    int rewardCount = 0;

    // The back key closes it while it shows.
    void Update() override;
    // Hidden (closed, or gone with its scene): the queue is no longer held for it.
    void OnDisable() override;

    // A rise to `rankUpLevel` (from 2); carries the rank's reward when it is a new best rank. A box goes
    // into the pending reward queue and gold is paid at once, so that a quit before closing loses nothing.
    void Open(int rankUpLevel);
    void Open(std::string_view rankName, std::string_view RewardName, int RewardCount);
    // A drop to `rankDownLevel`; nothing at the top level or above.
    void OpenDown(int rankDownLevel);
    // Hides the popup; a due box is revealed from the queue, due gold shown (already paid).
    void Close();
    void PlaySoundUp();
    void PlaySoundDown();
};

// One cell of the ladder.
class ArenaRankInfo : public engine::ListViewCell {
  public:
    LevelData* levelData = nullptr;
    int rankLevel = 0;
    engine::Ref<engine::GameObject> trophyUI;
    engine::Ref<engine::GameObject> trophyLock;
    engine::Ref<engine::SkeletonAnimation> trophyAnimation;
    engine::Ref<engine::SkeletonAnimation> trophyLockAnimation;
    engine::Ref<engine::Image> trophyImage;
    engine::Ref<engine::Image> trophyLockImage;
    engine::Ref<engine::Text> trophyNameText;
    engine::Ref<engine::Text> trophyLockNameText;
    engine::Ref<engine::GameObject> rankExpUI;
    engine::Ref<engine::Text> rankExpText;
    engine::Ref<engine::GameObject> rewardPoint;
    engine::Ref<engine::GameObject> rewardGoldUI;
    engine::Ref<engine::Text> rewardGold;
    engine::Ref<engine::GameObject> rewardBoxUI;
    engine::Ref<engine::SkeletonAnimation> boxAnimation;
    engine::Ref<engine::Image> boxImage;
    engine::Ref<engine::GameObject> rewardCheckUI;
    engine::Ref<engine::GameObject> line;
    engine::Ref<engine::GameObject> lineOn;
    engine::Ref<engine::GameObject> selectedFX;

    void SetData(int rankLevel);
};

// The lobby window.
class ArenaInfo : public engine::Component, public engine::IListViewDelegate {
  public:
    ArenaInfo();

    static constexpr float kCellSize = 200.0f;

    PlayerData* playerData = nullptr;
    LevelData* levelData = nullptr;
    int maxRankLevel = 20;
    engine::Ref<engine::Text> lastTimeText;
    engine::Ref<engine::GameObject> startButtonUI;
    engine::Ref<HerosDecManager> herosDec;
    engine::Ref<engine::Text> pointText;
    engine::Ref<engine::GameObject> friendList;
    engine::Ref<ArenaRankUp> arenaRankUp;
    engine::Ref<engine::GameObject> battleCanvas;  // the battle tab's panel, shown again on closing
    bool isInit = false;
    engine::Ref<engine::ListView> scroller;
    engine::Ease scrollerTweenType = engine::Ease::EaseOutQuad;
    float scrollerTweenTime = 0.3f;

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    // The countdown, the start button and the back key.
    void Update() override;

    void Refresh();
    void RefreshScroller();
    void SetSelectCell(int index);
    void DoStartBattle();
    void DoFriendlyBattle();
    void DoOpenSquad();
    void DoClose();
    void ShowInfo();

    int GetNumberOfCells(engine::ListView& list) override;
    float GetCellViewSize(engine::ListView& list, int dataIndex) override;
    engine::ListViewCell* GetCellView(engine::ListView& list, int dataIndex, int cellIndex) override;

  private:
    bool SquadComplete(int decIndex) const;
    bool SelectedSquadComplete() const;
    // The first showing with an incomplete arena squad opens the squad editor, once for good.
    void CheckFirstVisit();
    HerosDecManager* Editor();
};

// The league card on the battle tab.
class LeagueInfo : public engine::Component {
  public:
    LeagueInfo();

    PlayerData* playerData = nullptr;
    LevelData* levelData = nullptr;
    engine::Ref<engine::GameObject> trophyUI;
    engine::Ref<engine::SkeletonAnimation> trophyAnimation;
    engine::Ref<engine::Image> trophyImage;
    engine::Ref<engine::Text> trophyNameText;
    int vp = 0;
    int minVp = 0;
    int maxVp = 0;
    engine::Ref<engine::Image> vpBar;
    engine::Ref<engine::Text> vpText;
    engine::Ref<engine::GameObject> timeUI;
    engine::Ref<engine::Text> timeText;
    const LevelDBData* rankDB = nullptr;
    const LevelDBData* nextDB = nullptr;
    engine::Ref<engine::GameObject> battleCanvas;
    engine::Ref<engine::GameObject> arenaInfo;
    engine::Ref<ArenaRankUp> arenaRankUp;
    engine::Ref<engine::GameObject> lockUI;
    bool isInit = false;

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void Update() override;

    void Refresh();
    void ShowInfo();
    void DoStartBattle();

  private:
    void LoadPractice();
};

// The league card in the battle page's "LeagueSlot" (on the page while it has none), and the lobby, the
// friend window and the rank popup over the menu's `canvas`.
void BuildArenaMenu(engine::GameObject* battlePage, engine::GameObject* canvas);
