/*
 * Drives the hero detail popup and compares what it shows and spends with worked numbers.
 * DetailGame builds the popup and the talk window on the shared fixture; a test sets up owned
 * heroes and currencies, opens a hero by key, calls the manager's button handlers and reads the
 * texts back. Upgrading and buying each have a first press that brings up a confirm button and a
 * second one that carries it out. The last test walks the hero table rank by rank and holds the
 * previewed gain against the stats shown after the upgrade.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "screens/card_controll.h"
#include "screens/hero_info.h"
#include "screens/screen_entries.h"
#include "screens/talk_window.h"
#include "tests/screens/screens_fixture.h"

using screenstest::ScreensGame;
using screenstest::Shown;
using screenstest::TextOf;

namespace {

class DetailGame : public ScreensGame {
  public:
    DetailGame() {
        // The popup and the talk window are built inside the start callback; the logs are cleared
        // afterwards, so that a test reads only entries it caused.
        Start([] {
            BuildHeroInfoPopup(20);
            BuildTalkWindow(40);
        });
        ClearLogs();
    }
    HeroInfoManager& detail() { return *HeroInfoUI::Instance()->manager; }
    // Opens without a card as the opener. A test that wants the opening card redrawn has to call
    // HeroInfoUI's Open itself and pass the card's object.
    void Open(const std::string& key, bool isShop = false) {
        HeroInfoUI::Instance()->Open(key, nullptr, isShop);
    }
    // The stat rows on show, top down: label and value.
    std::vector<std::pair<std::string, std::string>> Rows() {
        HeroInfoManager& m = detail();
        // Points at the manager's own references. `label` is null for the tier row, which has no
        // label text here and is reported as "Tier".
        struct W {
            engine::Ref<engine::GameObject>* ui;
            engine::Ref<engine::Text>* label;
            engine::Ref<engine::Text>* value;
        };
        engine::Ref<engine::Text> tierLabel;
        std::vector<W> all = {{&m.tierUI, nullptr, &m.tierText},
                              {&m.healthUI, &m.healthText, &m.healthValueText},
                              {&m.damageUI, &m.damageText, &m.damageValueText},
                              {&m.dpsUI, &m.dpsText, &m.dpsValueText},
                              {&m.speedUI, &m.speedText, &m.speedValueText},
                              {&m.rangeUI, &m.rangeText, &m.rangeValueText},
                              {&m.spsUI, &m.spsText, &m.spsValueText},
                              {&m.goldBonusUI, &m.goldBonusText, &m.goldBonusValueText}};
        // The sort key is the negated y, as y grows upwards: rows at -40 and -80 get the keys 40
        // and 80, so the upper one comes first. This way the order checked is the one on screen,
        // not the one of the list above.
        std::vector<std::pair<float, std::pair<std::string, std::string>>> shown;
        for (const W& w : all)
            if (Shown(*w.ui))
                shown.push_back({-engine::GetRectTransform(w.ui->get())->anchoredPosition().y,
                                 {w.label ? TextOf(*w.label) : "Tier", TextOf(*w.value)}});
        std::sort(shown.begin(), shown.end());
        std::vector<std::pair<std::string, std::string>> out;
        for (auto& [y, row] : shown)
            out.push_back(row);
        return out;
    }
};

// The shop's daily offer, as the shop will fill it.
class FakeShop : public ShopManager {
  public:
    std::optional<DailyCreatureCard> GetDailyCreatureShopCard(std::string_view key) override {
        if (key != offered) return std::nullopt;
        return DailyCreatureCard{ResType::Cristal, 1200};
    }
    bool IsPurchasedDailyCard(std::string_view key) override { return key == bought; }
    // Accepts whatever it is asked for and takes no crystals; it only records the key, so a test
    // can see how often and for what the popup called it.
    bool SuccessToPurchaseDailyCard(std::string_view key) override {
        purchases.emplace_back(key);
        return true;
    }
    std::string offered = "SheepPike";
    std::string bought;
    std::vector<std::string> purchases;
};

using Rows = std::vector<std::pair<std::string, std::string>>;

}  // namespace

TEST(HeroDetail, TheUpgradeCostGrowsByHalfARankAndDropsToWholeHundreds) {
    struct Case {
        int tier, rank, cost;
    };
    // The costs fit (tier + 1) * 100 * 1.5^(rank - 1), cut to whole hundreds at the end. Tier 1
    // rank 3 gives 450 and so 400; tier 3 rank 5 gives 2,025 and so 2,000. Cutting after each rank
    // instead would end at 1,900 for the latter, so that case pins where the rounding happens.
    const Case cases[] = {{1, 1, 200}, {1, 2, 300}, {1, 3, 400}, {1, 4, 600}, {3, 5, 2000}, {10, 1, 1100}};
    DetailGame game;
    for (const Case& c : cases) {
        // No hero is opened here: the cost is worked out from these two fields of the manager, so
        // setting them is enough.
        game.detail().tier = c.tier;
        game.detail().rankLevel = c.rank;
        EXPECT_EQ(game.detail().UpgradeCost(), c.cost) << "tier " << c.tier << " rank " << c.rank;
    }
}

TEST(HeroDetail, TheRowsFitTheCategoryWithTheirTextsAndThePreviewOfTheNextRank) {
    DetailGame game;
    game.Open("SheepFarmer");  // a farmer: eight rows
    EXPECT_EQ(game.Rows(), (Rows{{"Tier", "1"},
                                 {"Health", "60"},
                                 {"Damage", "6"},
                                 {"DPS", "6"},
                                 {"Speed", "12"},
                                 {"Range", "6"},
                                 {"SPS", "0.6"},
                                 {"Gold Bonus", "600%"}}));
    game.Open("SheepFootman");  // a unit: six, speed and range as tens (0.7 gives 7)
    EXPECT_EQ(game.Rows(), (Rows{{"Tier", "3"},
                                 {"Health", "140"},
                                 {"Damage", "12"},
                                 {"DPS", "13.2"},
                                 {"Speed", "10"},
                                 {"Range", "7"}}));
    game.Own("Castle", 1, 0, 1);
    game.Open("Castle");  // a castle: three
    EXPECT_EQ(game.Rows(), (Rows{{"Health", "3,000"}, {"SPS", "3"}, {"Range", "50"}}));
    // Adds a row straight to the loaded table. Growing the vector may move its rows, so pointers
    // or references to rows taken before this must not be used after it. The expected DPS is
    // Attack 8 times ASPD 2, which is 16.
    game.heroes().heroDB.push_back({.Key = "TestSkill",
                                    .Tier = 4,
                                    .Category = "Skill",
                                    .Attack = 8,
                                    .ASPD = 2,
                                    .ASPDV = 2,
                                    .Range = 0.12f});
    game.Open("TestSkill");  // a skill: tier, damage, DPS and range (0.12 gives 1.2)
    EXPECT_EQ(game.Rows(), (Rows{{"Tier", "4"}, {"Damage", "8"}, {"DPS", "16"}, {"Range", "1.2"}}));

    // The preview: the next rank's gain in the highlight colour.
    game.Own("SheepFarmer", 1, 1);
    // The preview appears only when the upgrade can be made. 500 covers the 200 that tier 1 costs
    // at rank 1.
    game.player().SetSoulStone(500);
    game.Open("SheepFarmer");
    const auto next = *game.heroes().GetStat("SheepFarmer", 1, 2);
    const auto now = *game.heroes().GetStat("SheepFarmer", 1, 1);
    const Rows rows = game.Rows();
    ASSERT_EQ(rows.size(), 8u);
    // The gain of the shown whole numbers: the next rank shows its health rounded as this one does.
    EXPECT_EQ(rows[1].second, "60<color=#feae34>+" +
                                  std::to_string(std::lround(next.maxHealth) - std::lround(now.maxHealth)) +
                                  "</color>");
    EXPECT_EQ(rows[4].second, "12");  // no preview for speed
    EXPECT_NE(rows[7].second.find("%<color=#feae34>+"), std::string::npos);
    // "%</color>" is nine characters long: the gain carries its own percent sign inside the colour
    // tag.
    EXPECT_EQ(rows[7].second.substr(rows[7].second.size() - 9), "%</color>");
}

TEST(HeroDetail, TheUpgradeIsOfferedOnlyWithCopiesSoulStonesAndARankToGo) {
    struct Case {
        const char* what;
        int rank, copies, soulStones;
        bool offered;
    };
    // Rank 4 of this tier 1 hero needs 8 copies and 600 soul stones. The second and third cases
    // miss by exactly one copy or one stone. The last has plenty of both, so only the top rank of
    // 13 can refuse it.
    const Case cases[] = {
        {"enough of everything", 4, 8, 600, true},
        {"7 of 8 copies", 4, 7, 600, false},
        {"soul stones short", 4, 8, 599, false},
        {"the top rank", 13, 100, 100000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DetailGame game;
        game.Own("SheepFarmer", c.rank, c.copies);
        game.player().SetSoulStone(c.soulStones);
        game.Open("SheepFarmer");
        HeroInfoManager& m = game.detail();
        EXPECT_EQ(m.CanUpgrade(), c.offered);
        EXPECT_EQ(Shown(m.levelUpGray), !c.offered);
        // The cost turns red for any refusal in the table, also with 7 of 8 copies, where the soul
        // stones would be enough.
        EXPECT_EQ(m.levelUpCostText->color,
                  c.offered ? engine::Color::white() : engine::Color(0.95f, 0.25f, 0.2f, 1.0f));
        // Depends on the copies alone, so the full card still shows when only the soul stones are
        // short.
        EXPECT_EQ(Shown(m.fullCard), c.copies >= HerosData::GetNextExp(c.rank));
        EXPECT_EQ(TextOf(m.expText),
                  std::to_string(c.copies) + "/" + std::to_string(HerosData::GetNextExp(c.rank)));
        // The first press merely brings up the confirm button, and only when the upgrade is on
        // offer.
        m.OnLevelUp();
        EXPECT_EQ(Shown(m.levelUpButtonOK), c.offered);
        EXPECT_EQ(TextOf(m.healthValueText).find("<color") != std::string::npos, c.offered);
    }
}

TEST(HeroDetail, ARefusedUpgradeSpendsNothing) {
    struct Case {
        const char* what;
        const char* key;
        std::function<void(ScreensGame&)> setup;
    };
    // At rank 2 the hero needs 2 copies, so 1 is too few. The other cases cover the top rank, a
    // hero that is not owned, and an inventory entry that is no hero.
    const Case cases[] = {
        {"no copies", "SheepKnight", [](ScreensGame& g) { g.Own("SheepKnight", 2, 1); }},
        {"top rank", "SheepKnight", [](ScreensGame& g) { g.Own("SheepKnight", 13, 99); }},
        {"not owned", "TideSheep", [](ScreensGame&) {}},
        {"an item", "Undo", [](ScreensGame&) { InvenData::Add("Undo", 5, "default"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DetailGame game;
        c.setup(game);
        game.player().SetSoulStone(100000);
        game.Open(c.key);
        // Called without OnLevelUp before it: the confirm handler has to check the conditions
        // itself and cannot rely on its button being hidden. With 100,000 soul stones, lack of
        // money is ruled out as the reason.
        game.detail().OnLevelUpOK();
        EXPECT_EQ(game.player().soulStone, 100000);
        EXPECT_FALSE(game.detail().isUpgrading);
    }
}

TEST(HeroDetail, TheConfirmedUpgradePaysRanksUpRedrawsAndLocksClosingForTwoSeconds) {
    DetailGame game;
    // A real card serves as the opener, so the test can see that the upgrade reaches the object
    // the popup was opened from.
    CardControll* card =
        BuildCard(engine::FindObjectOfType<HeroInfoUI>()->gameObject(), "Opener", {0, 0}, {100, 130}, true);
    game.Own("SheepKnight", 2, 3);
    game.player().SetSoulStone(1000);
    card->Set("SheepKnight", 0, false);
    HeroInfoUI::Instance()->Open("SheepKnight", card->gameObject(), false);
    HeroInfoManager& m = game.detail();
    const int cost = m.UpgradeCost();
    // 500 * 1.5 is 750, cut to 700.
    EXPECT_EQ(cost, 700);  // tier 4, rank 2
    m.OnLevelUp();
    m.OnLevelUpOK();
    EXPECT_EQ(game.player().soulStone, 1000 - cost);
    ASSERT_FALSE(game.currencyLogs().empty());
    EXPECT_EQ(game.currencyLogs().back().label, "소환수 업그레이드");
    EXPECT_EQ(InvenData::Find("SheepKnight")->level, 3);
    // Rank 2 used up 2 of the 3 copies; the rest carries over to the new rank.
    EXPECT_EQ(InvenData::Find("SheepKnight")->exp, 1);
    EXPECT_EQ(TextOf(m.levelText), "3");
    EXPECT_EQ(card->level, 3);  // the opening card was told to redraw
    EXPECT_TRUE(m.isUpgrading);
    // Closing is ignored while isUpgrading is set, so the popup must still be there.
    m.OnClose();
    EXPECT_TRUE(Shown(HeroInfoUI::Instance()->popup));
    // Just past the two seconds of the lock, after which the back key closes the popup again.
    game.driver.StepSeconds(2.1);
    EXPECT_FALSE(m.isUpgrading);
    game.driver.PressBack();
    EXPECT_FALSE(Shown(HeroInfoUI::Instance()->popup));
}

TEST(HeroDetail, TheUseButtonFillsTheCurrentSquadUnlessTheHeroIsInIt) {
    DetailGame game;
    // With -1 no squad is being edited, so there is nothing the hero could be put into.
    game.player().selectedHeroDecIndex = -1;
    game.Open("SheepPike");
    EXPECT_FALSE(Shown(game.detail().useButton));
    game.player().selectedHeroDecIndex = 1;
    game.Open("SheepPike");
    EXPECT_TRUE(Shown(game.detail().useButton));
    EXPECT_TRUE(Shown(game.detail().selectButtons));
    game.detail().OnUse();
    // The slot is the hero's tier less one: SheepPike is of tier 5 and lands in slot 4. The stored
    // text is checked as well, since the change must be saved at once and not only held in memory.
    EXPECT_EQ(game.player().decs[1].slots[4].key, "SheepPike");
    EXPECT_NE(game.store().GetString("PlayerDecs").find("SheepPike"), std::string::npos);
    EXPECT_FALSE(Shown(HeroInfoUI::Instance()->popup));
    // The hero now stands in this squad, so a second opening no longer offers the button.
    game.Open("SheepPike");
    EXPECT_FALSE(Shown(game.detail().useButton));
    // Not owned: no select buttons and a locked face.
    game.Open("TideSheep");
    EXPECT_FALSE(Shown(game.detail().selectButtons));
    EXPECT_TRUE(Shown(game.detail().lockFaceImage));
    EXPECT_EQ(TextOf(game.detail().nameText), "Tide Sheep");
}

TEST(HeroDetail, ThePurchaseModeSellsTheShopsDailyCard) {
    DetailGame game;
    // The shop has to stand in the scene before the popup opens in purchase mode, as the offer and
    // its price come from it.
    engine::Ref<FakeShop> shop = engine::GameObject::Create("Shop")->AddComponent<FakeShop>();
    game.player().SetCristal(1000);
    game.Open("SheepPike", true);
    HeroInfoManager& m = game.detail();
    EXPECT_FALSE(Shown(m.selectButtons));
    EXPECT_TRUE(Shown(m.buyButtons));
    EXPECT_TRUE(Shown(m.buyLockButton));  // 1,000 of 1,200 crystals
    EXPECT_EQ(TextOf(m.buyCostText), "1,200");
    EXPECT_TRUE(Shown(m.cristalIcon));
    EXPECT_FALSE(Shown(m.soulIcon));
    EXPECT_FALSE(Shown(m.lockFaceImage));
    game.player().SetCristal(5000);
    // Opened again so that the lock is worked out anew from the 5,000 crystals.
    game.Open("SheepPike", true);
    EXPECT_FALSE(Shown(m.buyLockButton));
    m.DoBuy();
    EXPECT_TRUE(Shown(m.buyOKButton));
    m.DoBuyOK();
    // Exactly one entry: DoBuy only asked for confirmation, and DoBuyOK made the single purchase.
    EXPECT_EQ(shop->purchases, std::vector<std::string>{"SheepPike"});
    EXPECT_FALSE(Shown(HeroInfoUI::Instance()->popup));
    shop->bought = "SheepPike";
    game.Open("SheepPike", true);
    EXPECT_FALSE(Shown(m.buyButtons));
    EXPECT_TRUE(Shown(m.okButton));
}

TEST(HeroDetail, TheAttributeAndSpellButtonsOpenTheirEvents) {
    DetailGame game;
    game.Open("SheepFarmer");
    game.detail().OnAttribute();
    TalkManager* talk = TalkManager::Instance();
    EXPECT_EQ(talk->talkKey, 21);
    EXPECT_TRUE(TalkManager::isPlay());
    // The first event is closed before the next button is tried, so the second key read below
    // comes from a fresh opening.
    talk->DoClose();
    game.detail().OnSpellInfo();
    EXPECT_EQ(talk->talkKey, 35);
    EXPECT_TRUE(Shown(game.detail().attributeImage));
    EXPECT_EQ(game.detail().attributeImage->sprite.name, "attr_Land");
}

namespace {

// The number a row shows, and the number its preview adds ("1,234.5<color=#feae34>+12.3</color>"), in
// hundredths; the preview is 0 when there is none.
struct Shown2 {
    // Whole hundredths, so that a shown value and its gain can be added and compared exactly,
    // without the error of binary fractions.
    int64_t value = 0, preview = 0;
};
// "1,234.5" becomes 123450. The commas must go first, because std::stod stops at the first one and
// would read 1.
int64_t Hundredths(std::string text) {
    std::erase(text, ',');
    std::erase(text, '%');
    std::erase(text, '+');
    return text.empty() ? 0 : std::llround(std::stod(text) * 100.0);
}
Shown2 Parse(const std::string& text) {
    const size_t tag = text.find("<color=#feae34>");
    if (tag == std::string::npos) return {Hundredths(text), 0};
    const size_t end = text.find("</color>", tag);
    // 15 is the length of the opening colour tag. "60<color=#feae34>+7</color>" splits into "60"
    // and "+7" and gives 6000 and 700.
    return {Hundredths(text.substr(0, tag)), Hundredths(text.substr(tag + 15, end - tag - 15))};
}

}  // namespace

TEST(HeroDetail, EveryRowsPreviewAddsUpToWhatTheUpgradeShows) {
    DetailGame game;
    int compared = 0;
    for (const SHeroDB& row : game.heroes().heroDB) {
        if (row.Tier <= 0) continue;
        // Stops at 12 because 13 is the top rank; the last round upgrades from 12 to 13.
        for (int rank = 1; rank <= 12; ++rank) {
            SCOPED_TRACE(row.Key + " rank " + std::to_string(rank));
            // Gives exactly the copies and soul stones this rank asks for, so the loop also checks
            // that the bare minimum is enough at each step.
            game.Own(row.Key, rank, HerosData::GetNextExp(rank));
            game.player().SetSoulStone(HerosData::GetTierUpCost(row.Tier, rank));
            game.Open(row.Key);
            ASSERT_TRUE(game.detail().CanUpgrade());
            const Rows before = game.Rows();
            game.detail().OnLevelUpOK();
            // Read without opening the hero again, so the popup must have redrawn itself on the
            // upgrade.
            const Rows after = game.Rows();
            ASSERT_EQ(InvenData::Find(row.Key)->level, rank + 1);
            ASSERT_EQ(before.size(), after.size());
            for (size_t i = 0; i < before.size(); ++i) {
                const Shown2 was = Parse(before[i].second), now = Parse(after[i].second);
                // A row without a preview has a gain of 0 and so must show the same number before
                // and after, as speed does. Rounding the gain apart from the two values would show
                // up here as a difference of one step.
                EXPECT_EQ(was.value + was.preview, now.value)
                    << before[i].first << ": " << before[i].second << " then " << after[i].second;
                ++compared;
            }
        }
    }
    // Guards against a table with no usable rows, with which the loops would pass without
    // comparing anything.
    EXPECT_GT(compared, 0);
}
