/*
 * Counts the heroes on the research board and turns them into inventory when the player starts
 * over. Both windows share one path: SetList tallies the board into heros, a first tap asks for
 * confirmation, and a second one pays, collects that tally and calls ResearchManager::Restart. The
 * list window shows a card per tier and also has a free way to collect once the research is
 * complete; the reset window shows a card per kind of hero on the board. The builders at the end
 * stack the buttons, locks and confirmations in one place, so showing an object decides what the
 * next tap hits.
 */
#include "modes/research_windows.h"

#include <algorithm>

#include "board/block_manager.h"
#include "combat/hero_controll.h"
#include "foundation/game_manager.h"
#include "foundation/heros_data.h"
#include "foundation/localization.h"
#include "foundation/player_data.h"
#include "foundation/sound_manager.h"
#include "foundation/ui_parts.h"
#include "kits/services.h"
#include "modes/research_manager.h"
#include "modes/research_ui.h"
#include "screens/card_controll.h"
#include "services/analytics_events.h"

namespace {

using research_ui::PlaySfx;
using research_ui::Show;
using research_ui::Word;

// The tally and the list window's grid both use this count, so a hero of a higher tier would be
// neither collected nor shown.
constexpr int kTiers = 11;
// The same amount as ResearchManager's initial resetCost. The builders print this constant on the
// price labels, while the charge comes from resetCost, so the two must change together.
constexpr int kDefaultResetCost = 500;
constexpr int kResearchHeroSlotOfValue11 = 10;

// The windows are built before their manager is assigned, so the price needs a fallback.
int CostOf(const engine::Ref<ResearchManager>& research) {
    const ResearchManager* r = research.get();
    return r ? r->resetCost : kDefaultResetCost;
}

void Collect(const std::vector<Inventory>& tally) {
    // One entry is added per kind of hero with its full count. The tally itself is not cleared, so
    // each caller must collect it once.
    for (const Inventory& record : tally)
        InvenData::Add(record.key, record.amount, "default");
}

}  // namespace

// ---------------------------------------------------------------- tally

void AddToTally(std::vector<Inventory>& tally, const HeroControll& hero) {
    // A linear search is enough for the few heroes of a board, and it keeps the order of first
    // appearance: keys A, B, A give A with 2 and B with 1.
    auto it = std::find_if(tally.begin(), tally.end(), [&](const Inventory& r) { return r.key == hero.key; });
    if (it != tally.end()) {
        it->amount += 1;
        return;
    }
    Inventory record;
    record.key = hero.key;
    record.amount = 1;
    tally.push_back(std::move(record));
}

// Going through the whole board once per tier sorts the tally from tier 1 upwards, with
// kSearchOrder deciding within a tier. Without a board the result is empty.
std::vector<Inventory> TallyBoardHeroes(const BlockManager* board) {
    std::vector<Inventory> tally;
    if (!board) return tally;
    for (int tier = 1; tier <= kTiers; ++tier)
        for (int index : BlockManager::kSearchOrder) {
            const BlockControll* cell = board->Cell(index);
            // Both a missing cell and a cell without a hero count as empty.
            const HeroControll* hero = cell ? cell->hero.get() : nullptr;
            if (hero && hero->tier == tier) AddToTally(tally, *hero);
        }
    return tally;
}

// ---------------------------------------------------------------- list window

ResearchListManager::ResearchListManager() {
    // The window's buttons and the back key name these methods by string, so the names must match
    // those given in BuildResearchListWindow and Update.
    RegisterMessage("DoOpen", &ResearchListManager::DoOpen);
    RegisterMessage("DoClose", &ResearchListManager::DoClose);
    RegisterMessage("DoRestart", &ResearchListManager::DoRestart);
    RegisterMessage("DoRestartNO", &ResearchListManager::DoRestartNO);
    RegisterMessage("DoRestartOK", &ResearchListManager::DoRestartOK);
    RegisterMessage("DCompleteOK", &ResearchListManager::DCompleteOK);
}

