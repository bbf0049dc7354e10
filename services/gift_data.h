#pragma once
// The inbox: gifts and plain messages that arrived from outside (push messages, the feed share's reward),
// kept only while the app runs.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/inven_data.h"
#include "foundation/singletons.h"

// The most boxes one reward from outside (a push message, an overlay gift, mail item or coupon) may open at
// once: a larger count would hold the game for minutes, so such a reward is refused.
inline constexpr int kMaxBoxesFromOutside = 1000;
// Whether `amount` of `itemKey` may come from outside: a box (a key of the box table, or a shop box
// "ShopBox…") at most kMaxBoxesFromOutside times; currencies and other items keep their whole range.
bool BoxCountFromOutsideAllowed(std::string_view itemKey, int amount);

class GiftData : public SingletonScriptableObject<GiftData> {
  public:
    struct GiftItem {
        std::string title;  // empty: the entry shows no text
        std::string context;
        std::string linkURL;
        std::vector<Item> items;  // none for plain messages
    };

    std::vector<GiftItem> gifts;     // oldest first
    std::vector<GiftItem> messages;  // oldest first

    void AddGift(std::string_view title, std::string_view context, std::span<const Item> values);
    void AddGift(std::string_view title, std::string_view context, std::string_view itemKey, int itemValue);
    void AddMessage(std::string_view title, std::string_view context);
};
