// Prices of every kind: checks, spends and gains of the player's currencies, and the currency log they
// report to the platform-services server and the analytics service.
#include "foundation/game_hooks.h"
#include "foundation/int_math.h"
#include "foundation/inven_data.h"
#include "foundation/player_data.h"
#include "foundation/sound_manager.h"
#include "kits/services.h"

namespace {

// The empty key is answered first, so a price without an item never reaches the inventory. An item
// that is known but stands at amount 0 counts as not owned.
bool OwnsOne(std::string_view itemKey) {
    if (itemKey.empty()) return false;
    const Inventory* item = InvenData::Find(itemKey);
    return item && item->amount > 0;
}

// Widened to 64 bits before the minus sign, because the lowest int has no positive counterpart:
// negating -2147483648 directly would overflow, while here it gives 2147483648 and ClampToInt
// brings that back into int.
int Negated(int n) {
    return ClampToInt(-static_cast<int64_t>(n));
}

// SoundManager::instance() is null until a manager has registered itself in its Awake, so a spend
// before that goes through silently.
void PlayCoins() {
    if (SoundManager* sound = SoundManager::instance()) sound->PlayCoins();
}

}  // namespace

// Kinds outside these five counters give 0, AP and SP among them, so 0 here does not prove that
// the player has none. CheckRes therefore sends AP and SP to their own checks.
int PlayerData::GetRes(ResType resType) const {
    switch (resType) {
        case ResType::Gold:
            return gold;
        case ResType::Cristal:
            return cristal;
        case ResType::SoulStone:
            return soulStone;
        case ResType::Star:
            return star;
        case ResType::Ticket:
            return ticket;
        default:
            return 0;
    }
}

// One owned item under strValue settles the price before resType or value is looked at; UseRes
// takes the same shortcut when the price is paid. Nothing is changed here, so the answer holds
// only until the next spend.
bool PlayerData::CheckRes(ResType resType, int value, std::string_view strValue) const {
    if (OwnsOne(strValue)) return true;
    switch (resType) {
        case ResType::Gold:
        case ResType::Cristal:
        case ResType::SoulStone:
        case ResType::Star:
        case ResType::Ticket:
            return GetRes(resType) >= value;
        case ResType::AP:
            return CheckAP(value);
        case ResType::SP:
            return CheckSP(static_cast<float>(value));
        case ResType::Cash:
        case ResType::Inven:
        case ResType::Time:
            return true;
        case ResType::AD:
        case ResType::Box:
        case ResType::Subscription:
            return false;
    }
    // Reached only by a value that none of the cases names; such a price cannot be paid.
    return false;
}

// ---------------------------------------------------------------- spends

bool PlayerData::UseGold(int n) {
    // A price equal to the balance passes and leaves 0. With 100 gold and n = 30 the setter
    // receives 100 + (-30) = 70. This path writes no currency log.
    if (gold < n) return false;
    SetGold(SaturatingAdd(gold, Negated(n)));
    return true;
}

bool PlayerData::UseCristal(int n, std::string_view reason) {
    if (cristal < n) return false;
    // The sound comes after the balance check, so a refused spend stays silent and leaves neither
    // a changed balance nor a log entry.
    PlayCoins();
    AddCristal(Negated(n), reason);  // a spend is a logged gain of -n
    return true;
}

// Same order as UseCristal: check, sound, then the logged change. With 50 stones and n = 20,
// AddSoulStone gets -20.
bool PlayerData::UseSoulStone(int n, std::string_view reason) {
    if (soulStone < n) return false;
    PlayCoins();
    AddSoulStone(Negated(n), reason);
    return true;
}

// Logged through AddTicket like the other reasoned spends, but without the coin sound.
bool PlayerData::UseTicket(int n, std::string_view reason) {
    if (ticket < n) return false;
    AddTicket(Negated(n), reason);
    return true;
}

// Takes no reason because stars are not logged; the setter is called directly, as for gold.
bool PlayerData::UseStar(int n) {
    if (star < n) return false;
    SetStar(SaturatingAdd(star, Negated(n)));
    return true;
}

bool PlayerData::UseSP(float v) {
    if (sp < v) return false;
    SetSP(sp - v);
    return true;
}

bool PlayerData::UseAP(int n) {
    if (ap < n) return false;
    // The field is written directly, while AddRes goes through SetAP; any work SetAP does beyond
    // storing is not part of a spend.
    ap = SaturatingAdd(ap, Negated(n));
    return true;
}

// All or nothing: holding 3 with value 5 returns false and removes nothing. An unknown item is
// refused the same way.
bool PlayerData::UseInven(std::string_view strValue, int value) {
    const Inventory* item = InvenData::Find(strValue);
    if (!item || item->amount < value) return false;
    InvenData::Add(strValue, -value, "default");
    return true;
}