void ResearchListManager::Awake() {
    if (!playerData) {
        GameManager* manager = GameManager::instance();
        playerData = manager && manager->playerData ? manager->playerData : PlayerData::Instance();
    }
}

void ResearchListManager::OnEnable() {
    // A confirmation left open at the last closing must not greet the player at the next opening.
    Show(buttonOK, false);
    Show(buttonLock, false);
    Show(completeButtonOK, false);
    SetList();
}

void ResearchListManager::Update() {
    GameManager::UpdateBackKey(gameObject(), "DoClose");
    // Checked each frame, because the soul stones can change while the window is open. The lock
    // covers the restart button.
    Show(buttonLock, playerData && !playerData->CheckSoulStone(ResetCost()));
    if (playerData && playerData->isNewDec) {
        // The flag is cleared here so that one change of the squad redraws the cards once.
        playerData->isNewDec = false;
        SetList();
    }
    const HerosData* heroes = HerosData::Instance();
    // The last research slot being filled marks the research as complete, and the panel for free
    // collecting then covers the paid restart.
    Show(completeUI, heroes && !heroes->GetHeroSlotKey(kResearchHeroSlotOfValue11).empty());
}

int ResearchListManager::ResetCost() const {
    return CostOf(researchManager);
}

void ResearchListManager::SetList() {
    // This tally is also what DCompleteOK later pays out, so it has to be taken from the board
    // that is about to be cleared.
    heros = TallyBoardHeroes(blockManager.get());
    const int decIndex = researchManager ? researchManager->cardDecIndex : 3;
    for (size_t c = 0; c < cards.size(); ++c) {
        CardControll* card = cards[c].get();
        if (!card) continue;
        // The cards were added in tier order, so cards[0] stands for tier 1 and cards[10] for tier
        // 11.
        const int tier = static_cast<int>(c) + 1;
        // The back keeps a count badge it had; after a restart the tier has none.
        Show(card->cardCountUI, false);
        card->SetBack(tier);
        // The face comes from the squad and the count from the board. A hero found earlier but no
        // longer on the board keeps its face without a count, and a tier not yet found stays a
        // card back.
        const std::string key = playerData ? playerData->GetDecSlotKey(decIndex, tier) : std::string();
        if (key.empty()) continue;
        card->Set(key, 0, false);
        if (const Inventory* record = GetHero(key)) card->SetCount(record->amount);
    }
}

// Adds to the present tally; the next SetList builds it anew from the board.
void ResearchListManager::AddHero(HeroControll* hero) {
    if (hero) AddToTally(heros, *hero);
}

// The pointer leads into heros, so it must not be kept across SetList or AddHero, which can move
// or drop the records.
const Inventory* ResearchListManager::GetHero(std::string_view key) const {
    for (const Inventory& record : heros)
        if (record.key == key) return &record;
    return nullptr;
}

const Inventory* ResearchListManager::GetHero(int index) const {
    if (index < 0 || index >= static_cast<int>(heros.size())) return nullptr;
    return &heros[static_cast<size_t>(index)];
}

void ResearchListManager::DoOpen() {
    PlaySfx(19);
    // Activating the window runs OnEnable, which resets the confirmations and fills the cards.
    gameObject()->SetActive(true);
}

void ResearchListManager::DoClose() {
    PlaySfx(17);
    gameObject()->SetActive(false);
}

// Serves both the paid restart and the free collecting. It may show both confirmations, because
// completeButtonOK is a child of completeUI and stays unseen while that panel is hidden.
void ResearchListManager::DoRestart() {
    Show(buttonOK, true);
    Show(completeButtonOK, true);
}

void ResearchListManager::DoRestartNO() {
    Show(buttonOK, false);
}

void ResearchListManager::DoRestartOK() {
    // Collecting and restarting depend on the payment, so a short balance leaves the board and the
    // inventory as they were.
    if (playerData && playerData->UseSoulStone(ResetCost(), kResetReason)) DCompleteOK();
}

