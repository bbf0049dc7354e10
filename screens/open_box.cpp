/*
 * Draws the contents of reward boxes, books them into the inventory and reveals them card by card.
 * BoxDraw picks and grants in one pass before the first card is turned, so closing the reveal
 * early loses no reward. Each tap reaches OpenBoxManager::OpenBox, which steps through draw.cards
 * by count until maxCount and then shows the whole list, where a reward video can pay the gold and
 * soul stones a second time. OpenBoxUI sends callers to that screen, or grants without showing
 * when there is no screen.
 */
#include "screens/open_box.h"

#include <algorithm>
#include <limits>
#include <map>

#include "engine/codec/format.h"
#include "engine/storage/preferences.h"
#include "foundation/game_hooks.h"
#include "foundation/game_manager.h"
#include "foundation/heros_data.h"
#include "foundation/int_math.h"
#include "foundation/inven_data.h"
#include "foundation/localization.h"
#include "foundation/player_data.h"
#include "foundation/ref_widgets.h"
#include "foundation/sound_manager.h"
#include "foundation/stage_data.h"
#include "foundation/ui_parts.h"
#include "screens/box_data.h"
#include "screens/card_controll.h"
#include "screens/owned_heroes.h"

namespace {

using ref_widgets::Show;

// Held per engine rather than per screen, so isPlay can be asked without a manager at hand;
// OnEnable sets it and OnDisable clears it.
struct OpenBoxState {
    bool isPlay = false;
};

constexpr std::string_view kSpells[] = {"Undo", "Remove", "Link", "Clone"};

int Times(int a, int n) {
    // Multiplies in 64 bits before clamping, so 100000 times 100000 ends at the int limit instead
    // of overflowing.
    return ClampToInt(static_cast<int64_t>(a) * n);
}

// A whole number from min to max, both ends included.
int Between(int min, int max) {
    // Random::Range leaves out its upper end, hence the + 1 below. At the largest int that + 1
    // would overflow, so this case gives up the top value instead.
    if (max >= std::numeric_limits<int>::max()) return engine::Random::Range(min, max);
    return engine::Random::Range(min, max + 1);
}

// The highest chapter a hero card may come from: 1 for 40 % of draws, 2, 3, 4 and 5 for 30, 15, 10 and 5 %.
int ChapterLimit(int r) {
    if (r <= 39) return 1;
    if (r <= 69) return 2;
    if (r <= 84) return 3;
    if (r <= 94) return 4;
    return 5;
}

bool IsOneOf(std::string_view key, std::initializer_list<std::string_view> keys) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

void PlaySfx(int index) {
    if (SoundManager* sound = SoundManager::instance()) sound->PlaySfx(index);
}

}  // namespace

// ---------------------------------------------------------------- the draw

void BoxDraw::Reset() {
    cards = {};
    gold = 0;
    soulStone = 0;
    info.clear();
}

// Cards are filled from the front and never freed singly, so this count is also the index of the
// first free card. Open uses it as the number of cards to reveal.
int BoxDraw::GetRewardCardCount() const {
    return static_cast<int>(
        std::count_if(cards.begin(), cards.end(), [](const Card& c) { return !c.key.empty(); }));
}

// Equal keys share one card; a new key takes the first free one. With no card free the reward is
// merely not displayed, since SetCard has already granted it.
void BoxDraw::AddRewardCard(std::string_view key, int amount) {
    for (Card& c : cards)
        if (c.key == key) {
            c.amount = SaturatingAdd(c.amount, amount);
            return;
        }
    for (Card& c : cards)
        if (c.key.empty()) {
            c = {std::string(key), amount, false};
            return;
        }
}

// Returns the card's new total, or 0 when no card was free.
int BoxDraw::AddHeroCard(std::string_view key, int amount) {
    for (Card& c : cards)
        if (c.key == key) {
            c.amount = SaturatingAdd(c.amount, amount);
            return c.amount;
        }
    for (Card& c : cards)
        if (c.key.empty()) {
            c = {std::string(key), amount, true};
            return amount;
        }
    return 0;
}

