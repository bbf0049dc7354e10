#pragma once
// The one hero card widget: a cell of the recycling lists (hero collection, squad editor) and a free card
// on the box reveal and in the shop. It shows a hero or an item by key in one of five views (the back with a
// slot number, the locked card of a hero not owned, the hero card with tier, copies bar and marks, the shop
// card of an offered hero, the reward card with an amount) and opens the hero detail when tapped.
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/ui.h"

class PlayerData;
class HerosData;
struct SHeroDB;
struct Inventory;

// One entry of the hero collection list.
struct HeroCardData {
    const SHeroDB* data = nullptr;           // the hero table row
    Inventory* inv = nullptr;                // the player's entry, or null when not owned
    const engine::Sprite* sprite = nullptr;  // the card picture, or null
};

class CardControll : public engine::ListViewCell {
  public:
    CardControll();

    PlayerData* playerData = nullptr;
    HerosData* herosData = nullptr;
    bool isActive = false;
    bool isSlot = false;  // a squad slot: a tap first selects its tier
    std::string key;      // empty: no card
    int tier = 0;
    int level = 1;
    int exp = 0;
    int cost = 0;
    int rewardCount = 0;

    // Back view.
    engine::Ref<engine::GameObject> cardSlost;
    engine::Ref<engine::GameObject> cardBack;
    engine::Ref<engine::GameObject> backSlot;
    engine::Ref<engine::Text> backSlotText;
    engine::Ref<engine::GameObject> iconCastle;
    // Front view.
    engine::Ref<engine::GameObject> cardFront;
    engine::Ref<engine::GameObject> cardSoul;
    engine::Ref<engine::Text> tierText;
    engine::Ref<engine::Text> levelText;
    engine::Ref<engine::GameObject> expUI;
    engine::Ref<engine::Text> expText;
    engine::Ref<engine::Image> expBar;
    engine::Ref<engine::Image> sprite;
    engine::Ref<engine::GameObject> levelUpOn;
    engine::Ref<engine::GameObject> cardCastle;
    engine::Ref<engine::Image> attributeImage;
    std::vector<engine::Sprite> attributes;  // by element, from Wind on
    engine::Ref<engine::GameObject> openCardButton;
    engine::Ref<engine::Image> arenaSpellIcon;
    // Gray view: owned, no copies.
    engine::Ref<engine::GameObject> cardGray;
    engine::Ref<engine::GameObject> grayStone;
    engine::Ref<engine::Text> grayTierText;
    engine::Ref<engine::Image> graySprite;
    engine::Ref<engine::GameObject> grayCastle;
    // Lock view.
    engine::Ref<engine::GameObject> cardLock;
    engine::Ref<engine::GameObject> lockStone;
    engine::Ref<engine::Text> lockTierText;
    engine::Ref<engine::GameObject> lockCastle;
    // Marks.
    engine::Ref<engine::GameObject> selectedUI;
    engine::Ref<engine::GameObject> badgeUI;
    engine::Ref<engine::GameObject> battleBadge;
    engine::Ref<engine::GameObject> cardCountUI;
    engine::Ref<engine::Text> cardCountText;
    std::string strBuf;
    bool isShopCard = false;
    bool isShopPurchased = false;

    void Awake() override;

    // The back with the slot number (tiers 1 to 11) or the castle mark (above 11); nothing for tier 0.
    void SetBack(int tier);
    void SetLock(int tier);
    // A hero list entry; none shows an empty card.
    void Set(const HeroCardData* db);
    // A hero by key; `isGrayScale` has no effect.
    void Set(std::string_view cardKey, int cardCost, bool isGrayScale);
    // The count badge, for a count above 0.
    void SetCount(int count);
    void SetShopPurchased(bool isPurchased) { isShopPurchased = isPurchased; }
    void SetShop(std::string_view cardKey, int rewardAmount);
    // "x" and the amount; `isPurchased` has no effect.
    void SetReward(std::string_view cardKey, int rewardAmount, bool isPurchased);
    void OnClick();
    // A tap by key: the card showing `heroKey` acts as tapped.
    void OpenHeroInfo(std::string heroKey);
    // Redraws from the key.
    void Refresh();
    void OnDebug() {}

  private:
    void HideAll();
    void SetElementAndSpell(const SHeroDB* row);
    void SetCopies(int copies, int next);
};

// Builds a card of `size` under `parent` with all its views; `tappable` adds the tap button.
CardControll* BuildCard(engine::GameObject* parent, std::string name, engine::Vector2 position,
                        engine::Vector2 size, bool tappable);
