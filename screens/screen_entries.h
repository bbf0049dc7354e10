#pragma once
// Entry points of the menu screens that battle modes and the board call. Scaffolding: the box info popup and
// the shop's window and tabs come with their screens; what the callers rely on is built here.
#include <optional>
#include <string>
#include <string_view>

#include "foundation/extension_methods.h"
#include "foundation/game_types.h"
#include "foundation/singletons.h"

class HeroControll;
class CardControll;

enum class ShopType {
    Title = 0,
    StarterBox = 1,
    WeekendEvent = 2,
    TimeCards = 3,
    Box = 4,
    Spell = 5,
    SoulStone = 6,
    Cristal = 7,
    Gold = 8,
    Ticket = 9,
    All = 10
};

template <>
struct EnumTraits<ShopType> {
    static std::span<const EnumMember<ShopType>> Members() {
        static constexpr EnumMember<ShopType> kMembers[] = {{ShopType::Title, "Title"},
                                                            {ShopType::StarterBox, "StarterBox"},
                                                            {ShopType::WeekendEvent, "WeekendEvent"},
                                                            {ShopType::TimeCards, "TimeCards"},
                                                            {ShopType::Box, "Box"},
                                                            {ShopType::Spell, "Spell"},
                                                            {ShopType::SoulStone, "SoulStone"},
                                                            {ShopType::Cristal, "Cristal"},
                                                            {ShopType::Gold, "Gold"},
                                                            {ShopType::Ticket, "Ticket"},
                                                            {ShopType::All, "All"}};
        return kMembers;
    }
};

class BoxInfoManager : public MonoSingleton<BoxInfoManager> {
  public:
    // Virtual so that a test can stand in for the popup.
    virtual void Open(HeroControll* box);
    void Open(std::string_view boxKey);
};

// A daily hero offer of the shop: its price.
struct DailyCreatureCard {
    ResType costType = ResType::Cristal;
    int costValue = 0;
};

class ShopManager : public MonoSingleton<ShopManager> {
  public:
    // Plays the opening effect (19) and logs the analytics event "MainMenu" with "Shop" = the type's name.
    void Open(ShopType type);

    // The daily hero offers the hero detail sells in its purchase mode. Scaffolding: the shop's offers come
    // with the shop window; until then there is no offer.
    virtual std::optional<DailyCreatureCard> GetDailyCreatureShopCard(std::string_view key);
    virtual bool IsPurchasedDailyCard(std::string_view key);
    virtual void SuccessToPurchaseDailyCard(std::string_view key);
};
