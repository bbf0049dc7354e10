#pragma once
// Idle quests: milestones of the idle run, each a stage to pass and a reward. A stage clear beyond a
// quest's stage pays it through the reward popup; the list window shows every quest with its state and
// progress, the quest panel the next quest and the overall count.
#include <functional>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_list_view.h"
#include "foundation/singletons.h"

class StageData;
struct IdleQuestDBData;

// One list entry, built for display.
struct QuestData {
    const IdleQuestDBData* data = nullptr;
    engine::Sprite sprite;
    std::string name;
    bool isComplete = false;
    int nextKey = 0;  // the next open quest's key; 0: none
    float fillAmount = 0;
};

class QuestCellView : public engine::ListViewCell {
  public:
    int questIndex = 0;
    engine::Ref<engine::Image> sprite;
    engine::Ref<engine::Image> bar;
    engine::Ref<engine::Text> rewardText;
    engine::Ref<engine::Text> progressText;
    engine::Ref<engine::GameObject> lockUI;
    engine::Ref<engine::GameObject> progressUI;
    engine::Ref<engine::GameObject> completeUI;
    std::function<void(QuestCellView*)> selected;  // set by the list, never called

    void SetData(const QuestData& d);
    // The panel's row for quest row `index`: its bar is the run's stage over the quest's stage.
    void SetData(int index);
};

// The entry the list or the panel shows for quest row `q`, with the stage `s` the run stands on and the
// next open quest's key.
QuestData MakeQuestData(const IdleQuestDBData& q, int nextKey, float fillAmount);

class QuestListManager : public engine::Component, public engine::IListViewDelegate {
  public:
    static constexpr float kCellSize = 90;

    static QuestListManager* instance();

    std::vector<QuestData> questDatas;
    engine::Ref<engine::ListView> scroller;
    float scrollerTweenTime = 0.3f;
    // Builds one row under the list's content; set by the scene.
    std::function<engine::GameObject*(engine::GameObject*)> buildCell;
    int selectQuestIndex = 0;

    void Awake() override;
    void OnEnable() override;
    void LoadData();
    void SetSelectCell(int index);
    void Close();

    int GetNumberOfCells(engine::ListView& list) override;
    float GetCellViewSize(engine::ListView&, int) override { return kCellSize; }
    engine::ListViewCell* GetCellView(engine::ListView& list, int dataIndex, int cellIndex) override;
};

class QuestListUI : public MonoSingleton<QuestListUI> {
  public:
    engine::Ref<engine::GameObject> canvas;

    QuestListUI();
    void Start() override;
    void Open();
    void Close();
};

class QuestInfoManager : public engine::Component {
  public:
    StageData* stageData = nullptr;
    engine::Ref<engine::Text> titleText;
    engine::Ref<engine::Text> progressText;
    engine::Ref<engine::Image> progressBar;
    engine::Ref<QuestCellView> currentQuestBar;

    QuestInfoManager();
    void OnEnable() override;
    void OpenList();
};

class QuestRewardUI : public engine::Component {
  public:
    static constexpr const char* kRewardReason = "모험 퀘스트 보상";

    engine::Ref<engine::Animator> anim;
    engine::Ref<engine::Image> rewardIcon;
    engine::Ref<engine::Text> rewardNameText;
    engine::Ref<engine::Text> rewardValueText;
    engine::Ref<engine::Text> stageText;
    std::string rewardKey;
    bool isFirstHero = true;

    QuestRewardUI();
    // Pays the quest and marks it completed.
    static void SetReward(const IdleQuestDBData& quest);
    void Open(const IdleQuestDBData& quest);
    void DoClose();
};

// A container that hides itself before its first frame.
class QuestUI : public engine::Component {
  public:
    void Start() override { gameObject()->SetActive(false); }
};
