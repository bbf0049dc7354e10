/*
 * Drives the shop's cards, the box and spell popups and the daily purchases, checking what a tap
 * opens and when currency moves. A tap on a card goes through DoBuy, which shows a confirm, opens
 * a popup or the hero detail, asks for a video, or leads to the section selling the missing
 * currency. Payment or reward comes only in a later step, such as DoBuyOK, the popup's own buy or
 * the message that a video was watched. Balances and clock are generally set before the shop
 * opens, and logs are cleared just before the action whose entries are counted.
 */
#include <gtest/gtest.h>

#include "foundation/inven_data.h"
#include "foundation/localization.h"
#include "screens/box_data.h"
#include "screens/talk_manager.h"
#include "tests/screens/shop_fixture.h"

using screenstest::Shown;
using shoptest::Local;
using shoptest::ShopGame;

namespace {

// Compared for equality with the colour of the cost text, so the components must be exactly those
// the card uses.
const engine::Color kRed = engine::Color(0.95f, 0.25f, 0.2f, 1.0f);

// A popup that does not exist counts as not shown, so a test can ask about it whichever section it
// has opened. The two helpers below do the same.
bool BoxPopupShown() {
    ShopBoxInfo* popup = ShopBoxInfo::instance();
    return popup && Shown(popup->frameRect);
}

bool SpellPopupShown() {
    SkillInfo* info = SkillInfo::Find();
    return info && Shown(info->frameRect);
}

bool DetailShown() {
    HeroInfoUI* detail = engine::FindObjectOfType<HeroInfoUI>(true);
    return detail && Shown(detail->popup);
}

}  // namespace

