/*
 * Fills, redraws and builds a card whose views all exist from the start as children of one root,
 * so changing the view means switching objects on and off. The setters first store key, tier,
 * reward count and the shop flag; taps and Refresh later work from these fields and not from the
 * widgets. Both Set overloads clear the card with HideAll, then choose between back, lock, front
 * and gray by key and ownership. The shop and reward setters switch their objects themselves and
 * share the helpers for picture, copies, element and spell.
 */
#include "screens/card_controll.h"

#include "engine/codec/format.h"
#include "foundation/extension_methods.h"
#include "foundation/heros_data.h"
#include "foundation/inven_data.h"
#include "foundation/player_data.h"
#include "foundation/ref_widgets.h"
#include "foundation/sound_manager.h"
#include "foundation/ui_parts.h"
#include "screens/hero_info.h"

namespace {

using ref_widgets::SetText;
using ref_widgets::Show;

// The picture of a key, captioned with its name where no art is drawn.
void SetPicture(const engine::Ref<engine::Image>& image, const engine::Sprite* picture,
                const HerosData* heroes, std::string_view key) {
    engine::Image* i = image.get();
    // Without a picture the image keeps what it showed before, caption included.
    if (!i || !picture) return;
    i->sprite = *picture;
    const std::string name = heroes ? heroes->GetName(key) : std::string();
    // An empty name or the placeholder "____" gives way to the key, so the caption still tells
    // which card it is.
    i->label = name.empty() || name == "____" ? std::string(key) : name;
}

// Tiers 1 to 11 show a stone with the number, higher tiers the castle mark, tier 0 neither.
void SetTierMarks(const engine::Ref<engine::GameObject>& stone, const engine::Ref<engine::Text>& text,
                  const engine::Ref<engine::GameObject>& castle, int tier) {
    Show(stone, tier >= 1 && tier <= 11);
    // The number is written for every tier, even when the stone is hidden; BuildCard puts the text
    // inside the stone, so it vanishes with it.
    SetText(text, std::to_string(tier));
    Show(castle, tier > 11);
}

// The cached pointer is filled in Awake; the singleton serves calls that come before that.
HerosData* Heroes(HerosData* set) {
    return set ? set : HerosData::Instance();
}

}  // namespace

// Messages arrive by these names: the tap button sends "OnClick", and the hero detail popup sends
// "Refresh" to the card it was opened from after a rank-up.
CardControll::CardControll() {
    // Room for the copies text: two ints of at most 11 characters and a slash make 23, so
    // SetCopies can reuse the buffer without growing it.
    strBuf.reserve(32);
    RegisterMessage("OnClick", &CardControll::OnClick);
    RegisterMessage("OpenHeroInfo", &CardControll::OpenHeroInfo);
    RegisterMessage("Refresh", &CardControll::Refresh);
}

void CardControll::Awake() {
    // A pointer set before Awake is kept.
    if (!playerData) playerData = PlayerData::Instance();
    if (!herosData) herosData = HerosData::Instance();
}

// Clears every view and mark and the two shop flags. It has to run before a setter shows its view,
// or a reused card would keep parts of the previous one.
void CardControll::HideAll() {
    // backSlot is hidden by itself although it lies inside cardBack; otherwise an old slot number
    // would come back with the plain back of an empty key.
    for (const auto* go : {&selectedUI, &levelUpOn, &cardCountUI, &cardBack, &backSlot, &cardFront, &cardGray,
                           &cardLock, &badgeUI, &battleBadge})
        Show(*go, false);
    isShopCard = false;
    isShopPurchased = false;
}

