/*
 * Shows the idle quests as a scrolling list and as a summary panel, and pays their rewards in a
 * popup. Quest rows come from StageData; MakeQuestData joins one with its reward's name and
 * picture, its completion and its progress, and QuestCellView draws the result. The list prepares
 * this data for every quest before it reloads, while the summary panel has its single row look the
 * quest up by index. Opening the reward popup is what pays and marks a quest complete; closing it
 * only starts follow-up talk events and the rate prompt.
 */
#include "modes/idle_quests.h"

#include <algorithm>

#include "engine/codec/format.h"
#include "foundation/heros_data.h"
#include "foundation/inven_data.h"
#include "foundation/localization.h"
#include "foundation/player_data.h"
#include "foundation/sound_manager.h"
#include "foundation/stage_data.h"
#include "kits/services.h"
#include "modes/idle_battle_manager.h"
#include "modes/mode_widgets.h"
#include "screens/talk_manager.h"

namespace {

using mode_widgets::Row;
using mode_widgets::Show;

struct QuestListState {
    engine::Ref<QuestListManager> instance;
};

// The run's stage, at least 1, also when there is no stage table.
int RunStage() {
    const StageData* stages = StageData::Instance();
    return std::max(stages ? stages->GetIdleStageIndex() : 1, 1);
}

// Key of the next quest for that stage; 0 stands for none.
int NextKey(int stage) {
    const StageData* stages = StageData::Instance();
    const IdleQuestDBData* next = stages ? stages->FindNextIdleQuest(stage) : nullptr;
    return next ? next->key : 0;
}

void Sfx(int index) {
    if (SoundManager* sound = SoundManager::instance()) sound->PlaySfx(index);
}

}  // namespace

// Keeps a pointer to q, not a copy, so the row must outlive the returned data. Without a hero
// table the name and picture keep their defaults.
QuestData MakeQuestData(const IdleQuestDBData& q, int nextKey, float fillAmount) {
    QuestData d;
    d.data = &q;
    const HerosData* heroes = HerosData::Instance();
    if (heroes) {
        if (const engine::Sprite* card = heroes->FindCardSprite(q.rewardkey)) d.sprite = *card;
        d.name = heroes->GetName(q.rewardkey);
    }
    const StageData* stages = StageData::Instance();
    d.isComplete = stages && stages->IsIdleQuestComplete(q.key);
    d.nextKey = nextKey;
    d.fillAmount = fillAmount;
    return d;
}

// ---------------------------------------------------------------- rows

void QuestCellView::SetData(const QuestData& d) {
    // Taken from the cell's dataIndex, so a list must set that before it calls SetData.
    questIndex = dataIndex;
    if (!d.data) {
        gameObject()->SetActive(false);
        return;
    }
    gameObject()->SetActive(true);
    const IdleQuestDBData& q = *d.data;
    if (engine::Text* t = rewardText.get()) t->text = d.name + " + " + std::to_string(q.rewardvalue);
    if (engine::Text* t = progressText.get()) t->text = Row(32) + " " + std::to_string(q.stage);
    if (engine::Image* i = sprite.get()) i->sprite = d.sprite;
    if (engine::Image* i = bar.get()) i->SetFillAmount(d.fillAmount);
    Show(completeUI, d.isComplete);
    Show(progressUI, d.nextKey == q.key);
    // Locked means neither complete nor next. With nextKey 3, an incomplete quest 5 shows the
    // lock, while quest 3 shows the progress mark.
    Show(lockUI, !d.isComplete && d.nextKey != q.key);
}

void QuestCellView::SetData(int index) {
    const StageData* stages = StageData::Instance();
    const IdleQuestDBData* q = stages ? stages->FindIdleQuest(index) : nullptr;
    if (!q) {
        SetData(QuestData{});
        return;
    }
    const int s = RunStage();
    // Progress here is the plain share of the target stage: stage 15 of a quest for stage 20 fills
    // 0.75. The list window counts waves from the quest's start stage instead, so the two bars can
    // differ.
    SetData(MakeQuestData(*q, NextKey(s), static_cast<float>(s) / static_cast<float>(q->stage)));
}

