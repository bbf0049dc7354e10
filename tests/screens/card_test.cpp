/*
 * Tests which parts of a hero card show in its locked, owned, shop, reward and back views, and
 * what a tap does. One card is reused within a test, so a view must also hide what the one before
 * left visible. Inventory is set up with Own before the card is drawn, and taps are judged by the
 * hero popup built next to it.
 */
#include <gtest/gtest.h>

#include "foundation/ui_parts.h"
#include "screens/card_controll.h"
#include "screens/hero_info.h"
#include "tests/screens/screens_fixture.h"

using screenstest::ScreensGame;
using screenstest::Shown;
using screenstest::TextOf;

namespace {

// The card and the popup are built inside Start's callback, so card() can be used once the
// constructor ends.
class CardGame : public ScreensGame {
  public:
    CardGame() {
        Start([this] {
            card_ = BuildCard(ui_parts::Canvas("CardCanvas", 0), "Card", {0, 0}, {150, 200}, true);
            BuildHeroInfoPopup(20);
        });
    }
    CardControll& card() { return *card_; }
    bool DetailShown() { return Shown(HeroInfoUI::Instance()->popup); }
    std::string DetailKey() { return HeroInfoUI::Instance()->manager->key; }

  private:
    engine::Ref<CardControll> card_;
};

}  // namespace

TEST(Card, TierMarksShowAStoneUpToTier11AndTheCastleAbove) {
    CardGame game;
    CardControll& card = game.card();
    struct Case {
        int tier;
        bool stone, castle;
    };
    for (const Case& c :
         {Case{0, false, false}, Case{1, true, false}, Case{11, true, false}, Case{12, false, true}}) {
        SCOPED_TRACE(c.tier);
        card.SetLock(c.tier);
        EXPECT_TRUE(Shown(card.cardLock));
        EXPECT_EQ(Shown(card.lockStone), c.stone);
        EXPECT_EQ(Shown(card.lockCastle), c.castle);
        // The lock view is still up from SetLock, so SetBack has to put it away too.
        card.SetBack(c.tier);
        EXPECT_TRUE(Shown(card.cardBack));
        EXPECT_FALSE(Shown(card.cardLock));
        if (c.tier > 0) {
            EXPECT_TRUE(Shown(card.backSlot));
            EXPECT_EQ(Shown(card.backSlotText), c.stone);
            EXPECT_EQ(Shown(card.iconCastle), c.castle);
        }
    }
    // The last case was tier 12: its number is written even though the castle mark shows instead
    // of the text.
    EXPECT_EQ(TextOf(card.backSlotText), "12");

    // The hero view: tier 11 shows its stone with the number, the castle (tier 12) its mark.
    game.Own("SheepKing", 1, 0, 1);
    card.Set("SheepKing", 0, false);
    EXPECT_TRUE(Shown(card.cardSoul));
    EXPECT_EQ(TextOf(card.tierText), "11");
    game.Own("Castle", 1, 0, 1);
    card.Set("Castle", 0, false);
    EXPECT_FALSE(Shown(card.cardSoul));
    EXPECT_TRUE(Shown(card.cardCastle));
    // Owned without copies (a holy stone): the gray view.
    card.Set("HolyStone1", 0, false);
    EXPECT_TRUE(Shown(card.cardGray));
    EXPECT_FALSE(Shown(card.cardFront));
    EXPECT_TRUE(Shown(card.grayStone));
    // Not owned: the lock view with the tier.
    card.Set("TideSheep", 0, false);
    EXPECT_TRUE(Shown(card.cardLock));
    EXPECT_EQ(TextOf(card.lockTierText), "2");
    EXPECT_EQ(card.tier, 2);
}

