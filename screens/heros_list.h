#pragma once
// The hero collection of the main menu's heroes tab: every hero of the table with a chapter, three cards to
// a row of a recycling list, sorted by tier, owned or not; it can be narrowed to one tier.
#include <string>
#include <vector>

#include "engine/ui/ui.h"
#include "foundation/singletons.h"
#include "screens/card_controll.h"

class PlayerData;
class HerosData;

// One row of the list.
class HerosCellView : public engine::ListViewCell {
  public:
    std::vector<engine::Ref<CardControll>> rowCards;

    // Card i shows entry startingIndex + i, or an empty card past the list's end.
    void SetData(const std::vector<HeroCardData>& list, int startingIndex);
};

class HerosListManager : public MonoSingleton<HerosListManager>, public engine::IListViewDelegate {
  public:
    static constexpr const char* kRowIdentifier = "HerosCellView";

    HerosListManager();

    PlayerData* playerData = nullptr;
    HerosData* herosData = nullptr;
    std::vector<engine::Ref<CardControll>> cards;  // the row template's cards; no list without them
    int maxTier = 11;
    int selectedTier = 0;  // 0: all tiers
    std::vector<HeroCardData> sortHeroList;
    bool isRefresh = false;
    engine::Ref<engine::Text> titleText;
    engine::Ref<engine::ListView> scroller;
    engine::Ease scrollerTweenType = engine::Ease::EaseOutQuad;
    float scrollerTweenTime = 0.3f;
    engine::Ref<engine::GameObject> rowTemplate;
    int numberOfCellsPerRow = 3;
    float cardWidth = 150;
    float cardHeight = 132;
    float cardSpacing = 190;

    void Awake() override;
    void Start() override;
    // The detail opened from here offers no use button, and the list shows every tier again.
    void OnEnable() override;
    void Update() override;

    void SetList(int sortTire);
    // The title, then the list reloaded from its start.
    void Refresh();
    void StartScroller();
    void RefreshScroller();
    void SetSelectCell(int index);

    int GetNumberOfCells(engine::ListView& list) override;
    float GetCellViewSize(engine::ListView& list, int dataIndex) override;
    engine::ListViewCell* GetCellView(engine::ListView& list, int dataIndex, int cellIndex) override;

    // One row of cards under `parent`, as the list makes them.
    engine::GameObject* BuildRow(engine::GameObject* parent) const;
};

// The hero collection page under `parent` (full size), with its title and list.
HerosListManager* BuildHerosPage(engine::GameObject* parent);
