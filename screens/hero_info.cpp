/*
 * Runs the hero detail popup: shows a hero's picture, copies and stats, raises its rank and buys
 * it when it is a daily shop offer. HeroInfoUI on the canvas switches the popup on and hands over
 * to OnOpen, which calls Set. Set copies table and inventory values into key, tier, rankLevel and
 * exp; CanUpgrade, the cost and SetStatUI read those fields, so they must be filled first. Both
 * rank-up and purchase take two taps, the first of which only shows a confirm button. After a
 * rank-up Set runs again and the card that opened the popup is told to redraw.
 */
#include "screens/hero_info.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "engine/codec/format.h"
#include "foundation/extension_methods.h"
#include "foundation/game_manager.h"
#include "foundation/heros_data.h"
#include "foundation/inven_data.h"
#include "foundation/localization.h"
#include "foundation/player_data.h"
#include "foundation/sound_manager.h"
#include "foundation/ui_parts.h"
#include "screens/card_controll.h"
#include "screens/screen_entries.h"
#include "screens/talk_manager.h"

namespace {

const engine::Color kWhite = engine::Color::white();
const engine::Color kRed = engine::Color(0.95f, 0.25f, 0.2f, 1.0f);

void Show(const engine::Ref<engine::GameObject>& go, bool shown) {
    if (engine::GameObject* g = go.get()) g->SetActive(shown);
}

void SetText(const engine::Ref<engine::Text>& text, std::string_view value) {
    if (engine::Text* t = text.get()) t->text = std::string(value);
}

// Colour tags inside the text, so that the value and its gain can share one text widget.
std::string Preview(std::string_view text) {
    return "<color=#feae34>" + std::string(text) + "</color>";
}

// A float as the default number text of at most seven significant digits.
std::string SevenDigits(float value) {
    // Seven digits hide the noise of single precision: 0.1f is about 0.1000000015 as a double but
    // prints as "0.1".
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.7g", static_cast<double>(value));
    const std::string text = buffer;
    // An "e" marks an exponent, which %g picks from ten million up, and an "n" catches "nan" and
    // "inf"; all of these go to the other formatter.
    if (text.find_first_of("eEn") != std::string::npos) return engine::FormatShortest(value);
    return text;
}

// The number a text of `pattern` shows for `value`. A preview is the gain of the shown number, so that the
// number and its preview add up to what the next rank shows; the gain of the values themselves can round
// the other way.
double Shown(float value, std::string_view pattern) {
    // The value goes through its own display text and back: 1234.567 with "#,##0.##" becomes
    // "1,234.57" and then 1234.57. The commas must go, because from_chars would stop at the first
    // one. A text without a number leaves 0.
    std::string text = engine::FormatNumber(value, pattern);
    std::erase(text, ',');
    double shown = 0;
    std::from_chars(text.data(), text.data() + text.size(), shown);
    return shown;
}

// For example 10.4 and 11.6 show as 10 and 12, so the gain is 2, although the plain difference of
// 1.2 would round to 1.
double ShownGain(float now, float next, std::string_view pattern) {
    return Shown(next, pattern) - Shown(now, pattern);
}

std::string TextAt(int index) {
    const Localization* texts = Localization::Instance();
    return texts ? texts->GetString(index) : std::string(" ");
}

// Takes the method to play, so that the callers need no check for a sound manager of their own.
void PlaySound(void (SoundManager::*play)()) {
    if (SoundManager* sound = SoundManager::instance()) (sound->*play)();
}

enum class Row { Tier, Health, Damage, Dps, Speed, Range, Sps, GoldBonus };

// Which stat rows a category has. The order of each list is the order on the screen, as SetStatUI
// places the rows one after the other.
std::vector<Row> RowsOf(Category category) {
    switch (category) {
        case Category::Castle:
        case Category::Gate:
            return {Row::Health, Row::Sps, Row::Range};
        case Category::Farmer:
            return {Row::Tier,  Row::Health, Row::Damage, Row::Dps,
                    Row::Speed, Row::Range,  Row::Sps,    Row::GoldBonus};
        case Category::Skill:
            return {Row::Tier, Row::Damage, Row::Dps, Row::Range};
        default:
            return {Row::Tier, Row::Health, Row::Damage, Row::Dps, Row::Speed, Row::Range};
    }
}

}  // namespace