TEST(Card, TheCopiesBarCountsTowardTheNextRank) {
    CardGame game;
    CardControll& card = game.card();
    // Rank 3 needs 4 copies, so 4 fill the bar and light the level-up mark; rank 1 needs 1, so
    // none reads 0/1.
    game.Own("SheepFootman", 3, 4);
    card.Set("SheepFootman", 0, false);
    EXPECT_EQ(TextOf(card.expText), "4/4");
    EXPECT_EQ(card.expBar->fillAmount(), 1.0f);
    EXPECT_TRUE(Shown(card.levelUpOn));
    EXPECT_TRUE(Shown(card.cardFront));
    EXPECT_EQ(card.level, 3);
    game.Own("SheepKnight", 1, 0);
    card.Set("SheepKnight", 0, false);
    EXPECT_EQ(TextOf(card.expText), "0/1");
    EXPECT_FALSE(Shown(card.levelUpOn));
    EXPECT_FALSE(Shown(card.levelText));
    // A hero in a squad carries the squad mark when drawn from a list entry.
    game.player().AddDec(1, "SheepKnight", false);
    // Filled after Own and AddDec, so that the entry finds the inventory row and the squad is in
    // place.
    HeroCardData entry{game.heroes().FindByKey("SheepKnight"), InvenData::Find("SheepKnight"),
                       game.heroes().FindCardSprite("SheepKnight")};
    card.Set(&entry);
    EXPECT_TRUE(Shown(card.battleBadge));
    EXPECT_EQ(card.sprite->label, "Sheep Knight");
    // Without an inventory row the hero counts as not owned; a null entry goes further and clears
    // the key.
    entry.inv = nullptr;
    card.Set(&entry);
    EXPECT_TRUE(Shown(card.cardLock));
    card.Set(nullptr);
    EXPECT_TRUE(Shown(card.cardBack));
    EXPECT_TRUE(card.key.empty());
}

TEST(Card, ShopAndRewardCardsShowTheirAmounts) {
    CardGame game;
    CardControll& card = game.card();
    game.Own("SheepMilita", 2, 1);
    // The owned copy and the 10 on offer are added: 1 + 10 = 11, against the 2 that rank 2 needs.
    card.SetShop("SheepMilita", 10);
    EXPECT_EQ(TextOf(card.expText), "11/2");
    EXPECT_TRUE(Shown(card.levelUpOn));
    EXPECT_FALSE(Shown(card.cardGray));
    EXPECT_TRUE(card.isShopCard);
    card.SetShopPurchased(true);
    card.Refresh();
    EXPECT_TRUE(Shown(card.cardGray));

    // The shop view was on this card just before, so its copies bar has to be hidden now.
    card.SetReward("Gold", 1500, false);
    EXPECT_EQ(TextOf(card.levelText), "x1,500");
    EXPECT_TRUE(Shown(card.levelText));
    EXPECT_FALSE(Shown(card.expUI));
    EXPECT_FALSE(Shown(card.openCardButton));
    EXPECT_EQ(card.sprite->label, "Gold");
}

TEST(Card, ASlotTapSelectsItsTierFirstAndAnUnownedHeroOpensNothing) {
    CardGame game;
    CardControll& card = game.card();
    card.isSlot = true;
    card.Set("SheepFootman", 0, false);
    // SheepFootman is tier 3, so starting from 1 the first tap just moves the selection; the
    // second finds it in place and opens the popup.
    game.heroes().selectedSlotTier = 1;
    game.Click("CardCanvas/Card");
    EXPECT_EQ(game.heroes().selectedSlotTier, 3);
    EXPECT_FALSE(game.DetailShown());
    game.Click("CardCanvas/Card");
    EXPECT_TRUE(game.DetailShown());
    EXPECT_EQ(game.DetailKey(), "SheepFootman");
    // Left open, the popup would fail the checks below that expect none.
    HeroInfoUI::Instance()->manager->OnClose();

    // Off the slot no tier has to be selected first, so it is ownership that stops TideSheep.
    card.isSlot = false;
    card.Set("TideSheep", 0, false);
    card.OnClick();
    EXPECT_FALSE(game.DetailShown());
    // A back shows no hero, so a tap on it opens none.
    card.Set("SheepFarmer", 0, false);
    card.SetBack(1);
    card.OnClick();
    EXPECT_FALSE(game.DetailShown());
    // A tap by key reaches only the card of that hero.
    card.Set("SheepFarmer", 0, false);
    card.OpenHeroInfo("SheepKnight");
    EXPECT_FALSE(game.DetailShown());
    card.OpenHeroInfo("SheepFarmer");
    EXPECT_TRUE(game.DetailShown());
}
