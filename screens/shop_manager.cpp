/*
 * Runs the shop while it is open: picks the timed sections to show, renews the daily heroes on a
 * new local day, books purchases and keeps the countdowns moving. OnEnable reads the saved state
 * from the encrypted preferences, then stacks the sections left visible; the following Update
 * clears the old selection and may start the shop's talk event. The starter offer counts in
 * GameManager's time, while weekdays, dates and midnights come from LocalNow, so the two kinds of
 * seconds must not be mixed. Daily keys, purchase counts and card objects are parallel arrays
 * indexed by slot.
 */
#include "screens/shop_manager.h"

#include <charconv>
#include <cstdio>

#include "engine/core/clock.h"
#include "engine/core/random.h"
#include "engine/storage/preferences.h"
#include "foundation/game_manager.h"
#include "foundation/heros_data.h"
#include "foundation/localization.h"
#include "foundation/player_data.h"
#include "foundation/sound_manager.h"
#include "foundation/stage_data.h"
#include "kits/services.h"
#include "screens/card_controll.h"
#include "screens/heros_dec.h"
#include "screens/main_menu.h"
#include "screens/shop_item_card.h"
#include "screens/talk_manager.h"

namespace {

constexpr int kDay = 86400;

// Rounds down on both sides of zero, where plain division would round towards zero: 86399 gives
// day 0, and -1 gives (-1 - 86400 + 1) / 86400 = day -1.
int64_t LocalDay(int64_t localSeconds) {
    return localSeconds >= 0 ? localSeconds / kDay : (localSeconds - kDay + 1) / kDay;
}

// The local wall time now as seconds from 1970-01-01 00:00 of the same calendar, for dates and midnights
// (the game's clock counts from the epoch's own local time, which differs by the summer hour).
int64_t LocalNow() {
    const int64_t utc = static_cast<int64_t>(engine::Clock::UtcNowMicros() / 1000000);
    return utc + engine::Clock::LocalOffsetSeconds(utc);
}

std::string Localized(int index) {
    const Localization* texts = Localization::Instance();
    return texts ? texts->GetString(index) : std::string();
}

void ShowObject(engine::GameObject* go, bool shown) {
    if (go) go->SetActive(shown);
}

// An unknown hero has tier 0, which turns into a price of 0 in SetDailyCards and so into a card
// that SuccessToPurchaseDailyCard refuses to sell.
int Tier(std::string_view key) {
    const HerosData* heroes = HerosData::Instance();
    const SHeroDB* row = heroes ? heroes->FindByKey(key) : nullptr;
    return row ? row->Tier : 0;
}

}  // namespace

ShopManager::ShopManager() {
    RegisterMessage("SelectNone", &ShopManager::SelectNone);
    RegisterMessage("Close", &ShopManager::Close);
    RegisterMessage("Refresh", &ShopManager::Refresh);
    RegisterMessage("OpenTitle", std::function<void()>([this] { Open(ShopType::Title); }));
}

std::string ShopManager::LocalDate() {
    return DateText(LocalDay(LocalNow()));
}

std::string ShopManager::DateText(int64_t days) {
    int y = 0, m = 0, d = 0;
    engine::Clock::CivilFromDays(days, y, m, d);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
    return text;
}

std::optional<int64_t> ShopManager::ParseDay(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    auto number = [&](size_t at, size_t length) -> std::optional<int> {
        int value = 0;
        const char* first = text.data() + at;
        auto [end, error] = std::from_chars(first, first + length, value);
        // The number must fill its whole field: "1x" stops after one digit and is refused,
        // although from_chars itself reports no error.
        if (error != std::errc() || end != first + length) return std::nullopt;
        return value;
    };
    const auto year = number(0, 4), month = number(5, 2), day = number(8, 2);
    if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
    // The range check lets day 31 through in any month, so the count is turned back into a date
    // and must give the same three numbers.
    const int64_t days = engine::Clock::DaysFromCivil(*year, *month, *day);
    int y = 0, m = 0, d = 0;
    engine::Clock::CivilFromDays(days, y, m, d);
    if (y != *year || m != *month || d != *day) return std::nullopt;  // 2026-02-30 and the like
    return days;
}

