/*
 * Fills a recycling list with the heroes of the loaded table, one row of cards at a time. SetList
 * builds sortHeroList, and the list then asks for the row count and the rows through the delegate
 * methods, which hand each card a pointer into that vector. A rebuild of sortHeroList therefore
 * has to be followed by a reload. The chosen tier is shared through HerosData::selectedSlotTier;
 * Update compares it with the tier last drawn and rebuilds when they differ.
 */
#include "screens/heros_list.h"

#include <algorithm>

#include "foundation/heros_data.h"
#include "foundation/inven_data.h"
#include "foundation/localization.h"
#include "foundation/player_data.h"
#include "foundation/ui_parts.h"

void HerosCellView::SetData(const std::vector<HeroCardData>& list, int startingIndex) {
    for (size_t i = 0; i < rowCards.size(); ++i) {
        CardControll* card = rowCards[i].get();
        if (!card) continue;
        const size_t entry = static_cast<size_t>(startingIndex) + i;
        card->Set(entry < list.size() ? &list[entry] : nullptr);
    }
}

HerosListManager::HerosListManager() {
    RegisterMessage("Refresh", &HerosListManager::Refresh);
}

void HerosListManager::Awake() {
    if (!playerData) playerData = PlayerData::Instance();
    if (!herosData) herosData = HerosData::Instance();
}

void HerosListManager::Start() {
    StartScroller();
    SetList(0);
    RefreshScroller();
}

void HerosListManager::OnEnable() {
    // BuildHerosPage assigns the scroller after adding this component, so an enable before that
    // has nothing to set up.
    if (!scroller) return;
    StartScroller();
    if (playerData) playerData->selectedHeroDecIndex = -1;
    if (herosData) herosData->selectedSlotTier = 0;
    isRefresh = true;
    selectedTier = 0;
}

void HerosListManager::Update() {
    if (isRefresh) {
        Refresh();
        isRefresh = false;
    }
    if (!playerData || !herosData) return;
    // isNewDec forces a rebuild even when the tier has not changed, and is cleared here so that it
    // causes just one.
    if (playerData->isNewDec || selectedTier != herosData->selectedSlotTier) {
        playerData->isNewDec = false;
        SetList(herosData->selectedSlotTier);
        // The rows on show still point at the entries of the old list.
        RefreshScroller();
    }
}

void HerosListManager::SetList(int sortTire) {
    selectedTier = sortTire;
    // On this return sortHeroList keeps its former entries, although selectedTier has already
    // moved on.
    if (cards.empty() || !herosData) return;
    sortHeroList.clear();
    for (const SHeroDB& row : herosData->heroDB) {
        if (row.Book < 1) continue;
        const bool taken = selectedTier >= 1 ? row.Tier == herosData->selectedSlotTier
                                             : row.Tier >= 1 && row.Tier <= maxTier;
        if (!taken) continue;
        // The entry points at the table row itself, so heroDB must not move its rows while this
        // list is in use.
        sortHeroList.push_back({&row, InvenData::Find(row.Key), herosData->FindCardSprite(row.Key)});
    }
    // The stable sort keeps the table's order inside a tier: tiers 2, 1, 2 become 1, 2, 2 with
    // both tier 2 heroes in their old order.
    std::stable_sort(sortHeroList.begin(), sortHeroList.end(),
                     [](const HeroCardData& a, const HeroCardData& b) {
                         if (!a.data || !b.data) return false;
                         return a.data->Tier < b.data->Tier;
                     });
}

void HerosListManager::Refresh() {
    if (engine::Text* title = titleText.get())
        if (const Localization* texts = Localization::Instance()) title->text = texts->GetString(57);
    RefreshScroller();
}

void HerosListManager::StartScroller() {
    if (engine::ListView* list = scroller.get()) list->SetDelegate(this);
}

void HerosListManager::RefreshScroller() {
    if (engine::ListView* list = scroller.get()) {
        list->SetDelegate(this);
        list->ReloadData(0.0f);
    }
}

// The index counts rows, not heroes: with three cards to a row, entry 7 is found in row 2.
void HerosListManager::SetSelectCell(int index) {
    if (engine::ListView* list = scroller.get())
        list->JumpToDataIndex(index, 0.1f, 0.0f, scrollerTweenType, scrollerTweenTime);
}

int HerosListManager::GetNumberOfCells(engine::ListView&) {
    // Rounds up so that a part-filled last row counts: 7 heroes at 3 per row give (7 + 2) / 3 = 3
    // rows, and none give 0. The lower bound of 1 prevents a division by zero.
    const int perRow = std::max(1, numberOfCellsPerRow);
    return (static_cast<int>(sortHeroList.size()) + perRow - 1) / perRow;
}

float HerosListManager::GetCellViewSize(engine::ListView&, int) {
    return 140;
}

engine::ListViewCell* HerosListManager::GetCellView(engine::ListView& list, int dataIndex, int) {
    auto* row = dynamic_cast<HerosCellView*>(
        list.GetCellView(kRowIdentifier, [this](engine::GameObject* parent) { return BuildRow(parent); }));
    // A recycled row still shows its former heroes until SetData overwrites its cards; row 2
    // starts at entry 6.
    if (row) row->SetData(sortHeroList, dataIndex * numberOfCellsPerRow);
    return row;
}

engine::GameObject* HerosListManager::BuildRow(engine::GameObject* parent) const {
    engine::GameObject* root = ui_parts::Box(kRowIdentifier, parent, {0, 0}, {cardSpacing * 3, 140});
    auto* row = root->AddComponent<HerosCellView>();
    // Centres the row on its parent: with three cards the middle is 1, which puts them at -190, 0
    // and 190.
    const float middle = static_cast<float>(numberOfCellsPerRow - 1) * 0.5f;
    for (int i = 0; i < numberOfCellsPerRow; ++i)
        row->rowCards.emplace_back(BuildCard(root, "Card" + std::to_string(i),
                                             {(static_cast<float>(i) - middle) * cardSpacing, 0},
                                             {cardWidth, cardHeight}, true));
    return root;
}

HerosListManager* BuildHerosPage(engine::GameObject* parent) {
    using namespace ui_parts;
    engine::GameObject* page = Cover("HerosPage", parent);
    auto* manager = page->AddComponent<HerosListManager>();
    engine::GameObject* panel = Box("Panel", page, {0, 30}, {680, 1020});
    Picture(panel, "panel_heros");
    manager->titleText = Label(Box("Title", panel, {0, 470}, {600, 60}), "", 40);

    engine::ListView* list = VerticalList("List", panel, {0, -30}, {660, 920}, 6);
    list->paddingStart = 8;
    list->paddingEnd = 8;
    manager->scroller = list;

    // The template's cards fill manager->cards, without which SetList builds nothing, so this has
    // to happen before Start.
    engine::GameObject* rowTemplate = manager->BuildRow(page);
    rowTemplate->SetName("RowTemplate");
    for (const auto& card : rowTemplate->GetComponent<HerosCellView>()->rowCards)
        manager->cards.push_back(card);
    manager->rowTemplate = rowTemplate;
    rowTemplate->SetActive(false);
    return manager;
}
