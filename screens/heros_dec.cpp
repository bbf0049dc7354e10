/*
 * The squad editor repairs and fills the squad of a game mode, lets the player page through heroes
 * by tier, and starts the battle. Open picks the squad and draws both card lists; after that
 * Update polls the tier in HerosData and the new-squad flag in PlayerData, and redraws when either
 * has changed. The paging handlers therefore only write the shared tier and leave the drawing to
 * Update. DoStart checks the squad again, hands mode, stage and wave to StageData and loads the
 * scene. The builder ties buttons to handlers by message name, so those strings must match the
 * names registered in the constructor.
 */
#include "screens/heros_dec.h"

#include "engine/storage/preferences.h"
#include "foundation/game_hooks.h"
#include "foundation/game_manager.h"
#include "foundation/heros_data.h"
#include "foundation/inven_data.h"
#include "foundation/localization.h"
#include "foundation/player_data.h"
#include "foundation/sound_manager.h"
#include "foundation/stage_data.h"
#include "foundation/ui_parts.h"
#include "kits/services.h"
#include "screens/card_controll.h"
#include "screens/owned_heroes.h"
#include "screens/screen_entries.h"
#include "screens/talk_manager.h"

namespace {

constexpr int kHolySlots = 10;  // squad 0 keeps its holy stones from slot 10 on

// Three modes own a fixed squad; any other, such as BlockBattle, keeps the squad already selected.
// With squad 2 selected, IdleBattle gives 0 and BlockBattle gives 2.
int SquadOf(StageMode mode, int current) {
    switch (mode) {
        case StageMode::IdleBattle:
            return 0;
        case StageMode::StageBattle:
            return 1;
        case StageMode::ArenaBattle:
            return 2;
        default:
            return current;
    }
}

// Reads false when the preference was never stored. DoClose clears the same key.
bool IsFriendlyBattle() {
    return engine::Prefs::Encrypted().GetBool("IsFriendlyBattle", false);
}

// The slot without making its squad the selected one.
PlayerSlot* Slot(PlayerData& player, int dec, int slot) {
    // An index out of range on either side gives null, which the callers take as a slot to skip.
    // The pointer otherwise leads into the player's own data, not to a copy.
    if (dec < 0 || static_cast<size_t>(dec) >= player.decs.size()) return nullptr;
    auto& slots = player.decs[static_cast<size_t>(dec)].slots;
    if (slot < 0 || static_cast<size_t>(slot) >= slots.size()) return nullptr;
    return &slots[static_cast<size_t>(slot)];
}

// Slot 10 is holy in squad 0 but an ordinary slot in squad 1. The chain passes skip holy slots, so
// they neither fill them nor let them break the run of tiers.
bool IsHolySlot(int dec, int slot) {
    return dec == 0 && slot >= kHolySlots;
}

}  // namespace

HerosDecManager::HerosDecManager() {
    RegisterMessage("NextTier", &HerosDecManager::NextTier);
    RegisterMessage("PrevTier", &HerosDecManager::PrevTier);
    RegisterMessage("RandomSlot", &HerosDecManager::RandomSlot);
    RegisterMessage("DoStart", &HerosDecManager::DoStart);
    RegisterMessage("DoClose", &HerosDecManager::DoClose);
}

// Pointers that are already set are kept. Open repeats the lookup, so it also works when a
// singleton was not there yet at this point.
void HerosDecManager::Awake() {
    if (!playerData) playerData = PlayerData::Instance();
    if (!herosData) herosData = HerosData::Instance();
}

// Without hero data the tier reads 0, which SetMyHerosList treats as not chosen and tries to turn
// into tier 1.
int HerosDecManager::SelectedSlotTier() const {
    return herosData ? herosData->selectedSlotTier : 0;
}

void HerosDecManager::SetSelectedSlotTier(int tier) {
    if (herosData) herosData->selectedSlotTier = tier;
}

// An inactive parent counts as hidden too, even if the window itself is switched on.
bool HerosDecManager::IsShowing() const {
    const engine::GameObject* w = window.get();
    return w && w->activeInHierarchy();
}