// The gold and soul stone sums are kept apart from the cards because the video bonus in BuySuccess
// pays exactly these sums again.
void BoxDraw::SetCard(std::string_view key, int amount) {
    if (key == "Gold") gold = SaturatingAdd(gold, amount);
    if (key == "SoulStone") soulStone = SaturatingAdd(soulStone, amount);
    InvenData::Add(key, amount, info);
    AddRewardCard(key, amount);
}

// Makes cardCount single draws with tiers from min to max, merges equal heroes into picks, and
// only then grants them, so each hero is added to the inventory once with its full amount.
void BoxDraw::SetHeroCard(int min, int max, int cardCount) {
    const HerosData* heroes = HerosData::Instance();
    if (!heroes) return;
    struct Pick {
        std::string key;
        int tier = 0;
        int amount = 0;
    };
    // Bounds the number of different heroes. Once picks has filled the free cards, a hero not yet
    // picked is discarded and the inner loop draws again: with room for two and A and B picked, a
    // C is redrawn while another A raises A's amount.
    const size_t room = static_cast<size_t>(std::max(0, kCards - GetRewardCardCount()));
    std::vector<Pick> picks;
    // The inventory does not change before the grants below, so each tier's owned heroes are looked up
    // once: a thousand boxes then cost their draws only.
    std::map<int, std::vector<Inventory*>> ownedByTier;
    for (int c = 0; c < cardCount; ++c) {
        for (;;) {
            const int tier = Between(min, max);
            const SHeroDB* row = heroes->FindRandByTier(tier, ChapterLimit(engine::Random::Range(0, 100)));
            // Ends this one card without a reward; the next card draws its tier afresh.
            if (!row) break;  // a tier without heroes has nothing to give
            auto owned = ownedByTier.find(tier);
            if (owned == ownedByTier.end()) owned = ownedByTier.emplace(tier, OwnedHeroes(tier)).first;
            // A hero returned from the owned ones of the tier replaces the table's draw; the table
            // row's key is used only when there is none.
            const Inventory* drawn = RandomOwnedHero(owned->second);
            const std::string& key = drawn ? drawn->key : row->Key;
            auto picked =
                std::find_if(picks.begin(), picks.end(), [&](const Pick& p) { return p.key == key; });
            if (picked != picks.end()) {
                picked->amount = SaturatingAdd(picked->amount, 1);
                break;
            }
            // With no card free the heroes are still granted, only without cards.
            if (room == 0 || picks.size() < room) {
                picks.push_back({key, tier, 1});
                break;
            }
        }
    }
    // Sorting before the grants makes the cards appear in rising tier order, with heroes of one
    // tier in the order they were first drawn.
    std::stable_sort(picks.begin(), picks.end(),
                     [](const Pick& a, const Pick& b) { return a.tier < b.tier; });
    for (const Pick& p : picks) {
        InvenData::Add(p.key, p.amount, "default");
        AddHeroCard(p.key, p.amount);
    }
}

