/*
 * Tests the box reveal end to end: a call to OpenBoxUI draws and grants the rewards and fills the
 * list of cards, and taps then step through the large card to the closing list. Most tests add
 * rows of their own to the box table, so that the amounts can be worked out by hand. Grants are
 * read from the player's state and the inventory, the display from the reveal. A scripted or
 * seeded random source has to be in place before the opening, because the draws happen inside that
 * call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "screens/card_controll.h"
#include "screens/open_box.h"
#include "services/ad_manager.h"
#include "tests/screens/screens_fixture.h"
#include "tests/support/golden.h"

using screenstest::ScreensGame;
using screenstest::Shown;

namespace {

// The raw draw that maps to `k` of a range `span` wide.
uint32_t RawFor(uint32_t k, uint32_t span) {
    // Rounds k * 2^32 / span up, giving the smallest raw value whose product with span has k in
    // its upper 32 bits. RawFor(1, 100) is 42949673: times 100 it is 4294967300, just past 2^32,
    // so the upper half reads 1. k must stay below span, as k == span gives 2^32, which the cast
    // turns into 0.
    return static_cast<uint32_t>(((static_cast<uint64_t>(k) << 32) + span - 1) / span);
}

// reveal() dereferences OpenBoxUI's manager without a check and large() goes through it, so both
// need the scene that the constructor builds.
class RevealGame : public ScreensGame {
  public:
    RevealGame() {
        Start([] { BuildBoxReveal(30); });
        ClearLogs();
    }
    OpenBoxManager& reveal() { return *OpenBoxUI::Instance()->manager; }
    CardControll& large() { return *reveal().card; }
    void AddBox(SBoxDB row) { boxes().boxDB.push_back(std::move(row)); }
    // The list cards in use: key and amount.
    std::vector<std::pair<std::string, int>> Cards() {
        std::vector<std::pair<std::string, int>> out;
        for (const auto& c : reveal().draw.cards)
            if (!c.key.empty()) out.emplace_back(c.key, c.amount);
        return out;
    }
    // A tap does nothing until the animation has shown the large card, so tests wait here first. A
    // failed ASSERT leaves only this helper: the failure is recorded and the calling test runs on.
    void WaitForCard() {
        ASSERT_TRUE(driver.StepUntil([&] { return Shown(large().gameObject()); }, 200));
    }
    int Amount(const std::string& key) { return InvenData::GetAmount(key); }
};

}  // namespace

// Gem is granted as Cristal, so the balance and the card are both checked under that name. A
// single item has no list to go through, and its opening carries the key "Item" instead of the
// reward's.
TEST(Reveal, ASingleItemIsGrantedWithItsReasonShownOnceAndClosedByOneTap) {
    RevealGame game;
    const int cristal = game.player().cristal;
    OpenBoxUI::Instance()->OpenItem("Gem", 50, "쿠폰 보상");
    EXPECT_EQ(game.player().cristal, cristal + 50);
    ASSERT_EQ(game.currencyLogs().size(), 1u);
    EXPECT_EQ(game.currencyLogs()[0].label, "쿠폰 보상");
    EXPECT_TRUE(OpenBoxManager::isPlay());
    EXPECT_EQ(game.Cards(), (std::vector<std::pair<std::string, int>>{{"Cristal", 50}}));
    EXPECT_EQ(game.reveal().key, "Item");
    game.WaitForCard();
    EXPECT_EQ(screenstest::TextOf(game.large().levelText), "x50");
    game.stages().isPause = true;
    game.Click("BoxRevealCanvas/BoxReveal");
    EXPECT_FALSE(OpenBoxManager::isPlay());
    EXPECT_FALSE(game.stages().isPause);  // closing clears the battle pause
    EXPECT_FALSE(Shown(game.reveal().rewardCardList));
}

// With n = 3, Cristal is 7 x 1 x 3 = 21, the hero 2 x 3 = 6 and each of the four spells 1 x 3 = 3.
// UnlimitTicket keeps its count of 2 whatever n is, which puts the timer two days ahead, not six.
// The cards number 1 + 1 + 1 + 4 = 7.
TEST(Reveal, ABoxOpenedThreeTimesOverMultipliesItsAmountsAndHeroCardsButNotUnlimitedTickets) {
    RevealGame game;
    game.AddBox({.Key = "Fixed",
                 .Itemkey1 = "Cristal",
                 .Itemkey2 = "UnlimitTicket",
                 .Itemkey3 = "Hero",
                 .Itemkey4 = "Spell",
                 .Min1 = 7,
                 .Min3 = 1,
                 .Min4 = 4,
                 .Max1 = 7,
                 .Max3 = 1,
                 .Max4 = 4,
                 .Count1 = 1,
                 .Count2 = 2,
                 .Count3 = 2,
                 .Count4 = 1});
    const int cristal = game.player().cristal;
    const int farmers = game.Amount("SheepFarmer");
    OpenBoxUI::Instance()->OpenItem("Fixed", 3, "ignored");
    // Everything is granted before the first card shows.
    EXPECT_EQ(game.player().cristal, cristal + 21);
    EXPECT_EQ(game.Amount("SheepFarmer"), farmers + 6);  // tier 1 is owned: the owned hero comes
    EXPECT_EQ(game.Amount("Undo"), 3);
    EXPECT_EQ(game.store().GetInt("UnlimitTicketTime"), GameManager::GetCurrentTime() + 2 * 86400);
    EXPECT_TRUE(game.currencyLogs().empty());  // a box's grants carry no reason
    EXPECT_EQ(game.Cards(), (std::vector<std::pair<std::string, int>>{{"Cristal", 21},
                                                                      {"UnlimitTicket", 2},
                                                                      {"SheepFarmer", 6},
                                                                      {"Undo", 3},
                                                                      {"Remove", 3},
                                                                      {"Link", 3},
                                                                      {"Clone", 3}}));
    EXPECT_EQ(game.reveal().maxCount, 7);
    // Closed before the last card: nothing is lost.
    game.reveal().Close();
    EXPECT_EQ(game.Amount("Clone"), 3);
}

// A spell slot with Min and Max of 4 gives each spell; one without them draws Count times, and
// each draw is worth Count x n. Equal keys merge into one card, within a slot and across slots.
TEST(Reveal, SpellSlotsGiveAllFourOrDrawAndEqualRewardsShareOneCard) {
    RevealGame game;
    game.AddBox({.Key = "AllSpells", .Itemkey1 = "Spell", .Min1 = 4, .Max1 = 4, .Count1 = 2});
    game.AddBox({.Key = "Draws", .Itemkey1 = "Spell", .Count1 = 3});
    game.AddBox({.Key = "Flat",
                 .Itemkey1 = "Gold",
                 .Itemkey2 = "Gold",
                 .Min2 = 5,
                 .Max2 = 5,
                 .Count1 = 5,
                 .Count2 = 1});
    game.AddBox({.Key = "Nothing", .Itemkey1 = "Gold", .Max1 = 10, .Count1 = 1});

    OpenBoxUI::Instance()->Open("AllSpells");
    EXPECT_EQ(game.Cards(), (std::vector<std::pair<std::string, int>>{
                                {"Undo", 2}, {"Remove", 2}, {"Link", 2}, {"Clone", 2}}));

    OpenBoxUI::Instance()->OpenItem("Draws", 2, "");
    // Three draws of 3 x 2 = 6 make 18 whichever spells come up, so the sum is fixed though the
    // keys are not.
    int drawn = 0;
    for (const auto& [key, amount] : game.Cards())
        drawn += amount;
    EXPECT_EQ(drawn, 3 * 3 * 2);  // three draws, each count x n of one spell
    EXPECT_LE(game.Cards().size(), 3u);

    const int gold = game.player().gold;
    // Gold without Min and Max gives its count, 5 x 2 = 10, and the second slot gives 5 x 1 x 2 =
    // 10, so the shared card reads 20.
    OpenBoxUI::Instance()->OpenItem("Flat", 2, "");
    EXPECT_EQ(game.Cards(), (std::vector<std::pair<std::string, int>>{{"Gold", 20}}));
    EXPECT_EQ(game.player().gold, gold + 20);
    EXPECT_EQ(game.reveal().gold(), 20);

    // A draw of 0 between 0 and 10 gives nothing.
    game.engine().gameplayRandom().SetSource(
        std::make_unique<engine::ScriptedRandom>(std::vector<uint32_t>{0}));
    // The lowest raw value picks the low end of the range, Min1, which the row leaves at 0. A
    // reward of 0 takes no card, so there is nothing to step through.
    OpenBoxUI::Instance()->Open("Nothing");
    EXPECT_TRUE(game.Cards().empty());
    EXPECT_EQ(game.reveal().maxCount, 0);
    game.engine().gameplayRandom().SetSource(nullptr);
}

// A hero slot draws a tier from Min to Max and gives an owned hero of that tier if there is one.
// Ten draws of tier 2 therefore all land on SheepMilita, and SheepFarmer, of tier 1, must not
// appear.
TEST(Reveal, HeroDrawsGiveOwnedHeroesOfTheirTierAndStayWithinTheFreeCards) {
    RevealGame game;
    game.KeepOnly({"SheepMilita", "SheepFarmer"});
    game.AddBox({.Key = "Tier2", .Itemkey1 = "Hero", .Min1 = 2, .Max1 = 2, .Count1 = 10});
    OpenBoxUI::Instance()->Open("Tier2");
    EXPECT_EQ(game.Cards(), (std::vector<std::pair<std::string, int>>{{"SheepMilita", 10}}));

    // Four spell cards leave eight for heroes; what does not fit adds to the heroes already picked, and a
    // draw with no card free still grants.
    RevealGame full;
    // Tiers 1 to 10 can bring more than eight different heroes, so 45 draws run out of free cards.
    full.AddBox({.Key = "Crowded",
                 .Itemkey1 = "Spell",
                 .Itemkey2 = "Hero",
                 .Itemkey3 = "Hero",
                 .Min1 = 4,
                 .Min2 = 1,
                 .Min3 = 1,
                 .Max1 = 4,
                 .Max2 = 10,
                 .Max3 = 10,
                 .Count1 = 1,
                 .Count2 = 40,
                 .Count3 = 5});
    int before = 0;
    for (const char* hero : InvenData::kStarterHeroes)
        before += full.Amount(hero);
    OpenBoxUI::Instance()->Open("Crowded");
    int after = 0;
    for (const char* hero : InvenData::kStarterHeroes)
        after += full.Amount(hero);
    EXPECT_EQ(after - before, 45);
    EXPECT_EQ(full.Cards().size(), 12u);
    int onCards = 0;
    for (const auto& [key, amount] : full.Cards())
        if (IsHeroKey(key)) onCards += amount;
    // The first hero slot's 40 draws all show on cards. The second slot's 5 may find no card, so
    // the total can be anything from 40 to 45.
    EXPECT_GE(onCards, 40);
    // The list shows the lower tiers first.
    std::vector<int> tiers;
    for (size_t i = 4; i < 12; ++i)
        tiers.push_back(full.heroes().FindByKey(full.reveal().draw.cards[i].key)->Tier);
    EXPECT_TRUE(std::is_sorted(tiers.begin(), tiers.end()));
}

// Plays each branch of the draw for a tier with no owned hero and adds up the weights, instead of
// sampling. The percent roll r sets a limit: 1 for 40 of 100 values, 2 for 30, 3 for 15, 4 for 10
// and 5 for 5. From limit 2 up, a further draw picks evenly among limit - 1 chapters. Chapter 1
// thus gets 0.40 + 0.30 + 0.15/2 + 0.10/3 + 0.05/4 = 0.8208, and chapter 4 only 0.05/4 = 0.0125.
TEST(Reveal, HeroChaptersComeInTheirSharesOverEveryDraw) {
    RevealGame game;
    for (int chapter = 1; chapter <= 4; ++chapter)
        game.heroes().heroDB.push_back({.Key = "Ch" + std::to_string(chapter), .Book = chapter, .Tier = 20});
    std::map<int, double> shares;
    for (uint32_t r = 0; r < 100; ++r) {
        const int limit = r <= 39 ? 1 : r <= 69 ? 2 : r <= 84 ? 3 : r <= 94 ? 4 : 5;
        // Limits 1 and 2 both have a single outcome, but limit 2 still takes a third raw value,
        // from a range of one.
        const uint32_t options = limit <= 2 ? 1 : static_cast<uint32_t>(limit - 1);
        for (uint32_t c = 0; c < options; ++c) {
            // The values stand in the order the draw takes them: the tier from 20 to 20, the
            // percent roll, then the chapter.
            std::vector<uint32_t> raw = {RawFor(0, 1), RawFor(r, 100)};
            if (limit >= 2) raw.push_back(RawFor(c, static_cast<uint32_t>(limit - 1)));
            // The random system takes ownership, so this plain pointer, kept to ask what is left,
            // must not be used after the next SetSource.
            auto* source = new engine::ScriptedRandom(raw);
            game.engine().gameplayRandom().SetSource(std::unique_ptr<engine::RandomSource>(source));
            BoxDraw draw;
            draw.SetHeroCard(20, 20, 1);
            EXPECT_EQ(source->remaining(), 0u);
            const std::string key = draw.cards[0].key;
            // Each r weighs 1/100, split over its options: r = 70 has limit 3, so its two runs add
            // 0.005 each.
            shares[game.heroes().FindByKey(key)->Book] += 0.01 / options;
            // An owned hero of the tier would be given in place of the chapter draw, and the later
            // shares would come out wrong.
            InvenData::Remove(key);  // never owned for the next draw
        }
    }
    game.engine().gameplayRandom().SetSource(nullptr);
    EXPECT_NEAR(shares[1], 0.8208, 5e-5);
    EXPECT_NEAR(shares[2], 0.1208, 5e-5);
    EXPECT_NEAR(shares[3], 0.0458, 5e-5);
    EXPECT_NEAR(shares[4], 0.0125, 5e-5);
    EXPECT_EQ(shares.count(5), 0u);
}

// Gold, Cristal and four spells make six cards. count is the number of the current card, from 1 to
// maxCount; a tap moves it on, and a tap on the sixth card opens the list instead.
TEST(Reveal, OneCardATapAfterTheAnimationShowsItThenTheListThenClose) {
    RevealGame game;
    game.AddBox({.Key = "Five",
                 .Itemkey1 = "Gold",
                 .Itemkey2 = "Cristal",
                 .Itemkey3 = "Spell",
                 .Min1 = 10,
                 .Min2 = 3,
                 .Min3 = 4,
                 .Max1 = 10,
                 .Max2 = 3,
                 .Max3 = 4,
                 .Count1 = 1,
                 .Count2 = 1,
                 .Count3 = 1});
    OpenBoxUI::Instance()->Open("Five");
    OpenBoxManager& reveal = game.reveal();
    ASSERT_EQ(reveal.maxCount, 6);
    EXPECT_FALSE(Shown(game.large().gameObject()));
    reveal.OpenBox();  // before the animation's "Card": nothing
    EXPECT_EQ(reveal.count, 1);
    game.WaitForCard();
    EXPECT_EQ(screenstest::TextOf(game.large().levelText), "x10");
    game.Click("BoxRevealCanvas/BoxReveal");
    EXPECT_EQ(reveal.count, 2);
    EXPECT_EQ(screenstest::TextOf(reveal.countText), "2/6");
    EXPECT_EQ(screenstest::TextOf(game.large().levelText), "x3");
    // Four taps take count from 2 to 6; the tap after the loop is the one on the last card.
    for (int i = 2; i < 6; ++i) {
        game.WaitForCard();
        reveal.OpenBox();
    }
    game.WaitForCard();
    reveal.OpenBox();
    EXPECT_TRUE(Shown(reveal.rewardCardList));
    EXPECT_FALSE(Shown(reveal.openCardUI));
    int shownCards = 0;
    for (const auto& card : reveal.rewardCards)
        shownCards += Shown(card) ? 1 : 0;
    EXPECT_EQ(shownCards, 6);
    EXPECT_EQ(screenstest::TextOf(reveal.rewardCards[0]->levelText), "x10");
    game.Click("BoxRevealCanvas/BoxReveal/CardList/Panel/CloseButton");
    EXPECT_FALSE(OpenBoxManager::isPlay());
}

// One large card serves all the steps, in slot order. The items must show its front with an "x"
// amount and no lock, while the hero shows its count on a badge.
TEST(Reveal, EachStepShowsItsRewardAsTheListDoesAndOnlyHeroesAsHeroCards) {
    RevealGame game;
    // What the shop's ticket chest gives, an item of the inventory, and a hero.
    game.AddBox({.Key = "Mixed",
                 .Itemkey1 = "UnlimitTicket",
                 .Itemkey2 = "Ticket",
                 .Itemkey3 = "TowerUp",
                 .Itemkey4 = "Hero",
                 .Min2 = 5,
                 .Min3 = 2,
                 .Min4 = 1,
                 .Max2 = 5,
                 .Max3 = 2,
                 .Max4 = 1,
                 .Count1 = 1,
                 .Count2 = 1,
                 .Count3 = 1,
                 .Count4 = 1});
    OpenBoxUI::Instance()->Open("Mixed");
    OpenBoxManager& reveal = game.reveal();
    ASSERT_EQ(reveal.maxCount, 4);
    struct Step {
        const char* key;
        const char* label;  // the reward card's amount; none on a hero card
    };
    // The hero's key is left empty because it depends on the draw; the null label selects the hero
    // checks below.
    const Step steps[] = {{"UnlimitTicket", "x1"}, {"Ticket", "x5"}, {"TowerUp", "x2"}, {"", nullptr}};
    for (const Step& step : steps) {
        game.WaitForCard();
        CardControll& large = game.large();
        SCOPED_TRACE(large.key);
        if (step.label) {
            EXPECT_EQ(large.key, step.key);
            EXPECT_TRUE(Shown(large.cardFront));
            EXPECT_FALSE(Shown(large.cardLock));
            EXPECT_EQ(screenstest::TextOf(large.levelText), step.label);
        } else {
            EXPECT_TRUE(IsHeroKey(large.key));
            EXPECT_TRUE(Shown(large.cardCountUI));  // a hero card, its count on the badge
        }
        reveal.OpenBox();
    }
    EXPECT_TRUE(Shown(reveal.rewardCardList));
}

// The offer needs a loaded video and gold or soul stones among the rewards. The opening has
// already granted them, and the video's reward grants the same again: 100 + 100 = 200 gold and 10
// + 10 = 20 soul stones.
TEST(Reveal, TheDoublingIsOfferedForGoldOrSoulStonesAndPaysOnce) {
    RevealGame game;
    game.AddBox({.Key = "Rich",
                 .Itemkey1 = "Gold",
                 .Itemkey2 = "SoulStone",
                 .Min1 = 100,
                 .Min2 = 10,
                 .Max1 = 100,
                 .Max2 = 10,
                 .Count1 = 1,
                 .Count2 = 1});
    game.AddBox({.Key = "Poor", .Itemkey1 = "Cristal", .Min1 = 1, .Max1 = 1, .Count1 = 1});
    ADManager::Instance();
    game.driver.StepSeconds(1.5);  // the video loads
    ASSERT_TRUE(ADManager::Instance()->IsLoadRewardVideo());
    OpenBoxManager& reveal = game.reveal();

    // The video is loaded by now, so the button can be absent only because of the rewards.
    OpenBoxUI::Instance()->Open("Poor");
    reveal.OpenCardList();
    EXPECT_FALSE(Shown(reveal.ADButton));

    const int gold = game.player().gold, soul = game.player().soulStone;
    OpenBoxUI::Instance()->Open("Rich");
    reveal.OpenCardList();
    EXPECT_TRUE(Shown(reveal.ADButton));
    EXPECT_TRUE(Shown(reveal.goldIcon));
    EXPECT_TRUE(Shown(reveal.soulIcon));
    reveal.BuySuccess();  // the video's reward
    EXPECT_EQ(game.player().gold, gold + 200);
    EXPECT_EQ(game.player().soulStone, soul + 20);
    // A second report of the same reward must pay nothing more, while the list keeps the doubled
    // amounts.
    reveal.BuySuccess();
    EXPECT_EQ(game.player().gold, gold + 200);
    EXPECT_FALSE(Shown(reveal.ADButton));
    EXPECT_EQ(screenstest::TextOf(reveal.rewardCards[0]->levelText), "x200");
    EXPECT_EQ(screenstest::TextOf(reveal.rewardCards[1]->levelText), "x20");

    // Through the video: the next tap closes the screen.
    const int gold2 = game.player().gold;
    OpenBoxUI::Instance()->Open("Rich");
    reveal.OpenCardList();
    game.Click("BoxRevealCanvas/BoxReveal/CardList/Panel/ADButton");
    ASSERT_TRUE(game.driver.StepUntil([&] { return reveal.isADBonus; }, 120));
    EXPECT_EQ(game.player().gold, gold2 + 200);
    EXPECT_TRUE(reveal.isItem);
    // A new opening offers afresh once the next video has loaded.
    game.driver.StepSeconds(1.5);
    OpenBoxUI::Instance()->Open("Rich");
    reveal.OpenCardList();
    EXPECT_TRUE(Shown(reveal.ADButton));
}

// An entry made while another opening's list is up replaces it: count returns to 1, the card view
// comes back and the old rewards leave the cards. They were granted when their box was opened, so
// the switch loses nothing.
TEST(Reveal, ANewEntryWhileShowingStartsAfreshAndCountsBelowOneDoNothing) {
    RevealGame game;
    OpenBoxUI::Instance()->Open("Box2");
    game.reveal().OpenCardList();
    OpenBoxUI::Instance()->OpenItem("Gold", 40, "");
    OpenBoxManager& reveal = game.reveal();
    EXPECT_TRUE(reveal.isItem);
    EXPECT_EQ(reveal.gold(), 40);
    EXPECT_EQ(game.Cards(), (std::vector<std::pair<std::string, int>>{{"Gold", 40}}));
    EXPECT_EQ(reveal.count, 1);
    EXPECT_TRUE(Shown(reveal.openCardUI));
    EXPECT_FALSE(Shown(reveal.rewardCardList));

    const int gold = game.player().gold;
    // A count of 0 or below, or an id absent from the table, changes neither the balance nor the
    // opening on show, so gold() still reads 40.
    OpenBoxUI::Instance()->OpenItem("Gold", 0, "");
    OpenBoxUI::Instance()->OpenItem("Box1", -2, "");
    OpenBoxUI::Instance()->Open(424242, 1);
    OpenBoxUI::Instance()->Open(1001, 0);
    EXPECT_EQ(game.player().gold, gold);
    EXPECT_EQ(reveal.gold(), 40);

    OpenBoxUI::Instance()->Open(2001, 1);  // by id
    EXPECT_EQ(reveal.key, "MagicBox");
    // Opening MagicBox stores a time one day ahead, in seconds, under the box's own key. The
    // tolerance of 1 allows for the clock moving on between the two readings.
    EXPECT_NEAR(game.store().GetDouble("MagicBox"), GameManager::GetCurrentTimeSec() + 86400, 1);
    game.driver.PressBack();
    EXPECT_FALSE(OpenBoxManager::isPlay());
}

// No screen is built here, yet the same amounts arrive: 4 x 2 = 8 from the box and 5 from the item
// make 13.
TEST(Reveal, WithoutARevealInTheSceneTheSameIsGranted) {
    ScreensGame game;
    game.Start();
    game.boxes().boxDB.push_back({.Key = "Fixed", .Itemkey1 = "Cristal", .Min1 = 4, .Max1 = 4, .Count1 = 1});
    const int cristal = game.player().cristal;
    OpenBoxUI::Instance()->OpenItem("Fixed", 2, "");
    OpenBoxUI::Instance()->OpenItem("Gem", 5, "보상");
    EXPECT_EQ(game.player().cristal, cristal + 13);
    EXPECT_FALSE(OpenBoxManager::isPlay());
}

// The seed and the starting inventory fix the draws, so a change in their number or order shows up
// in the recorded trace. The three openings share one random sequence and one inventory, each
// starting from what the last one left, so their order matters too.
TEST(Reveal, AThousandBoxesOfOneKeyDrawInOneCallAsRecorded) {
    RevealGame game;
    // Tier 6 owned twice, 8 once, 7 and 9 not at all: the draws take both the owned and the table's road.
    game.KeepOnly({"FlyingSheep", "SheepSiege"});
    game.Own("StoneRam");
    game.engine().gameplayRandom().Seed(27);
    const char* kept[] = {"SheepPike",  "DawnSheep", "FlyingSheep", "StoneRam", "WizardSheep", "PlainSheep",
                          "SheepSiege", "WindGolem", "Undo",        "Remove",   "Link",        "Clone"};
    std::string trace;
    // Only the first element names std::pair; the list takes its element type from it, and the
    // other braces convert to that type.
    for (const auto& [box, n] : {std::pair{"ShopBox6", 1000}, {"Box6", 1000}, {"ShopBox5", 7}}) {
        OpenBoxUI::Instance()->OpenItem(box, n, "ignored");
        trace += std::string(box) + " x" + std::to_string(n) + "\n cards:";
        for (const auto& [key, amount] : game.Cards())
            trace += " " + key + "=" + std::to_string(amount);
        trace += "\n owned:";
        for (const char* key : kept)
            if (const Inventory* entry = InvenData::Find(key))
                trace += " " + std::string(key) + "=" + std::to_string(entry->amount) + "/" +
                         std::to_string(entry->exp);
        trace += "\n gold=" + std::to_string(game.player().gold) +
                 " cristal=" + std::to_string(game.player().cristal) +
                 " soulStone=" + std::to_string(game.player().soulStone) + "\n";
        game.reveal().Close();
    }
    testsupport::ExpectGolden("screens", "thousand_boxes", trace);
}

// One call opens at most 1000 boxes and reports the cut in a single error. Each ShopBox6 gives
// 2000 soul stones, 5 of Clone and 8 heroes, so the totals are 1000 times those. For 2147483647
// boxes the products would not fit an int.
TEST(Reveal, AnOpeningOfMoreThanAThousandBoxesOpensAThousandAndSaysSo) {
    RevealGame game;
    game.errors.clear();
    const int soulStones = game.player().soulStone;
    int heroes = 0;
    // Starts from minus the amounts held, so adding the later amounts leaves the number gained.
    for (const char* hero : InvenData::kStarterHeroes)
        heroes -= game.Amount(hero);
    OpenBoxUI::Instance()->OpenItem("ShopBox6", std::numeric_limits<int>::max(), "ignored");
    for (const char* hero : InvenData::kStarterHeroes)
        heroes += game.Amount(hero);
    EXPECT_EQ(game.player().soulStone, soulStones + 2000 * 1000);
    EXPECT_EQ(game.Amount("Clone"), 5 * 1000);
    EXPECT_EQ(heroes, 8 * 1000);  // every tier it draws is owned by a starter hero
    ASSERT_EQ(game.errors.size(), 1u);
    EXPECT_NE(game.errors[0].find("2147483647 boxes \"ShopBox6\" opens 1000"), std::string::npos);
}