void HerosDecManager::Open(StageMode mode, int stage, int wave) {
    if (!playerData) playerData = PlayerData::Instance();
    if (!herosData) herosData = HerosData::Instance();
    isOnlyInfo = false;
    if (engine::GameObject* w = window.get()) w->SetActive(true);
    stageMode = mode;
    stageIndex = stage;
    waveIndex = wave;
    if (!playerData) return;
    // The choice is written back to the player, so code that works on the selected squad, such as
    // the hero detail's use button, hits the one shown here.
    playerData->selectedHeroDecIndex = SquadOf(mode, playerData->selectedHeroDecIndex);
    decIndex = playerData->selectedHeroDecIndex;
    SetSelectedSlotTier(1);
    // Matches the tier just selected, so Update does not see a tier change and draw everything
    // again on the next frame.
    selectedTier = 1;
    SetMyHerosList(decIndex);
    SetList(0);
}

void HerosDecManager::OpenInfo(StageMode mode) {
    Open(mode, 0, 0);
    // Set after Open, which clears the flag; the other way round the start buttons would show.
    isOnlyInfo = true;
}

// Works in three passes: drop heroes no longer owned, fill the chain of tiers, then draw the slot
// cards. The first two change the player's squad, so calling this is more than a redraw.
void HerosDecManager::SetMyHerosList(int dec) {
    if (SelectedSlotTier() == 0) SetSelectedSlotTier(1);
    PlayerData* player = playerData;
    if (!player) return;
    // Heroes no longer owned leave the squad; a key the inventory never had stays.
    for (int slot = 0; slot < kChainTiers; ++slot) {
        const PlayerSlot* s = Slot(*player, dec, slot);
        if (!s || IsHolySlot(dec, slot)) continue;
        if (const Inventory* owned = InvenData::Find(s->key); owned && owned->amount <= 0)
            player->ResetDecSlot(dec, slot);
    }
    // A run of filled tiers from tier 1 up to the first tier the player has no hero of.
    bool chain = true;
    // Slot index is tier minus one. If tiers 1 and 2 are filled and no hero can be drawn for tier
    // 3, the chain ends there and the slots from tier 4 on are reset, even those that held a hero.
    for (int tier = 1; tier <= kChainTiers; ++tier) {
        const int slot = tier - 1;
        const PlayerSlot* s = Slot(*player, dec, slot);
        if (!s || IsHolySlot(dec, slot)) continue;
        if (!chain) {
            player->ResetDecSlot(dec, slot);
        } else if (s->level == 0) {
            // Only a missing draw ends the chain; a drawn hero with an amount below 1 is not
            // added, yet the later tiers are still looked at.
            if (const Inventory* drawn = RandomOwnedHero(tier)) {
                if (drawn->amount >= 1) player->AddDec(dec, drawn->key, true);
            } else {
                chain = false;
            }
        }
    }
    for (size_t i = 0; i < myDecs.size(); ++i) {
        CardControll* card = myDecs[i].get();
        if (!card) continue;
        const int tier = static_cast<int>(i) + 1;
        // The back goes on first, so a slot that turns out empty or is reset below does not keep
        // the picture of its former hero.
        card->SetBack(tier);
        const PlayerSlot* s = Slot(*player, dec, static_cast<int>(i));
        if (!s || s->key.empty()) continue;
        const SHeroDB* row = herosData ? herosData->FindByKey(s->key) : nullptr;
        // A hero must stand in the slot of its own tier: one of tier 3 belongs at index 2, and
        // found at index 3 it is taken out of the squad.
        if (row && row->Tier == tier)
            card->Set(s->key, 0, false);
        else
            player->ResetDecSlot(dec, static_cast<int>(i));
    }
}

void HerosDecManager::SetList(int) {
    if (cards.empty() || !herosData) return;
    for (const auto& ref : cards)
        if (CardControll* card = ref.get()) {
            // All cards are cleared first, since a tier with fewer heroes than the last one would
            // otherwise leave old cards showing.
            card->gameObject()->SetActive(false);
            card->SetBack(0);
        }
    size_t next = 0;
    const int tier = SelectedSlotTier();
    for (const SHeroDB& row : herosData->heroDB) {
        // The list ends with the cards: with the builder's eight, the first eight matching rows in
        // table order are shown.
        if (next >= cards.size()) break;
        if (row.Book <= 0 || row.Tier != tier) continue;
        if (CardControll* card = cards[next].get()) {
            card->gameObject()->SetActive(true);
            card->Set(row.Key, 0, true);
        }
        ++next;
    }
}

// Wraps from the last paged tier to 1.
void HerosDecManager::NextTier() {
    const int tier = SelectedSlotTier() + 1;
    SetSelectedSlotTier(tier > kPagedTiers ? 1 : tier);
}