// The buttons made in BuildHeroInfoPopup send these names as text, so a handler renamed here must
// be renamed there too.
HeroInfoManager::HeroInfoManager() {
    RegisterMessage("OnClose", &HeroInfoManager::OnClose);
    RegisterMessage("OnLevelUp", &HeroInfoManager::OnLevelUp);
    RegisterMessage("OnLevelUpOK", &HeroInfoManager::OnLevelUpOK);
    RegisterMessage("OnUse", &HeroInfoManager::OnUse);
    RegisterMessage("OnAddInven", &HeroInfoManager::OnAddInven);
    RegisterMessage("OnAttribute", &HeroInfoManager::OnAttribute);
    RegisterMessage("OnSpellInfo", &HeroInfoManager::OnSpellInfo);
    RegisterMessage("DoBuy", &HeroInfoManager::DoBuy);
    RegisterMessage("DoBuyOK", &HeroInfoManager::DoBuyOK);
}

void HeroInfoManager::Awake() {
    if (!playerData) playerData = PlayerData::Instance();
    if (!herosData) herosData = HerosData::Instance();
}

// OnUse can switch the popup off while Upgrade is still waiting. Were the flag left set by that,
// OnClose would refuse to close the popup the next time.
void HeroInfoManager::OnEnable() {
    isUpgrading = false;
}

void HeroInfoManager::Update() {
    // The back key leads to the same handler as the close button, so it too is ignored during the
    // upgrade animation.
    GameManager::UpdateBackKey(gameObject(), "OnClose");
}

void HeroInfoManager::OnOpen(std::string_view heroKey, engine::GameObject* card, bool isShop) {
    PlaySound(&SoundManager::PlayOpen);
    gameObject()->SetActive(true);
    if (engine::Animator* a = animator.get()) a->Play("Popup", 0);
    Set(heroKey, card, isShop);
}

// Gives 0 for a hero not owned. CanUpgrade tests ownership first, so that 0 does not pass there as
// enough copies.
int HeroInfoManager::CopiesNeeded() const {
    return InvenData::Find(key) ? HerosData::GetNextExp(rankLevel) : 0;
}

// The price of the step from the present rank, so it has to be read before the rank changes.
int HeroInfoManager::UpgradeCost() const {
    return HerosData::GetTierUpCost(tier, rankLevel);
}

// The one rule for a rank-up: a known, owned hero with at least one in amount, a rank below the
// top, enough copies and enough soul stones. Rank and copies come from the last Set, while the
// stones are asked for anew at each call.
bool HeroInfoManager::CanUpgrade() const {
    const HerosData* heroes = herosData ? herosData : HerosData::Instance();
    const PlayerData* player = playerData ? playerData : PlayerData::Instance();
    const Inventory* owned = InvenData::Find(key);
    if (!heroes || !player || !owned || owned->amount <= 0 || !heroes->FindByKey(key)) return false;
    return rankLevel < kMaxRank && exp >= CopiesNeeded() && player->CheckSoulStone(UpgradeCost());
}