// ---------------------------------------------------------------- the list window

QuestListManager* QuestListManager::instance() {
    return PerEngine<QuestListState>().instance.get();
}

void QuestListManager::Awake() {
    PerEngine<QuestListState>().instance = this;
}

// The delegate must be set and the selected index found before LoadData, which reloads the list
// and then jumps to that index.
void QuestListManager::OnEnable() {
    if (engine::ListView* list = scroller.get()) list->SetDelegate(this);
    const StageData* stages = StageData::Instance();
    selectQuestIndex = stages ? stages->FindNextIdleQuestIndex(IdleBattleManager::stageIndex()) : -1;
    LoadData();
}

void QuestListManager::LoadData() {
    const StageData* stages = StageData::Instance();
    questDatas.clear();
    if (stages) {
        const int s = RunStage();
        const int nextKey = NextKey(s);
        const int w = IdleBattleManager::waveIndex();
        for (const IdleQuestDBData& q : stages->idleQuestDB.dataArray) {
            // Progress in waves, ten to a stage, counted from the end of startstage. For a quest
            // from stage 10 to 20, a run at stage 15, wave 5 gives 5 + 4 * 10 = 45 of 100, so
            // 0.45. The share is not clamped here: a run that has not passed startstage can give a
            // negative value, one beyond the target more than 1.
            const int part = w + (s - q.startstage - 1) * 10;
            const int whole = (q.stage - q.startstage) * 10;
            questDatas.push_back(
                MakeQuestData(q, nextKey, static_cast<float>(part) / static_cast<float>(whole)));
        }
    }
    // Reloaded only after questDatas is full, because GetCellView fills the rows from it.
    if (engine::ListView* list = scroller.get()) list->ReloadData();
    SetSelectCell(selectQuestIndex);
}

void QuestListManager::SetSelectCell(int index) {
    engine::ListView* list = scroller.get();
    if (!list || questDatas.empty()) return;
    // With every quest complete there is no next one: the list shows its end.
    const int at = index < 0 ? static_cast<int>(questDatas.size()) - 1 : index;
    list->JumpToDataIndex(at, 0.1f, 0.0f, engine::Ease::EaseOutQuad, scrollerTweenTime);
}

// Only puts the time scale back to normal; hiding the canvas is QuestListUI's part.
void QuestListManager::Close() {
    engine::Time::SetTimeScale(1.0f);
}

int QuestListManager::GetNumberOfCells(engine::ListView&) {
    const StageData* stages = StageData::Instance();
    return stages ? stages->GetIdleaQuestCount() : 0;
}

engine::ListViewCell* QuestListManager::GetCellView(engine::ListView& list, int dataIndex, int) {
    if (!buildCell) return nullptr;
    auto* row = dynamic_cast<QuestCellView*>(list.GetCellView("QuestCell", buildCell));
    if (!row) return nullptr;
    row->gameObject()->SetName("Quest" + std::to_string(dataIndex));
    row->selected = [](QuestCellView*) {};
    row->dataIndex = dataIndex;
    // The cell count comes from the stage table, not from questDatas, so the index is checked
    // before it is used.
    if (dataIndex >= 0 && static_cast<size_t>(dataIndex) < questDatas.size())
        row->SetData(questDatas[static_cast<size_t>(dataIndex)]);
    return row;
}

QuestListUI::QuestListUI() {
    RegisterMessage("Open", &QuestListUI::Open);
    RegisterMessage("Close", &QuestListUI::Close);
}

// The list starts hidden and stays so until Open shows the canvas.
void QuestListUI::Start() {
    Show(canvas, false);
}

void QuestListUI::Open() {
    Show(canvas, true);
}

void QuestListUI::Close() {
    Show(canvas, false);
}

// ---------------------------------------------------------------- the panel

QuestInfoManager::QuestInfoManager() {
    RegisterMessage("OpenList", &QuestInfoManager::OpenList);
}