// The step after payment, or the whole step when the research is complete and collecting is free.
void ResearchListManager::DCompleteOK() {
    // The heroes must be collected before Restart, which clears the board and leads to a new
    // SetList that replaces this tally.
    Collect(heros);
    gameObject()->SetActive(false);
    if (ResearchManager* research = researchManager.get()) research->Restart();
    kits::Services::Get().pushAnalytics().LogEvent(analytics_events::kMainMenu, analytics_events::kResearch,
                                                   analytics_events::kReset);
}

// ---------------------------------------------------------------- reset window

ResearchResetManager::ResearchResetManager() {
    RegisterMessage("DoOpen", &ResearchResetManager::DoOpen);
    RegisterMessage("DoReset", &ResearchResetManager::DoReset);
    RegisterMessage("DoResetOK", &ResearchResetManager::DoResetOK);
    RegisterMessage("DoClose", &ResearchResetManager::DoClose);
}

void ResearchResetManager::Awake() {
    GameManager* manager = GameManager::instance();
    playerData = manager && manager->playerData ? manager->playerData : PlayerData::Instance();
    herosData = manager && manager->herosData ? manager->herosData : HerosData::Instance();
}

void ResearchResetManager::OnEnable() {
    // Set at once on opening, so that the lock is right before the first Update.
    Show(buttonNO, playerData && !playerData->CheckSoulStone(ResetCost()));
    Show(buttonOK, false);
}

void ResearchResetManager::Update() {
    GameManager::UpdateBackKey(gameObject(), "DoClose");
    Show(buttonNO, playerData && !playerData->CheckSoulStone(ResetCost()));
}

int ResearchResetManager::ResetCost() const {
    return CostOf(researchManager);
}

void ResearchResetManager::DoOpen() {
    gameObject()->SetActive(true);
    // The cards are filled after activation, so an opening of a window that is already showing
    // also gets a new tally and drops a pending confirmation.
    SetList();
}

void ResearchResetManager::SetList() {
    heros = TallyBoardHeroes(blockManager.get());
    for (size_t i = 0; i < cards.size(); ++i) {
        CardControll* card = cards[i].get();
        if (!card) continue;
        // Only the board's heroes: a card left over from an earlier board would show a hero not there.
        const bool used = i < heros.size();
        // With three kinds of hero on the board, cards 0 to 2 show and the rest are hidden.
        card->gameObject()->SetActive(used);
        if (!used) continue;
        card->Set(heros[i].key, 0, false);
        card->SetCount(heros[i].amount);
    }
    // A new tally starts again from the first step, with the reset button free and its
    // confirmation hidden.
    Show(button, true);
    Show(buttonOK, false);
}

void ResearchResetManager::DoReset() {
    // This step spends nothing; it just brings up the confirmation when the balance is enough.
    if (playerData && playerData->CheckSoulStone(ResetCost())) Show(buttonOK, true);
}

void ResearchResetManager::DoResetOK() {
    // The balance may have changed since DoReset, so the result of the payment itself decides.
    if (!playerData || !playerData->UseSoulStone(ResetCost(), ResearchListManager::kResetReason)) return;
    // As in the list window, the tally is paid out before Restart clears the board it was taken
    // from.
    Collect(heros);
    gameObject()->SetActive(false);
    if (ResearchManager* research = researchManager.get()) research->Restart();
}

void ResearchResetManager::DoClose() {
    gameObject()->SetActive(false);
}

// ---------------------------------------------------------------- builders

