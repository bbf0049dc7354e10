#pragma once
// The common reward popup and the box reveal. Opening a box draws its rewards at once (currencies, items,
// board spells, hero cards) and grants all of them before anything is shown; the reveal then turns one card
// per tap over the box animation, followed by the list of all cards, which offers to double the gold and
// soul stones for a rewarded video. Grants never depend on the screen: a scene without the reveal grants
// the same and shows nothing.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/skeleton.h"
#include "engine/ui/ui.h"
#include "foundation/singletons.h"

class BoxData;
class HerosData;
class PlayerData;
class CardControll;

// The draw and grants of one opening, and the twelve list cards they fill.
class BoxDraw {
  public:
    static constexpr int kCards = 12;
    // The most boxes of one key one opening opens.
    static constexpr int kMostBoxes = 1000;
    struct Card {
        std::string key;  // empty: the card is free
        int amount = 0;
        bool isHero = false;
    };

    std::array<Card, kCards> cards{};
    int gold = 0;       // "Gold" granted by this opening
    int soulStone = 0;  // "SoulStone" granted by this opening
    std::string info;   // the reason text of the grants (none for boxes)

    // A fresh opening: every card free, the sums 0.
    void Reset();
    // Draws and grants box `boxKey` opened `n` times over (at most kMostBoxes).
    void SetCards(std::string_view boxKey, int n);
    // `cardCount` hero cards of tiers min .. max.
    void SetHeroCard(int min, int max, int cardCount);
    // Grants one reward and adds its card.
    void SetCard(std::string_view key, int amount);
    void AddRewardCard(std::string_view key, int amount);
    // The card's count after adding, 0 when no card was free.
    int AddHeroCard(std::string_view key, int amount);
    int GetRewardCardCount() const;
};

class OpenBoxManager : public engine::Component {
  public:
    OpenBoxManager();

    // True while the reveal is enabled; the battle pause reads it.
    static bool& isPlay();

    BoxData* boxData = nullptr;
    HerosData* herosData = nullptr;
    PlayerData* playerData = nullptr;
    engine::Ref<engine::SkeletonAnimation> runtimeSkeletonAnimation;
    engine::Ref<engine::Image> boxImage;  // shows the skin of the box animation
    engine::Ref<CardControll> card;       // the large card of the current step
    engine::Ref<engine::Text> countText;
    std::string key;  // the skin shown
    int maxCount = 0;
    int count = 0;
    engine::Ref<engine::GameObject> openCardUI;
    engine::Ref<engine::GameObject> rewardCardList;
    std::vector<engine::Ref<CardControll>> rewardCards;
    int rewardIndex = 0;
    engine::Ref<engine::GameObject> ADButton;
    engine::Ref<engine::GameObject> soulIcon;
    engine::Ref<engine::GameObject> goldIcon;
    bool isItem = false;     // the next tap closes the screen
    bool isADBonus = false;  // the doubling is not on offer
    std::string itemKey;
    int itemCount = 0;
    BoxDraw draw;

    int gold() const { return draw.gold; }
    int soulStone() const { return draw.soulStone; }

    // The animation's "Card" event shows the large card.
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    // The back key closes the reveal while it shows.
    void Update() override;

    void Open(std::string_view boxKey, int boxCount);
    // `grant` false shows the item's card without granting it (it was granted before).
    void OpenItem(std::string_view key, int amount, std::string_view info, bool grant = true);
    // The tap on the screen: next card, the list, or close.
    void OpenBox();
    void OpenCard();
    void OpenCardList();
    void ShowAD();
    // The video was watched to the end: the gold and soul stones of this opening are granted again, once.
    void BuySuccess();
    void Close();
    void CloseAD() { Close(); }
    void HandleEvent(engine::TrackEntry& track, const engine::SkeletonEventData& event);

  private:
    void Reset();
    void ShowScreen(std::string_view skin);
    void ShowCards();
    bool offered_ = false;  // the doubling button was offered for this opening
};

// Plays the reveal's sounds from animation events.
class NewCardsUI : public engine::Component {
  public:
    NewCardsUI();
    void PlayMagic();
    void PlayTada();
};

class OpenBoxUI : public MonoSingleton<OpenBoxUI> {
  public:
    engine::Ref<OpenBoxManager> manager;

    // "Gem" is taken as "Cristal". A box of the table is opened `itemCount` times over; any other key is
    // granted with `info` as the reason and shown as one card. A count of 0 or less does nothing.
    void OpenItem(std::string_view itemKey, int itemCount, std::string_view info);
    // The grant of OpenItem for a key that is no box, showing nothing; and the card of such a grant shown
    // later, granting nothing. Together they pay a reward at once and show it when the player is ready.
    static void GrantItem(std::string_view itemKey, int itemCount, std::string_view info);
    void ShowItem(std::string_view itemKey, int itemCount);
    void Open(std::string_view boxKey);
    // The box of that unique id, `itemCount` times over; nothing for an id no row has.
    void Open(int uniqID, int itemCount);
};

// The reveal on a canvas of its own, drawn at `sortingOrder`, hidden.
OpenBoxUI* BuildBoxReveal(int sortingOrder);