// The panel is filled only when it is enabled; a quest completed while it is shown appears at the
// next enabling.
void QuestInfoManager::OnEnable() {
    stageData = StageData::Instance();
    if (!stageData) return;
    const int i = stageData->FindNextIdleQuestIndex(RunStage());
    if (QuestCellView* row = currentQuestBar.get()) {
        // A negative index means no quest is left, and the row is hidden.
        row->gameObject()->SetActive(i >= 0);
        if (i >= 0) row->SetData(i);
    }
    const int c = stageData->GetIdleQuestCompleteCount();
    const int n = stageData->GetIdleaQuestCount();
    if (engine::Text* t = progressText.get())
        t->text = "Quest " + std::to_string(c) + "/" + std::to_string(n);
    // 3 of 12 quests fill 0.25; an empty table gives 0 instead of a division by zero.
    if (engine::Image* b = progressBar.get())
        b->SetFillAmount(n > 0 ? static_cast<float>(c) / static_cast<float>(n) : 0.0f);
    if (engine::Text* t = titleText.get()) t->text = Row(36);
}

void QuestInfoManager::OpenList() {
    QuestListUI::Instance()->Open();
    Sfx(14);
}

// ---------------------------------------------------------------- the reward popup

QuestRewardUI::QuestRewardUI() {
    RegisterMessage("DoClose", &QuestRewardUI::DoClose);
}

// Pays first, then marks the quest complete. Completion is not tested here, so call it once for
// each quest.
void QuestRewardUI::SetReward(const IdleQuestDBData& quest) {
    InvenData::Add(quest.rewardkey, quest.rewardvalue, kRewardReason);
    if (StageData* stages = StageData::Instance()) stages->SetIdleQuestComplete(quest.key);
}

void QuestRewardUI::Open(const IdleQuestDBData& quest) {
    gameObject()->SetActive(true);
    if (!anim) anim = GetComponent<engine::Animator>();
    if (engine::Animator* a = anim.get()) a->SetTrigger("Popup");
    // The row lives in the table; copied first, since nothing here may outlive it.
    const IdleQuestDBData q = quest;
    // The reward is granted on opening, so it does not depend on the player closing the popup.
    SetReward(q);
    rewardKey = q.rewardkey;
    const HerosData* heroes = HerosData::Instance();
    if (engine::Image* icon = rewardIcon.get(); icon && heroes)
        if (const engine::Sprite* card = heroes->FindCardSprite(rewardKey)) icon->sprite = *card;
    if (engine::Text* t = rewardNameText.get()) t->text = heroes ? heroes->GetName(rewardKey) : rewardKey;
    if (engine::Text* t = rewardValueText.get()) {
        t->text = engine::FormatNumber(q.rewardvalue, "#,##0");
        // A single item shows no amount; 1500 shows as "1,500".
        t->gameObject()->SetActive(q.rewardvalue > 1);
    }
    if (engine::Text* t = stageText.get()) t->text = Row(32) + " " + std::to_string(q.stage);
    Sfx(11);
}

void QuestRewardUI::DoClose() {
    TalkManager* talk = TalkManager::Instance();
    PlayerData* player = PlayerData::Instance();
    // The event is asked for only while isFirstHero is set, and the flag is cleared only if
    // DoEvent returns true; otherwise the next close tries again.
    if (isFirstHero && talk->DoEvent(27, false)) {
        if (player) player->SetPlaySwitch(PLAYSWITCH::QuestMenu, 1);
        isFirstHero = false;
    }
    // Holds for stage 5 alone: closing at stage 4 or 6 neither sets the ShopMenu switch nor starts
    // event 8.
    if (IdleBattleManager::stageIndex() == 5) {
        if (player) player->SetPlaySwitch(PLAYSWITCH::ShopMenu, 1);
        talk->DoEvent(8, false);
    }
    gameObject()->SetActive(false);
    kits::Services::Get().ratePrompt().ShowIfDue();
}