namespace {

using namespace ui_parts;

// A window covering the screen, dimmed, with a framed panel and its title and close button.
engine::GameObject* Window(engine::GameObject* parent, const char* name, const char* title,
                           engine::Vector2 size, engine::GameObject** frameOut) {
    engine::GameObject* window = Cover(name, parent);
    auto* dim = window->AddComponent<engine::Image>();
    dim->color = engine::Color(0, 0, 0, 0.65f);  // also keeps the taps from the board below
    engine::GameObject* frame = Box("Frame", window, {0, 20}, size);
    Picture(frame, "popup_research", true);
    Label(Box("Title", frame, {0, size.y * 0.5f - 55}, {size.x - 160, 64}), Word(title), 40);
    // The button sends "DoClose" to the window, so the component added to it must register that
    // message. For a size of 660 by 980 the button's centre is at 285, 445, just inside the
    // corner.
    Button("CloseButton", frame, {size.x * 0.5f - 45, size.y * 0.5f - 45}, {64, 64}, "btn_close", window,
           "DoClose");
    *frameOut = frame;
    return window;
}

// A text block taking no pointer.
engine::Text* Note(engine::GameObject* parent, const char* name, engine::Vector2 at, engine::Vector2 size,
                   const std::string& text, int fontSize) {
    return Label(Box(name, parent, at, size), text, fontSize);
}

// A price: the soul-stone icon and the amount.
void SoulPrice(engine::GameObject* parent, engine::Vector2 at, int cost) {
    Picture(Box("SoulStone", parent, at, {40, 40}), "icon_soulstone");
    // The amount is fixed text made while building; it does not follow later changes of the cost.
    Note(parent, "Price", at + engine::Vector2{70, 0}, {100, 50}, std::to_string(cost), 30);
}

}  // namespace

ResearchListManager* BuildResearchListWindow(engine::GameObject* parent) {
    engine::GameObject* frame = nullptr;
    engine::GameObject* window = Window(parent, "ResearchList", "Research list", {660, 980}, &frame);
    auto* m = window->AddComponent<ResearchListManager>();
    Note(frame, "Hint", {0, 375}, {600, 44},
         Word("Each card shows how many of that hero stand on the board."), 22);

    // One card per tier, four to a row.
    constexpr float kW = 134, kH = 176, kGapX = 150, kGapY = 192;
    for (int i = 0; i < kTiers; ++i) {
        const int row = i / 4, column = i % 4;
        // Eleven cards make rows of 4, 4 and 3, so the last row needs its own count to be centred.
        const int inRow = row < 2 ? 4 : kTiers - 8;
        // In a full row the first card is at (0 - 1.5) * 150 = -225; in the row of three it is at
        // (0 - 1) * 150 = -150.
        const float x = (static_cast<float>(column) - (static_cast<float>(inRow) - 1) * 0.5f) * kGapX;
        const float y = 250 - static_cast<float>(row) * kGapY;
        m->cards.emplace_back(BuildCard(frame, "Tier" + std::to_string(i + 1), {x, y}, {kW, kH}, true));
    }

    // The paid restart, its lock and its confirmation share one place at the bottom.
    const int cost = kDefaultResetCost;
    engine::Button* restart =
        Button("RestartButton", frame, {0, -330}, {460, 90}, "button_orange", window, "DoRestart");
    m->button = restart->gameObject();
    Note(restart->gameObject(), "Text", {-60, 0}, {300, 60}, Word("Start over"), 32);
    SoulPrice(restart->gameObject(), {110, 0}, cost);

    // Built after the restart button and at the same place, so it lies on top of it when shown.
    engine::GameObject* lock = Box("RestartLock", frame, {0, -330}, {460, 90});
    Picture(lock, "button_gray", true);  // takes the taps meant for the restart under it
    Note(lock, "Text", {0, 0}, {440, 80}, Word("Not enough soul stones"), 28);
    m->buttonLock = lock;

    // Wider and taller than the button and the lock, and built after them, so it hides both while
    // the player decides.
    engine::GameObject* confirm = Box("RestartConfirm", frame, {0, -330}, {620, 110});
    Picture(confirm, "panel_confirm", true);
    Button("Yes", confirm, {-110, 0}, {360, 86}, "button_green", window, "DoRestartOK",
           Word("Pay and start over"), 28);
    Button("No", confirm, {200, 0}, {180, 86}, "button_gray", window, "DoRestartNO", Word("Cancel"), 28);
    m->buttonOK = confirm;

    // Once every tier is found, the heroes on the board are collected for free.
    engine::GameObject* complete = Box("Complete", frame, {0, -345}, {640, 250});
    // The panel reaches over the whole place of the paid restart, which can't be tapped while this
    // one shows.
    Picture(complete, "panel_complete", true);
    Note(complete, "Title", {0, 80}, {600, 56}, Word("Research complete!"), 36);
    Note(complete, "Text", {0, 30}, {600, 40}, Word("Every hero on the board goes to your collection."), 22);
    Button("Collect", complete, {0, -55}, {400, 90}, "button_green", window, "DoRestart", Word("Collect"),
           34);
    // Lies exactly over the Collect button, so the first tap uncovers it and a second tap at the
    // same spot confirms.
    engine::Button* collect = Button("CollectOK", complete, {0, -55}, {400, 90}, "button_orange", window,
                                     "DCompleteOK", Word("Collect and start over"), 28);
    m->completeButtonOK = collect->gameObject();
    m->completeUI = complete;

    // These parts start hidden; Update, OnEnable and DoRestart switch them afterwards.
    for (const auto& go : {m->buttonLock, m->buttonOK, m->completeUI, m->completeButtonOK})
        go->SetActive(false);
    window->SetActive(false);
    return m;
}