// Only the cards are emptied here. The gold and soul stone sums keep adding up, which is why Open
// resets the whole draw first.
void BoxDraw::SetCards(std::string_view boxKey, int n) {
    cards = {};
    // Every hero card is a draw of its own; past this many boxes one opening would hold the game up for
    // minutes. The entrances refuse such counts; one that gets here anyway opens the most there may be.
    if (n > kMostBoxes) {
        engine::Log::Error("an opening of " + std::to_string(n) + " boxes \"" + std::string(boxKey) +
                           "\" opens " + std::to_string(kMostBoxes) + " of them");
        n = kMostBoxes;
    }
    BoxData* boxes = BoxData::Instance();
    if (!boxes) return;
    // Set chooses the box and returns its entry count. The entries are copied out before the first
    // grant, so the loop below does not depend on which box BoxData has selected.
    const int itemCount = boxes->Set(boxKey);
    std::vector<BoxItem> items;
    for (int i = 0; i < itemCount; ++i)
        items.push_back(boxes->Find(i));
    for (const BoxItem& item : items) {
        if (item.key == "Hero") {
            // The number of single draws grows with the boxes: 3 cards per box and 10 boxes make
            // 30 draws.
            SetHeroCard(item.minValue, item.maxValue, Times(item.count, n));
        } else if (item.key == "Spell") {
            // A minimum of 4 means no random choice: each of the four spells gets the count per
            // box, so count 2 with 5 boxes gives 10 of each.
            if (item.minValue == 4) {
                for (std::string_view spell : kSpells)
                    SetCard(spell, Times(item.count, n));
                continue;
            }
            // Here count is the number of picks, and each pick is made once for all boxes: a range
            // of 1 to 3 that yields 3 gives 30 of one spell when 10 boxes are opened.
            for (int d = 0; d < item.count; ++d) {
                const std::string_view spell = kSpells[engine::Random::Range(0, 4)];
                const int a = Between(item.minValue, item.maxValue);
                if (a > 0)
                    SetCard(spell, Times(a, n));
                else if (item.minValue == 0 && item.maxValue == 0)
                    SetCard(spell, Times(item.count, n));
            }
        } else if (item.key == "UnlimitTicket") {
            // Granted once per opening; the number of boxes does not multiply it.
            SetCard(item.key, item.count);
        } else {
            // The range is drawn once and multiplied by the boxes: 14 drawn from 10 to 20 gives 42
            // for three boxes. Only a range of 0 to 0 falls back to the count, so count 5 gives
            // 15; a 0 drawn from any other range gives nothing.
            const int a = Between(item.minValue, item.maxValue);
            if (a > 0)
                SetCard(item.key, Times(a, n));
            else if (item.minValue == 0 && item.maxValue == 0 && item.count >= 1)
                SetCard(item.key, Times(item.count, n));
        }
    }
}

// ---------------------------------------------------------------- the reveal

bool& OpenBoxManager::isPlay() {
    return PerEngine<OpenBoxState>().isPlay;
}

// These names must match the strings sent by the buttons in BuildBoxReveal and by the back key in
// Update.
OpenBoxManager::OpenBoxManager() {
    RegisterMessage("OpenBox", &OpenBoxManager::OpenBox);
    RegisterMessage("ShowAD", &OpenBoxManager::ShowAD);
    RegisterMessage("Close", &OpenBoxManager::Close);
    RegisterMessage("CloseAD", &OpenBoxManager::CloseAD);
    RegisterMessage("BuySuccess", &OpenBoxManager::BuySuccess);
}

void OpenBoxManager::Awake() {
    if (!boxData) boxData = BoxData::Instance();
    if (!herosData) herosData = HerosData::Instance();
    if (!playerData) playerData = PlayerData::Instance();
    if (engine::SkeletonAnimation* box = runtimeSkeletonAnimation.get()) {
        // The listener holds a reference it can test instead of a bare this, so an event that
        // comes after the manager is gone does nothing.
        engine::Ref<OpenBoxManager> self(this);
        box->AddEventListener([self](engine::TrackEntry& track, const engine::SkeletonEventData& event) {
            if (OpenBoxManager* m = self.get()) m->HandleEvent(track, event);
        });
    }
}

void OpenBoxManager::OnEnable() {
    isPlay() = true;
    Reset();
}

void OpenBoxManager::OnDisable() {
    isPlay() = false;
}

void OpenBoxManager::Update() {
    GameManager::UpdateBackKey(gameObject(), "Close");
}