// Wraps the other way: from tier 1 the sum gives 0, which becomes the last paged tier.
void HerosDecManager::PrevTier() {
    const int tier = SelectedSlotTier() - 1;
    SetSelectedSlotTier(tier < 1 ? kPagedTiers : tier);
}

// The arena asks for IsActiveSlotAll and, unless the battle is friendly, at least one ticket; the
// other modes ask only for IsActiveSlot. Update shows the start button by this result.
bool HerosDecManager::CanStart() const {
    if (!playerData) return false;
    if (stageMode == StageMode::ArenaBattle)
        return playerData->IsActiveSlotAll(decIndex) && (IsFriendlyBattle() || playerData->Ticket() >= 1);
    return playerData->IsActiveSlot(decIndex);
}

void HerosDecManager::Update() {
    if (!IsShowing()) return;
    GameManager::UpdateBackKey(window.get(), nullptr);
    // The detail's use button fills the squad the editor shows.
    if (playerData) playerData->selectedHeroDecIndex = decIndex;
    const int selected = SelectedSlotTier();
    if ((playerData && playerData->isNewDec) || selected != selectedTier) {
        // Cleared before the lists are rebuilt, so if the flag is raised during the rebuild it
        // brings another redraw on the next frame instead of being lost.
        if (playerData) playerData->isNewDec = false;
        selectedTier = selected;
        SetMyHerosList(decIndex);
        SetList(0);
    }
    // After the redraw, whose fills hide every mark.
    for (const auto& ref : myDecs)
        if (CardControll* card = ref.get())
            if (engine::GameObject* mark = card->selectedUI.get()) mark->SetActive(card->tier == selected);
    if (engine::GameObject* group = startButtons.get()) group->SetActive(!isOnlyInfo);
    // Asked on every frame, so the button follows changes in squad or tickets without being told
    // of them.
    if (engine::GameObject* start = startButtonUI.get()) start->SetActive(CanStart());
    if (engine::Text* caption = tierText.get()) {
        const Localization* texts = Localization::Instance();
        caption->text = std::to_string(selected) + " " + (texts ? texts->GetString(8) : std::string());
    }
}

// The conditions of CanStart are tested again one by one, because the gray button under the start
// button also lands here and each refusal has its own answer.
void HerosDecManager::DoStart() {
    if (!playerData) return;
    if (stageMode == StageMode::ArenaBattle) {
        if (!playerData->IsActiveSlotAll(decIndex)) {
            TalkManager::Instance()->DoPopup(26);
            return;
        }
        if (IsFriendlyBattle()) {
            // A friendly battle leaves here, before the ticket check, the stage data and the
            // analytics event.
            GameManager::LoadSceneAsync("RoomScene");
            return;
        }
        // Tickets are asked for even while they are unlimited.
        if (playerData->Ticket() <= 0) {
            if (ShopManager* shop = engine::FindObjectOfType<ShopManager>(true)) shop->Open(ShopType::Ticket);
            return;
        }
    } else if (!playerData->IsActiveSlot(decIndex)) {
        TalkManager::Instance()->DoPopup(26);
        return;
    }
    if (engine::GameObject* wait = waitUI.get()) wait->SetActive(true);
    GameHooks::Get().hideBanner();
    // Stored before the load begins, so the next scene finds mode, stage and wave in place.
    if (StageData* stage = StageData::Instance()) {
        stage->mode = stageMode;
        stage->SetStageIndex(stageIndex);
        stage->SetWaveIndex(waveIndex);
    }
    const char* scene = nullptr;
    // Stays null for BlockBattle, which loads its scene without an analytics event.
    const char* value = nullptr;
    switch (stageMode) {
        case StageMode::StageBattle:
            scene = "StageBattleScene";
            value = "StageBattle";
            break;
        case StageMode::IdleBattle:
            scene = "IdleBattleScene";
            value = "IdleBattle";
            break;
        case StageMode::ArenaBattle:
            scene = "RoomScene";
            value = "ArenaBattle";
            break;
        case StageMode::BlockBattle:
            scene = "BlockBattleScene";  // the menu's entry sends a player without a squad here first
            break;
        default:
            return;
    }
    GameManager::LoadSceneAsync(scene);
    if (value) kits::Services::Get().pushAnalytics().LogEvent("MainMenu", "BattleMenu", value);
}

