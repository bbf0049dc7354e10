/*
 * Checks the shop window through its stored state, texts and purchases on a simulated clock. Most
 * tests set a local time, open the shop, and compare what is shown with what the store holds;
 * closing, moving the clock and opening again stands for a later visit. The time-limited sections
 * are tried in UTC and in a zone with summer time, because the two disagree about the date around
 * midnight. The later tests cover opening by name, the content check, a whole shopping day and the
 * back key.
 */
#include <gtest/gtest.h>

#include "foundation/game_manager.h"
#include "foundation/localization.h"
#include "screens/shop_data.h"
#include "screens/talk_manager.h"
#include "tests/screens/shop_fixture.h"
#include "tests/support/temp_dir.h"

using screenstest::Shown;
using shoptest::kCentral;
using shoptest::kUtc;
using shoptest::Local;
using shoptest::ShopGame;

namespace {

// Expected labels are taken from the language table by index, so the tests hold in whatever
// language is loaded.
std::string Row(int index) {
    return Localization::Instance()->GetString(index);
}

}  // namespace

// ---------------------------------------------------------------- the starter offer

TEST(ShopStarter, RunsFortyEightHoursFromTheFirstShowingInEitherZone) {
    for (const char* zone : {kUtc, kCentral}) {
        SCOPED_TRACE(zone);
        ShopGame game(zone);
        game.SetNow({2026, 1, 5, 12});
        // Taken before the shop opens, because the first showing fixes the end of the offer: this
        // second plus kStarterSeconds.
        const int first = GameManager::GetCurrentTime();
        game.OpenShop();
        EXPECT_TRUE(game.SectionShown(ShopType::StarterBox));
        EXPECT_EQ(game.store().GetInt(ShopManager::kStarterTimeKey), first + ShopManager::kStarterSeconds);
        EXPECT_EQ(game.Text(game.shop().starterTimeText), "End in - 48:00:00");

        game.CloseShop();
        // Ten seconds before the end the offer still shows. The stored end must be the same as
        // before, as a later visit may not start the 48 hours again.
        game.Jump(ShopManager::kStarterSeconds - 10);
        game.OpenShop();
        EXPECT_TRUE(game.SectionShown(ShopType::StarterBox));
        EXPECT_EQ(game.store().GetInt(ShopManager::kStarterTimeKey), first + ShopManager::kStarterSeconds);

        game.CloseShop();
        // Goes back to the first showing before jumping, so that the jump lands one second past
        // the end instead of adding to the earlier one.
        game.SetNow({2026, 1, 5, 12});
        game.Jump(ShopManager::kStarterSeconds + 1);
        game.OpenShop();
        EXPECT_FALSE(game.SectionShown(ShopType::StarterBox));
    }
}

TEST(ShopStarter, ABoughtOfferEndsAtOnceAndARestartKeepsTheEnd) {
    // The games below share this folder, so what one run stores is read by the next, as after a
    // restart.
    testsupport::TempDir dir;
    {
        ShopGame game(dir.path(), kUtc);
        game.SetNow({2026, 1, 5, 9});
        game.OpenShop(ShopType::StarterBox);
        EXPECT_TRUE(game.SectionShown(ShopType::StarterBox));
    }
    {
        ShopGame game(dir.path(), kUtc);
        game.SetNow({2026, 1, 5, 19});  // ten hours on
        game.OpenShop(ShopType::StarterBox);
        EXPECT_TRUE(game.SectionShown(ShopType::StarterBox));
        // The end was fixed at 09:00 on the 5th in the first run; ten hours later 48 - 10 = 38
        // hours are left. A restart that began the offer anew would show 48.
        EXPECT_EQ(game.Text(game.shop().starterTimeText), "End in - 38:00:00");

        game.player().SetCristal(1000);
        ShopItemCard& card = game.Card(ShopType::StarterBox, "StartBox0");
        // Buying takes two calls: DoBuy brings up the confirm button, and DoBuyOK pays and grants.
        card.DoBuy();
        ASSERT_TRUE(Shown(card.buyOKButton));
        card.DoBuyOK();
        EXPECT_EQ(game.player().Cristal(), 1000 - 300 + 50);  // the starter pack holds 50 crystals
        EXPECT_EQ(game.Bought("StartBox"), 1);
        // The section goes while the shop is still open, without waiting for another visit.
        EXPECT_FALSE(game.SectionShown(ShopType::StarterBox));
        // Reopened in the same second: an end at now is over.
        game.CloseShop();
        game.OpenShop();
        EXPECT_FALSE(game.SectionShown(ShopType::StarterBox));
    }
    {
        ShopGame game(dir.path(), kUtc);
        // By the first end the offer would run until 09:00 on the 7th. It stays hidden on the 5th
        // at 20:00, so the purchase has stored an earlier end that survives the restart.
        game.SetNow({2026, 1, 5, 20});
        game.OpenShop();
        EXPECT_FALSE(game.SectionShown(ShopType::StarterBox));
    }
}