void OpenBoxManager::Reset() {
    if (CardControll* large = card.get()) large->gameObject()->SetActive(false);
    for (const auto& ref : rewardCards)
        if (CardControll* c = ref.get()) {
            c->gameObject()->SetActive(false);
            // BuySuccess tells used cards from unused ones by their key, so a hidden card must not
            // keep an old one.
            c->key.clear();
        }
    rewardIndex = 0;
    Show(openCardUI, true);
    Show(rewardCardList, false);
    Show(ADButton, false);
    // Withdraws the last opening's video offer; ShowAD and BuySuccess do nothing until
    // OpenCardList makes a new one.
    offered_ = false;
}

void OpenBoxManager::ShowScreen(std::string_view skin) {
    gameObject()->SetActive(true);
    // Already showing: a new entry still starts afresh.
    Reset();
    if (engine::SkeletonAnimation* box = runtimeSkeletonAnimation.get()) {
        box->SetSkin(skin);
        box->SetToSetupPose();
        box->SetAnimation(0, "Idle", false);
    }
    if (engine::Image* image = boxImage.get()) {
        image->sprite = engine::Sprite("box_" + std::string(skin));
        const BoxData* boxes = boxData ? boxData : BoxData::Instance();
        const SBoxDB* row = boxes ? boxes->FindByKey(skin) : nullptr;
        image->label = row ? row->Name : std::string(" ");
    }
}

// Fills the final list in the order of the draw, before the first card is revealed; it stays
// hidden until OpenCardList shows it. A hero's amount is set separately, because Set receives only
// its key.
void OpenBoxManager::ShowCards() {
    for (size_t i = 0; i < rewardCards.size() && i < draw.cards.size(); ++i) {
        CardControll* c = rewardCards[i].get();
        if (!c) continue;
        const BoxDraw::Card& entry = draw.cards[i];
        c->gameObject()->SetActive(!entry.key.empty());
        if (entry.key.empty()) {
            c->key.clear();
        } else if (entry.isHero) {
            c->Set(entry.key, 0, false);
            c->rewardCount = entry.amount;
            c->SetCount(entry.amount);
        } else {
            c->SetReward(entry.key, entry.amount, false);
        }
    }
}

void OpenBoxManager::Open(std::string_view boxKey, int boxCount) {
    isItem = false;
    isADBonus = false;
    key = std::string(boxKey);
    itemKey.clear();
    itemCount = 0;
    draw.Reset();
    // Boxes named after a currency share the general "Item" look; other boxes use their own key as
    // the skin.
    ShowScreen(IsOneOf(key, {"Gold", "Gem", "SoulStone", "Ticket", "UnlimitTicket"}) ? "Item" : key);
    // Stores the moment one day ahead: the current time in seconds plus 86400.
    if (key == "MagicBox")
        LogIfNotStored(
            engine::Prefs::Encrypted().SetDouble("MagicBox", GameManager::GetCurrentTimeSec() + 86400),
            "MagicBox");
    maxCount = 1;
    count = 0;
    // Everything is drawn and granted in this call; what follows only displays draw.cards.
    draw.SetCards(boxKey, boxCount);
    maxCount = draw.GetRewardCardCount();
    ShowCards();
    OpenCard();
    PlaySfx(12);
}

void OpenBoxManager::OpenItem(std::string_view openKey, int amount, std::string_view reason, bool grant) {
    const std::string k = openKey == "Gem" ? std::string("Cristal") : std::string(openKey);
    const BoxData* boxes = boxData ? boxData : BoxData::Instance();
    // A key that names a box is opened as that box, with amount as the number of boxes.
    if (boxes && boxes->FindByKey(k)) {
        Open(k, amount);
        return;
    }
    // isItem makes the next tap close the screen instead of turning another card, and isADBonus
    // counts the bonus as used, so no video is offered for a single item.
    isItem = true;
    isADBonus = true;
    itemKey = k;
    itemCount = amount;
    key = "Item";
    ShowScreen("Item");
    // Reset also empties info, so the reason has to be set after it.
    draw.Reset();
    draw.info = std::string(reason);
    maxCount = 1;
    count = 0;
    // SetCard books the item and shows it; AddRewardCard only shows it, for items the caller has
    // already granted.
    if (grant)
        draw.SetCard(k, amount);
    else
        draw.AddRewardCard(k, amount);
    ShowCards();
    OpenCard();
    PlaySfx(12);
}