bool PlayerData::UseRes(ResType resType, int value, std::string_view strValue, std::string_view info) {
    // Must stay ahead of the item check, or a free action would use up one of the player's items.
    if (value == 0) return true;
    // A single item pays the whole price, whatever value says: with a price of 500 the item's
    // amount drops by 1, the currency stays as it was and no currency log is written.
    if (OwnsOne(strValue)) {
        InvenData::Add(strValue, -1, "default");
        return true;
    }
    switch (resType) {
        case ResType::Cristal:
            return UseCristal(value, info);
        case ResType::SoulStone:
            return UseSoulStone(value, info);
        case ResType::Star:
            return UseStar(value);
        case ResType::SP:
            return UseSP(static_cast<float>(value));
        case ResType::AP:
            return UseAP(value);
        case ResType::Ticket:
            return UseTicket(value, info);
        case ResType::Inven:
            InvenData::Add(strValue, -value, "default");
            return true;
        case ResType::Time:
            return true;
        case ResType::Gold:
        case ResType::Cash:
        case ResType::AD:
        case ResType::Box:
        case ResType::Subscription:
            return false;
    }
    return false;
}

// Takes no item key, so an owned item never stands in for the price as it can in UseRes. Kinds
// without a case, AP among them, are refused and nothing changes.
bool PlayerData::UseCurrency(ResType resType, int value, std::string_view info) {
    if (value == 0) return true;
    switch (resType) {
        case ResType::Cristal:
            return UseCristal(value, info);
        case ResType::SoulStone:
            return UseSoulStone(value, info);
        case ResType::Star:
            return UseStar(value);
        case ResType::SP:
            return UseSP(static_cast<float>(value));
        case ResType::Ticket:
            return UseTicket(value, info);
        default:
            return false;
    }
}

// ---------------------------------------------------------------- gains

void PlayerData::AddCristal(int n, std::string_view reason) {
    // The setter runs before the log, so the logged total is the balance after the change. Near
    // the top of int the sum stops at the limit instead of wrapping round to a negative balance.
    SetCristal(SaturatingAdd(cristal, n));
    SetCurrencyLog("Gem", n, cristal, reason);
}

void PlayerData::AddSoulStone(int n, std::string_view reason) {
    SetSoulStone(SaturatingAdd(soulStone, n));
    SetCurrencyLog("SoulStone", n, soulStone, reason);
}

void PlayerData::AddTicket(int n, std::string_view reason) {
    SetTicket(SaturatingAdd(ticket, n));
    SetCurrencyLog("Ticket", n, ticket, reason);
}

// A gain of 0 succeeds for every kind, even one without a case. The info text is used for
// SoulStone alone; the other gains go straight to their setters and write no currency log here.
bool PlayerData::AddRes(ResType resType, int value, std::string_view info) {
    if (value == 0) return true;
    switch (resType) {
        case ResType::Gold:
            SetGold(SaturatingAdd(gold, value));
            return true;
        case ResType::Cristal:
            SetCristal(SaturatingAdd(cristal, value));
            return true;
        case ResType::Star:
            SetStar(SaturatingAdd(star, value));
            return true;
        case ResType::AP:
            SetAP(SaturatingAdd(ap, value));
            return true;
        case ResType::Ticket:
            SetTicket(SaturatingAdd(ticket, value));
            return true;
        case ResType::SoulStone:
            AddSoulStone(value, info);
            return true;
        default:
            return false;
    }
}

// ---------------------------------------------------------------- currency log

void PlayerData::SetCurrencyLog(std::string_view key, int value, int total, std::string_view info) {
    // The platform server gets an entry only when both key and reason are given, whereas the
    // analytics events below do not depend on the reason.
    if (!key.empty() && !info.empty()) GameHooks::Get().platformCurrencyLog(Level(), key, info, value, total);
    namespace a = kits::analytics;
    kits::PushAnalytics& analytics = kits::Services::Get().pushAnalytics();
    // The sign picks the event: 30 is logged as earned, -30 as spent, with its minus sign kept in
    // the value. A change of 0 sends no analytics event, though the platform log above may still
    // receive it.
    if (value > 0) {
        analytics.LogEvent(a::kEarnVirtualCurrency,
                           {{std::string(a::kValue), int64_t{value}},
                            {std::string(a::kVirtualCurrencyName), std::string(key)}});
    } else if (value < 0) {
        analytics.LogEvent(a::kSpendVirtualCurrency,
                           {{std::string(a::kItemName), std::string(info)},
                            {std::string(a::kValue), int64_t{value}},
                            {std::string(a::kVirtualCurrencyName), std::string(key)}});
    }
}