// ---------------------------------------------------------------- the weekend section

TEST(ShopWeekend, ShowsOnFridayAndSaturdayCountingDownToSundayInWholeHours) {
    struct Case {
        const char* zone;
        Local now;
        bool shown;
        std::string countdown;
    };
    // The countdown runs to Sunday 00:00 local time: from Friday 18:00 that is 6 + 24 = 30 hours.
    // Counted to midnight UTC, the summer Friday would give 32 hours, as 18:00 there is 16:00 UTC.
    // Sunday 00:30 in kCentral is still Saturday 23:30 UTC, so a shop going by the UTC date would
    // wrongly show the section.
    const Case cases[] = {
        {kUtc, {2026, 1, 1, 18}, false, ""},             // Thursday
        {kUtc, {2026, 1, 2, 18}, true, "30:00:00"},      // Friday: more than a day, in hours
        {kUtc, {2026, 1, 3, 18}, true, "06:00:00"},      // Saturday
        {kCentral, {2026, 1, 1, 18}, false, ""},         // Thursday
        {kCentral, {2026, 7, 3, 18}, true, "30:00:00"},  // Friday in summer time
        {kCentral, {2026, 7, 4, 18}, true, "06:00:00"},  // Saturday in summer time
        {kCentral, {2026, 1, 4, 0, 30}, false, ""},      // Sunday
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.now.month) + "-" +
                     std::to_string(c.now.day));
        ShopGame game(c.zone);
        game.SetNow(c.now);
        game.OpenShop(ShopType::WeekendEvent);
        EXPECT_EQ(game.SectionShown(ShopType::WeekendEvent), c.shown);
        if (c.shown) EXPECT_EQ(game.Text(game.shop().weekendTimeText), Row(93) + " - " + c.countdown);
        // A hidden section leaves no gap: the daily cards follow the starter offer.
        const auto& list = game.shop().list;
        // The list is indexed by the value of ShopType. Positions fall towards the bottom, so the
        // next section starts at the starter's y less its height: with y -100 and height 300 it
        // would sit at -400.
        const engine::RectTransform* starter = list[static_cast<size_t>(ShopType::StarterBox)].get();
        const engine::RectTransform* after =
            list[static_cast<size_t>(c.shown ? ShopType::WeekendEvent : ShopType::TimeCards)].get();
        EXPECT_EQ(after->anchoredPosition().y, starter->anchoredPosition().y - starter->sizeDelta().y);
    }
}

// ---------------------------------------------------------------- the daily cards