// Shows the card at index count, then moves count on, so count is the number of cards turned so
// far and the first of three reads "1/3". The large card is filled while hidden, and the
// animation's "Card" event in HandleEvent brings it into view.
void OpenBoxManager::OpenCard() {
    CardControll* large = card.get();
    if (large) large->gameObject()->SetActive(false);
    engine::SkeletonAnimation* box = runtimeSkeletonAnimation.get();
    // Without the animation there is no "Card" event to wait for.
    if (box && box->skeletonData())
        box->SetAnimation(0, "Open", false);
    else if (large)
        large->gameObject()->SetActive(true);
    if (count >= 0 && static_cast<size_t>(count) < draw.cards.size() && large) {
        const BoxDraw::Card& entry = draw.cards[static_cast<size_t>(count)];
        if (IsOneOf(entry.key, {"Gold", "SoulStone", "Cristal", "Ticket"})) {
            large->SetReward(entry.key, entry.amount, false);
            PlaySfx(0);
        } else if (entry.isHero) {
            large->Set(entry.key, 0, false);
            large->SetCount(entry.amount);
            PlaySfx(13);
        } else {
            // Spells, unlimited tickets, items: shown as the list shows them, not as a hero card of a key the
            // hero table does not know (which draws as a locked hero).
            large->SetReward(entry.key, entry.amount, false);
            PlaySfx(13);
        }
    }
    ++count;
    if (engine::Text* t = countText.get()) t->text = std::to_string(count) + "/" + std::to_string(maxCount);
}

void OpenBoxManager::HandleEvent(engine::TrackEntry&, const engine::SkeletonEventData& event) {
    if (event.name != "Card") return;
    if (CardControll* large = card.get()) large->gameObject()->SetActive(true);
}

void OpenBoxManager::OpenBox() {
    CardControll* large = card.get();
    // While the opening animation runs the large card is hidden, so taps are ignored and cannot
    // skip a card. The same test makes taps harmless once the list is showing.
    if (!large || !large->gameObject()->activeSelf()) return;
    if (isItem) {
        Close();
        return;
    }
    // With three cards, Open turns the first, two taps turn the others and bring count to 3, and
    // the next tap shows the list.
    if (count >= maxCount) {
        OpenCardList();
        return;
    }
    OpenCard();
    if (SoundManager* sound = SoundManager::instance()) sound->PlayButton();
}

void OpenBoxManager::OpenCardList() {
    if (CardControll* large = card.get()) large->gameObject()->SetActive(false);
    Show(openCardUI, false);
    Show(rewardCardList, true);
    Show(ADButton, false);
    offered_ = false;
    // The bonus doubles only gold and soul stones from a box, so without either there is nothing
    // to offer.
    if (isItem || isADBonus || (draw.gold <= 0 && draw.soulStone <= 0)) return;
    // Remembered as well as shown, because ShowAD and BuySuccess check the flag and not the
    // button.
    offered_ = GameHooks::Get().rewardVideoLoaded();
    Show(ADButton, offered_);
    Show(goldIcon, draw.gold > 0);
    Show(soulIcon, draw.soulStone > 0);
}

void OpenBoxManager::ShowAD() {
    if (!offered_ || isADBonus) return;
    // Starting the video pays nothing yet; the bonus is booked in BuySuccess.
    if (GameHooks::Get().showRewardVideo(gameObject())) isItem = true;
}

