#pragma once
// The spell info popup: a demonstration of one board spell or magic item with its title and, for the
// magic items, an information text; opened for display by the event player and with a price by the shop.
#include "board/skill.h"
#include "engine/animation/animator.h"
#include "engine/ui/ui.h"

class ShopItemCard;

class SkillTutorial : public engine::Component {
  public:
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::Text> title;

    // Fires the trigger named after the skill; the title is the text of its English name ("Dice" for Clone).
    void Set(Skill skill);
};

// Sits on the popup object itself, which is the frame.
class SkillInfo : public engine::Component {
  public:
    SkillInfo();
    // The popup of this scene, or null: found, never created.
    static SkillInfo* Find();

    engine::Ref<engine::GameObject> frameRect;
    engine::Ref<SkillTutorial> skillTutorial;
    engine::Ref<ShopItemCard> itemCard;
    engine::Ref<engine::GameObject> buyButton, buyButtonOK;
    engine::Ref<engine::Text> costText, infoText;

    // False, changing nothing, while the popup shows.
    bool Open(Skill skillName);
    // With the card's price and the buy button; marks the spell's introduction event as seen.
    bool Buy(Skill skillName, ShopItemCard* card);
    void OnBuy();
    void OnClose();
    void SetInfoText(Skill skillName);

    void Update() override;
};
