#pragma once
// The squad editor, shown before a battle: the battle mode's squad as one card per tier, filled from the
// owned heroes where a tier is empty, a page per tier of the owned heroes to choose from (the detail popup's
// use button puts one in), and the start: a squad with a gap is refused, the mode, stage and wave are
// recorded and the battle scene loads. The arena lobby and the friend list open it read-only.
#include <vector>

#include "engine/ui/ui.h"
#include "foundation/game_types.h"
#include "foundation/singletons.h"

class PlayerData;
class HerosData;
class CardControll;

class HerosDecManager : public MonoSingleton<HerosDecManager> {
  public:
    static constexpr int kChainTiers = 11;  // the fill runs over tiers 1 to 11
    static constexpr int kPagedTiers = 10;  // paging runs over tiers 1 to 10

    HerosDecManager();

    PlayerData* playerData = nullptr;
    HerosData* herosData = nullptr;
    std::vector<engine::Ref<CardControll>> myDecs;  // card i shows tier i + 1
    std::vector<engine::Ref<CardControll>> cards;   // the heroes of the selected tier
    engine::Ref<engine::ScrollRect> scroll;
    int selectedTier = 0;  // the tier last drawn
    engine::Ref<engine::Text> tierText;
    engine::Ref<engine::GameObject> waitUI;
    StageMode stageMode = StageMode::IdleBattle;
    int stageIndex = 0;
    int waveIndex = 0;
    int decIndex = 0;
    engine::Ref<engine::GameObject> startButtons;
    engine::Ref<engine::GameObject> startButtonUI;
    bool isOnlyInfo = false;
    engine::Ref<engine::GameObject> window;  // what Open shows and DoClose hides

    void Awake() override;
    // While the window shows: back key, selection marks, redraws, start button, tier caption.
    void Update() override;

    // Shows the editor for the mode's squad (idle 0, stage 1, arena 2; other modes keep the selected one).
    void Open(StageMode mode, int stage, int wave);
    // Read-only: no start buttons.
    void OpenInfo(StageMode mode);
    void SetMyHerosList(int dec);
    void SetList(int sortType);
    void NextTier();
    void PrevTier();
    void RandomSlot() {}
    void DoStart();
    void DoClose();

    bool IsShowing() const;
    // Whether the start is allowed now (the start button shows).
    bool CanStart() const;

  private:
    int SelectedSlotTier() const;
    void SetSelectedSlotTier(int tier);
};

// The editor on a canvas of its own, drawn at `sortingOrder`, hidden.
HerosDecManager* BuildSquadEditor(int sortingOrder);
