/*
 * Keeps the player's owned entries in a list held per engine, with the highest table tier met so
 * far beside it. A reward enters through Add, which hands currencies to PlayerData, extends timed
 * effects, then tops up an entry or creates one and raises badges. Save writes the list as nested
 * JSON text. Load rebuilds it, takes the tiers afresh from the hero table and fills in missing
 * starter entries through Add, so the hero table has to be there before Load for tiers to be
 * refreshed.
 */
#include "foundation/inven_data.h"

#include <algorithm>

#include "engine/storage/preferences.h"
#include "foundation/game_hooks.h"
#include "foundation/game_manager.h"
#include "foundation/heros_data.h"
#include "foundation/int_math.h"
#include "foundation/json_helper.h"
#include "foundation/player_data.h"
#include "foundation/unreadable_value.h"

namespace {

struct InvenState {
    // Held by pointer, so growth of the vector moves only the pointers and an Inventory* handed
    // out earlier stays good.
    std::vector<std::unique_ptr<Inventory>> inventories;
    int invenHighTier = 0;
};
InvenState& Inventories() {
    return PerEngine<InvenState>();
}

const SHeroDB* Row(std::string_view key) {
    const HerosData* heroes = HerosData::Instance();
    return heroes ? heroes->FindByKey(key) : nullptr;
}

// Nothing here lowers this value except Init, so removing the highest entry leaves it standing
// until the next Load.
void RaiseHighTier(int tier) {
    Inventories().invenHighTier = std::max(Inventories().invenHighTier, tier);
}

void RaiseHeroBadges() {
    if (PlayerData* player = PlayerData::Instance()) {
        player->SetBadge(CHECKBADGE::homeHeroMenu);
        player->SetBadge(CHECKBADGE::idleHeroMenu);
    }
}

// The timed items start, or extend, their effect at every arrival, whatever the count.
void ExtendTimedItem(std::string_view key, int count) {
    const engine::PreferenceStore& store = engine::Prefs::Encrypted();
    const int now = GameManager::GetCurrentTime();
    const std::string name(key);
    if (std::find(std::begin(InvenData::kTimedItems), std::end(InvenData::kTimedItems), key) !=
        std::end(InvenData::kTimedItems)) {
        double end = store.GetDouble(name, 0);
        // An effect that has run out restarts from now, while a running one is lengthened. At time
        // 1000 with an end of 900, "Timer" gives 1300; a second one at the same moment gives 1600.
        if (end < now) end = now;
        PlayerData::SaveDouble(name, end + (key == "Timer" ? 300 : 180));
    } else if (key == "UnlimitTicket") {
        int64_t end = InvenData::UnlimitedTicketEnd();
        if (now >= end) end = now;
        // Unlike the timed items this scales with the count, a day of 86400 seconds each: two
        // tickets at time 1000 with none running end at 173800. The sum is made in 64 bits and
        // then held to the int range.
        PlayerData::SaveInt(InvenData::kUnlimitTicketTimeKey,
                            ClampToInt(end + static_cast<int64_t>(count) * 86400));
    }
}

// The first arrival of a board-skill item introduces it.
void FirstArrival(std::string_view key) {
    static constexpr std::tuple<std::string_view, int, CHECKBADGE> kIntroductions[] = {
        {"Undo", 15, CHECKBADGE::Undo},
        {"Remove", 16, CHECKBADGE::Remove},
        {"Link", 17, CHECKBADGE::Link},
        {"Clone", 18, CHECKBADGE::Clone}};
    for (const auto& [item, event, badge] : kIntroductions) {
        if (item != key) continue;
        GameHooks::Get().doTalkEvent(event, false);
        if (PlayerData* player = PlayerData::Instance()) player->SetBadge(badge);
    }
}

}  // namespace

int InvenData::UnlimitedTicketEnd() {
    return engine::Prefs::Encrypted().GetInt(kUnlimitTicketTimeKey, 0);
}

bool IsHeroKey(std::string_view key) {
    const SHeroDB* row = Row(key);
    return row && row->Tier >= 1 && row->Tier <= 99;
}

std::vector<std::unique_ptr<Inventory>>& InvenData::inventories() {
    return Inventories().inventories;
}

int& InvenData::invenHighTier() {
    return Inventories().invenHighTier;
}