ResearchResetManager* BuildResearchResetWindow(engine::GameObject* parent) {
    engine::GameObject* frame = nullptr;
    engine::GameObject* window = Window(parent, "ResearchReset", "Start over", {660, 980}, &frame);
    auto* m = window->AddComponent<ResearchResetManager>();
    Note(frame, "Hint", {0, 375}, {600, 44}, Word("Every hero on the board goes to your collection."), 22);

    // The board holds at most 16 heroes.
    constexpr float kW = 124, kH = 162, kGapX = 144, kGapY = 174;
    for (int i = 0; i < kBoardCells; ++i) {
        // Card 5 is in column 1 of row 1: x is (1 - 1.5) * 144 = -72 and y is 255 - 174 = 81.
        const float x = (static_cast<float>(i % 4) - 1.5f) * kGapX;
        const float y = 255 - static_cast<float>(i / 4) * kGapY;
        m->cards.emplace_back(BuildCard(frame, "Hero" + std::to_string(i), {x, y}, {kW, kH}, true));
        // A place stays hidden until SetList has a hero for it.
        m->cards.back()->gameObject()->SetActive(false);
    }

    const int cost = kDefaultResetCost;
    engine::Button* reset =
        Button("ResetButton", frame, {0, -400}, {460, 90}, "button_orange", window, "DoReset");
    m->button = reset->gameObject();
    Note(reset->gameObject(), "Text", {-60, 0}, {300, 60}, Word("Start over"), 32);
    SoulPrice(reset->gameObject(), {110, 0}, cost);

    // Same place and size as the reset button, so a second tap there confirms. There is no cancel
    // button; closing the window is the way back.
    engine::GameObject* confirm = Box("ResetConfirm", frame, {0, -400}, {460, 90});
    engine::Button* yes = Button("Yes", confirm, {0, 0}, {460, 90}, "button_green", window, "DoResetOK");
    Note(yes->gameObject(), "Text", {-60, 0}, {300, 60}, Word("Pay and start over"), 28);
    SoulPrice(yes->gameObject(), {110, 0}, cost);
    m->buttonOK = confirm;

    // Built last, so it covers the confirmation too if the soul stones run short while that is
    // showing.
    engine::GameObject* no = Box("ResetLock", frame, {0, -400}, {460, 90});
    Picture(no, "button_gray", true);  // takes the taps meant for the reset under it
    Note(no, "Text", {0, 0}, {440, 80}, Word("Not enough soul stones"), 28);
    m->buttonNO = no;

    m->buttonOK->SetActive(false);
    m->buttonNO->SetActive(false);
    window->SetActive(false);
    return m;
}