void HerosDecManager::DoClose() {
    // Without this reset, a later arena opening would still count as friendly and skip the ticket
    // check. DoStart leaves the flag as it is.
    LogIfNotStored(engine::Prefs::Encrypted().SetBool("IsFriendlyBattle", false), "IsFriendlyBattle");
    if (SoundManager* sound = SoundManager::instance()) sound->PlayClose();
    if (engine::GameObject* w = window.get()) w->SetActive(false);
}

// ---------------------------------------------------------------- builder

HerosDecManager* BuildSquadEditor(int sortingOrder) {
    using namespace ui_parts;
    engine::GameObject* canvas = Canvas("SquadEditorCanvas", sortingOrder);
    // The manager sits on the canvas, not on the window it hides, so switching the window off does
    // not switch off the object that receives the button messages.
    auto* manager = canvas->AddComponent<HerosDecManager>();
    engine::GameObject* window = Cover("SquadEditor", canvas);
    auto* dim = window->AddComponent<engine::Image>();
    dim->color = engine::Color(0, 0, 0, 0.7f);  // keeps the taps from the menu below
    manager->window = window;

    const Localization* texts = Localization::Instance();
    // Falls back to the English word itself when there is no localization.
    auto word = [&](const char* english) { return texts ? texts->GetString(english) : std::string(english); };

    engine::GameObject* panel = Box("Panel", window, {0, 0}, {690, 1240});
    Picture(panel, "panel_squad", true);
    Label(Box("Title", panel, {0, 575}, {500, 60}), word("Squad"), 40);
    Button("CloseButton", panel, {305, 575}, {64, 64}, "btn_close", canvas, "DoClose");

    // The first six cards run from x -275 to 275 in steps of 110; the seventh starts the lower row
    // at -220. They must be added in this order, as SetMyHerosList takes the card's index as its
    // slot.
    for (int i = 0; i < HerosDecManager::kChainTiers; ++i) {
        const bool first = i < 6;
        const float x =
            first ? -275.0f + 110.0f * static_cast<float>(i) : -220.0f + 110.0f * static_cast<float>(i - 6);
        CardControll* card =
            BuildCard(panel, "Slot" + std::to_string(i + 1), {x, first ? 430.0f : 285.0f}, {100, 132}, true);
        card->isSlot = true;
        manager->myDecs.emplace_back(card);
    }

    Button("PrevTier", panel, {-230, 150}, {90, 80}, "button_blue", canvas, "PrevTier", "<", 40);
    Button("NextTier", panel, {230, 150}, {90, 80}, "button_blue", canvas, "NextTier", ">", 40);
    manager->tierText = Label(Box("TierText", panel, {0, 150}, {300, 70}), "", 38);

    engine::GameObject* view = Box("Heroes", panel, {0, -180}, {640, 540});
    Picture(view, "panel_list", true);
    auto* scroll = view->AddComponent<engine::ScrollRect>();
    scroll->horizontal = false;
    scroll->movementType = engine::ScrollRect::MovementType::Clamped;
    engine::GameObject* content = Cover("Content", view);
    scroll->content = engine::GetRectTransform(content);
    manager->scroll = scroll;
    // Two rows of four: card 5 has column 1, so x is -225 + 150 = -75, and y is -130. The cards
    // stay hidden until SetList gives them a hero.
    for (int i = 0; i < 8; ++i) {
        const float x = -225.0f + 150.0f * static_cast<float>(i % 4);
        const float y = i < 4 ? 120.0f : -130.0f;
        CardControll* card = BuildCard(content, "Hero" + std::to_string(i), {x, y}, {140, 180}, true);
        card->gameObject()->SetActive(false);
        manager->cards.emplace_back(card);
    }

    engine::GameObject* starts = Box("StartButtons", panel, {0, -530}, {600, 130});
    manager->startButtons = starts;
    // Under the start button while it is hidden: a tap tells why the battle cannot start.
    Button("Refused", starts, {0, 0}, {600, 130}, "button_gray", canvas, "DoStart", word("Start"), 44);
    // Same place, size and message as the gray button; Update switches only this one.
    manager->startButtonUI = Button("StartButton", starts, {0, 0}, {600, 130}, "button_green", canvas,
                                    "DoStart", word("Start"), 44)
                                 ->gameObject();
    window->SetActive(false);
    return manager;
}
