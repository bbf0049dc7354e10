/*
 * Loads and checks the table of boxes, works out what a box can give, and keeps a stored queue of
 * rewards still to be opened. LoadBoxData builds the BoxData once the table has been read. Set
 * then fills the slots of one box, which Find reads until the next Set. Changes to the queue fetch
 * it through RewardList first and end with SaveRewardList, so that the list in memory and the
 * stored text stay in step.
 */
#include "screens/box_data.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/storage/preferences.h"
#include "foundation/content.h"
#include "foundation/heros_data.h"
#include "foundation/int_math.h"
#include "foundation/json_helper.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "foundation/unreadable_value.h"
#include "screens/open_box.h"

BoxData::BoxData(BoxDB table) : nativeDB(std::move(table)) {
    // `table` has been moved from by now, so the rows are read from nativeDB. Their order is kept,
    // and FindByIndex counts by it.
    for (const BoxDBData& row : nativeDB.dataArray)
        boxDB.push_back(ToRow(row));
}

SBoxDB BoxData::ToRow(const BoxDBData& r) {
    SBoxDB row;
    row.Key = r.key;
    row.UniqID = r.uniqid;
    row.Itemkey1 = r.itemkey1;
    row.Itemkey2 = r.itemkey2;
    row.Itemkey3 = r.itemkey3;
    row.Itemkey4 = r.itemkey4;
    row.Min1 = r.min1;
    row.Min2 = r.min2;
    row.Min3 = r.min3;
    row.Min4 = r.min4;
    row.Max1 = r.max1;
    row.Max2 = r.max2;
    row.Max3 = r.max3;
    row.Max4 = r.max4;
    row.Count1 = r.count1;
    row.Count2 = r.count2;
    row.Count3 = r.count3;
    row.Count4 = r.count4;
    row.Name = r.name;
    return row;
}

// The pointer leads into boxDB, here and in the two lookups below, so it holds only while that
// vector is not changed. An unknown row gives null.
const SBoxDB* BoxData::FindByIndex(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= boxDB.size()) return nullptr;
    return &boxDB[static_cast<size_t>(index)];
}

const SBoxDB* BoxData::FindByKey(std::string_view key) const {
    for (const SBoxDB& row : boxDB)
        if (row.Key == key) return &row;
    return nullptr;
}

const SBoxDB* BoxData::FindByUniqID(int uniqID) const {
    for (const SBoxDB& row : boxDB)
        if (row.UniqID == uniqID) return &row;
    return nullptr;
}

// Returns how many slots were filled. The count is reset before the lookup, so an unknown key
// gives 0 and not the previous box's count. Slots with a count of zero or less are skipped and the
// rest move up: with only slots 1 and 3 in use, they land at 0 and 1.
int BoxData::Set(std::string_view key) {
    boxItemCount = 0;
    const SBoxDB* row = FindByKey(key);
    if (!row) return 0;
    const std::tuple<const std::string&, int, int, int> slots[] = {
        {row->Itemkey1, row->Min1, row->Max1, row->Count1},
        {row->Itemkey2, row->Min2, row->Max2, row->Count2},
        {row->Itemkey3, row->Min3, row->Max3, row->Count3},
        {row->Itemkey4, row->Min4, row->Max4, row->Count4}};
    for (const auto& [item, min, max, count] : slots)
        if (count > 0) SetBoxItem(item, min, max, count);
    return boxItemCount;
}

void BoxData::SetBoxItem(std::string_view key, int min, int max, int count) {
    // Items beyond the fixed array's size are dropped.
    if (boxItemCount >= kBoxItems) return;
    std::string itemKey(key);
    // Stage gold always pays gold; at an enemy level of 1 or less it is only rounded.
    if (key == "StageGold") {
        const StageData* stage = StageData::Instance();
        // Without a stage the level counts as 1, which leaves the gold unscaled.
        const int level = stage ? stage->enemyLevel : 1;
        min = GetBoxGold(min, level);
        max = GetBoxGold(max, level);
        itemKey = "Gold";
    }
    boxItems[static_cast<size_t>(boxItemCount++)] = {std::move(itemKey), min, max, count};
}