void CardControll::SetBack(int backTier) {
    isActive = true;
    isShopCard = false;
    isShopPurchased = false;
    // A back shows no hero: a tap on it must not open the one it showed before.
    key.clear();
    // Kept for OnClick, which compares it with the selected slot tier when the card is a squad
    // slot.
    tier = backTier;
    Show(cardBack, true);
    for (const auto* go : {&cardFront, &cardGray, &selectedUI, &cardLock, &badgeUI, &battleBadge})
        Show(*go, false);
    if (backTier <= 0) return;
    // From tier 12 up the slot picture stays, its number goes off and the castle mark comes on.
    Show(backSlot, true);
    if (engine::Text* t = backSlotText.get()) {
        t->gameObject()->SetActive(backTier < 12);
        t->text = std::to_string(backTier);
    }
    Show(iconCastle, backTier > 11);
}

// Leaves the key alone. Both Set overloads store the key and zero the reward count before they
// come here, so a tap on a locked card ends at the ownership check in OnClick.
void CardControll::SetLock(int lockTier) {
    isActive = true;
    isShopCard = false;
    isShopPurchased = false;
    tier = lockTier;
    for (const auto* go : {&cardBack, &cardFront, &cardGray, &selectedUI})
        Show(*go, false);
    Show(cardLock, true);
    Show(badgeUI, false);
    Show(battleBadge, false);
    SetTierMarks(lockStone, lockTierText, lockCastle, lockTier);
}

void CardControll::SetElementAndSpell(const SHeroDB* row) {
    // A key without a hero row has neither element, spell nor copies, so the copies bar goes off
    // as well.
    if (!row) {
        Show(expUI, false);
        if (engine::Image* i = arenaSpellIcon.get()) i->gameObject()->SetActive(false);
        if (engine::Image* i = attributeImage.get()) i->gameObject()->SetActive(false);
        return;
    }
    // Value 0 means no element and the sprite list starts at value 1, hence the index one lower: 1
    // picks attributes[0], the Wind picture. A value beyond the list hides the icon instead of
    // reading past its end.
    const int element = static_cast<int>(ExtensionMethods::ToEnum<Element>(row->Attribute));
    if (engine::Image* i = attributeImage.get()) {
        const bool shown = element > 0 && static_cast<size_t>(element) <= attributes.size();
        i->gameObject()->SetActive(shown);
        if (shown) i->sprite = attributes[static_cast<size_t>(element - 1)];
    }
    if (engine::Image* i = arenaSpellIcon.get()) {
        const engine::Sprite* spell = Heroes(herosData)->GetSpellSprite(row->SpellName);
        // A spell without a sprite hides the icon, so the one of an earlier hero does not stay.
        i->gameObject()->SetActive(spell != nullptr);
        if (spell) i->sprite = *spell;
    }
}

// Shows the copies held against those the next level needs. With 3 of 4 the text is "3/4", the bar
// is filled to 0.75 and the level-up mark is off; with 4 of 4 the mark comes on. A need of 0 hides
// the bar and skips the division, and the test for copies above 0 keeps the mark off a hero with
// none.
void CardControll::SetCopies(int copies, int next) {
    Show(expUI, next > 0);
    strBuf.clear();
    strBuf.append(std::to_string(copies)).append("/").append(std::to_string(next));
    SetText(expText, strBuf);
    if (engine::Image* bar = expBar.get())
        bar->SetFillAmount(next > 0 ? static_cast<float>(copies) / static_cast<float>(next) : 0.0f);
    Show(levelUpOn, copies > 0 && copies >= next);
}

