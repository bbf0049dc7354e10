#pragma once
// The shop's offers: one card per offer (tap, confirm, popups, adverts and the purchase), the box popup with
// its reward rows, and the shop's header buttons.
#include <array>
#include <string>
#include <string_view>

#include "engine/core/routine.h"
#include "engine/ui/ui.h"
#include "foundation/extension_methods.h"
#include "foundation/game_types.h"
#include "foundation/singletons.h"

class PlayerData;
class ShopManager;
class CardControll;
class StageData;

enum class ShopItemType {
    Resource = 0,
    Hero = 1,
    Box = 2,
    Spell = 3,
    ItemBox = 4,
    Ticket = 5,
    MagicItem = 6
};

template <>
struct EnumTraits<ShopItemType> {
    static std::span<const EnumMember<ShopItemType>> Members() {
        static constexpr EnumMember<ShopItemType> kMembers[] = {{ShopItemType::Resource, "Resource"},
                                                                {ShopItemType::Hero, "Hero"},
                                                                {ShopItemType::Box, "Box"},
                                                                {ShopItemType::Spell, "Spell"},
                                                                {ShopItemType::ItemBox, "ItemBox"},
                                                                {ShopItemType::Ticket, "Ticket"},
                                                                {ShopItemType::MagicItem, "MagicItem"}};
        return kMembers;
    }
};

class ShopItemCard : public engine::Component {
  public:
    static constexpr const char* kWaitTimeKey = "WaitTime";

    ShopItemCard();

    PlayerData* playerData = nullptr;
    engine::Ref<ShopManager> shop;
    engine::Ref<engine::Text> itemNameText, itemValueText, costText, waitTimeText, watchText;
    engine::Ref<engine::GameObject> buyCristalUI, waitUI, lockUI, buyOKButton;
    ShopItemType itemType = ShopItemType::Resource;
    std::string itemName;  // the object's name when empty
    int itemValue = 0;     // read from itemValueText when 0 or less
    ResType costType = ResType::Gold;
    int costValue = 0;  // read from costText when 0 or less
    int delayTimeSec = 0;
    int localization = 0;  // the name's text row; 0 keeps the card's own name
    engine::Ref<CardControll> heroCard;
    bool isInit = true;

    void DoBuy();
    void DoBuyOK();
    void BuySuccess();
    void Refresh();
    // Seconds left of the advert cool-down; negative once over.
    int GetWaitTime() const;
    void DoReleaseAll();
    void BuyFail() {}
    void DoLock() {}

    void OnEnable() override;

  private:
    // The advert service's "BuySuccess": only after a video this card asked for.
    void OnVideoWatched();
    bool IsSelected() const;
    void BroadcastToShop();
    engine::Routine WaitRoutine();
    engine::Routine ClaimRoutine();
    double ClaimTime() const;

    engine::Coroutine timer_;
    bool videoAsked_ = false;
};

// One reward row of the box popup.
struct ShopBoxRewardInfo {
    engine::Ref<engine::GameObject> row;
    engine::Ref<engine::Text> valueText, minValueText, maxValueText;
};

class ShopBoxInfo : public engine::Component {
  public:
    ShopBoxInfo();
    // The popup of this scene, or null: found, never created.
    static ShopBoxInfo* instance();

    engine::Ref<engine::GameObject> frameRect;
    engine::Ref<engine::Image> spriteIcon;
    // 0 soul stones and other currencies, 1 crystals, 2 spells, 3 hero cards.
    std::array<ShopBoxRewardInfo, 4> itemInfos;
    engine::Ref<engine::GameObject> okButton, buyButton, buyOkButton;
    engine::Ref<engine::Text> costText;
    engine::Ref<ShopItemCard> shopCard;

    // Without a card: only an OK button and no price.
    void Open(std::string_view key, ShopItemCard* itemCard = nullptr);
    void Buy();
    void Close();

    void OnEnable() override;
    void Update() override;
};

// The shop's header: the menu and home buttons hide after a defeat.
class ShopManagerUI : public engine::Component {
  public:
    StageData* stageData = nullptr;
    engine::Ref<engine::GameObject> menuButton, homeButton;

    void OnEnable() override;
};