// The bound is the size of the array, so callers should stay below the count that Set returned. An
// index outside the array gives an empty item.
BoxItem BoxData::Find(int index) const {
    if (index < 0 || index >= kBoxItems) return {};
    return boxItems[static_cast<size_t>(index)];
}

// Adds a tenth for each level above 1, cutting off the fraction every time, then rounds down to
// hundreds from 1000 up and to tens from 100 up. Gold 1005 at level 3 goes to 1105, then 1215, and
// pays 1200.
int BoxData::GetBoxGold(int gold, int level) {
    constexpr float kTop = 2147483520.0f;  // the largest float below 2^31
    for (int i = 1; i < level; ++i) {
        const float g = static_cast<float>(gold);
        const float product = g * 0.1f;
        const float sum = g + product;
        // Converting a float of 2^31 or more to int is undefined, so growth stops at the int
        // limit. The rounding below still applies and turns 2147483647 into 2147483600.
        if (std::fabs(sum) >= kTop) {
            gold = sum > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
            break;
        }
        const int next = static_cast<int>(std::trunc(sum));
        // Small amounts never grow: 5 becomes 5.5 and is cut back to 5. Stopping here also spares
        // the remaining levels.
        if (next == gold) break;  // nothing changes any more
        gold = next;
    }
    if (gold >= 1000) return gold / 100 * 100;
    if (gold >= 100) return gold / 10 * 10;
    return gold;
}

// ---------------------------------------------------------------- pending rewards

std::vector<BoxData::Reward>& BoxData::RewardList() {
    // A cloud restore writes the store under the running game: the queue it brought is read anew, never
    // saved over with the one in memory.
    if (!rewardListLoaded_ || engine::Prefs::Encrypted().GetString(kQueueKey, "") != rewardListText_)
        LoadRewardList();
    return openRewardList;
}

void BoxData::LoadRewardList() {
    rewardListLoaded_ = true;
    openRewardList.clear();
    // The text is remembered even if it cannot be parsed, so RewardList does not try the same text
    // again on each call. The queue is then empty, and the text goes to KeepUnreadable before a
    // later save can replace it.
    rewardListText_ = engine::Prefs::Encrypted().GetString(kQueueKey, "");
    if (rewardListText_.empty()) return;
    if (auto list = JsonHelper::FromJson<Reward>(rewardListText_))
        openRewardList = std::move(*list);
    else
        KeepUnreadable(kQueueKey, rewardListText_);
}

void BoxData::SaveRewardList() {
    // Remembering the new text lets RewardList recognise this write as its own; otherwise it would
    // reload the queue on the next call.
    rewardListText_ = JsonHelper::ToJson(openRewardList);
    PlayerData::SaveString(kQueueKey, rewardListText_);
}

void BoxData::AddRewardBox(std::string_view boxKey) {
    AddReward(boxKey, 1);
}

void BoxData::AddReward(std::string_view itemKey, int itemCount) {
    RewardList().push_back({std::string(itemKey), itemCount});
    SaveRewardList();
}

// Starts at most one reward per call, oldest first, and returns whether it did. While a box is
// playing or holdRewardBox is set, the entry stays queued for a later call.
bool BoxData::CheckRewardBox() {
    std::vector<Reward>& list = RewardList();
    if (list.empty() || OpenBoxManager::isPlay() || holdRewardBox) return false;
    // The entry is copied because erase destroys the original. The shortened queue is saved before
    // the popup opens, so the same entry is not handed out again.
    const Reward entry = list.front();
    list.erase(list.begin());
    SaveRewardList();
    OpenBoxUI::Instance()->OpenItem(entry.key, entry.count, "상자 보상");
    return true;
}

// ---------------------------------------------------------------- content