TEST(ShopDaily, CardsChangeWithTheLocalDateOnly) {
    struct Case {
        const char* what;
        const char* zone;
        Local first, second;
        bool renewed;
    };
    // The summer rows part the local date from the UTC date: 00:01 and 23:59 on 10 July lie on two
    // UTC dates but one local day, while 23:59 and 00:01 two minutes later lie on one UTC date but
    // two local days. From 00:30 on 29 March to 00:01 on the 30th only 22 hours 31 minutes pass,
    // so a 24-hour timer would miss the change. A clock set back a day keeps the cards.
    const Case cases[] = {
        {"same day", kUtc, {2026, 1, 10, 0, 1}, {2026, 1, 10, 23, 59}, false},
        {"next day 00:01", kUtc, {2026, 1, 10, 23, 59}, {2026, 1, 11, 0, 1}, true},
        {"same day in summer time", kCentral, {2026, 7, 10, 0, 1}, {2026, 7, 10, 23, 59}, false},
        {"next day 00:01 in summer time", kCentral, {2026, 7, 10, 23, 59}, {2026, 7, 11, 0, 1}, true},
        {"after the 23-hour day", kCentral, {2026, 3, 29, 0, 30}, {2026, 3, 30, 0, 1}, true},
        {"clock moved back", kUtc, {2026, 1, 10, 12}, {2026, 1, 9, 12}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShopGame game(c.zone);
        game.SetNow(c.first);
        game.OpenShop(ShopType::TimeCards);
        const std::string firstDay = game.store().GetString(ShopManager::kDailyDateKey);
        // A copy, so that it still holds the first day's draw after the shop opens again.
        const auto keys = game.shop().dailyCardKeys;
        for (const std::string& key : keys)
            EXPECT_FALSE(key.empty());
        // A mark to see whether the cards were drawn anew.
        game.shop().PurchasedDailyCard(keys[1]);
        ASSERT_TRUE(game.shop().IsPurchasedDailyCard(keys[1]));
        game.CloseShop();

        game.SetNow(c.second);
        game.OpenShop(ShopType::TimeCards);
        // When the cards are kept the old date stays too, even with the clock set back: it remains
        // the 10th although the clock says the 9th.
        EXPECT_EQ(game.store().GetString(ShopManager::kDailyDateKey),
                  c.renewed ? ShopManager::LocalDate() : firstDay);
        // One byte for each card, in the order of the keys. The middle one was set above, so it
        // survives only if nothing was renewed.
        const engine::Bytes marks = game.store().GetBytes(ShopManager::kDailyPurchasedKey);
        ASSERT_EQ(marks.size(), 3u);
        EXPECT_EQ(marks[1] != 0, !c.renewed);
        // Keys are compared only where the cards must stay. After a renewal the test does not
        // demand different heroes; the cleared mark is the proof there.
        if (!c.renewed) EXPECT_EQ(game.shop().dailyCardKeys, keys);
    }
}

TEST(ShopDaily, AnUnreadableDateRenewsTheCards) {
    // The date 2026-02-30 has the right shape but does not exist. Taken as a real date it would
    // lie ahead of 10 January, and the old cards would be kept as they are when the clock is moved
    // back.
    for (const char* stored : {"garbage", "2026-02-30", "", "2026-1-5"}) {
        SCOPED_TRACE(stored);
        ShopGame game;
        game.SetNow({2026, 1, 10, 8});
        // The state is seeded before the shop opens, since opening is what compares the dates. All
        // three marks are set, so three zeros afterwards can only come from a renewal.
        game.store().SetString(ShopManager::kDailyDateKey, stored);
        for (int i = 0; i < 3; ++i)
            game.store().SetString(ShopManager::kDailyCardKey + std::to_string(i), "SheepPike");
        game.store().SetBytes(ShopManager::kDailyPurchasedKey, engine::Bytes{1, 1, 1});
        game.OpenShop(ShopType::TimeCards);
        EXPECT_EQ(game.store().GetString(ShopManager::kDailyDateKey), "2026-01-10");
        EXPECT_EQ(game.store().GetBytes(ShopManager::kDailyPurchasedKey), (engine::Bytes{0, 0, 0}));
    }
}

TEST(ShopDaily, PricesFollowTheTierAndTheCountdownRunsToMidnight) {
    ShopGame game(kCentral);
    // This is 19:30 UTC; the countdown checked below goes by the local clock.
    game.SetNow({2026, 7, 10, 21, 30});
    game.OpenShop(ShopType::TimeCards);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::string& key = game.shop().dailyCardKeys[i];
        const int tier = game.heroes().FindByKey(key)->Tier;
        EXPECT_GE(game.heroes().FindByKey(key)->Book, 1);
        // Checks both ways: the first two cards must hold tiers 5 to 8, and the third must fall
        // outside them. A tier 6 hero on the first card costs 600, and a tier 9 hero on the third
        // costs 180.
        EXPECT_EQ(tier >= 5 && tier <= 8, i < 2);
        EXPECT_EQ(game.Daily(i).costValue, i < 2 ? tier * 100 : tier * 20);
        EXPECT_EQ(game.Daily(i).itemValue, 10);
        EXPECT_EQ(game.Daily(i).itemName, key);
        EXPECT_EQ(game.store().GetString(ShopManager::kDailyCardKey + std::to_string(i)), key);
    }
    // From 21:30 to local midnight two and a half hours are left; to midnight UTC it would be
    // 04:30:00.
    EXPECT_EQ(game.Text(game.shop().dailyCreaturesTimeText), Row(95) + " - 02:30:00");
    // A key that is not among the daily cards is answered with false or an empty optional.
    EXPECT_FALSE(game.shop().IsPurchasedDailyCard("NoSuchHero"));
    EXPECT_FALSE(game.shop().GetDailyCreatureShopCard("NoSuchHero").has_value());
    // The marks live in the store alone, the date and keys also in the save file.
    EXPECT_TRUE(PlayerData::saveString().Contains(ShopManager::kDailyDateKey));
    EXPECT_FALSE(PlayerData::saveString().Contains(ShopManager::kDailyPurchasedKey));
}