void ShopManager::Open(ShopType type) {
    if (SoundManager* sound = SoundManager::instance()) sound->PlayOpen();
    // In the menu the shop is a tab's page: opening it opens that tab.
    if (MainMenuManager* menu = engine::FindObjectOfType<MainMenuManager>()) {
        const auto page = static_cast<size_t>(MAINMENU::Shop);
        // The switch of tabs happens only if the menu's shop page is this very object and another
        // tab is open; a shop built outside the menu skips it.
        if (page < menu->menuList.size() && menu->menuList[page].get() == gameObject() &&
            MainMenuManager::menuState() != MAINMENU::Shop)
            menu->OpenMenu(MAINMENU::Shop);
    }
    // Showing comes before scrolling: a hidden window runs OnEnable here, which moves the sections
    // to the places SnapTo reads.
    gameObject()->SetActive(true);
    if (HerosDecManager* squad = engine::FindObjectOfType<HerosDecManager>(true))
        ShowObject(squad->window.get(), false);
    const auto index = static_cast<size_t>(type);
    // ShopType::All has no rectangle in a list of ten, so it opens the shop without scrolling.
    if (index < list.size()) SnapTo(list[index].get());
    kits::Services::Get().pushAnalytics().LogEvent("MainMenu", "Shop", EnumName(type));
}

void ShopManager::Open(std::string_view type) {
    Open(ExtensionMethods::ToEnum<ShopType>(type));
}

void ShopManager::Close() {
    gameObject()->SetActive(false);
}

void ShopManager::SelectNone() {
    // The selection is cleared before the broadcast, so that the cards refresh against an empty
    // selection.
    if (PlayerData* player = PlayerData::Instance()) player->selectedButton = nullptr;
    gameObject()->BroadcastMessage("Refresh");
}

void ShopManager::Refresh() {
    if (engine::GameObject* board = blockManager.get()) board->SendMessage("Refresh");
}

void ShopManager::Purchased(std::string_view key) {
    if (key == "StartBox") {
        ShowObject(Section(ShopType::StarterBox), false);
        // The purchase moment becomes the offer's end. SetStarter treats an end at or before now
        // as over, so the saved value keeps the section hidden on later openings, and Layout
        // closes its gap at once.
        starterTime = GameManager::GetCurrentTime();
        PlayerData::SaveInt(kStarterTimeKey, starterTime);
        Layout();
    } else if (key == "WKBox1") {
        weekendPurchased[0] = 1;
    } else if (key == "WKBox2") {
        weekendPurchased[1] = 1;
    } else if (key == "WKBox3") {
        weekendPurchased[2] = 1;
    }
    Refresh();
}

std::optional<DailyCreatureCard> ShopManager::GetDailyCreatureShopCard(std::string_view key) {
    for (int i = 0; i < kDailyCards; ++i)
        if (dailyCardKeys[i] == key) {
            const ShopItemCard* card = dailyCards[i].get();
            if (!card) return std::nullopt;
            return DailyCreatureCard{card->costType, card->costValue};
        }
    return std::nullopt;
}

bool ShopManager::IsPurchasedDailyCard(std::string_view key) {
    for (int i = 0; i < kDailyCards; ++i)
        if (dailyCardKeys[i] == key) return dailyCardsPurchased[i] != 0;
    return false;
}

bool ShopManager::SuccessToPurchaseDailyCard(std::string_view key) {
    PlayerData* player = PlayerData::Instance();
    if (!player || key.empty()) return false;
    for (int i = 0; i < kDailyCards; ++i) {
        ShopItemCard* card = dailyCards[i].get();
        // A slot that is already bought or has no card object is passed over, and the search goes
        // on to later slots with the same key.
        if (dailyCardKeys[i] != key || dailyCardsPurchased[i] != 0 || !card) continue;
        // A card without a price (a hero the table lost) is never given away.
        if (card->costValue <= 0) continue;
        // Payment comes before the grant: BuySuccess runs only after UseCurrency has accepted the
        // charge. If no slot gets that far, the result is false and nothing is granted.
        if (!player->UseCurrency(card->costType, card->costValue, "매일 카드 구매")) continue;
        card->BuySuccess();
        return true;
    }
    return false;
}

void ShopManager::PurchasedDailyCard(std::string_view key) {
    for (int i = 0; i < kDailyCards; ++i) {
        if (dailyCardKeys[i] != key) continue;
        // Stops at 255, the most a byte can hold; wrapping round to 0 would make a bought card
        // count as unbought.
        if (dailyCardsPurchased[i] < 255) dailyCardsPurchased[i] += 1;
        if (ShopItemCard* card = dailyCards[i].get())
            if (CardControll* hero = card->heroCard.get()) hero->SetShopPurchased(true);
    }
    StorePurchases();
}