void CardControll::Set(const HeroCardData* db) {
    isActive = true;
    // No entry or no hero row gives the empty back. The key is cleared so that OnClick stops
    // there.
    if (!db || !db->data) {
        key.clear();
        Show(cardBack, true);
        for (const auto* go : {&cardFront, &cardGray, &selectedUI, &cardLock, &badgeUI, &battleBadge})
            Show(*go, false);
        return;
    }
    HideAll();
    key = db->data->Key;
    if (key.empty()) {
        Show(cardBack, true);
        return;
    }
    // The fields go back to defaults before the ownership test, because the lock view returns
    // early and must not keep another hero's level. A reward count left over from a shop or reward
    // card would also let OnClick skip its ownership check.
    tier = db->data->Tier;
    level = 1;
    exp = 0;
    cost = 0;
    rewardCount = 0;
    // No inventory entry means the hero is not owned. An entry with amount 0 goes on and gets the
    // gray view.
    if (!db->inv) {
        SetLock(tier);
        return;
    }
    level = db->inv->level;
    exp = db->inv->exp;
    const int next = HerosData::GetNextExp(level);
    const int amount = db->inv->amount;
    // The detail popup clears isNew when it fills itself with this hero, so the badge is gone the
    // next time the card is drawn.
    Show(badgeUI, amount > 0 && db->inv->isNew);
    // Front and gray view are both filled, and the amount decides further down which of the two
    // shows.
    SetPicture(sprite, db->sprite, Heroes(herosData), key);
    SetPicture(graySprite, db->sprite, Heroes(herosData), key);
    SetTierMarks(cardSoul, tierText, cardCastle, tier);
    SetTierMarks(grayStone, grayTierText, grayCastle, tier);
    // This text carries the amount on reward cards; on a hero card it is filled but kept hidden.
    if (engine::Text* t = levelText.get()) {
        t->text = "LEVEL " + std::to_string(level);
        t->gameObject()->SetActive(false);
    }
    SetCopies(exp, next);
    // These two tests are exact opposites, so one of the two views shows and not both.
    Show(cardFront, amount > 0);
    Show(cardGray, amount <= 0);
    SetElementAndSpell(db->data);
    PlayerData* player = playerData ? playerData : PlayerData::Instance();
    // Marks a hero for whom the player data finds a slot.
    Show(battleBadge, player && player->FindSlot(key) != nullptr);
}

// Does by key what the other overload does from a list entry: table row, picture and inventory
// entry are looked up here. Refresh uses this path for cards that are not shop cards.
void CardControll::Set(std::string_view cardKey, int cardCost, bool /*isGrayScale*/) {
    isActive = true;
    HideAll();
    key = std::string(cardKey);
    if (key.empty()) {
        Show(cardBack, true);
        return;
    }
    HerosData* heroes = Heroes(herosData);
    const SHeroDB* row = heroes ? heroes->FindByKey(key) : nullptr;
    // A key the hero table does not have counts as tier 0, which shows neither stone nor castle
    // mark.
    tier = row ? row->Tier : 0;
    level = 1;
    exp = 0;
    cost = cardCost;
    rewardCount = 0;
    SetTierMarks(lockStone, lockTierText, lockCastle, tier);
    const Inventory* owned = InvenData::Find(key);
    if (!owned) {
        SetLock(tier);
        return;
    }
    level = owned->level;
    exp = owned->exp;
    const int next = HerosData::GetNextExp(level);
    Show(badgeUI, owned->amount > 0 && owned->isNew);
    const engine::Sprite* picture = heroes ? heroes->FindCardSprite(key) : nullptr;
    SetPicture(sprite, picture, heroes, key);
    SetPicture(graySprite, picture, heroes, key);
    SetTierMarks(cardSoul, tierText, cardCastle, tier);
    SetTierMarks(grayStone, grayTierText, grayCastle, tier);
    if (engine::Text* t = levelText.get()) {
        t->text = "LEVEL " + std::to_string(level);
        t->gameObject()->SetActive(false);
    }
    SetCopies(exp, next);
    Show(cardFront, owned->amount > 0);
    Show(cardGray, owned->amount <= 0);
    SetElementAndSpell(row);
}

// A count of 0 or less changes nothing, so a badge already shown stays. Call it after Set, since
// HideAll switches the badge off.
void CardControll::SetCount(int count) {
    if (count <= 0) return;
    Show(cardCountUI, true);
    SetText(cardCountText, std::to_string(count));
}

