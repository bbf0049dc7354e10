#pragma once
// The box table (data/boxes.json): up to four reward slots per box key, each an item key with a minimum, a
// maximum and a count. It answers the reveal's and the popups' lookups, turns one row into the working list
// of the box being opened (stage gold scaled by the enemy level), and keeps the queue of rewards the main
// menu opens one at a time. The queue is saved under "OpenRewardList" on every change (through the save
// functions, so the save file carries it), so quitting loses none.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/codec/json_record.h"
#include "foundation/singletons.h"

// One row of the box sheet as delivered.
struct BoxDBData {
    std::string key;
    int uniqid = 0;
    std::string itemkey1;
    int min1 = 0, max1 = 0, count1 = 0;
    std::string itemkey2;
    int min2 = 0, max2 = 0, count2 = 0;
    std::string itemkey3;
    int min3 = 0, max3 = 0, count3 = 0;
    std::string itemkey4;
    int min4 = 0, max4 = 0, count4 = 0;
    std::string name;
    std::string productid;
    std::string price;
    std::string cristalcost;

    static constexpr auto Fields() {
        using R = BoxDBData;
        return std::tuple{
            engine::Field("key", &R::key),           engine::Field("uniqid", &R::uniqid),
            engine::Field("itemkey1", &R::itemkey1), engine::Field("min1", &R::min1),
            engine::Field("max1", &R::max1),         engine::Field("count1", &R::count1),
            engine::Field("itemkey2", &R::itemkey2), engine::Field("min2", &R::min2),
            engine::Field("max2", &R::max2),         engine::Field("count2", &R::count2),
            engine::Field("itemkey3", &R::itemkey3), engine::Field("min3", &R::min3),
            engine::Field("max3", &R::max3),         engine::Field("count3", &R::count3),
            engine::Field("itemkey4", &R::itemkey4), engine::Field("min4", &R::min4),
            engine::Field("max4", &R::max4),         engine::Field("count4", &R::count4),
            engine::Field("name", &R::name),         engine::Field("productid", &R::productid),
            engine::Field("price", &R::price),       engine::Field("cristalcost", &R::cristalcost)};
    }
};

struct BoxDB {
    std::string SheetName;
    std::string WorksheetName;
    std::vector<BoxDBData> dataArray;
    static constexpr auto Fields() {
        using R = BoxDB;
        return std::tuple{engine::Field("SheetName", &R::SheetName),
                          engine::Field("WorksheetName", &R::WorksheetName),
                          engine::Field("dataArray", &R::dataArray)};
    }
};

// The row the game reads.
struct SBoxDB {
    std::string Key;
    int UniqID = 0;
    std::string Itemkey1, Itemkey2, Itemkey3, Itemkey4;
    int Min1 = 0, Min2 = 0, Min3 = 0, Min4 = 0;
    int Max1 = 0, Max2 = 0, Max3 = 0, Max4 = 0;
    int Count1 = 0, Count2 = 0, Count3 = 0, Count4 = 0;
    std::string Name;
};

// One reward line of the box being opened.
struct BoxItem {
    std::string key;
    int minValue = 0;
    int maxValue = 0;
    int count = 0;
};

class BoxData : public SingletonScriptableObject<BoxData> {
  public:
    static constexpr int kBoxItems = 12;
    static constexpr const char* kQueueKey = "OpenRewardList";

    // One entry of the pending reward queue: a box key or an item key.
    struct Reward {
        std::string key;
        int count = 0;
        static constexpr auto Fields() {
            return std::tuple{engine::Field("key", &Reward::key), engine::Field("count", &Reward::count)};
        }
    };

    BoxData() = default;
    explicit BoxData(BoxDB table);
    // The game's form of a sheet row (the shop columns stay behind).
    static SBoxDB ToRow(const BoxDBData& row);

    BoxDB nativeDB;  // the sheet; not read
    std::vector<SBoxDB> boxDB;
    std::array<BoxItem, kBoxItems> boxItems{};
    int boxItemCount = 0;
    std::vector<Reward> openRewardList;

    // An empty hook the app manager calls when it is created.
    void SetDB() {}
    // Null past the end (and for a negative index).
    const SBoxDB* FindByIndex(int index) const;
    // Exact, case-sensitive.
    const SBoxDB* FindByKey(std::string_view key) const;
    const SBoxDB* FindByUniqID(int uniqID) const;

    // Fills the working list from the row of `key` (slots with a count above 0, in slot order); the number
    // of items, 0 for a key the table does not have.
    int Set(std::string_view key);
    // "StageGold" becomes "Gold" scaled by the battle state's enemy level.
    void SetBoxItem(std::string_view key, int min, int max, int count);
    // Working entry `index`; an empty item outside 0 .. 11.
    BoxItem Find(int index) const;
    // Gold grown by 10 % per level above the first (single precision, whole part each step), then rounded
    // down to a multiple of 100 from 1000 up and of 10 from 100 up.
    static int GetBoxGold(int gold, int level);

    // The queue, saved at every change.
    void AddRewardBox(std::string_view boxKey);
    void AddReward(std::string_view itemKey, int itemCount);
    // Shows the oldest entry in the reward popup; false when the queue is empty, the box reveal shows or a
    // screen holds the queue.
    bool CheckRewardBox();
    // Set by a screen that reveals the queue itself when it closes (the arena's rank-up popup with its box),
    // so that no other screen opens the queue over it meanwhile.
    bool holdRewardBox = false;
    // The queue as saved (read once, on first use).
    std::vector<Reward>& RewardList();
    void LoadRewardList();
    void SaveRewardList();

  private:
    bool rewardListLoaded_ = false;
    std::string rewardListText_;  // the queue's stored text as last read or written
};

// Loads data/boxes.json into the registry, checked against the hero table.
void LoadBoxData(engine::Engine& e);