// Grants the drawn gold and soul stones once more, then rewrites their captions to the doubled
// total, so 500 gold reads "x1,000". Other cards get the sum -1 and keep their caption.
void OpenBoxManager::BuySuccess() {
    if (!offered_ || isADBonus) return;
    if (draw.gold > 0) InvenData::Add("Gold", draw.gold, draw.info);
    if (draw.soulStone > 0) InvenData::Add("SoulStone", draw.soulStone, draw.info);
    if (SoundManager* sound = SoundManager::instance()) sound->PlayCoins();
    for (const auto& ref : rewardCards) {
        CardControll* c = ref.get();
        if (!c || c->key.empty()) continue;
        const int sum = c->key == "Gold" ? draw.gold : c->key == "SoulStone" ? draw.soulStone : -1;
        if (sum < 0) continue;
        if (engine::Text* t = c->levelText.get())
            t->text = "x" + engine::FormatNumber(Times(sum, 2), "#,##0");
    }
    Show(ADButton, false);
    // Marks the bonus as paid, so a second message for the same opening adds nothing.
    isADBonus = true;
}

void OpenBoxManager::Close() {
    // Lifts the stage's pause before the screen goes, so a battle held by it can run on.
    if (StageData* stage = StageData::Instance()) stage->isPause = false;
    if (SoundManager* sound = SoundManager::instance()) sound->PlayClose();
    gameObject()->SetActive(false);
}

// Gives two messages their sounds. The builder puts this component on the same object as the box
// animation, so messages sent to that object reach it.
NewCardsUI::NewCardsUI() {
    RegisterMessage("PlayMagic", &NewCardsUI::PlayMagic);
    RegisterMessage("PlayTada", &NewCardsUI::PlayTada);
}

void NewCardsUI::PlayMagic() {
    PlaySfx(30);
}

void NewCardsUI::PlayTada() {
    PlaySfx(11);
}

// ---------------------------------------------------------------- entry points

void OpenBoxUI::OpenItem(std::string_view itemKey, int itemCount, std::string_view info) {
    if (itemCount <= 0) return;
    const std::string key = itemKey == "Gem" ? std::string("Cristal") : std::string(itemKey);
    // With a screen the manager handles both boxes and items. Without one, a temporary BoxDraw
    // below makes the same grants and its cards are thrown away.
    if (OpenBoxManager* m = manager.get()) {
        m->OpenItem(key, itemCount, info);
        return;
    }
    const BoxData* boxes = BoxData::Instance();
    if (boxes && boxes->FindByKey(key))
        BoxDraw().SetCards(key, itemCount);
    else
        GrantItem(key, itemCount, info);
}

// Books the item without any display. A key that names a box is added as it stands and not opened.
void OpenBoxUI::GrantItem(std::string_view itemKey, int itemCount, std::string_view info) {
    if (itemCount <= 0) return;
    BoxDraw draw;
    draw.info = std::string(info);
    draw.SetCard(itemKey == "Gem" ? std::string_view("Cristal") : itemKey, itemCount);
}

void OpenBoxUI::ShowItem(std::string_view itemKey, int itemCount) {
    if (itemCount <= 0) return;
    // Does nothing without a screen, as the call is meant for display and passes false for the
    // grant.
    if (OpenBoxManager* m = manager.get())
        m->OpenItem(itemKey == "Gem" ? "Cristal" : itemKey, itemCount, "", false);
}

void OpenBoxUI::Open(std::string_view boxKey) {
    const BoxData* boxes = BoxData::Instance();
    // A key the box table does not know is ignored, so nothing is drawn or shown for it.
    if (!boxes || !boxes->FindByKey(boxKey)) return;
    if (OpenBoxManager* m = manager.get()) {
        m->Open(boxKey, 1);
        return;
    }
    BoxDraw().SetCards(boxKey, 1);
}

void OpenBoxUI::Open(int uniqID, int itemCount) {
    const BoxData* boxes = BoxData::Instance();
    const SBoxDB* row = boxes ? boxes->FindByUniqID(uniqID) : nullptr;
    // An unknown id, or a count of zero or less, opens nothing.
    if (!row || itemCount <= 0) return;
    const std::string key = row->Key;
    if (OpenBoxManager* m = manager.get()) {
        m->Open(key, itemCount);
        return;
    }
    BoxDraw().SetCards(key, itemCount);
}