// Switches the objects one by one instead of calling HideAll, because HideAll would reset
// isShopPurchased, which is still read at the end. SetShopPurchased therefore has to be called
// before this.
void CardControll::SetShop(std::string_view cardKey, int rewardAmount) {
    isActive = true;
    isShopCard = true;
    Show(levelUpOn, false);
    Show(cardBack, false);
    Show(cardFront, true);
    for (const auto* go :
         {&cardGray, &cardLock, &cardCountUI, &badgeUI, &battleBadge, &cardSoul, &expUI, &cardCastle})
        Show(*go, false);
    key = std::string(cardKey);
    // A count above 0 lets OnClick open the detail of an offered hero the player does not own.
    rewardCount = rewardAmount;
    tier = 0;
    level = 1;
    cost = 0;
    HerosData* heroes = Heroes(herosData);
    SetPicture(sprite, heroes ? heroes->FindCardSprite(key) : nullptr, heroes, key);
    // The bar shows the copies as they would stand after the purchase: 5 offered and 3 held give
    // 8, measured against the need at the owned level. For a hero not owned, the offer alone is
    // measured against the need at level 1.
    int copies = rewardAmount;
    int next = HerosData::GetNextExp(1);
    const SHeroDB* row = heroes ? heroes->FindByKey(key) : nullptr;
    // Only keys with a hero row are looked up in the inventory; other items keep the plain amount.
    if (const Inventory* owned = row ? InvenData::Find(key) : nullptr) {
        Show(cardGray, false);
        level = owned->level;
        // The sum is made in 64 bits and capped, so a huge amount cannot turn negative.
        copies =
            static_cast<int>(std::min<int64_t>(static_cast<int64_t>(rewardAmount) + owned->exp, INT32_MAX));
        next = HerosData::GetNextExp(level);
    }
    if (engine::Text* t = levelText.get()) t->gameObject()->SetActive(false);
    // The order matters: SetCopies can switch the copies bar on, and SetElementAndSpell after it
    // hides the bar again for a key without a hero row.
    SetCopies(copies, next);
    SetElementAndSpell(row);
    // The front stays on as well; the gray view is added to it as the sign of a finished purchase.
    if (isShopPurchased) Show(cardGray, true);
}

void CardControll::SetReward(std::string_view cardKey, int rewardAmount, bool /*isPurchased*/) {
    isActive = true;
    key = std::string(cardKey);
    rewardCount = rewardAmount;
    tier = 0;
    level = 1;
    exp = 0;
    cost = 0;
    Show(levelUpOn, false);
    Show(cardBack, false);
    Show(cardFront, true);
    for (const auto* go : {&cardGray, &cardLock, &cardCountUI, &badgeUI, &battleBadge})
        Show(*go, false);
    HerosData* heroes = Heroes(herosData);
    SetPicture(sprite, heroes ? heroes->FindCardSprite(key) : nullptr, heroes, key);
    // No tier marks and no copies bar here: the bar lies almost where the amount text goes.
    for (const auto* go : {&cardSoul, &expUI, &cardCastle})
        Show(*go, false);
    // Both Set overloads and SetShop hide this text, so it has to be switched on again for the
    // amount; 1500 prints as "x1,500".
    if (engine::Text* t = levelText.get()) {
        t->gameObject()->SetActive(true);
        t->text = "x" + engine::FormatNumber(rewardAmount, "#,##0");
    }
    const SHeroDB* row = heroes ? heroes->FindByKey(key) : nullptr;
    if (row) {
        SetElementAndSpell(row);
    } else {
        if (engine::Image* i = arenaSpellIcon.get()) i->gameObject()->SetActive(false);
        if (engine::Image* i = attributeImage.get()) i->gameObject()->SetActive(false);
    }
    // A reward card takes no taps through its button. No other setter switches the button back on,
    // so a card once used for a reward keeps it off.
    Show(openCardButton, false);
}