namespace {

// Keys the reward popup grants per unit; a box of that name could never be opened.
constexpr std::string_view kItemKeys[] = {"Gold", "Gem", "Cristal", "SoulStone", "Ticket", "UnlimitTicket"};

bool TierHasHero(const HerosData& heroes, int tier) {
    return std::any_of(heroes.heroDB.begin(), heroes.heroDB.end(),
                       [&](const SHeroDB& row) { return row.Tier == tier && row.Book >= 1; });
}

// Stops at the first error found, before LoadBoxData creates the BoxData, so a table that fails is
// not put to use.
void CheckBoxes(const BoxDB& table, const HerosData& heroes) {
    constexpr std::string_view kFile = "boxes.json";
    for (size_t i = 0; i < table.dataArray.size(); ++i) {
        const BoxDBData& row = table.dataArray[i];
        const std::string at = "row " + std::to_string(i) + " ('" + row.key + "')";
        if (row.key.empty()) ThrowContentError(kFile, "row " + std::to_string(i) + " has no \"key\"");
        if (std::find(std::begin(kItemKeys), std::end(kItemKeys), row.key) != std::end(kItemKeys))
            ThrowContentError(kFile, at + " is named like an item the reward popup grants directly");
        // Comparing with earlier rows is enough to meet each pair once. Keys and ids must be
        // unique because the lookups return the first match, which would leave a second row out of
        // reach.
        for (size_t j = 0; j < i; ++j) {
            if (table.dataArray[j].key == row.key)
                ThrowContentError(kFile, "has the key '" + row.key + "' twice");
            if (table.dataArray[j].uniqid == row.uniqid)
                ThrowContentError(kFile, "has the uniqid " + std::to_string(row.uniqid) + " twice");
        }
        const std::tuple<const std::string&, int, int, int> slots[] = {
            {row.itemkey1, row.min1, row.max1, row.count1},
            {row.itemkey2, row.min2, row.max2, row.count2},
            {row.itemkey3, row.min3, row.max3, row.count3},
            {row.itemkey4, row.min4, row.max4, row.count4}};
        for (size_t s = 0; s < 4; ++s) {
            const auto& [item, min, max, count] = slots[s];
            const std::string slot = at + " slot " + std::to_string(s + 1);
            // This holds for unused slots too, as it comes before the test of the count.
            if (min > max)
                ThrowContentError(kFile, slot + " has a minimum " + std::to_string(min) +
                                             " above its maximum " + std::to_string(max));
            // In a "Hero" slot the minimum and maximum are tiers: 2 to 4 requires a hero in each
            // of tiers 2, 3 and 4. Slots without a count are never filled by Set, so their tiers
            // do not matter.
            if (item != "Hero" || count <= 0) continue;
            for (int tier = min; tier <= max; ++tier)
                if (!TierHasHero(heroes, tier))
                    ThrowContentError(kFile, slot + " draws heroes of tier " + std::to_string(tier) +
                                                 ", of which heroes.json has none of chapter 1 or more");
        }
    }
}

}  // namespace

void LoadBoxData(engine::Engine& e) {
    constexpr std::string_view kFile = "boxes.json";
    const engine::OrderedJson json = ReadContentJson(kFile);
    BoxDB table;
    if (engine::Status read = engine::FromJsonValue(json, table); !read)
        ThrowContentError(kFile, read.message());
    if (table.dataArray.empty()) ThrowContentError(kFile, "has no rows in \"dataArray\"");
    CheckColumns<BoxDBData>(kFile, json, "dataArray", "key");
    // CheckBoxes runs only if HerosData is already there, so the heroes have to be loaded first.
    if (const auto* heroes = e.data().FindFirst<HerosData>()) CheckBoxes(table, *heroes);
    e.data().Emplace<BoxData>(std::move(table));
    PlayerData::CarryInSaveFile(BoxData::kQueueKey, PlayerData::SaveKind::String);
}