// Each row is one tap in a fresh game. After it, every possible outcome is checked and not only
// the expected one, so a tap that opens two things at once fails.
TEST(ShopCard, ATapActsByItemTypeCostTypeAffordabilityAndCoolDown) {
    enum class Then {
        Confirm,
        BoxPopup,
        SpellPopup,
        Detail,
        Video,
        GoldSection,
        CristalSection,
        SoulSection,
        Nothing
    };
    struct Case {
        const char* what;
        ShopType section;
        const char* card;
        bool affordable;
        bool cooling;  // adverts: within the cool-down; daily cards: bought
        Then then;
    };
    // A card that cannot be paid for leads to the section of its cost, not its own: Gold0 with no
    // crystals opens Cristal, and WKBox32 with no soul stones opens SoulStone. Being short also
    // wins over the popup, as the box and spell rows show.
    const Case cases[] = {
        {"currency for crystals", ShopType::Gold, "Gold0", true, false, Then::Confirm},
        {"currency for crystals, short", ShopType::Gold, "Gold0", false, false, Then::CristalSection},
        {"ticket for crystals", ShopType::Ticket, "Ticket0", true, false, Then::Confirm},
        {"crystals for gold, short", ShopType::Cristal, "Cristal1", false, false, Then::GoldSection},
        {"shop box", ShopType::Box, "ShopBox20", true, false, Then::BoxPopup},
        {"shop box, short", ShopType::Box, "ShopBox20", false, false, Then::CristalSection},
        {"starter box: no popup", ShopType::StarterBox, "StartBox0", true, false, Then::Confirm},
        {"weekend box in soul stones, short", ShopType::WeekendEvent, "WKBox32", false, false,
         Then::SoulSection},
        {"spell for gold", ShopType::Spell, "Link0", true, false, Then::SpellPopup},
        {"spell for gold, short", ShopType::Spell, "Link0", false, false, Then::GoldSection},
        {"magic item for crystals", ShopType::Spell, "Timer5", true, false, Then::SpellPopup},
        {"advert", ShopType::Cristal, "Cristal0", true, false, Then::Video},
        {"advert cooling", ShopType::Cristal, "Cristal0", true, true, Then::Nothing},
        {"daily hero", ShopType::TimeCards, "Daily0", true, false, Then::Detail},
        {"daily hero bought", ShopType::TimeCards, "Daily0", true, true, Then::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShopGame game;
        game.SetNow({2026, 1, 2, 12});  // a Friday: the weekend boxes are on sale
        // All three currencies are plentiful or all are zero, so the section opened depends only
        // on which currency the card costs.
        const int plenty = c.affordable ? 100000 : 0;
        game.player().SetGold(plenty);
        game.player().SetCristal(plenty);
        game.player().SetSoulStone(plenty);
        game.OpenShop();
        ShopItemCard& card = game.Card(c.section, c.card);
        if (c.cooling && c.then == Then::Nothing && card.itemType == ShopItemType::Hero)
            game.shop().PurchasedDailyCard(card.itemName);
        // The stored value is the time at which the wait ends, under a key made of the prefix and
        // the item's name. Sixty seconds from now puts the card inside its cool-down.
        if (c.cooling && card.costType == ResType::AD)
            PlayerData::SaveInt(ShopItemCard::kWaitTimeKey + card.itemName,
                                GameManager::GetCurrentTime() + 60);
        // Opening the shop may leave entries of its own; cleared here, the list holds only the
        // sections the tap opened.
        game.ClearLogs();
        card.DoBuy();
        game.driver.StepFrames(1);
        const std::vector<std::string> sections = game.ShopsOpened();
        EXPECT_EQ(Shown(card.buyOKButton), c.then == Then::Confirm);
        // The player's selected button is this card exactly while its confirm shows, and is not
        // set by the other outcomes.
        EXPECT_EQ(game.player().selectedButton.get() == card.gameObject(), c.then == Then::Confirm);
        EXPECT_EQ(BoxPopupShown(), c.then == Then::BoxPopup);
        EXPECT_EQ(SpellPopupShown(), c.then == Then::SpellPopup);
        EXPECT_EQ(DetailShown(), c.then == Then::Detail);
        EXPECT_EQ(game.videosAsked.size(), c.then == Then::Video ? 1u : 0u);
        // Null for outcomes that lead to no section, for which the list of opened sections must be
        // empty.
        const char* section = c.then == Then::GoldSection      ? "Gold"
                              : c.then == Then::CristalSection ? "Cristal"
                              : c.then == Then::SoulSection    ? "SoulStone"
                                                               : nullptr;
        EXPECT_EQ(sections, section ? std::vector<std::string>{section} : std::vector<std::string>{});
        EXPECT_EQ(game.Bought(card.itemName), 0);  // a tap alone never buys
    }
}

// A tap on another card moves the confirm to it. The confirm then takes 250 of the 500 crystals,
// grants 3000 soul stones and clears the selection.
TEST(ShopCard, OneConfirmShowsAtATimeAndTheConfirmPaysAndGrantsOnce) {
    ShopGame game;
    game.player().SetCristal(500);
    game.player().SetSoulStone(0);
    game.OpenShop(ShopType::SoulStone);
    ShopItemCard& small = game.Card(ShopType::SoulStone, "SoulStone0");
    ShopItemCard& large = game.Card(ShopType::SoulStone, "SoulStone1");
    small.DoBuy();
    EXPECT_TRUE(Shown(small.buyOKButton));
    large.DoBuy();
    EXPECT_FALSE(Shown(small.buyOKButton));
    EXPECT_TRUE(Shown(large.buyOKButton));
    game.ClearLogs();
    large.DoBuyOK();
    EXPECT_EQ(game.player().Cristal(), 250);
    EXPECT_EQ(game.player().SoulStone(), 3000);
    EXPECT_FALSE(Shown(large.buyOKButton));
    EXPECT_EQ(game.player().selectedButton.get(), nullptr);
    // Purchases are counted under the item's name, without the number that tells the cards of one
    // section apart.
    EXPECT_EQ(game.Bought("SoulStone"), 1);
    std::vector<std::string> reasons;
    for (const auto& log : game.currencyLogs())
        reasons.push_back(log.label);
    // One purchase leaves two currency entries, in this order: first the one naming the item and
    // its amount, then the plain one.
    EXPECT_EQ(reasons, (std::vector<std::string>{"상점 구매 : SoulStone(3000)", "상점 구매"}));
}

// The balance is checked again at the confirm. A card that could be paid for when it was tapped
// must take nothing and grant nothing if the crystals are gone by then.
TEST(ShopCard, AFailedPaymentGrantsNothing) {
    ShopGame game;
    game.player().SetCristal(500);
    game.OpenShop(ShopType::Ticket);
    ShopItemCard& card = game.Card(ShopType::Ticket, "Ticket1");
    card.DoBuy();
    ASSERT_TRUE(Shown(card.buyOKButton));
    game.player().SetCristal(10);  // spent elsewhere before the confirm
    const int tickets = game.player().Ticket();
    game.ClearLogs();
    card.DoBuyOK();
    EXPECT_EQ(game.player().Cristal(), 10);
    EXPECT_EQ(game.player().Ticket(), tickets);
    EXPECT_EQ(game.Bought("Ticket"), 0);
}

// Checks both sides of the limit: 999 is one short of the price and shows red, while exactly 1000
// is enough.
TEST(ShopCard, NineHundredNinetyNineGoldForAThousandShowsRedAndOpensTheGoldSection) {
    ShopGame game;
    game.player().SetGold(999);
    game.OpenShop(ShopType::Spell);
    ShopItemCard& card = game.Card(ShopType::Spell, "Link0");
    // The price comes from the shop's data. If it changed, the balances here would no longer sit
    // on the limit, so the test stops.
    ASSERT_EQ(card.costValue, 1000);
    EXPECT_EQ(card.costText->color, kRed);
    game.ClearLogs();
    card.DoBuy();
    EXPECT_EQ(game.ShopsOpened(), std::vector<std::string>{"Gold"});
    EXPECT_FALSE(SpellPopupShown());
    game.player().SetGold(1000);
    // The colour is worked out again by Refresh, which is called here after the balance has been
    // changed.
    card.Refresh();
    EXPECT_EQ(card.costText->color, engine::Color::white());
}

// The reward is tied to a video this card asked for: one request allows one payment. The lock has
// two separate reasons, the cool-down and the lack of a loaded video, and both must be gone before
// it lifts.
TEST(ShopCard, AnAdvertPaysOncePerWatchedVideoThenCoolsDownTenMinutes) {
    ShopGame game;
    game.SetNow({2026, 1, 6, 10});
    game.player().SetCristal(0);
    game.OpenShop(ShopType::Cristal);
    ShopItemCard& card = game.Card(ShopType::Cristal, "Cristal0");
    ASSERT_EQ(card.delayTimeSec, 600);
    game.driver.StepFrames(2);
    EXPECT_FALSE(Shown(card.lockUI));  // a video is loaded

    // The advert service's message alone, with no video asked for, pays nothing.
    card.gameObject()->BroadcastMessage("BuySuccess");
    EXPECT_EQ(game.player().Cristal(), 0);

    card.DoBuy();
    ASSERT_EQ(game.videosAsked.size(), 1u);
    // The card's own object is handed over with the request, and it is also the object that
    // receives the message afterwards.
    EXPECT_EQ(game.videosAsked[0], card.gameObject());
    card.gameObject()->BroadcastMessage("BuySuccess");  // watched to the end
    card.gameObject()->BroadcastMessage("BuySuccess");  // a second report of the same video
    // The first message pays 5 crystals and uses up the request, so the second finds nothing to
    // pay for.
    EXPECT_EQ(game.player().Cristal(), 5);
    EXPECT_EQ(game.Bought("Cristal"), 1);
    // The whole 600 seconds remain, since no frame has run after the reward; the text below shows
    // them as ten minutes.
    EXPECT_EQ(card.GetWaitTime(), 600);
    game.driver.StepFrames(2);
    EXPECT_TRUE(Shown(card.waitUI));
    EXPECT_TRUE(Shown(card.lockUI));
    EXPECT_EQ(game.Text(card.waitTimeText), "00:10:00");

    card.DoBuy();  // cooling: no video
    EXPECT_EQ(game.videosAsked.size(), 1u);

    // Switched off before the wait ends, so that the end of the cool-down and the arrival of a
    // video can be seen apart.
    game.videoLoaded = false;
    // One second past the 600 of the wait.
    game.Jump(601);
    game.driver.StepSeconds(2);
    EXPECT_FALSE(Shown(card.waitUI));
    EXPECT_TRUE(Shown(card.lockUI));  // over, but no video to show
    game.videoLoaded = true;
    game.driver.StepSeconds(2);
    EXPECT_FALSE(Shown(card.lockUI));
}

// The popup takes its contents from the box's key and its price from the card passed to Open.
// Buying goes through that card, so a popup opened without one offers only OK.
TEST(ShopBoxInfo, ShowsEachSlotMaximumFirstAndBuysThroughTheCardOnce) {
    ShopGame game;
    // A made-up box with a hero between two currencies, to show how slots are placed on rows.
    // Designated initializers must follow the order in which the fields are declared.
    game.boxes().boxDB.push_back(SBoxDB{.Key = "ShopBoxTest",
                                        .UniqID = 9901,
                                        .Itemkey1 = "SoulStone",
                                        .Itemkey2 = "Hero",
                                        .Itemkey3 = "Cristal",
                                        .Min1 = 50,
                                        .Min2 = 2,
                                        .Min3 = 10,
                                        .Max1 = 150,
                                        .Max2 = 4,
                                        .Max3 = 20,
                                        .Count1 = 1,
                                        .Count2 = 5,
                                        .Count3 = 1});
    game.player().SetCristal(1000);
    game.OpenShop(ShopType::Box);
    ShopBoxInfo* popup = ShopBoxInfo::instance();
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(Shown(popup->frameRect));

    ShopItemCard& card = game.Card(ShopType::Box, "ShopBox20");
    popup->Open("ShopBoxTest", &card);
    EXPECT_TRUE(Shown(popup->frameRect));
    // Currencies fill the first rows in slot order, maximum first, and the hero is passed over:
    // soul stones take row 0 and crystals row 1. Row 2 has nothing to show and hides. The hero
    // goes to row 3 with its count of 5 and its range of 2 to 4.
    EXPECT_EQ(game.Text(popup->itemInfos[0].valueText), "+150~50");
    EXPECT_EQ(game.Text(popup->itemInfos[1].valueText), "+20~10");
    EXPECT_FALSE(Shown(popup->itemInfos[2].row));
    EXPECT_EQ(game.Text(popup->itemInfos[3].valueText), "x5");
    EXPECT_EQ(game.Text(popup->itemInfos[3].minValueText), "2");
    EXPECT_EQ(game.Text(popup->itemInfos[3].maxValueText), "4");
    EXPECT_TRUE(Shown(popup->buyButton));
    EXPECT_FALSE(Shown(popup->okButton));
    // The price of the ShopBox20 card, not something held by the test box.
    EXPECT_EQ(game.Text(popup->costText), "300");

    game.ClearLogs();
    popup->Buy();
    // The first call has already bought and closed the popup, so this one must do nothing: 1000
    // less 300 is 700, not 400.
    popup->Buy();
    EXPECT_EQ(game.player().Cristal(), 700);  // the gold chest holds no crystals
    EXPECT_EQ(game.Bought("ShopBox2"), 1);
    EXPECT_FALSE(Shown(popup->frameRect));

    popup->Open("ShopBoxTest");  // without a card: OK only
    EXPECT_TRUE(Shown(popup->okButton));
    EXPECT_FALSE(Shown(popup->buyButton));
    popup->Open("NoSuchBox");
    EXPECT_TRUE(Shown(popup->okButton));  // nothing changed
}

// Buying through the detail marks the card as bought, and that mark stops a second purchase
// whether it is tried through the shop directly or by tapping the card.
TEST(ShopDailyCard, ADailyCardBoughtTwicePaysOnce) {
    ShopGame game;
    game.SetNow({2026, 1, 7, 9});
    game.OpenShop(ShopType::TimeCards);
    ShopItemCard& card = game.Daily(2);
    const std::string key = card.itemName;
    // A hero the player does not own has no entry, which counts as zero.
    const int owned = InvenData::Find(key) ? InvenData::Find(key)->exp : 0;
    const int stones = game.player().SoulStone();
    // Enough for two purchases, so a second payment would succeed and show as a balance of zero
    // instead of one price left.
    game.player().SetCristal(card.costValue * 2);
    // The shop's record and the card on screen must agree on the price before the balance can be
    // judged by it.
    ASSERT_EQ(game.shop().GetDailyCreatureShopCard(key)->costValue, card.costValue);

    // Through the hero detail's buy and confirm, twice.
    card.DoBuy();
    ASSERT_TRUE(DetailShown());
    HeroInfoManager* detail = engine::FindObjectOfType<HeroInfoUI>(true)->manager.get();
    detail->DoBuy();
    detail->DoBuyOK();
    EXPECT_FALSE(game.shop().SuccessToPurchaseDailyCard(key));
    EXPECT_EQ(game.player().Cristal(), card.costValue);
    // This card is paid in crystals, so the soul stones must not move.
    EXPECT_EQ(game.player().SoulStone(), stones);
    EXPECT_TRUE(game.shop().IsPurchasedDailyCard(key));
    ASSERT_NE(InvenData::Find(key), nullptr);
    // The grant may show in either field, so their sum is compared. It must be at least ten above
    // the experience held before.
    EXPECT_GE(InvenData::Find(key)->exp + InvenData::Find(key)->amount, owned + 10);
    EXPECT_EQ(game.Bought(key), 1);
    game.driver.StepFrames(1);
    EXPECT_TRUE(Shown(card.lockUI));
    // The bought marks are stored as bytes indexed by the card's place, so card 2 sets the byte at
    // index 2.
    EXPECT_EQ(game.store().GetBytes(ShopManager::kDailyPurchasedKey)[2], 1);

    // A bought card's tap does nothing.
    card.DoBuy();
    EXPECT_FALSE(DetailShown());
}

// With one soul stone too few, the purchase returns false and leaves no trace: the card is not
// marked as bought and can still be bought later.
TEST(ShopDailyCard, ACardThatCannotBePaidIsSkipped) {
    ShopGame game;
    game.OpenShop(ShopType::TimeCards);
    const std::string key = game.Daily(0).itemName;
    game.player().SetSoulStone(game.Daily(0).costValue - 1);
    EXPECT_FALSE(game.shop().SuccessToPurchaseDailyCard(key));
    EXPECT_FALSE(game.shop().IsPurchasedDailyCard(key));
    EXPECT_EQ(game.Bought(key), 0);
}

// The battle state is set before the shop opens. Play is the contrast that shows both buttons are
// normally there.
TEST(ShopManagerUI, HidesTheMenuAndHomeButtonsAfterADefeat) {
    for (BattleState state : {BattleState::Play, BattleState::Defeat}) {
        ShopGame game;
        game.stages().state = state;
        game.OpenShop();
        ShopManagerUI* ui = game.shop().GetComponentInChildren<ShopManagerUI>();
        ASSERT_NE(ui, nullptr);
        EXPECT_EQ(Shown(ui->menuButton), state != BattleState::Defeat);
        EXPECT_EQ(Shown(ui->homeButton), state != BattleState::Defeat);
    }
}

// ---------------------------------------------------------------- spell info

TEST(SpellInfo, OpensOnceAtATimeMarksTheIntroductionOnBuyAndNamesCloneDice) {
    // The popup refuses a second Open while it is up and keeps the first spell, which is why the
    // title is still Link. It has to be closed before the loop, or the first Buy would be refused
    // as well.
    ShopGame game;
    SkillInfo* info = SkillInfo::Find();
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(Shown(info->frameRect));
    EXPECT_TRUE(info->Open(Skill::Link));
    EXPECT_FALSE(info->Open(Skill::Undo));
    EXPECT_EQ(game.Text(info->skillTutorial->title), "Link");
    EXPECT_FALSE(Shown(info->buyButton));
    info->OnClose();

    struct Case {
        Skill skill;
        // The number of the talk event that introduces the spell. Buy marks it as completed; Spawn
        // has none.
        int event;  // 0: none marked
        std::string title;
    };
    for (const Case& c :
         {Case{Skill::Remove, 16, "Remove"}, Case{Skill::Link, 17, "Link"}, Case{Skill::Clone, 18, "Dice"},
          Case{Skill::Undo, 15, "Undo"}, Case{Skill::Spawn, 0, "Spawn"}}) {
        SCOPED_TRACE(c.title);
        // The condition only bites for this row's own event, which must still be open. The others
        // may already be completed, because the rows share one game.
        for (int e : {15, 16, 17, 18})
            EXPECT_FALSE(TalkManager::Instance()->IsCompleted(e) && e == c.event);
        ShopItemCard& card = game.Card(ShopType::Spell, "Link0");
        EXPECT_TRUE(info->Buy(c.skill, &card));
        EXPECT_FALSE(info->Buy(c.skill, &card));
        EXPECT_TRUE(Shown(info->buyButton));
        // The price comes from the card, and the same Link0 card is passed for each spell, so it
        // is the same in every row.
        EXPECT_EQ(game.Text(info->costText), "1,000");
        EXPECT_EQ(game.Text(info->skillTutorial->title), c.title);
        // The mark is set as the popup opens for buying, before anything is paid, and closing
        // without a purchase does not take it back.
        if (c.event) EXPECT_TRUE(TalkManager::Instance()->IsCompleted(c.event));
        info->OnClose();  // closed without buying
        if (c.event) EXPECT_TRUE(TalkManager::Instance()->IsCompleted(c.event));
    }
}

// Timer, Healer and Power each fill the information text from their own localization row. Ordinary
// spells, with Link as the example, do not write to it.
TEST(SpellInfo, TheMagicItemsShowTheirInformationAndTheBuyButtonBuysOnce) {
    ShopGame game;
    game.player().SetCristal(100);
    game.OpenShop(ShopType::Spell);
    SkillInfo* info = SkillInfo::Find();
    struct Case {
        Skill skill;
        int row;
    };
    for (const Case& c : {Case{Skill::Timer, 208}, Case{Skill::Healer, 210}, Case{Skill::Power, 212}}) {
        info->Open(c.skill);
        EXPECT_EQ(game.Text(info->infoText), Localization::Instance()->GetString(c.row));
        info->OnClose();
    }
    // A marker text: if opening Link wrote to the field at all, even an empty string, the
    // comparison would fail.
    info->infoText->text = "kept";
    info->Open(Skill::Link);
    EXPECT_EQ(game.Text(info->infoText), "kept");
    info->OnClose();

    ShopItemCard& timer = game.Card(ShopType::Spell, "Timer5");
    timer.DoBuy();
    ASSERT_TRUE(SpellPopupShown());
    game.ClearLogs();
    // Taken before buying, since the player may already hold some.
    const int before = InvenData::GetAmount("Timer");
    info->OnBuy();
    // The first call pays 30 of the 100 crystals and closes the popup. A second payment would
    // leave 40 instead of 70.
    info->OnBuy();
    EXPECT_EQ(game.player().Cristal(), 70);
    EXPECT_EQ(InvenData::GetAmount("Timer"), before + 1);
    EXPECT_FALSE(SpellPopupShown());
}

// An event step can open the popup by the spell's name, with no card behind it, so there is no buy
// button. A name that is not known shows Remove.
TEST(SpellInfo, TheEventPlayerOpensItForDisplayOnly) {
    struct Case {
        const char* arg;
        std::string title;
    };
    for (const Case& c : {Case{"Clone", "Dice"}, Case{"Undo", "Undo"}, Case{"NoSuchSpell", "Remove"}}) {
        SCOPED_TRACE(c.arg);
        ShopGame game;
        // Two steps: the first opens the spell's information, and the second is an ordinary talk
        // line that follows it.
        game.SetTalk(90, {{"HeroInfo", c.arg}, {"Talk", "after"}});
        TalkManager::Instance()->DoOpen(90);
        game.driver.StepFrames(3);
        SkillInfo* info = SkillInfo::Find();
        ASSERT_TRUE(SpellPopupShown());
        EXPECT_EQ(game.Text(info->skillTutorial->title), c.title);
        EXPECT_FALSE(Shown(info->buyButton));
        // Event 16 belongs to Remove, so the row with the unknown name matters most here: it shows
        // Remove's page and still must not complete its introduction.
        EXPECT_FALSE(TalkManager::Instance()->IsCompleted(16));  // only the shop's Buy marks the introduction
    }
}