// The sound plays for each tap, even one that opens nothing. A squad slot whose tier is not yet
// selected uses the tap to select it; a second tap then goes on to the detail.
void CardControll::OnClick() {
    if (SoundManager* sound = SoundManager::instance()) sound->PlayCard();
    HerosData* heroes = Heroes(herosData);
    if (isSlot && heroes && tier != heroes->selectedSlotTier) {
        heroes->selectedSlotTier = tier;
        return;
    }
    if (key.empty()) return;
    // Without a reward or shop amount, the detail opens only for an owned hero with copies and a
    // tier above 0.
    if (rewardCount <= 0) {
        const Inventory* owned = InvenData::Find(key);
        if (!owned || owned->amount == 0 || owned->tier == 0) return;
    }
    // The card's own object goes along so that the popup can send "Refresh" back to it after a
    // rank-up.
    HeroInfoUI::Instance()->Open(key, gameObject(), isShopCard);
}

// Suits a message sent to many cards: those with another key ignore it.
void CardControll::OpenHeroInfo(std::string heroKey) {
    if (key == heroKey) OnClick();
}

void CardControll::Refresh() {
    // The key is copied because the setters take a view and overwrite the very field it would
    // point into.
    if (isShopCard)
        SetShop(std::string(key), rewardCount);
    else
        Set(std::string(key), 0, false);
}

// ---------------------------------------------------------------- builder