void ShopManager::SnapTo(engine::RectTransform* target) {
    engine::ScrollRect* scroll = scrollRect.get();
    engine::RectTransform* c = content.get();
    if (!scroll || !c || !target) return;
    engine::Transform* view = scroll->transform();
    // Both points are taken in the view's space, so their difference does not depend on how far
    // the list is already scrolled. A section 300 below the content's origin gives 300, and the
    // content moves up by that much.
    const engine::Vector3 contentAt = view->InverseTransformPoint(c->position());
    const engine::Vector3 targetAt = view->InverseTransformPoint(target->position());
    if (engine::Scrollbar* bar = scroll->verticalScrollbar())
        if (bar->value() < 0) bar->SetValue(0);
    // Leftover scrolling speed is dropped first, or it would carry the content away from the new
    // position.
    scroll->StopMovement();
    c->SetAnchoredPosition({c->anchoredPosition().x, contentAt.y - targetAt.y});
}

// Gives null for a type past the list or an empty entry; ShowObject and SectionShown both accept
// that.
engine::GameObject* ShopManager::Section(ShopType type) const {
    const auto index = static_cast<size_t>(type);
    if (index >= list.size() || !list[index]) return nullptr;
    return list[index]->gameObject();
}

bool ShopManager::SectionShown(ShopType type) const {
    const engine::GameObject* section = Section(type);
    return section && section->activeSelf();
}

void ShopManager::OnEnable() {
    // Leaves the selection reset and the talk event to the next Update, when the sections and
    // daily cards have been filled.
    isOpen = true;
    if (PlayerData* player = PlayerData::Instance()) player->CheckBadgeOK(CHECKBADGE::idleShopMenu);
    SetStarter();
    SetWeekend();
    SetDailyCards();
    // Must follow the setters above, since it leaves out the sections they have just hidden.
    Layout();
}

void ShopManager::Layout() {
    engine::RectTransform* c = content.get();
    engine::ScrollRect* scroll = scrollRect.get();
    if (!c || !scroll) return;
    float top = 0;
    for (const engine::Ref<engine::RectTransform>& section : list) {
        // A hidden section adds no height, so the next one takes its place. With shown heights of
        // 70 and 366 the second section sits at -70, and the content is 436 plus the height of the
        // view.
        if (!section || !section->gameObject()->activeSelf()) continue;
        section->SetAnchoredPosition({section->anchoredPosition().x, -top});
        top += section->sizeDelta().y;
    }
    // Room below the last section, so that any section can be scrolled to the top of the view.
    const engine::RectTransform* view = engine::GetRectTransform(scroll->gameObject());
    c->SetSizeDelta({c->sizeDelta().x, top + view->rect().height});
}

void ShopManager::SetStarter() {
    const int now = GameManager::GetCurrentTime();
    // Without a saved end the offer starts now. Opened first at 1000, it ends at 1000 + 172800 =
    // 173800; an opening at 5000 reads that same end back and has 168800 seconds left.
    starterTime = engine::Prefs::Encrypted().GetInt(kStarterTimeKey, now + kStarterSeconds);
    // An end at the very second of now is over, as a bought offer (whose end is the purchase) must be.
    if (starterTime <= now) {
        ShowObject(Section(ShopType::StarterBox), false);
        return;
    }
    ShowObject(Section(ShopType::StarterBox), true);
    // Saving the end is what fixes it: unsaved, the default above would start a fresh 48 hours at
    // each opening.
    PlayerData::SaveInt(kStarterTimeKey, starterTime);
}

void ShopManager::SetWeekend() {
    // Day 0 of the count, 1970-01-01, was a Thursday.
    const int weekday = static_cast<int>((LocalDay(LocalNow()) + 4) % 7);
    // Weekdays count from Sunday as 0: day 0 gives 4 (Thursday), day 1 gives 5 (Friday) and day 3
    // gives 0. The section therefore shows on Friday and Saturday and is hidden on Sunday.
    const bool weekend = weekday == 5 || weekday == 6;
    ShowObject(Section(ShopType::WeekendEvent), weekend);
    if (weekend) weekendPurchased = {};
}

