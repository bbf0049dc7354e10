/*
 * Reads the shop's offers and refuses a table with cards the shop could not sell. LoadShopData
 * parses the file, CheckShopTable goes through its sections and hands each card to CheckCard, and
 * the table enters the registry only when no problem came back. A problem travels as text, empty
 * for none, and the caller puts the section and card before it. The hero table must already be
 * registered, and so must the box table if a card sells a box, since the checks look them up
 * there.
 */
#include "screens/shop_data.h"

#include <algorithm>

#include "board/skill.h"
#include "foundation/content.h"
#include "foundation/game_types.h"
#include "foundation/heros_data.h"
#include "screens/box_data.h"
#include "screens/shop_item_card.h"
#include "screens/shop_manager.h"

namespace {

// Compares whole names, case included, so that ToEnum is called only on names the enum has.
template <class E>
bool Names(std::string_view name) {
    for (const EnumMember<E>& m : EnumTraits<E>::Members())
        if (m.name == name) return true;
    return false;
}

constexpr std::string_view kCurrencies[] = {"Gold", "Cristal", "SoulStone", "Ticket"};
constexpr std::string_view kTickets[] = {"Ticket", "UnlimitTicket"};

// The array's length is deduced, so a name can be added to a list above without changing a count.
template <size_t N>
bool OneOf(const std::string_view (&list)[N], std::string_view value) {
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

// Returns the end of a sentence that CheckShopTable begins, as in "section 0 ('TimeCards') card 2
// ('') grants 0".
std::string CheckCard(const ShopSectionData& section, const ShopCardData& card, const BoxData* boxes) {
    if (!Names<ShopItemType>(card.type)) return "has the unknown type \"" + card.type + "\"";
    if (!Names<ResType>(card.costType)) return "has the unknown cost type \"" + card.costType + "\"";
    const ShopItemType type = ExtensionMethods::ToEnum<ShopItemType>(card.type);
    const ResType cost = ExtensionMethods::ToEnum<ResType>(card.costType);
    const bool daily = section.section == "TimeCards";
    // Holds both ways: a hero card outside TimeCards is refused, and so is any other card inside
    // it.
    if (daily != (type == ShopItemType::Hero)) return "mixes daily hero cards with other cards";
    if (card.amount <= 0) return "grants " + std::to_string(card.amount);
    // The item and price of a daily card are not looked at, since they are settled when the card
    // is drawn.
    if (daily) {
        if (cost != ResType::Cristal && cost != ResType::SoulStone)
            return "is a daily card not in crystals or soul stones";
        return {};
    }
    // Cash and claim cards grant nothing here; a price of 0 would grant for nothing.
    if (cost == ResType::AD) {
        if (card.coolDown < 0) return "has a negative cool-down";
    } else if (cost == ResType::Gold || cost == ResType::Cristal || cost == ResType::SoulStone) {
        if (card.price <= 0) return "has the price " + std::to_string(card.price);
    } else {
        return "is paid in " + card.costType + ", which the shop does not take";
    }
    // What the item key must name depends on the card's type, so each type checks it against its
    // own list or table.
    switch (type) {
        case ShopItemType::Resource:
            if (!OneOf(kCurrencies, card.item)) return "grants the unknown currency \"" + card.item + "\"";
            break;
        case ShopItemType::Ticket:
            if (!OneOf(kTickets, card.item)) return "grants the unknown ticket \"" + card.item + "\"";
            break;
        case ShopItemType::Box:
        case ShopItemType::ItemBox:
            // A missing box table fails the card just as an unknown key does.
            if (!boxes || !boxes->FindByKey(card.item))
                return "grants the box \"" + card.item + "\", which boxes.json has not";
            break;
        case ShopItemType::Spell:
        case ShopItemType::MagicItem:
            // The key must be a Skill name because DoBuy on the card converts it to one.
            if (!Names<Skill>(card.item)) return "sells \"" + card.item + "\", which names no spell";
            break;
        // Not reached: a hero card was either refused as mixed or returned with the daily cards
        // above.
        case ShopItemType::Hero:
            break;
    }
    return {};
}

}  // namespace

const ShopSectionData* ShopData::Find(std::string_view section) const {
    // The pointer leads into the table's own list, so it holds only as long as that list is
    // unchanged.
    for (const ShopSectionData& s : table.sections)
        if (s.section == section) return &s;
    return nullptr;
}

// Stops at the first problem, so a table with several shows them one at a time.
std::string CheckShopTable(const ShopTable& table, const HerosData* heroes, const BoxData* boxes) {
    for (size_t i = 0; i < table.sections.size(); ++i) {
        const ShopSectionData& section = table.sections[i];
        const std::string at = "section " + std::to_string(i) + " ('" + section.section + "')";
        // "All" is refused even if the enum has it, because cards must belong to one real section.
        if (!Names<ShopType>(section.section) || section.section == "All")
            return at + " names no shop section";
        // Find returns the first match, so the cards of a repeated section would never be reached.
        for (size_t j = 0; j < i; ++j)
            if (table.sections[j].section == section.section) return at + " comes twice";
        if (section.section == "TimeCards" && section.cards.size() != ShopManager::kDailyCards)
            return at + " has " + std::to_string(section.cards.size()) + " daily cards, not 3";
        for (size_t c = 0; c < section.cards.size(); ++c)
            if (std::string problem = CheckCard(section, section.cards[c], boxes); !problem.empty())
                return at + " card " + std::to_string(c) + " ('" + section.cards[c].item + "') " + problem;
    }
    // The daily cards draw heroes of tiers 5 to 8, and 9, among those of chapter 1 or more.
    for (int tier = 5; tier <= 9; ++tier) {
        // With no hero table nothing is found, and the check fails at tier 5. It runs even if the
        // table has no TimeCards section.
        const bool found =
            heroes && std::any_of(heroes->heroDB.begin(), heroes->heroDB.end(),
                                  [&](const SHeroDB& r) { return r.Tier == tier && r.Book >= 1; });
        if (!found)
            return "the daily cards need a hero of tier " + std::to_string(tier) + " and chapter 1 or more";
    }
    return {};
}

void LoadShopData(engine::Engine& e) {
    constexpr std::string_view kFile = "shop.json";
    const engine::OrderedJson json = ReadContentJson(kFile);
    ShopTable table;
    if (engine::Status read = engine::FromJsonValue(json, table); !read)
        ThrowContentError(kFile, read.message());
    // The column checks read the raw JSON, not the parsed records, hence the tests for arrays and
    // objects on the way down to the cards.
    CheckColumns<ShopSectionData>(kFile, json, "sections", "section");
    if (auto sections = json.find("sections"); sections != json.end() && sections->is_array())
        for (const auto& section : *sections)
            if (section.is_object()) CheckColumns<ShopCardData>(kFile, section, "cards", "item");
    // Tested here because CheckShopTable has nothing to object to in an empty list of sections.
    if (table.sections.empty()) ThrowContentError(kFile, "has no sections");
    if (std::string problem =
            CheckShopTable(table, e.data().FindFirst<HerosData>(), e.data().FindFirst<BoxData>());
        !problem.empty())
        ThrowContentError(kFile, problem);
    e.data().Emplace<ShopData>(std::move(table));
}