int InvenData::Add(std::string_view keyName, int count, std::string_view info) {
    PlayerData* player = PlayerData::Instance();
    // Each currency returns at once, so with a player present it never reaches the timed items or
    // the list. The value returned is read back from the player after the change.
    if (player) {
        if (keyName == "Gold") {
            player->SetGold(SaturatingAdd(player->gold, count));
            return player->gold;
        }
        if (keyName == "SoulStone") {
            player->AddSoulStone(count, info);
            return player->soulStone;
        }
        if (keyName == "Cristal") {
            player->AddCristal(count, info);
            return player->cristal;
        }
        if (keyName == "Ticket") {
            player->AddTicket(count, info);
            return player->ticket;
        }
    }
    ExtendTimedItem(keyName, count);

    if (Inventory* entry = Find(keyName)) {
        // Only a positive count on a hero tier feeds exp. Spending copies lowers the amount but
        // leaves the progress toward the next rank alone.
        if (count > 0 && entry->tier >= 1 && entry->tier <= 99) {
            entry->exp = SaturatingAdd(entry->exp, count);
            // Tested at every addition, so the badges are raised again for as long as the
            // collected copies cover the next rank.
            if (entry->exp >= HerosData::GetNextExp(entry->level)) RaiseHeroBadges();
        }
        entry->amount = SaturatingAdd(entry->amount, count);
        const int amount = entry->amount;
        // A count of 0 changes nothing in an existing entry, so the store is not rewritten; Load
        // relies on this for the holy stones.
        if (count != 0) Save();
        return amount;
    }
    // Taking from something not owned creates no entry. A count of 0 passes, which is how Open and
    // Load make empty entries.
    if (count < 0) return 0;

    auto entry = std::make_unique<Inventory>();
    entry->key = std::string(keyName);
    entry->amount = count;
    // The first copies count toward the next rank as well: a hero arriving with count 3 starts
    // with amount 3 and exp 3.
    entry->exp = count;
    entry->level = 1;
    entry->isNew = true;
    if (const SHeroDB* row = Row(keyName)) {
        entry->tier = row->Tier;
        RaiseHighTier(row->Tier);
    }
    inventories().push_back(std::move(entry));
    Save();
    if (count > 0 && IsHeroKey(keyName)) RaiseHeroBadges();
    FirstArrival(keyName);
    return count;
}

Inventory* InvenData::Find(std::string_view key) {
    if (key == "Ticket") return nullptr;
    for (auto& entry : inventories())
        if (entry->key == key) return entry.get();
    return nullptr;
}

int InvenData::GetAmount(std::string_view key) {
    const Inventory* entry = Find(key);
    return entry ? entry->amount : 0;
}

int InvenData::GetLevel(std::string_view key) {
    const Inventory* entry = Find(key);
    return entry ? entry->level : 0;
}

// The two branches differ: an existing entry only has its amount replaced, while an unowned key
// takes the whole path of Add, with its save, its timed effects and its refusal of negative
// counts.
void InvenData::Set(std::string_view key, int value) {
    if (Inventory* entry = Find(key))
        entry->amount = value;
    else
        Add(key, value, "default");
}

void InvenData::Open(std::string_view key) {
    if (!Find(key)) Add(key, 0, "default");
}

void InvenData::Remove(std::string_view key) {
    auto& list = inventories();
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& e) { return e->key == key; }),
               list.end());
}

// Counts only entries of the wanted tier. With tiers 1, 2, 1 in the list, tier 1 and index 1 give
// the third entry; an index past the last match gives null.
Inventory* InvenData::Find(int tier, int index) {
    if (index < 0) return nullptr;
    int seen = 0;
    for (auto& entry : inventories()) {
        if (entry->tier != tier) continue;
        if (seen++ == index) return entry.get();
    }
    return nullptr;
}

int InvenData::GetCountByTier(int tier) {
    const auto& list = inventories();
    return static_cast<int>(
        std::count_if(list.begin(), list.end(), [&](const auto& e) { return e->tier == tier; }));
}

Inventory* InvenData::FindRandByTier(int tier) {
    const int n = GetCountByTier(tier);
    // Returns before a random number is drawn, as an empty tier has no range to draw from.
    if (n == 0) return nullptr;
    return Find(tier, engine::Random::Range(0, n));
}

// Clears memory only; the stored text stays until the next Save. Every Inventory pointer taken
// before this call dangles afterwards.
void InvenData::Init() {
    invenHighTier() = 0;
    inventories().clear();
}

// Each entry becomes a JSON text of its own, and those texts are saved as strings inside the
// "items" array. Load therefore parses twice, and one bad entry does not cost the others.
void InvenData::Save() {
    PlayerData::SaveInt("GameSaveVerTime", GameManager::GetVersionTime());
    std::vector<std::string> texts;
    for (const auto& entry : inventories())
        texts.push_back(engine::ToJson(*entry, true));
    PlayerData::SaveString("Inventory", JsonHelper::ToJson(texts, true));
}

void InvenData::Load() {
    Init();
    engine::PreferenceStore& store = engine::Prefs::Encrypted();
    const std::string stored = store.GetString("Inventory", "");
    bool unreadable = false;
    if (!stored.empty()) {
        if (auto texts = JsonHelper::FromJson<std::string>(stored)) {
            for (const std::string& text : *texts) {
                Inventory entry;
                // An entry that does not parse is skipped; a key seen before keeps its first entry.
                if (!engine::FromJson(text, entry)) {
                    unreadable = true;
                    continue;
                }
                if (Find(entry.key)) continue;
                inventories().push_back(std::make_unique<Inventory>(std::move(entry)));
            }
        } else {
            unreadable = true;
        }
    }
    // Must come before the Add calls below: adding a missing starter saves the list and so
    // replaces the stored text.
    if (unreadable) KeepUnreadable("Inventory", stored);
    // The table's tier wins over the saved one, so a changed table takes effect on old saves. An
    // entry without a row keeps its saved tier.
    for (auto& entry : inventories()) {
        if (const SHeroDB* row = Row(entry->key)) {
            entry->tier = row->Tier;
            RaiseHighTier(row->Tier);
        }
    }
    for (const char* hero : kStarterHeroes)
        if (!Find(hero)) Add(hero, 1, "default");
    // Creates the missing stones with amount 0 and leaves owned ones as they are.
    for (int i = 1; i <= kHolyStones; ++i)
        Add("HolyStone" + std::to_string(i), 0, "default");
}
