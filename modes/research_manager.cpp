/*
 * Runs the research board from its save to its restart and shows how many tiers have been found.
 * Enabling sets a flag that the next Update turns into BoardRoutine, which waits for the object
 * pool, loads or starts the board and then lets play begin. The board reports back through shared
 * state: a new slot index in herosData, picked up by Discover, and a moved flag, which SaveMove
 * turns into a save. Refresh redraws the piles and opens the list window on completion. While
 * boardLoaded_ is false, SaveMove writes nothing, so a half-loaded board can't replace the save.
 */
#include "modes/research_manager.h"

#include <algorithm>

#include "board/block_manager.h"
#include "foundation/game_manager.h"
#include "foundation/heros_data.h"
#include "foundation/object_pooler.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "kits/services.h"
#include "modes/research_select_manager.h"
#include "modes/research_ui.h"
#include "modes/research_windows.h"
#include "screens/card_controll.h"
#include "screens/screen_entries.h"
#include "screens/talk_manager.h"

namespace {

using research_ui::Show;
using research_ui::ShowObjectOf;

constexpr int kResearchTalkEvent = 9;

// The card's place becomes that of `anchor`, a sibling.
void MoveOnto(CardControll& card, const engine::GameObject& anchor) {
    engine::GetRectTransform(card.gameObject())
        ->SetAnchoredPosition(engine::GetRectTransform(&anchor)->anchoredPosition());
}

}  // namespace

// Buttons and SendMessage reach these methods by string, as the new-card window does with
// "Refresh", so a name changed here must change at its senders too.
ResearchManager::ResearchManager() {
    RegisterMessage("Refresh", &ResearchManager::Refresh);
    RegisterMessage("Restart", &ResearchManager::Restart);
    RegisterMessage("DoCollectList", &ResearchManager::DoCollectList);
    RegisterMessage("DoResetList", &ResearchManager::DoResetList);
    RegisterMessage("OnSoulShop", &ResearchManager::OnSoulShop);
    RegisterMessage("OnSoulShopCancel", &ResearchManager::OnSoulShopCancel);
    RegisterMessage("OnMagicBoxInfo", &ResearchManager::OnMagicBoxInfo);
}

void ResearchManager::Awake() {
    GameManager* manager = GameManager::instance();
    if (!playerData)
        playerData = manager && manager->playerData ? manager->playerData : PlayerData::Instance();
    if (!herosData) herosData = manager && manager->herosData ? manager->herosData : HerosData::Instance();
    engine::Time::SetTargetFrameRate(kTargetFrameRate);
    if (StageData* stage = StageData::Instance()) {
        // The new-card window reads this mode to decide whether to offer its video button.
        stage->SetStageMode(StageMode::Research);
        // The state stays at Wait until BoardRoutine has put a board in place and sets Play.
        stage->state = BattleState::Wait;
    }
    kits::Services::Get().realtime().SetOfflineMode(true);
    Show(soulShop, false);
    ShowObjectOf(boxInfoManager, false);
    HideWindows();
    if (herosData) herosData->ResetHeroSlot();
    isInit = true;
}

void ResearchManager::OnEnable() {
    if (BlockManager* board = blockManager.get()) board->gameObject()->SetActive(true);
    isInit = true;
}

void ResearchManager::OnDisable() {
    BlockManager* board = blockManager.get();
    // While the scene is being torn down the board may already be going away, so it is neither
    // saved nor switched off.
    if (!board || gameObject()->IsDestroying() || board->gameObject()->IsDestroying()) return;
    SaveMove();
    board->gameObject()->SetActive(false);
}

void ResearchManager::LateUpdate() {
    SaveMove();
}

void ResearchManager::SaveMove() {
    BlockManager* board = blockManager.get();
    if (!boardLoaded_ || !board || !board->isMoveBlock) return;
    // Clearing the flag before the save gives one save per move, however many frames follow.
    board->isMoveBlock = false;
    SaveBlocks();
}

void ResearchManager::Update() {
    if (isInit) {
        isInit = false;
        DoStart();
    }
    Discover();
}

// newAddHeroSlotIndex works as a one-item mailbox in which 0 means empty. The hero joins the squad
// even when the window can't be opened for it.
void ResearchManager::Discover() {
    if (!herosData || herosData->newAddHeroSlotIndex <= 0) return;
    const std::string key = herosData->GetHeroSlotKey(herosData->newAddHeroSlotIndex);
    ResearchSelectManager* window = selectCardManager.get();
    if (window && !window->gameObject()->activeSelf() && !key.empty()) {
        window->SetCard(0, key, 0);
        // The empty key hides the second card, which leaves the discovered hero alone in the
        // middle.
        window->SetCard(1, {}, 0);
    }
    herosData->newAddHeroSlotIndex = 0;
    if (playerData && !key.empty()) playerData->AddDec(cardDecIndex, key, true);
}

void ResearchManager::DoStart() {
    // An earlier BoardRoutine may still be waiting for the pool; stopping it keeps two loads from
    // running over each other.
    StopAllCoroutines();
    boardLoaded_ = false;
    StartCoroutine(BoardRoutine());
}

engine::Routine ResearchManager::BoardRoutine() {
    while (true) {
        const ObjectPooler* pool = ObjectPooler::Instance();
        if (pool && pool->isLoadComplete) break;
        co_await engine::NextFrame();
    }
    TalkManager::Instance()->DoEvent(kResearchTalkEvent, false);
    // Load answers false when there is no saved board, and a new one is started instead. maxValue
    // is already set by then.
    if (!Load())
        if (BlockManager* board = blockManager.get()) board->OnStart(0);
    boardLoaded_ = true;
    HideWindows();
    SetList();
    if (StageData* stage = StageData::Instance()) stage->state = BattleState::Play;
}

