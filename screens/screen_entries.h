#pragma once
// Entry points of the menu screens that battle modes and the board call. Scaffolding: the screens
// themselves (box info popup, squad editor, hero detail, shop, hero card) come with the menu screens.
#include <string>
#include <string_view>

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

class BoxInfoManager : public MonoSingleton<BoxInfoManager> {
  public:
    void Open(HeroControll* box);
    void Open(std::string_view boxKey);
};

class HerosDecManager : public MonoSingleton<HerosDecManager> {
  public:
    void Open(StageMode mode, int stageIndex, int waveIndex);
};

class HeroInfoUI : public MonoSingleton<HeroInfoUI> {
  public:
    void Open(std::string_view key, CardControll* card, bool isShop);
};

class ShopManager : public MonoSingleton<ShopManager> {
  public:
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