// Fills the whole popup from a key. It runs on opening and again after a rank-up, so each widget
// is set either way, not only switched on.
void HeroInfoManager::Set(std::string_view heroKey, engine::GameObject* card, bool isShop) {
    if (!playerData) playerData = PlayerData::Instance();
    if (!herosData) herosData = HerosData::Instance();
    isShop_ = isShop;
    // Values of a hero not owned; the inventory entry below replaces them. Without this reset the
    // previous hero's rank and copies would stay.
    rankLevel = 1;
    openCard = card;
    key = std::string(heroKey);
    tier = 0;
    exp = 0;
    Show(fullCard, false);
    Show(levelUpArrow, false);
    const SHeroDB* row = herosData ? herosData->FindByKey(key) : nullptr;
    if (row) tier = row->Tier;
    int needed = 0;
    int amount = 0;
    // Taken as non-const because looking at the hero clears its "new" mark in the inventory
    // itself.
    if (Inventory* owned = InvenData::Find(key)) {
        rankLevel = owned->level;
        exp = owned->exp;
        amount = owned->amount;
        owned->isNew = false;
        // Stays 0 for a hero not owned, which further down hides the bar, the full mark and the
        // upgrade buttons.
        needed = HerosData::GetNextExp(rankLevel);
    }
    if (engine::Image* face = faceImage.get())
        if (const engine::Sprite* picture = herosData ? herosData->FindCardSprite(key) : nullptr) {
            face->sprite = *picture;
            face->label = row ? herosData->GetName(*row) : key;
        }
    // A hero without copies gets the lock over its face, except in the shop, where it is on offer.
    Show(lockFaceImage, amount <= 0 && !isShop);
    SetText(nameText, row && herosData ? herosData->GetName(*row) : std::string());
    // As many stars as the rank: rank 3 shows the stars 0, 1 and 2.
    for (size_t i = 0; i < stars.size(); ++i)
        Show(stars[i], static_cast<int>(i) < rankLevel);
    SetText(levelText, std::to_string(rankLevel));
    // 3 copies of 4 fill the bar to 0.75. A need of 0 hides the fill and avoids dividing by zero.
    if (engine::Image* bar = expBar.get()) {
        bar->gameObject()->SetActive(needed > 0);
        bar->SetFillAmount(needed > 0 ? static_cast<float>(exp) / static_cast<float>(needed) : 0.0f);
    }
    SetText(expText, std::to_string(exp) + "/" + std::to_string(needed));
    Show(fullCard, needed > 0 && exp >= needed);
    Show(levelUpArrow, needed > 0 && exp >= needed);
    // Both calls read key, tier, rankLevel and exp, so they must come after the lines that set
    // them.
    const int cost = UpgradeCost();
    const bool canUpgrade = CanUpgrade();
    if (engine::Image* icon = spellIcon.get()) {
        const engine::Sprite* spell = row && herosData ? herosData->GetSpellSprite(row->SpellName) : nullptr;
        icon->gameObject()->SetActive(spell != nullptr);
        if (spell) icon->sprite = *spell;
    }
    // The gains are shown straight away when the hero can be upgraded, before any tap.
    SetStatUI(canUpgrade);
    Show(okButton, false);

    if (isShop) {
        ShopManager* shop = engine::FindObjectOfType<ShopManager>();
        const std::optional<DailyCreatureCard> offer =
            shop ? shop->GetDailyCreatureShopCard(key) : std::optional<DailyCreatureCard>();
        Show(selectButtons, false);
        // No offer of this hero today: nothing to buy, only the OK button.
        const bool bought = !offer || (shop && shop->IsPurchasedDailyCard(key));
        Show(buyButtons, !bought);
        Show(buyButton, !bought);
        Show(buyOKButton, false);
        if (offer) {
            // Without player data the price counts as not affordable.
            const bool short_ = !playerData || playerData->GetRes(offer->costType) < offer->costValue;
            // The cover over the buy button and the red price go together.
            Show(buyLockButton, short_);
            if (engine::Text* t = buyCostText.get()) {
                t->text = engine::FormatNumber(offer->costValue, "#,##0");
                t->color = short_ ? kRed : kWhite;
            }
            // Both icons have the same place; a price in any other resource shows neither.
            Show(cristalIcon, offer->costType == ResType::Cristal);
            Show(soulIcon, offer->costType == ResType::SoulStone);
        }
        // Takes the place of the buy buttons when there is nothing to buy.
        Show(okButton, bought);
    } else {
        Show(buyButtons, false);
        // The use button lies inside this group, so its own switch below counts only while the
        // group shows.
        Show(selectButtons, needed > 0);
        Show(levelUpGray, !canUpgrade);
        // Index -1 stands for no squad chosen, and then the hero cannot be put to use. A hero
        // already in the chosen squad does not get the button either.
        const int squad = playerData ? playerData->selectedHeroDecIndex : -1;
        Show(useButton, squad >= 0 && playerData && !playerData->IsDec(squad, key));
    }
    // Red stands for any reason against the upgrade, be it too few copies or the top rank, and not
    // just for lack of soul stones.
    if (engine::Text* t = levelUpCostText.get()) {
        t->text = engine::FormatNumber(cost, "#,##0");
        t->color = canUpgrade ? kWhite : kRed;
    }
    // Each redraw takes the confirm button away, so the next rank-up needs both taps again.
    Show(levelUpButtonOK, false);

    const Element element = row ? ExtensionMethods::ToEnum<Element>(row->Attribute) : Element::None;
    if (engine::Image* image = attributeImage.get()) {
        const int index = static_cast<int>(element);
        // Value 0 is no element; value 1 takes attributes[0]. A value past the list hides the
        // icon.
        const bool shown = index > 0 && static_cast<size_t>(index) <= attributes.size();
        image->gameObject()->SetActive(shown);
        if (shown) image->sprite = attributes[static_cast<size_t>(index - 1)];
    }
}

