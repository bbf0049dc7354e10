#pragma once
// The research board's two lists: the list window (one card per tier of the research squad with the copies
// of that hero now on the board, the paid restart and the free collection once the research is complete)
// and the reset window (the heroes on the board and the paid restart). Both move every hero on the board
// into the inventory before the research starts over.
#include <string_view>
#include <vector>

#include "engine/ui/ui.h"
#include "foundation/inven_data.h"
#include "foundation/singletons.h"

class BlockManager;
class CardControll;
class HeroControll;
class HerosData;
class PlayerData;
class ResearchManager;

// The heroes on a board, one record (key and amount) per hero: tiers 1 to 11 in turn, within a tier the
// cells column by column, each column from the top.
std::vector<Inventory> TallyBoardHeroes(const BlockManager* board);
// One more copy of `hero` in `tally`.
void AddToTally(std::vector<Inventory>& tally, const HeroControll& hero);

class ResearchListManager : public MonoSingleton<ResearchListManager> {
  public:
    static constexpr const char* kResetReason = "연구 리셋";

    ResearchListManager();

    PlayerData* playerData = nullptr;
    engine::Ref<ResearchManager> researchManager;
    engine::Ref<BlockManager> blockManager;
    std::vector<engine::Ref<CardControll>> cards;  // one per tier from 1
    engine::Ref<engine::GameObject> button;        // the restart
    engine::Ref<engine::GameObject> buttonOK;      // its confirmation
    engine::Ref<engine::GameObject> buttonLock;    // over the restart while it cannot be paid
    engine::Ref<engine::GameObject> completeUI;
    engine::Ref<engine::GameObject> completeButtonOK;
    std::vector<Inventory> heros;

    void Awake() override;
    void OnEnable() override;
    void Update() override;

    void SetList();
    void AddHero(HeroControll* hero);
    const Inventory* GetHero(std::string_view key) const;
    const Inventory* GetHero(int index) const;
    void DoOpen();
    void DoClose();
    void DoRestart();
    void DoRestartNO();
    void DoRestartOK();
    // Every hero on the board into the inventory, then a new research; costs nothing by itself.
    void DCompleteOK();

  private:
    int ResetCost() const;
};

class ResearchResetManager : public engine::Component {
  public:
    ResearchResetManager();

    PlayerData* playerData = nullptr;
    HerosData* herosData = nullptr;
    engine::Ref<ResearchManager> researchManager;
    engine::Ref<BlockManager> blockManager;
    std::vector<engine::Ref<CardControll>> cards;
    engine::Ref<engine::GameObject> button;
    engine::Ref<engine::GameObject> buttonOK;
    engine::Ref<engine::GameObject> buttonNO;  // over the reset while it cannot be paid
    std::vector<Inventory> heros;

    void Awake() override;
    void OnEnable() override;
    void Update() override;

    void DoOpen();
    void SetList();
    void DoReset();
    void DoResetOK();
    void DoClose();

  private:
    int ResetCost() const;
};

// The windows on `parent`, hidden.
ResearchListManager* BuildResearchListWindow(engine::GameObject* parent);
ResearchResetManager* BuildResearchResetWindow(engine::GameObject* parent);
