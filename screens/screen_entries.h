#pragma once
// Entry points of the menu screens that battle modes and the board call. Scaffolding: the screens
// themselves (box info popup, squad editor with its hero list and start, hero detail, the shop's window
// and tabs, hero card) come with the menu screens; what the callers rely on is built here.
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
    void Open(HeroControll* box);
    void Open(std::string_view boxKey);
};

class HerosDecManager : public MonoSingleton<HerosDecManager> {
  public:
    // The battle its start button will begin.
    StageMode mode = StageMode::IdleBattle;
    int stageIndex = 0;
    int waveIndex = 0;

    // Selects the mode's squad for editing (idle 0, stage 1, arena 2; other modes keep the selected one).
    void Open(StageMode stageMode, int stage, int wave);
};

class HeroInfoUI : public MonoSingleton<HeroInfoUI> {
  public:
    void Open(std::string_view key, CardControll* card, bool isShop);
};

class ShopManager : public MonoSingleton<ShopManager> {
  public:
    // Plays the opening effect (19) and logs the analytics event "MainMenu" with "Shop" = the type's name.
    void Open(ShopType type);
};

// The hero card widget.
class CardControll : public engine::Component {
  public:
    std::string key;
    int cost = 0;

    void SetBack(int tier);
    void Set(std::string_view cardKey, int cardCost, bool isGrayScale);
    void SetReward(std::string_view rewardKey, int rewardAmount, bool isPurchased);
    void SetCount(int count);
};