// Shows the stat rows of the hero's category from the top down. With isLevelUp set, most values
// also get the gain of the next rank.
void HeroInfoManager::SetStatUI(bool isLevelUp) {
    struct Widgets {
        Row row;
        const engine::Ref<engine::GameObject>* ui;
        const engine::Ref<engine::Text>* label;
        const engine::Ref<engine::Text>* value;
        int textIndex;
    };
    // Ties each row to its widgets and the index of its caption text. The tier row has no label
    // here because its caption is written once, by the builder.
    const Widgets widgets[] = {
        {Row::Tier, &tierUI, nullptr, &tierText, 8},
        {Row::Health, &healthUI, &healthText, &healthValueText, 58},
        {Row::Damage, &damageUI, &damageText, &damageValueText, 59},
        {Row::Dps, &dpsUI, &dpsText, &dpsValueText, 61},
        {Row::Speed, &speedUI, &speedText, &speedValueText, 60},
        {Row::Range, &rangeUI, &rangeText, &rangeValueText, 62},
        {Row::Sps, &spsUI, &spsText, &spsValueText, 64},
        {Row::GoldBonus, &goldBonusUI, &goldBonusText, &goldBonusValueText, 63},
    };
    // All rows go off first, as the hero shown before may have had rows this one lacks. Without
    // stats they stay off.
    for (const Widgets& w : widgets)
        Show(*w.ui, false);
    const HerosData* heroes = herosData ? herosData : HerosData::Instance();
    const std::optional<HeroStat> stat = heroes ? heroes->GetStat(key, 1, rankLevel) : std::nullopt;
    if (!stat) return;
    // Both callers pass true only after CanUpgrade agreed, which keeps rankLevel + 1 within the
    // top rank.
    const std::optional<HeroStat> next =
        isLevelUp && heroes ? heroes->GetStat(key, 1, rankLevel + 1) : std::optional<HeroStat>();

    int placed = 0;
    for (Row row : RowsOf(stat->category)) {
        const Widgets* w = nullptr;
        for (const Widgets& candidate : widgets)
            if (candidate.row == row) w = &candidate;
        std::string value;
        bool shown = true;
        switch (row) {
            case Row::Tier:
                value = std::to_string(tier);
                break;
            case Row::Health:
                // A health of 1 or less is not worth a row.
                shown = stat->maxHealth > 1;
                value = engine::FormatNumber(stat->maxHealth, "#,##0");
                if (next)
                    value += Preview("+" + std::to_string(std::llround(
                                               ShownGain(stat->maxHealth, next->maxHealth, "#,##0"))));
                break;
            case Row::Damage:
                shown = stat->damage > 0;
                value = engine::FormatNumber(stat->damage, "#,##0.##");
                if (next)
                    value +=
                        Preview("+" + engine::FormatNumber(ShownGain(stat->damage, next->damage, "#,##0.##"),
                                                           "#,##0.##"));
                break;
            case Row::Dps:
                shown = stat->damage > 0 && stat->attackSpeed > 0;
                value = engine::FormatNumber(stat->dps, "#,##0.##");
                // Unlike the other rows, this one leaves the preview out when the shown numbers do
                // not grow.
                if (const double gain = next ? ShownGain(stat->dps, next->dps, "#,##0.##") : 0; gain > 0)
                    value += Preview("+" + engine::FormatNumber(gain, "0.##"));
                break;
            case Row::Speed:
                shown = stat->speed > 0;
                // Ten times the value with the fraction cut off: 1.25 shows as 12. Speed and range
                // get no preview.
                value = std::to_string(static_cast<int>(stat->speed * 10.0f));
                break;
            case Row::Sps:
                // A tenth of the damage value, so 25 shows as 2.5. The gain is taken from the
                // scaled values, since those are what the player sees.
                shown = stat->damage * 0.1f > 0;
                value = engine::FormatNumber(stat->damage * 0.1f, "0.##");
                if (next)
                    value += Preview(
                        "+" + engine::FormatNumber(
                                  ShownGain(stat->damage * 0.1f, next->damage * 0.1f, "0.##"), "0.##"));
                break;
            case Row::GoldBonus:
                // The damage value read as a share: 0.15 shows as "15%".
                shown = stat->damage > 0;
                value = engine::FormatNumber(stat->damage * 100.0f, "0.#") + "%";
                if (next)
                    value +=
                        Preview("+" +
                                engine::FormatNumber(
                                    ShownGain(stat->damage * 100.0f, next->damage * 100.0f, "0.#"), "0.#") +
                                "%");
                break;
            case Row::Range:
                shown = stat->damgeDistance > 0;
                // Scaled by ten like the speed, but the fraction is kept: 1.25 shows as 12.5.
                value = SevenDigits(stat->damgeDistance * 10.0f);
                break;
        }
        // A row skipped here does not raise `placed`, so the next one moves up and no gap is left.
        if (!shown || !w) continue;
        Show(*w->ui, true);
        if (w->label) SetText(*w->label, TextAt(w->textIndex));
        SetText(*w->value, value);
        // Each row sits one step below the last. With the builder's top of -22 and step of 48, the
        // third row lands at -22 - 96 = -118.
        if (engine::GameObject* go = w->ui->get())
            if (engine::RectTransform* rt = engine::GetRectTransform(go))
                rt->SetAnchoredPosition(
                    {statRowsTop.x, statRowsTop.y - statRowStep * static_cast<float>(placed)});
        ++placed;
    }
}

