#pragma once
// The inbox: gifts and plain messages that arrived from outside (push messages, the feed share's reward),
// kept only while the app runs.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/inven_data.h"
#include "foundation/singletons.h"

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
