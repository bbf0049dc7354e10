#pragma once
// Everything the player owns apart from the plain currencies: heroes (rank and spare copies) and items
// (board skills, boxes, tokens). Add() is the one entry point of every reward. The list is class-level
// (per engine) and saved as one JSON text under "Inventory" through the save functions, so that the save
// file (and a cloud restore on a new device) carries it, as it carries the timed items' ends.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/codec/json_record.h"
#include "foundation/singletons.h"

struct Item {
    std::string key;
    int amount = 0;
};

struct Inventory : Item {
    int tier = 0;        // the hero's table tier; 0 for items that are not heroes
    int level = 1;       // a hero's rank
    int exp = 0;         // copies collected toward the next rank
    bool isNew = false;  // set on an entry Add created; the hero detail clears it
    static constexpr auto Fields() {
        using R = Inventory;
        return std::tuple{engine::Field<R, std::string>("key", &R::key),
                          engine::Field<R, int>("amount", &R::amount),
                          engine::Field("tier", &R::tier),
                          engine::Field("level", &R::level),
                          engine::Field("exp", &R::exp),
                          engine::Field("isNew", &R::isNew)};
    }
};

class InvenData : public SingletonScriptableObject<InvenData> {
  public:
    static constexpr const char* kStarterHeroes[] = {
        "SheepFarmer", "SheepMilita", "SheepFootman", "SheepKnight", "SheepPike",
        "FlyingSheep", "WizardSheep", "SheepSiege",   "WindGolem",   "WindDragon"};
    static constexpr int kHolyStones = 6;  // "HolyStone1" .. "HolyStone6"
    // Items whose arrival starts or extends an effect, its end kept (a double) under the item's name.
    static constexpr const char* kTimedItems[] = {"Timer", "Healer", "Power"};
    // The end of unlimited tickets (whole seconds since 1970), moved on by "UnlimitTicket".
    static constexpr const char* kUnlimitTicketTimeKey = "UnlimitTicketTime";
    // That end as stored (0 when none).
    static int UnlimitedTicketEnd();

    // In order of arrival, keys unique (case-sensitive). Entries keep their address until removed or
    // reloaded.
    static std::vector<std::unique_ptr<Inventory>>& inventories();
    // The highest tier among owned heroes.
    static int& invenHighTier();

    // Routes "Gold", "SoulStone", "Cristal" and "Ticket" to the currencies, extends the timed items, adds
    // to or creates the entry; returns the new amount (or currency). `info` is the reason ("default").
    static int Add(std::string_view keyName, int count, std::string_view info = "default");
    // Null when not owned, and always for "Ticket".
    static Inventory* Find(std::string_view key);
    static int GetAmount(std::string_view key);
    static int GetLevel(std::string_view key);
    // The amount becomes `value` without saving; an unowned key is added.
    static void Set(std::string_view key, int value);
    static void Open(std::string_view key);
    // Not saved here.
    static void Remove(std::string_view key);
    // The index-th entry (list order) of that tier.
    static Inventory* Find(int tier, int index);
    static int GetCountByTier(int tier);
    static Inventory* FindRandByTier(int tier);
    static void Init();
    static void Save();
    // Rebuilds the list from the store, then guarantees the starter heroes and the holy stones.
    static void Load();
};

// True when the hero table knows the key as a hero: a row of tier 1 to 99.
bool IsHeroKey(std::string_view key);
