/*
 * Appends to the run's inbox, always at the back so that the front entry is the oldest, and
 * decides whether a reward from outside holds too many boxes.
 */
#include "services/gift_data.h"

#include "screens/box_data.h"

bool BoxCountFromOutsideAllowed(std::string_view itemKey, int amount) {
    if (amount <= kMaxBoxesFromOutside) return true;
    const BoxData* boxes = BoxData::Instance();
    // 1000 passes whatever the key; 1001 gets here and passes only if the key is no box.
    const bool box =
        itemKey.find("ShopBox") != std::string_view::npos || (boxes && boxes->FindByKey(itemKey));
    return !box;
}

void GiftData::AddGift(std::string_view title, std::string_view context, std::span<const Item> values) {
    gifts.push_back({std::string(title), std::string(context), {}, {values.begin(), values.end()}});
}

void GiftData::AddGift(std::string_view title, std::string_view context, std::string_view itemKey,
                       int itemValue) {
    const Item item{std::string(itemKey), itemValue};
    AddGift(title, context, std::span<const Item>(&item, 1));
}

void GiftData::AddMessage(std::string_view title, std::string_view context) {
    messages.push_back({std::string(title), std::string(context), {}, {}});
}