// ---------------------------------------------------------------- sections, badge, event 22, back key

TEST(ShopManager, OpensTheSectionNamedAndTitleForAnyOtherName) {
    struct Case {
        const char* name;
        ShopType section;
    };
    for (const Case& c :
         {Case{"Gold", ShopType::Gold}, Case{"Spell", ShopType::Spell}, Case{"Ticket", ShopType::Ticket},
          Case{"Nonsense", ShopType::Title}, Case{"gold", ShopType::Title}}) {
        SCOPED_TRACE(c.name);
        ShopGame game;
        // Drops what building the scene may have logged, so the list at the end holds this one
        // opening.
        game.ClearLogs();
        game.shop().Open(std::string_view(c.name));
        game.driver.StepFrames(2);
        // The y of a rect is its lower edge, so y plus height is the top. The chosen section must
        // be scrolled until its top meets the top of the view, within one unit.
        const engine::Rect view = engine::GetRectTransform(game.shop().scrollRect->gameObject())->worldRect();
        const engine::Rect section = game.shop().list[static_cast<size_t>(c.section)]->worldRect();
        EXPECT_NEAR(section.y + section.height, view.y + view.height, 1.0f);
        // The log names the section that was opened, not the name asked for: both Nonsense and
        // gold, which differs from Gold in case alone, are logged as Title.
        EXPECT_EQ(game.ShopsOpened(), std::vector<std::string>{EnumName(c.section)});
    }
}

TEST(ShopManager, EnablingClearsTheShopBadgeAndEvent22WaitsUntilItCanStart) {
    ShopGame game;
    game.SetTalk(22, {{"Talk", "shop"}});
    game.player().SetBadge(CHECKBADGE::idleShopMenu);
    // The switch at 0 means that the shop's event has yet to run; it turns to 1 once the event
    // starts.
    game.player().SetPlaySwitch(PLAYSWITCH::ShopMenu, 0);
    TalkManager::isPlay() = true;  // another event plays: 22 is refused
    game.OpenShop();
    EXPECT_EQ(game.player().GetBadge(CHECKBADGE::idleShopMenu), 0);
    // The refused start must leave the switch at 0. Were it set here, the reopening below would
    // not try event 22 again and the player would never see it.
    EXPECT_EQ(game.player().GetPlaySwitch(PLAYSWITCH::ShopMenu), 0);
    EXPECT_FALSE(TalkManager::Instance()->IsCompleted(22));
    TalkManager::isPlay() = false;
    // Closed and opened again because the attempt is made when the shop becomes enabled, not when
    // the other event ends.
    game.CloseShop();
    game.OpenShop();
    EXPECT_EQ(game.player().GetPlaySwitch(PLAYSWITCH::ShopMenu), 1);
    EXPECT_TRUE(TalkManager::isPlay());
}

// ---------------------------------------------------------------- content

