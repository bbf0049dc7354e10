#pragma once
// The hero detail popup: picture, name, attribute, spell, rank stars, copies toward the next rank and the
// stat rows of the hero's category. An owned hero can be ranked up for soul stones, with a preview of every
// stat after the upgrade, and put into the current squad; opened from the shop's daily offer it sells that
// card instead.
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/ui/ui.h"
#include "foundation/singletons.h"

class PlayerData;
class HerosData;

class HeroInfoManager : public MonoSingleton<HeroInfoManager> {
  public:
    static constexpr int kMaxRank = 13;

    HeroInfoManager();

    std::string key;
    int tier = 0;
    int rankLevel = 1;
    int exp = 0;
    engine::Ref<engine::GameObject> openCard;  // gets "Refresh" after an upgrade
    bool isUpgrading = false;
    PlayerData* playerData = nullptr;
    HerosData* herosData = nullptr;

    engine::Ref<engine::Text> nameText;
    engine::Ref<engine::Image> faceImage;
    engine::Ref<engine::GameObject> lockFaceImage;
    engine::Ref<engine::GameObject> tierUI;
    engine::Ref<engine::Text> tierText;
    engine::Ref<engine::Text> levelText;
    engine::Ref<engine::Text> expText;
    engine::Ref<engine::Image> expBar;
    engine::Ref<engine::Image> spellIcon;
    std::vector<engine::Ref<engine::GameObject>> stars;
    // Label, row and value of each stat row.
    engine::Ref<engine::Text> healthText, damageText, speedText, dpsText, spsText, goldBonusText, rangeText;
    engine::Ref<engine::GameObject> healthUI, damageUI, speedUI, dpsUI, spsUI, goldBonusUI, rangeUI;
    engine::Ref<engine::Text> healthValueText, damageValueText, speedValueText, dpsValueText, spsValueText,
        goldBonusValueText, rangeValueText;
    engine::Ref<engine::Image> attributeImage;
    std::vector<engine::Sprite> attributes;  // by element, from Wind on
    engine::Ref<engine::GameObject> selectButtons;
    engine::Ref<engine::GameObject> levelUpButton;
    engine::Ref<engine::GameObject> levelUpButtonOK;
    engine::Ref<engine::GameObject> levelUpGray;
    engine::Ref<engine::Text> levelUpCostText;
    engine::Ref<engine::GameObject> useButton;
    engine::Ref<engine::GameObject> okButton;
    engine::Ref<engine::GameObject> buyButtons;
    engine::Ref<engine::GameObject> buyButton;
    engine::Ref<engine::GameObject> buyOKButton;
    engine::Ref<engine::GameObject> buyLockButton;
    engine::Ref<engine::Text> buyCostText;
    engine::Ref<engine::GameObject> cristalIcon;
    engine::Ref<engine::GameObject> soulIcon;
    engine::Ref<engine::GameObject> fullCard;
    engine::Ref<engine::GameObject> levelUpArrow;
    engine::Ref<engine::Animator> animator;
    // Rows laid out top down in the order their category lists them.
    engine::Vector2 statRowsTop;
    float statRowStep = 50;

    void Awake() override;
    // An upgrade cut short by hiding the popup does not hold its lock.
    void OnEnable() override;
    // The back key closes the popup while it shows.
    void Update() override;

    void OnOpen(std::string_view heroKey, engine::GameObject* card, bool isShop);
    void Set(std::string_view heroKey, engine::GameObject* card, bool isShop);
    void refresh();
    // Refused while the upgrade plays.
    void OnClose();
    // Shows the confirmation with the preview when the upgrade can be paid.
    void OnLevelUp();
    // The confirmed upgrade: soul stones paid, the rank raised, the popup and the opening card redrawn.
    void OnLevelUpOK();
    // Into the current squad (squad 0 when none is selected), saved.
    void OnUse();
    void OnAddInven() {}
    void OnAttribute();
    void OnSpellInfo();
    void DoBuy();
    void DoBuyOK();

    // Copies needed for the next rank, the soul-stone price, and whether the upgrade can be made: an owned
    // hero of the table, enough copies and soul stones, and a rank below the top.
    int CopiesNeeded() const;
    int UpgradeCost() const;
    bool CanUpgrade() const;
    // The rows of the hero's category with its stats at the current rank, previewing the next with
    // `isLevelUp`.
    void SetStatUI(bool isLevelUp);

  private:
    engine::Routine Upgrade();
    bool isShop_ = false;
};

class HeroInfoUI : public MonoSingleton<HeroInfoUI> {
  public:
    engine::Ref<engine::GameObject> popup;
    engine::Ref<HeroInfoManager> manager;

    // The popup is hidden until a card opens it.
    void Awake() override;
    void Open(std::string_view key, engine::GameObject* card, bool isShop);
};

// The popup on a canvas of its own, drawn at `sortingOrder`.
HeroInfoUI* BuildHeroInfoPopup(int sortingOrder);