void ShopManager::SetDailyCards() {
    engine::PreferenceStore& store = engine::Prefs::Encrypted();
    const int64_t today = LocalDay(LocalNow());
    const std::optional<int64_t> stored = ParseDay(store.GetString(kDailyDateKey, kDailyDateDefault));
    for (int i = 0; i < kDailyCards; ++i)
        dailyCardKeys[i] = store.GetString(kDailyCardKey + std::to_string(i));
    dailyCardsPurchased = store.GetBytes(kDailyPurchasedKey, engine::Bytes(kDailyCards, 0));
    dailyCardsPurchased.resize(kDailyCards, 0);  // a damaged value counts as nothing bought

    // A stored day ahead of today (the clock was moved back) keeps the cards; an unreadable one renews them.
    if (!stored || *stored < today || dailyCardKeys[0].empty()) {
        // Date, keys and purchase counts are renewed together, so that old purchases never mark
        // new heroes as bought.
        PlayerData::SaveString(kDailyDateKey, LocalDate());
        const HerosData* heroes = HerosData::Instance();
        for (int i = 0; i < kDailyCards; ++i) {
            const int tier = i < 2 ? engine::Random::Range(5, 9) : 9;
            const SHeroDB* row = heroes ? heroes->FindRandByTier(tier) : nullptr;
            // A tier without a hero leaves an empty key. If that is the first slot, the next
            // opening draws again even on the same day.
            dailyCardKeys[i] = row ? row->Key : std::string();
            PlayerData::SaveString(kDailyCardKey + std::to_string(i), dailyCardKeys[i]);
            dailyCardsPurchased[i] = 0;
        }
        StorePurchases();
    }

    for (int i = 0; i < kDailyCards; ++i) {
        ShopItemCard* card = dailyCards[i].get();
        if (!card) continue;
        if (CardControll* hero = card->heroCard.get()) {
            hero->SetShopPurchased(dailyCardsPurchased[i] != 0);
            hero->SetShop(dailyCardKeys[i], kDailyAmount);
        }
        card->itemName = dailyCardKeys[i];
        card->itemValue = kDailyAmount;
        const int tier = Tier(dailyCardKeys[i]);
        // The first two slots cost five times as much per tier as the third: tier 7 gives 700
        // there, while tier 9 in the last slot gives 180.
        card->costValue = i < 2 ? tier * 100 : tier * 20;
        // Comes last, so that the card redraws with its new hero, amount and price.
        card->Refresh();
    }
}

void ShopManager::StorePurchases() {
    LogIfNotStored(engine::Prefs::Encrypted().SetBytes(kDailyPurchasedKey, dailyCardsPurchased),
                   kDailyPurchasedKey);
}

void ShopManager::Update() {
    const StageData* stage = StageData::Instance();
    // The back key is left alone in Research mode; without stage data it is still handled.
    if (!stage || stage->mode != StageMode::Research) GameManager::UpdateBackKey(gameObject(), nullptr);

    if (isOpen) {
        // Lowered before the work, so that this block runs once per opening.
        isOpen = false;
        SelectNone();
        PlayerData* player = PlayerData::Instance();
        // The switch is set only once the event has really started, so a refused start is tried again.
        if (player && player->GetPlaySwitch(PLAYSWITCH::ShopMenu) == 0 &&
            TalkManager::Instance()->DoEvent(22, false))
            player->SetPlaySwitch(PLAYSWITCH::ShopMenu, 1);
    }

    const int now = GameManager::GetCurrentTime();
    const int64_t local = LocalNow();
    // The coming local midnight. At 90000 (day 1, 01:00) it is 2 * 86400 = 172800, which leaves
    // 82800 seconds, or 23 hours.
    const int64_t midnight = (LocalDay(local) + 1) * kDay;
    if (engine::Text* t = starterTimeText.get(); t && SectionShown(ShopType::StarterBox)) {
        const Localization* texts = Localization::Instance();
        t->text = (texts ? texts->GetString("End in") : std::string("End in")) + " - " +
                  GameManager::GetTimeString(starterTime - now);
    }
    if (engine::Text* t = weekendTimeText.get(); t && SectionShown(ShopType::WeekendEvent)) {
        // The countdown runs to the start of Sunday, so Friday adds a day to its own midnight: at
        // 20:00 on Friday that is 4 + 24 = 28 hours.
        const int weekday = static_cast<int>((LocalDay(local) + 4) % 7);
        // Friday's span is more than a day: the hours are shown whole.
        const int64_t sunday = midnight + static_cast<int64_t>(weekday == 5 ? kDay : 0);
        t->text = Localized(93) + " - " + GameManager::GetTimeString(static_cast<int>(sunday - local));
    }
    if (engine::Text* t = dailyCreaturesTimeText.get())
        t->text = Localized(95) + " - " + GameManager::GetTimeString(static_cast<int>(midnight - local));
    // Repeated each frame, so the object is hidden again even if something else has shown it.
    ShowObject(magicBoxUI.get(), false);
}