void HeroInfoManager::refresh() {
    Set(key, openCard.get(), false);
}

void HeroInfoManager::OnClose() {
    // Closing waits for the end of the upgrade animation.
    if (isUpgrading) return;
    gameObject()->SetActive(false);
    PlaySound(&SoundManager::PlayClose);
}

// First tap: spends nothing, only brings up the confirm button and the gains.
void HeroInfoManager::OnLevelUp() {
    if (!CanUpgrade()) return;
    Show(levelUpButtonOK, true);
    SetStatUI(true);
}

void HeroInfoManager::OnLevelUpOK() {
    // No spend without a rank to give for it.
    if (!CanUpgrade() || !playerData) return;
    // Payment comes first. When it fails, the method ends with rank and copies as they were.
    if (!playerData->UseSoulStone(UpgradeCost(), "소환수 업그레이드")) return;
    playerData->LevelUp(key);
    // Reads the raised rank back from the inventory, so that the fields and the next price are
    // right before anything else uses them.
    Set(key, openCard.get(), false);
    // The card may be on its way out by now, so it is checked before the message. Its "Refresh"
    // handler redraws it from its key.
    if (engine::GameObject* card = openCard.get(); card && !card->IsDestroying())
        card->SendMessage("Refresh");
    StartCoroutine(Upgrade());
}

