#pragma once
// The research board of the main menu's research tab: a merge board without a battlefield whose squad
// (the research squad) starts empty and is filled as the board discovers which hero stands on each tier.
// Each discovery joins the squad and opens the new-card window; the found heroes show as a growing pile of
// cards; the research is complete when the board reaches value 11, and the list window then collects
// every hero on the board into the inventory and starts over. The board and its undo history are saved
// under "research.blocks" and "research.backup".
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "foundation/singletons.h"

class BlockManager;
class BoxInfoManager;
class CardControll;
class HerosData;
class PlayerData;
class ResearchListManager;
class ResearchResetManager;
class ResearchSelectManager;

class ResearchManager : public MonoSingleton<ResearchManager> {
  public:
    static constexpr int kMaxValue = 11;
    static constexpr int kTargetFrameRate = 40;

    ResearchManager();

    engine::Ref<BlockManager> blockManager;
    PlayerData* playerData = nullptr;
    HerosData* herosData = nullptr;
    engine::Ref<ResearchListManager> listManager;
    engine::Ref<ResearchResetManager> resetManager;
    engine::Ref<ResearchSelectManager> selectCardManager;
    int cardDecIndex = 3;                        // the research squad
    engine::Ref<engine::RectTransform> cardDec;  // the pile of found cards, where a tutorial points
    engine::Ref<CardControll> lastCard;          // the hero of the highest tier found
    engine::Ref<CardControll> nextCard;          // the back of the next tier
    engine::Ref<engine::Text> cardCountText;
    std::vector<engine::Ref<engine::GameObject>> nextDummy;     // the pile still to find
    std::vector<engine::Ref<engine::GameObject>> currentDummy;  // the pile found
    engine::Ref<BoxInfoManager> boxInfoManager;
    int resetCost = 500;  // soul stones
    bool isInit = false;  // a start is pending
    std::ostringstream stringBuilder;
    bool isComplete = false;
    std::string researchBlocksSaveFileName = "research.blocks";
    std::string researchBlocksBackUpSaveFileName = "research.backup";
    engine::Ref<engine::GameObject> soulShop;

    void Awake() override;
    // Each showing of the tab starts the board anew from its save; the board itself shows only with it.
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    // A move is saved in the frame it was made, so that no way of ending the scene loses it.
    void LateUpdate() override;

    void DoStart();
    void Restart();
    void DeleteAll();
    void SaveAll();
    void SaveBlocks();
    bool Load();
    void Refresh();
    void SetList();
    void DoCollectList();
    void DoResetList();
    void OnSoulShop();
    void OnSoulShopCancel();
    void OnMagicBoxInfo();

  private:
    engine::Routine BoardRoutine();
    void Discover();
    void HideWindows();
    void SaveMove();

    bool boardLoaded_ = false;  // the saved board is on the board, so what it shows may be saved
};

// The research tab's page under `pages` (inactive; the menu shows it), with its board in the world and
// its windows on a canvas of their own drawn at `windowOrder`: over the menu and the squad editor, under
// the hero detail that their cards open.
ResearchManager* BuildResearchPage(engine::GameObject* pages, int windowOrder = 15);