CardControll* BuildCard(engine::GameObject* parent, std::string name, engine::Vector2 position,
                        engine::Vector2 size, bool tappable) {
    using ui_parts::Box;
    using ui_parts::Cover;
    using ui_parts::Label;
    using ui_parts::Picture;
    // Places and font sizes are fractions of the card size, so one builder serves all sizes; a
    // height of 210 gives a small font of 25.
    const float w = size.x, h = size.y;
    const int small = static_cast<int>(h * 0.12f);
    engine::GameObject* root = Box(std::move(name), parent, position, size);
    auto* card = root->AddComponent<CardControll>();

    engine::GameObject* back = Cover("CardBack", root);
    Picture(back, "card_back");
    card->cardBack = back;
    engine::GameObject* slot = Box("BackSlot", back, {0, 0}, {w * 0.56f, w * 0.56f});
    Picture(slot, "card_slot");
    card->backSlot = slot;
    card->backSlotText = Label(Cover("SlotNumber", slot), "", static_cast<int>(h * 0.2f));
    engine::GameObject* castleBack = Box("IconCastle", back, {0, 0}, {w * 0.5f, w * 0.5f});
    Picture(castleBack, "card_castle");
    card->iconCastle = castleBack;

    // Stone, castle mark, picture: the same places on the front, the gray and the lock views.
    auto stone = [&](engine::GameObject* view, const char* prefix, engine::Ref<engine::GameObject>& stoneRef,
                     engine::Ref<engine::Text>& textRef, engine::Ref<engine::GameObject>& castleRef) {
        engine::GameObject* s =
            Box(std::string(prefix) + "Stone", view, {-w * 0.33f, h * 0.38f}, {w * 0.3f, w * 0.3f});
        Picture(s, "card_stone");
        stoneRef = s;
        textRef = Label(Cover("Tier", s), "", small);
        // Stone and castle mark share one place, which works because SetTierMarks shows at most
        // one of them.
        engine::GameObject* c =
            Box(std::string(prefix) + "Castle", view, {-w * 0.33f, h * 0.38f}, {w * 0.3f, w * 0.3f});
        Picture(c, "card_castle");
        castleRef = c;
    };

    engine::GameObject* front = Cover("CardFront", root);
    Picture(front, "card_front");
    card->cardFront = front;
    engine::GameObject* picture = Box("Picture", front, {0, h * 0.04f}, {w * 0.78f, h * 0.56f});
    card->sprite = Picture(picture, "card_picture");
    stone(front, "", card->cardSoul, card->tierText, card->cardCastle);
    engine::GameObject* attribute = Box("Attribute", front, {w * 0.33f, h * 0.38f}, {w * 0.24f, w * 0.24f});
    card->attributeImage = Picture(attribute, "attr_None");
    // The order must follow the element values, since SetElementAndSpell takes the sprite at the
    // value minus 1.
    for (const char* element : {"Wind", "Fire", "Water", "Land", "Dark", "Light"})
        card->attributes.emplace_back(std::string("attr_") + element);
    engine::GameObject* spell = Box("SpellIcon", front, {w * 0.33f, h * 0.16f}, {w * 0.22f, w * 0.22f});
    card->arenaSpellIcon = Picture(spell, "icon_spell");
    card->levelText =
        Label(Box("Amount", front, {0, -h * 0.34f}, {w, h * 0.18f}), "", static_cast<int>(h * 0.14f));
    if (engine::Text* amount = card->levelText.get()) amount->color = engine::Color(0.29f, 0.2f, 0.09f, 1.0f);
    engine::GameObject* expUI = Box("Copies", front, {0, -h * 0.37f}, {w * 0.86f, h * 0.13f});
    Picture(expUI, "card_exp_back");
    card->expUI = expUI;
    engine::GameObject* fill = Cover("Fill", expUI);
    auto* bar = Picture(fill, "card_exp_fill");
    // Filled horizontally, so the amount SetCopies passes becomes the length of the bar.
    bar->type = engine::Image::Type::Filled;
    bar->fillMethod = engine::FillMethod::Horizontal;
    card->expBar = bar;
    card->expText = Label(Cover("Text", expUI), "", small);
    engine::GameObject* up = Box("LevelUp", front, {w * 0.34f, -h * 0.2f}, {w * 0.24f, w * 0.24f});
    Picture(up, "card_levelup");
    card->levelUpOn = up;

    engine::GameObject* gray = Cover("CardGray", root);
    Picture(gray, "card_gray");
    card->cardGray = gray;
    card->graySprite = Picture(Box("Picture", gray, {0, h * 0.04f}, {w * 0.78f, h * 0.56f}), "card_picture");
    // The same picture at 45 % brightness sets a hero without copies apart from the front view.
    if (engine::Image* i = card->graySprite.get()) i->color = engine::Color(0.45f, 0.45f, 0.45f, 1.0f);
    stone(gray, "Gray", card->grayStone, card->grayTierText, card->grayCastle);

    engine::GameObject* lock = Cover("CardLock", root);
    Picture(lock, "card_lock");
    card->cardLock = lock;
    Picture(Box("Padlock", lock, {0, -h * 0.05f}, {w * 0.4f, w * 0.4f}), "card_padlock");
    stone(lock, "Lock", card->lockStone, card->lockTierText, card->lockCastle);

    engine::GameObject* selected = Cover("Selected", root);
    Picture(selected, "card_selected");
    card->selectedUI = selected;
    engine::GameObject* isNew = Box("New", root, {0, -h * 0.2f}, {w * 0.44f, h * 0.12f});
    Picture(isNew, "card_new");
    Label(Cover("Text", isNew), "NEW", small);
    card->badgeUI = isNew;
    engine::GameObject* inSquad = Box("InSquad", root, {-w * 0.33f, -h * 0.2f}, {w * 0.24f, w * 0.24f});
    Picture(inSquad, "card_insquad");
    card->battleBadge = inSquad;
    engine::GameObject* count = Box("Count", root, {0, h * 0.44f}, {w * 0.3f, h * 0.14f});
    Picture(count, "card_count");
    card->cardCountUI = count;
    card->cardCountText = Label(Cover("Text", count), "", small);

    // A fully transparent image over the whole card gives the button its tap area. The click goes
    // as a message to the root, where the card component has registered "OnClick".
    if (tappable) {
        engine::GameObject* button = Cover("OpenCard", root);
        auto* hit = button->AddComponent<engine::Image>();
        hit->color = engine::Color(0, 0, 0, 0);
        button->AddComponent<engine::Button>()->onClick.AddMessageListener(root, "OnClick");
        card->openCardButton = button;
    }
    // The new card starts as an empty back without a key. SetBack returns for tier 0 before it
    // reaches the slot number and the castle mark, so both are hidden here, along with the count
    // badge it does not handle.
    card->SetBack(0);
    for (const auto* go : {&card->backSlot, &card->iconCastle, &card->badgeUI, &card->cardCountUI})
        Show(*go, false);
    return card;
}