// Blocks OnClose for two seconds while the animation plays. The wait counts real time, so it ends
// even when the game's time scale is 0.
engine::Routine HeroInfoManager::Upgrade() {
    if (engine::Animator* a = animator.get()) a->SetTrigger("Upgrade");
    isUpgrading = true;
    co_await engine::WaitForSecondsRealtime(2.0);
    isUpgrading = false;
}

void HeroInfoManager::OnUse() {
    if (playerData) playerData->AddDec(key, true);
    // Switched off directly rather than through OnClose, so neither the close sound nor the wait
    // for the animation applies.
    gameObject()->SetActive(false);
}

void HeroInfoManager::OnAttribute() {
    TalkManager::Instance()->DoOpen(21);
}

void HeroInfoManager::OnSpellInfo() {
    TalkManager::Instance()->DoOpen(35);
}

// First tap: only the confirm button appears, in the same place as the buy button.
void HeroInfoManager::DoBuy() {
    Show(buyOKButton, true);
}

// Second tap: the popup closes first, then the shop on the scene handles the purchase. The key is
// still valid, as closing only switches the object off. Without a shop nothing is bought.
void HeroInfoManager::DoBuyOK() {
    Show(buyOKButton, false);
    OnClose();
    if (ShopManager* shop = engine::FindObjectOfType<ShopManager>()) shop->SuccessToPurchaseDailyCard(key);
}

// ---------------------------------------------------------------- holder

void HeroInfoUI::Awake() {
    if (engine::GameObject* p = popup.get()) p->SetActive(false);
}

// Does nothing until popup and manager are both set. The popup is switched on before OnOpen, which
// starts its animation.
void HeroInfoUI::Open(std::string_view key, engine::GameObject* card, bool isShop) {
    engine::GameObject* p = popup.get();
    HeroInfoManager* m = manager.get();
    if (!p || !m) return;
    p->SetActive(true);
    m->OnOpen(key, card, isShop);
}

// ---------------------------------------------------------------- builder