TEST(ShopContent, TheTableIsCheckedForKnownKeysPricesAndDailyCards) {
    ShopGame game;
    // A copy of the loaded table. Each case damages a further copy, so no fault carries over to
    // the next case.
    const ShopTable sound = ShopData::Instance()->table;
    EXPECT_EQ(CheckShopTable(sound, &game.heroes(), &game.boxes()), "");
    struct Case {
        const char* what;
        std::function<void(ShopTable&)> damage;
        const char* problem;
    };
    // Returns a reference into the table passed in, so an assignment through it changes that
    // table. An unknown section name throws and fails the test, since there is no card to refer
    // to.
    auto card = [](ShopTable& t, const char* section, size_t i) -> ShopCardData& {
        for (ShopSectionData& s : t.sections)
            if (s.section == section) return s.cards[i];
        throw std::runtime_error("no section");
    };
    // Each row breaks one rule of a table that has just passed the check, so the message found
    // must come from that damage. The messages are matched by a part of their text.
    const Case cases[] = {
        {"a price of 0", [&](ShopTable& t) { card(t, "Gold", 0).price = 0; }, "has the price 0"},
        {"a cash price", [&](ShopTable& t) { card(t, "Gold", 0).costType = "Cash"; },
         "which the shop does not take"},
        {"an unknown cost", [&](ShopTable& t) { card(t, "Gold", 0).costType = "Gems"; }, "unknown cost type"},
        {"an unknown type", [&](ShopTable& t) { card(t, "Gold", 0).type = "Thing"; }, "unknown type"},
        {"an unknown box", [&](ShopTable& t) { card(t, "Box", 0).item = "ShopBox99"; },
         "which boxes.json has not"},
        {"a spell of no name", [&](ShopTable& t) { card(t, "Spell", 0).item = "Teleport"; },
         "names no spell"},
        {"an unknown currency", [&](ShopTable& t) { card(t, "Gold", 0).item = "Diamond"; },
         "unknown currency"},
        {"a daily card in gold", [&](ShopTable& t) { card(t, "TimeCards", 1).costType = "Gold"; },
         "not in crystals or soul stones"},
        {"two daily cards",
         [&](ShopTable& t) {
             for (ShopSectionData& s : t.sections)
                 if (s.section == "TimeCards") s.cards.pop_back();
         },
         "not 3"},
        {"an unknown section", [&](ShopTable& t) { t.sections[0].section = "Bargains"; },
         "names no shop section"},
        {"a section twice", [&](ShopTable& t) { t.sections[1].section = t.sections[0].section; },
         "comes twice"},
        {"nothing granted", [&](ShopTable& t) { card(t, "Ticket", 0).amount = 0; }, "grants 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShopTable table = sound;
        c.damage(table);
        EXPECT_NE(CheckShopTable(table, &game.heroes(), &game.boxes()).find(c.problem), std::string::npos)
            << CheckShopTable(table, &game.heroes(), &game.boxes());
    }
    // The weekend and starter boxes follow the shop boxes, whose places stay.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(game.boxes().FindByIndex(i)->Key, "Box" + std::to_string(i + 1));
    for (const char* key : {"StartBox", "WKBox1", "WKBox2", "WKBox3"})
        EXPECT_NE(game.boxes().FindByKey(key), nullptr) << key;
    // The daily cards need heroes of chapter 1 or more in tiers 5 to 9.
    std::erase_if(game.heroes().heroDB, [](const SHeroDB& r) { return r.Tier == 9 && r.Book >= 1; });
    EXPECT_NE(CheckShopTable(sound, &game.heroes(), &game.boxes()).find("tier 9"), std::string::npos);
}

// ---------------------------------------------------------------- a shopping day

TEST(ShopScenario, AShoppingDayAndTheNext) {
    // One game runs through all the purchases, so each balance below builds on the one before it.
    ShopGame game;
    game.SetNow({2026, 1, 6, 10});  // a Tuesday
    game.player().SetGold(0);
    game.player().SetCristal(1000);
    game.player().SetSoulStone(5000);
    game.OpenShop();
    // The label in the shop's own header, kept to show that an open shop follows the player's
    // balance.
    engine::Text* goldCount = engine::GetRectTransform(game.shop().gameObject())
                                  ->Find("Header/icon_goldText")
                                  ->gameObject()
                                  ->GetComponent<engine::Text>();
    EXPECT_EQ(goldCount->text, "0");

    // Crystals for gold: tap, confirm.
    ShopItemCard& gold = game.Card(ShopType::Gold, "Gold0");
    gold.DoBuy();
    gold.DoBuyOK();
    game.driver.StepFrames(1);
    EXPECT_EQ(game.player().Gold(), 1000);
    // The card takes 10 crystals and gives 1000 gold.
    EXPECT_EQ(game.player().Cristal(), 990);
    EXPECT_EQ(goldCount->text, "1,000");  // seen at once in the shop's counts

    // A daily hero for soul stones, through the hero detail.
    ShopItemCard& daily = game.Daily(0);
    // Key and price are noted before the purchase, so the checks afterwards do not depend on what
    // the card holds by then.
    const std::string hero = daily.itemName;
    const int price = daily.costValue;
    daily.DoBuy();
    // Tapping a daily card leads to the hero detail, and the purchase is made and confirmed there
    // instead of on the card.
    HeroInfoManager* detail = engine::FindObjectOfType<HeroInfoUI>(true)->manager.get();
    detail->DoBuy();
    detail->DoBuyOK();
    EXPECT_EQ(game.player().SoulStone(), 5000 - price);
    EXPECT_TRUE(game.shop().IsPurchasedDailyCard(hero));

    // An advert for crystals.
    ShopItemCard& advert = game.Card(ShopType::Cristal, "Cristal0");
    advert.DoBuy();
    // Stands in for the advert service reporting that the video was watched. The reward comes with
    // this message: 990 + 5 = 995 crystals.
    advert.gameObject()->BroadcastMessage("BuySuccess");
    EXPECT_EQ(game.player().Cristal(), 995);
    game.CloseShop();

    // The next day, a minute after midnight.
    game.SetNow({2026, 1, 7, 0, 1});
    // The new day must clear the purchase marks, unlock the daily card and free the advert card
    // again, although only about 14 hours have passed.
    game.OpenShop();
    game.driver.StepSeconds(2);
    EXPECT_EQ(game.store().GetString(ShopManager::kDailyDateKey), "2026-01-07");
    EXPECT_EQ(game.store().GetBytes(ShopManager::kDailyPurchasedKey), (engine::Bytes{0, 0, 0}));
    EXPECT_FALSE(Shown(game.Daily(0).lockUI));
    EXPECT_LE(game.Card(ShopType::Cristal, "Cristal0").GetWaitTime(), 0);
    EXPECT_FALSE(Shown(game.Card(ShopType::Cristal, "Cristal0").lockUI));
    EXPECT_TRUE(game.SectionShown(ShopType::StarterBox));  // 48 hours run until the day after
    // The offer began on the 6th at 10:00 and ends on the 8th at 10:00. At 00:01:00 on the 7th
    // 33:59:00 are left, and the two seconds stepped above bring it to 33:58:58.
    EXPECT_EQ(game.Text(game.shop().starterTimeText), "End in - 33:58:58");
    // Neither the change of day nor the reopening may touch the balances.
    EXPECT_EQ(game.player().Gold(), 1000);
    EXPECT_EQ(game.player().Cristal(), 995);
}

TEST(ShopManager, TheBackKeyHidesTheShopOutsideTheResearchBoard) {
    for (StageMode mode : {StageMode::Research, StageMode::IdleBattle, StageMode::StageBattle}) {
        SCOPED_TRACE(EnumName(mode));
        ShopGame game;
        game.player().SetPlaySwitch(PLAYSWITCH::ShopMenu, 1);  // no shop event over the shop
        // Set before the shop opens, so that the window is already in this mode when the key
        // comes.
        game.stages().mode = mode;
        game.OpenShop();
        game.driver.PressBack();
        game.driver.StepFrames(2);
        // Only the research board keeps the shop open; in the two battle modes the same key hides
        // it.
        EXPECT_EQ(game.shop().gameObject()->activeSelf(), mode == StageMode::Research);
    }
}

TEST(ShopManager, TheBackKeyClosesTheSpellInfoAndHidesTheBoxPopupFirst) {
    ShopGame game;
    game.player().SetPlaySwitch(PLAYSWITCH::ShopMenu, 1);  // no shop event over the shop
    // In this mode the back key hides a shop that has nothing above it, so a shop still active
    // afterwards shows that the press was used up by the window on top.
    game.stages().mode = StageMode::IdleBattle;
    game.OpenShop();
    SkillInfo* info = SkillInfo::Find();
    info->Open(Skill::Link);
    game.driver.StepFrames(1);
    game.driver.PressBack();
    game.driver.StepFrames(2);
    EXPECT_FALSE(Shown(info->frameRect));
    EXPECT_TRUE(game.shop().gameObject()->activeSelf());

    // The same again for the box popup: one press, one window closed.
    ShopBoxInfo* box = ShopBoxInfo::instance();
    box->Open("ShopBox2", &game.Card(ShopType::Box, "ShopBox20"));
    game.driver.StepFrames(1);
    game.driver.PressBack();
    game.driver.StepFrames(2);
    EXPECT_FALSE(Shown(box->frameRect));
    EXPECT_TRUE(game.shop().gameObject()->activeSelf());
}
