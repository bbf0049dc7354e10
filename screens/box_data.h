#pragma once
// The box table and the queue of rewards the main menu opens on its next start. Scaffolding: the rows,
// the lookup by position and the queue; the table's file, the other lookups and the working list come
// with the box screens.
#include <string>
#include <string_view>
#include <vector>

#include "foundation/singletons.h"

struct SBoxDB {
    std::string Key;
    int UniqID = 0;
    std::string Itemkey1, Itemkey2, Itemkey3, Itemkey4;
    int Min1 = 0, Min2 = 0, Min3 = 0, Min4 = 0;
    int Max1 = 0, Max2 = 0, Max3 = 0, Max4 = 0;
    int Count1 = 0, Count2 = 0, Count3 = 0, Count4 = 0;
    std::string Name;
};

class BoxData : public SingletonScriptableObject<BoxData> {
  public:
    struct Reward {
        std::string key;
        int count = 0;
    };

    std::vector<SBoxDB> boxDB;
    std::vector<Reward> openRewardList;  // in memory only

    // An empty hook the app manager calls when it is created.
    void SetDB() {}
    // Null past the end (and for a negative index).
    const SBoxDB* FindByIndex(int index) const;
    // Queues one box; nothing is saved.
    void AddRewardBox(std::string_view boxKey) { openRewardList.push_back({std::string(boxKey), 1}); }
};