HeroInfoUI* BuildHeroInfoPopup(int sortingOrder) {
    using namespace ui_parts;
    engine::GameObject* canvas = Canvas("HeroInfoCanvas", sortingOrder);
    // The holder sits on the canvas and not on the popup, so it stays active while the popup is
    // closed.
    auto* holder = canvas->AddComponent<HeroInfoUI>();
    engine::GameObject* popup = Cover("HeroInfoPopup", canvas);
    auto* dim = popup->AddComponent<engine::Image>();
    dim->color = engine::Color(0, 0, 0, 0.65f);  // also keeps the taps from the screen below
    auto* m = popup->AddComponent<HeroInfoManager>();
    m->animator = popup->AddComponent<engine::Animator>();
    holder->popup = popup;
    holder->manager = m;

    engine::GameObject* frame = Box("Frame", popup, {0, 20}, {660, 1060});
    Picture(frame, "popup_hero", true);
    Button("CloseButton", frame, {290, 490}, {64, 64}, "btn_close", popup, "OnClose");
    m->nameText = Label(Box("Name", frame, {0, 460}, {520, 60}), "", 40);

    engine::GameObject* face = Box("Face", frame, {-140, 270}, {260, 300});
    m->faceImage = Picture(face, "card_picture");
    engine::GameObject* lockFace = Cover("LockFace", face);
    Picture(lockFace, "card_lock");
    Picture(Box("Padlock", lockFace, {0, 0}, {100, 100}), "card_padlock");
    m->lockFaceImage = lockFace;

    engine::GameObject* attribute = Box("Attribute", frame, {170, 360}, {80, 80});
    m->attributeImage = Picture(attribute, "attr_None", true);
    attribute->AddComponent<engine::Button>()->onClick.AddMessageListener(popup, "OnAttribute");
    // The order must match the element values from 1 on, as Set picks by value minus 1.
    for (const char* element : {"Wind", "Fire", "Water", "Land", "Dark", "Light"})
        m->attributes.emplace_back(std::string("attr_") + element);
    engine::GameObject* spell = Box("Spell", frame, {170, 260}, {80, 80});
    m->spellIcon = Picture(spell, "icon_spell", true);
    spell->AddComponent<engine::Button>()->onClick.AddMessageListener(popup, "OnSpellInfo");
    Label(Box("RankLabel", frame, {170, 185}, {160, 36}), "RANK", 26);
    m->levelText = Label(Box("Rank", frame, {170, 145}, {160, 44}), "1", 36);

    // One star per possible rank, 45 apart from -270 rightwards; star 2, for example, sits at
    // -180.
    for (int i = 0; i < HeroInfoManager::kMaxRank; ++i) {
        engine::GameObject* star =
            Box("Star" + std::to_string(i), frame, {-270.0f + 45.0f * i, 90}, {38, 38});
        Picture(star, "icon_star");
        m->stars.push_back(star);
    }
    engine::GameObject* copies = Box("Copies", frame, {-20, 35}, {460, 40});
    Picture(copies, "bar_copies_back");
    engine::GameObject* fill = Cover("Fill", copies);
    auto* bar = Picture(fill, "bar_copies");
    bar->type = engine::Image::Type::Filled;
    bar->fillMethod = engine::FillMethod::Horizontal;
    m->expBar = bar;
    // Set switches off just the fill object for a need of 0, so the text and the bar's background
    // remain.
    m->expText = Label(Box("CopiesText", frame, {-20, 35}, {460, 40}), "", 26);
    engine::GameObject* full = Box("FullCard", frame, {245, 35}, {50, 50});
    Picture(full, "card_levelup");
    m->fullCard = full;
    engine::GameObject* arrow = Box("LevelUpArrow", frame, {290, 35}, {26, 40});
    Picture(arrow, "icon_arrow_up");
    m->levelUpArrow = arrow;

    // SetStatUI places the rows from these two values. All rows are built at the same spot and get
    // their real place there.
    m->statRowsTop = {0, -22};
    m->statRowStep = 48;
    auto statRow = [&](const char* name, engine::Ref<engine::GameObject>& ui,
                       engine::Ref<engine::Text>* label, engine::Ref<engine::Text>& value) {
        engine::GameObject* row = Box(name, frame, {0, -22}, {580, 42});
        Picture(row, "panel_stat_row");
        ui = row;
        engine::Text* l =
            Label(Box("Label", row, {-140, 0}, {280, 46}), "", 28, engine::TextAlign::MiddleLeft);
        if (label) *label = l;
        value = Label(Box("Value", row, {140, 0}, {280, 46}), "", 28, engine::TextAlign::MiddleRight);
    };
    // Held only in this function: the caption does not change with the hero, so it is written once
    // below and SetStatUI leaves it alone.
    engine::Ref<engine::Text> tierLabel;
    statRow("TierRow", m->tierUI, &tierLabel, m->tierText);
    statRow("HealthRow", m->healthUI, &m->healthText, m->healthValueText);
    statRow("DamageRow", m->damageUI, &m->damageText, m->damageValueText);
    statRow("DpsRow", m->dpsUI, &m->dpsText, m->dpsValueText);
    statRow("SpeedRow", m->speedUI, &m->speedText, m->speedValueText);
    statRow("RangeRow", m->rangeUI, &m->rangeText, m->rangeValueText);
    statRow("SpsRow", m->spsUI, &m->spsText, m->spsValueText);
    statRow("GoldBonusRow", m->goldBonusUI, &m->goldBonusText, m->goldBonusValueText);
    if (engine::Text* t = tierLabel.get()) t->text = TextAt(8);

    const Localization* texts = Localization::Instance();
    auto word = [&](const char* english) { return texts ? texts->GetString(english) : std::string(english); };

    engine::GameObject* select = Box("SelectButtons", frame, {0, -460}, {620, 110});
    m->selectButtons = select;
    engine::Button* upgrade =
        Button("LevelUpButton", select, {-150, 0}, {280, 100}, "button_green", popup, "OnLevelUp");
    m->levelUpButton = upgrade->gameObject();
    Label(Box("Caption", upgrade->gameObject(), {0, 20}, {260, 40}), word("Upgrade"), 28);
    Picture(Box("Soul", upgrade->gameObject(), {-60, -22}, {34, 34}), "icon_soulstone");
    m->levelUpCostText = Label(Box("Cost", upgrade->gameObject(), {20, -22}, {150, 36}), "", 28);
    engine::GameObject* gray = Cover("Gray", upgrade->gameObject());
    auto* grayImage = gray->AddComponent<engine::Image>();
    grayImage->color = engine::Color(0.1f, 0.1f, 0.1f, 0.6f);  // takes the taps: no upgrade to confirm
    m->levelUpGray = gray;
    // Same place and size as the upgrade button, so the second tap falls where the first one did.
    engine::Button* confirm = Button("LevelUpOK", select, {-150, 0}, {280, 100}, "button_orange", popup,
                                     "OnLevelUpOK", word("Confirm"));
    m->levelUpButtonOK = confirm->gameObject();
    m->useButton =
        Button("UseButton", select, {150, 0}, {280, 100}, "button_blue", popup, "OnUse", word("Use"))
            ->gameObject();

    // Shares its place with the upgrade and buy groups; Set switches these so that they do not
    // show together.
    m->okButton = Button("OkButton", frame, {0, -460}, {280, 100}, "button_blue", popup, "OnClose",
                         texts ? texts->GetString(45) : "OK")
                      ->gameObject();

    engine::GameObject* buy = Box("BuyButtons", frame, {0, -460}, {620, 110});
    m->buyButtons = buy;
    engine::Button* buyButton = Button("BuyButton", buy, {0, 0}, {320, 100}, "button_green", popup, "DoBuy");
    m->buyButton = buyButton->gameObject();
    Label(Box("Caption", buyButton->gameObject(), {0, 20}, {300, 40}), word("Buy"), 28);
    // Both currency icons are built on one spot, and Set shows the one that fits the offer's
    // price.
    engine::GameObject* cristal = Box("Cristal", buyButton->gameObject(), {-60, -22}, {34, 34});
    Picture(cristal, "icon_cristal");
    m->cristalIcon = cristal;
    engine::GameObject* soul = Box("Soul", buyButton->gameObject(), {-60, -22}, {34, 34});
    Picture(soul, "icon_soulstone");
    m->soulIcon = soul;
    m->buyCostText = Label(Box("Cost", buyButton->gameObject(), {20, -22}, {160, 36}), "", 28);
    // A dark cover over the whole button, shown when the player cannot pay the price.
    engine::GameObject* buyLock = Cover("Lock", buyButton->gameObject());
    buyLock->AddComponent<engine::Image>()->color = engine::Color(0.1f, 0.1f, 0.1f, 0.6f);
    m->buyLockButton = buyLock;
    m->buyOKButton =
        Button("BuyOK", buy, {0, 0}, {320, 100}, "button_orange", popup, "DoBuyOK", word("Confirm"))
            ->gameObject();

    // Starts closed; HeroInfoUI::Open switches it on.
    popup->SetActive(false);
    return holder;
}