// ---------------------------------------------------------------- builder

OpenBoxUI* BuildBoxReveal(int sortingOrder) {
    using namespace ui_parts;
    engine::GameObject* canvas = Canvas("BoxRevealCanvas", sortingOrder);
    // The entry point sits on the canvas, not on the screen, so it stays active while the screen
    // is hidden and can open it again.
    auto* entry = canvas->AddComponent<OpenBoxUI>();
    engine::GameObject* screen = Cover("BoxReveal", canvas);
    auto* dim = screen->AddComponent<engine::Image>();
    dim->color = engine::Color(0.02f, 0.03f, 0.08f, 0.88f);
    // The whole screen is one button, so a tap anywhere outside the other buttons turns the next
    // card.
    screen->AddComponent<engine::Button>()->onClick.AddMessageListener(screen, "OpenBox");
    auto* m = screen->AddComponent<OpenBoxManager>();
    entry->manager = m;

    const Localization* texts = Localization::Instance();
    // Without a text table the English key itself is shown.
    auto word = [&](const char* english) { return texts ? texts->GetString(english) : std::string(english); };

    engine::GameObject* single = Cover("OpenCard", screen);
    m->openCardUI = single;
    engine::GameObject* box = Box("Box", single, {0, -250}, {340, 340});
    m->boxImage = Picture(box, "box_Item");
    engine::GameObject* skeleton = Cover("BoxAnimation", box);
    auto* animation = skeleton->AddComponent<engine::SkeletonAnimation>();
    animation->skeletonName = "box";
    animation->color = engine::Color(1, 1, 1, 0);  // the picture above shows the box
    skeleton->AddComponent<NewCardsUI>();
    m->runtimeSkeletonAnimation = animation;
    m->card = BuildCard(single, "LargeCard", {0, 200}, {300, 390}, false);
    m->countText = Label(Box("Count", single, {0, -480}, {300, 60}), "", 40);
    Label(Box("Hint", single, {0, -540}, {600, 50}), word("Tap to open"), 28);

    engine::GameObject* listView = Cover("CardList", screen);
    m->rewardCardList = listView;
    engine::GameObject* panel = Box("Panel", listView, {0, 40}, {660, 940});
    Picture(panel, "popup_rewards", true);
    Label(Box("Title", panel, {0, 420}, {600, 60}), word("Rewards"), 40);
    for (int i = 0; i < BoxDraw::kCards; ++i) {
        // Four columns 150 apart, centred on the panel, with rows 200 apart going down: card 5
        // lies in column 1 of row 1, at x -75 and y 50.
        const float x = -225.0f + 150.0f * static_cast<float>(i % 4);
        const float y = 250.0f - 200.0f * static_cast<float>(i / 4);
        m->rewardCards.emplace_back(
            BuildCard(panel, "Reward" + std::to_string(i), {x, y}, {140, 180}, false));
    }
    engine::Button* ad =
        Button("ADButton", panel, {-150, -380}, {260, 100}, "button_orange", screen, "ShowAD");
    Label(Box("Caption", ad->gameObject(), {30, 0}, {180, 90}), "x2", 40);
    engine::GameObject* goldIcon = Box("Gold", ad->gameObject(), {-80, 12}, {40, 40});
    Picture(goldIcon, "icon_gold");
    m->goldIcon = goldIcon;
    engine::GameObject* soulIcon = Box("Soul", ad->gameObject(), {-80, -16}, {40, 40});
    Picture(soulIcon, "icon_soulstone");
    m->soulIcon = soulIcon;
    m->ADButton = ad->gameObject();
    Button("CloseButton", panel, {150, -380}, {260, 100}, "button_blue", screen, "Close",
           texts ? texts->GetString(45) : std::string("OK"), 36);
    listView->SetActive(false);
    // Hidden once all parts are linked; ShowScreen activates it for each opening.
    screen->SetActive(false);
    return entry;
}
