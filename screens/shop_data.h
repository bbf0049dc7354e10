#pragma once
// The shop's offers (data/shop.json): sections by shop type, each a list of cards.
#include <string>
#include <vector>

#include "engine/codec/json_record.h"
#include "engine/core/engine.h"
#include "foundation/singletons.h"

struct ShopCardData {
    std::string type;      // a ShopItemType name
    std::string item;      // the key granted; empty for the daily cards, drawn each day
    int amount = 0;        // how many
    std::string costType;  // a ResType name: Gold, Cristal, SoulStone or AD
    int price = 0;         // above 0 for the in-game currencies; the daily cards are priced by tier
    int coolDown = 0;      // seconds after a watched advert
    int name = 0;          // the name's text row; 0 names the item itself
    static constexpr auto Fields() {
        using R = ShopCardData;
        return std::tuple{engine::Field("type", &R::type),     engine::Field("item", &R::item),
                          engine::Field("amount", &R::amount), engine::Field("costType", &R::costType),
                          engine::Field("price", &R::price),   engine::Field("coolDown", &R::coolDown),
                          engine::Field("name", &R::name)};
    }
};

struct ShopSectionData {
    std::string section;  // a ShopType name
    std::vector<ShopCardData> cards;
    static constexpr auto Fields() {
        using R = ShopSectionData;
        return std::tuple{engine::Field("section", &R::section), engine::Field("cards", &R::cards)};
    }
};

struct ShopTable {
    std::string about;
    std::vector<ShopSectionData> sections;
    static constexpr auto Fields() {
        using R = ShopTable;
        return std::tuple{engine::Field("about", &R::about), engine::Field("sections", &R::sections)};
    }
};

class ShopData : public SingletonScriptableObject<ShopData> {
  public:
    ShopData() = default;
    explicit ShopData(ShopTable t) : table(std::move(t)) {}
    ShopTable table;
    // The section of that type name, null when the table has none.
    const ShopSectionData* Find(std::string_view section) const;
};

class HerosData;
class BoxData;
// The problem of a table, empty when it is sound against the hero and box tables.
std::string CheckShopTable(const ShopTable& table, const HerosData* heroes, const BoxData* boxes);
// Loads data/shop.json into the registry; a table that fails its check stops the start.
void LoadShopData(engine::Engine& e);