void ResearchManager::Restart() {
    // The save has to go before DoStart, or Load would bring the old board back.
    DeleteAll();
    DoStart();
    SaveAll();
}

void ResearchManager::DeleteAll() {
    isComplete = false;
    if (herosData) herosData->newAddHeroSlotIndex = 0;
    if (BlockManager* board = blockManager.get()) {
        board->DeleteBlock(researchBlocksSaveFileName);
        board->DeleteBackUp(researchBlocksBackUpSaveFileName);
    }
    if (playerData) {
        playerData->ResetDec(cardDecIndex);
        // The emptied squad is written out because Load reads the squads from storage again.
        playerData->SaveDecs();
    }
    if (herosData) herosData->ResetHeroSlot();
}

void ResearchManager::SaveAll() {
    if (playerData) playerData->SaveDecs();
    SaveBlocks();
}

void ResearchManager::SaveBlocks() {
    BlockManager* board = blockManager.get();
    if (!board) return;
    board->SaveBlocks(researchBlocksSaveFileName);
    board->SaveBackUp(researchBlocksBackUpSaveFileName);
}

bool ResearchManager::Load() {
    if (playerData) playerData->LoadDecs();
    // The hero slots are rebuilt from the research squad, so the tiers found earlier count as
    // found before the board is filled.
    if (herosData) herosData->SetHeroSlotFromPlayerDec(cardDecIndex);
    isComplete = false;
    // Objects of the previous board go back to the pool first; after LoadBlocks this call could
    // sweep away the new ones.
    if (ObjectPooler* pool = ObjectPooler::Instance()) pool->DespawnAll();
    BlockManager* board = blockManager.get();
    bool found = false;
    if (board) {
        found = board->LoadBlocks(researchBlocksSaveFileName);
        board->LoadBackUp(researchBlocksBackUpSaveFileName);
        board->maxValue = kMaxValue;
    }
    // Filling the slots and the board must not look like a discovery, or Discover would open the
    // window for a hero already known.
    if (herosData) herosData->newAddHeroSlotIndex = 0;
    return found;
}

void ResearchManager::Refresh() {
    SetList();
    const BlockManager* board = blockManager.get();
    // isComplete lets the list window open once per finished board, so closing it is not undone by
    // the next Refresh. Load and DeleteAll clear it.
    if (board && board->highValue >= board->maxValue && !isComplete) {
        isComplete = true;
        ShowObjectOf(listManager, true);
    }
}

void ResearchManager::SetList() {
    if (ResearchListManager* list = listManager.get()) list->SetList();
    const int t = herosData ? herosData->GetHeroSlotMaxTier() : 0;
    const BlockManager* board = blockManager.get();
    const int maxValue = board ? board->maxValue : kMaxValue;
    if (CardControll* card = lastCard.get())
        if (t > 0 && herosData) card->Set(herosData->GetHeroSlotKeyByTier(t), 0, false);
    if (CardControll* card = nextCard.get()) card->SetBack(t + 1);
    if (engine::Text* text = cardCountText.get()) {
        stringBuilder.str({});
        stringBuilder << t << "/" << (maxValue - 1);
        text->text = stringBuilder.str();
    }

    // The pile still to find: one placeholder for every three tiers left, and one more.
    const int m = maxValue - t - 1;
    // With maxValue 11 and t = 4, m is 6 and n is 6 / 3 + 1 = 3. At t = 0, m is 10 and n is 4; at
    // t = 10, m is 0 and the pile is gone.
    const int n = m <= 0 ? 0 : std::min(m / 3 + 1, static_cast<int>(nextDummy.size()));
    for (int i = 0; i < static_cast<int>(nextDummy.size()); ++i)
        Show(nextDummy[static_cast<size_t>(i)], i < n);
    if (CardControll* card = nextCard.get()) {
        // The pile is ordered bottom first, so n - 1 is its top visible placeholder, and the card
        // lies on that one.
        if (n > 0)
            if (const engine::GameObject* top = nextDummy[static_cast<size_t>(n - 1)].get())
                MoveOnto(*card, *top);
        card->gameObject()->SetActive(n > 0);
    }

    // The pile found.
    const int c = t == 0 ? 0 : std::min(t / 3 + 1, static_cast<int>(currentDummy.size()));
    // For t = 4 the found pile shows 4 / 3 + 1 = 2 placeholders, and for t = 10 it shows 4.
    for (int i = 0; i < static_cast<int>(currentDummy.size()); ++i)
        Show(currentDummy[static_cast<size_t>(i)], i < c);
    if (CardControll* card = lastCard.get()) {
        if (c > 0)
            if (const engine::GameObject* top = currentDummy[static_cast<size_t>(c - 1)].get())
                MoveOnto(*card, *top);
        card->gameObject()->SetActive(t > 0);
    }
}

void ResearchManager::DoCollectList() {
    if (ResearchListManager* list = listManager.get()) list->DoOpen();
}

void ResearchManager::DoResetList() {
    if (ResearchListManager* list = listManager.get()) list->DoOpen();
}

void ResearchManager::OnSoulShop() {
    Show(soulShop, true);
}

void ResearchManager::OnSoulShopCancel() {
    Show(soulShop, false);
}

void ResearchManager::OnMagicBoxInfo() {
    // Without a popup of its own the page falls back to the shared instance.
    if (BoxInfoManager* info = boxInfoManager ? boxInfoManager.get() : BoxInfoManager::Instance())
        info->Open("MagicBox");
}

void ResearchManager::HideWindows() {
    ShowObjectOf(listManager, false);
    ShowObjectOf(resetManager, false);
    ShowObjectOf(selectCardManager, false);
}
