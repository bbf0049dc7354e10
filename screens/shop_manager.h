#pragma once
// The shop window: sections by shop type, the starter offer, the weekend section and the three daily hero
// cards, with their countdowns. Everything is timed on the game's clock in local time.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/bytes.h"
#include "engine/ui/ui.h"
#include "foundation/extension_methods.h"
#include "foundation/game_types.h"
#include "foundation/singletons.h"

class ShopItemCard;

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

// A daily hero offer of the shop: its price.
struct DailyCreatureCard {
    ResType costType = ResType::Cristal;
    int costValue = 0;
};

class ShopManager : public MonoSingleton<ShopManager> {
  public:
    static constexpr int kDailyCards = 3;
    static constexpr int kStarterSeconds = 172800;
    static constexpr int kDailyAmount = 10;
    static constexpr const char* kStarterTimeKey = "StarterBoxTime";
    static constexpr const char* kDailyDateKey = "DailyCreaturesWeek";
    static constexpr const char* kDailyCardKey = "DailyCreaturesCard";
    static constexpr const char* kDailyPurchasedKey = "DailyCreaturesPurchased";
    static constexpr const char* kDailyDateDefault = "2020-03-01";

    ShopManager();

    engine::Ref<engine::ScrollRect> scrollRect;
    engine::Ref<engine::RectTransform> content;
    // The section rectangles by shop type.
    std::vector<engine::Ref<engine::RectTransform>> list;
    engine::Ref<engine::GameObject> magicBoxUI;  // never shown
    bool isOpen = false;
    engine::Ref<engine::GameObject> blockManager;
    engine::Ref<engine::Text> starterTimeText;
    int starterTime = 0;
    engine::Ref<engine::Text> weekendTimeText;
    std::array<uint8_t, 3> weekendPurchased{};  // memory only: the weekend boxes have no limit
    engine::Ref<engine::Text> dailyCreaturesTimeText;
    std::array<std::string, kDailyCards> dailyCardKeys;
    engine::Bytes dailyCardsPurchased = engine::Bytes(kDailyCards, 0);
    std::array<engine::Ref<ShopItemCard>, kDailyCards> dailyCards;

    // Plays the opening effect (19), shows the shop over a hidden squad editor, scrolls to the section and
    // logs "MainMenu" with "Shop" = the type's name.
    void Open(ShopType type);
    // By name; a text that names no type opens `Title`.
    void Open(std::string_view type);
    void Close();
    // Clears the selected offer and refreshes every card, closing an open confirm.
    void SelectNone();
    // Tells the scene's board a purchase landed.
    void Refresh();
    // "StartBox" ends the starter offer; "WKBox1" to "WKBox3" mark the weekend boxes.
    void Purchased(std::string_view key);

    // The daily offer of the hero (the first of the three with that key), or none. Virtual so that a test
    // can stand in for the shop.
    virtual std::optional<DailyCreatureCard> GetDailyCreatureShopCard(std::string_view key);
    virtual bool IsPurchasedDailyCard(std::string_view key);
    // Pays for and grants the first daily card of the hero not bought yet; false when none was bought.
    virtual bool SuccessToPurchaseDailyCard(std::string_view key);
    void PurchasedDailyCard(std::string_view key);

    // Scrolls so that `target` sits at the top of the view.
    void SnapTo(engine::RectTransform* target);

    // The section of a type, null when the window has none.
    engine::GameObject* Section(ShopType type) const;
    // Today's local date as "yyyy-MM-dd".
    static std::string LocalDate();
    // A day count since 1970-01-01 as "yyyy-MM-dd", and back; ParseDay gives nothing for any other text.
    static std::string DateText(int64_t days);
    static std::optional<int64_t> ParseDay(std::string_view text);

    void OnEnable() override;
    void Update() override;

  private:
    void SetStarter();
    void SetWeekend();
    void SetDailyCards();
    void StorePurchases();
    // Stacks the shown sections from the content's top, so that a hidden offer leaves no gap.
    void Layout();
    bool SectionShown(ShopType type) const;
};
