/*
 * Checks what the player can pay and gain for each kind of resource, and what is reported about
 * it. Most tests start from the fixed amounts of Stock, make their calls and compare what is left.
 * The currency log tests also read back the server log and the analytics events recorded by the
 * fixture, because a gain may reach both, one of them or neither. Checking, spending and adding
 * treat the kinds differently, so a kind that passes one may fail another.
 */
#include <gtest/gtest.h>

#include "tests/foundation/player_fixture.h"

using testgame::Earn;
using testgame::PlayerGame;
using testgame::Spend;

namespace {

// A player with 100 of every currency and 10 SP and AP, and no "Remove" item.
void Stock(PlayerData& p) {
    // Load comes first, so that the amounts set after it are the ones a test starts from.
    p.Load();
    p.SetGold(100);
    p.SetCristal(100);
    p.SetSoulStone(100);
    p.SetStar(100);
    p.SetTicket(100);
    p.maxSP = 10;
    p.SetSP(10);
    p.SetAP(10);
}

// The field order matters, since Of and the table of changes fill this by position: {0, -30, 0, 0,
// 0, 0, 0} means 30 crystals fewer.
struct Amounts {
    int gold, cristal, soulStone, star, ticket;
    float sp;
    int ap;
    bool operator==(const Amounts&) const = default;
};
Amounts Of(const PlayerData& p) {
    return {p.gold, p.cristal, p.soulStone, p.star, p.ticket, p.sp, p.ap};
}

}  // namespace

TEST(Prices, ChecksByKind) {
    struct Case {
        ResType type;
        int value;
        bool expected;
    };
    // Stocked kinds pass up to the amount held, so 100 gold passes and 101 fails. Cash, Inven and
    // Time pass at 99 with nothing stocked for them, while AD, Box and Subscription already fail
    // at 1.
    const Case cases[] = {
        {ResType::Gold, 100, true},      {ResType::Gold, 101, false}, {ResType::Cristal, 101, false},
        {ResType::SoulStone, 100, true}, {ResType::Star, 101, false}, {ResType::Ticket, 100, true},
        {ResType::SP, 10, true},         {ResType::SP, 11, false},    {ResType::AP, 11, false},
        {ResType::Cash, 99, true},       {ResType::Inven, 99, true},  {ResType::Time, 99, true},
        {ResType::AD, 1, false},         {ResType::Box, 1, false},    {ResType::Subscription, 1, false},
    };
    PlayerGame game;
    PlayerData& p = game.player();
    Stock(p);
    for (const Case& c : cases) {
        SCOPED_TRACE(EnumName(c.type) + " " + std::to_string(c.value));
        EXPECT_EQ(p.CheckRes(c.type, c.value), c.expected);
    }
    // GetRes answers 0 although the player holds 10 SP, so SP has to be tested with CheckRes.
    EXPECT_EQ(p.GetRes(ResType::SP), 0);
    EXPECT_TRUE(p.CheckSoulStone(100));
    EXPECT_FALSE(p.CheckTicket(101));
    // An owned item named by the price pays anything; an item owned 0 times does not.
    InvenData::Add("Remove", 1);
    EXPECT_TRUE(p.CheckRes(ResType::Box, 1, "Remove"));
    InvenData::Set("Remove", 0);
    EXPECT_FALSE(p.CheckRes(ResType::Box, 1, "Remove"));
}

TEST(Prices, UseResPaysByKindOrWithAnOwnedItem) {
    struct Case {
        const char* what;
        ResType type;
        int value;
        bool ownsItem;
        bool paid;
        Amounts change;  // added to the stock
    };
    const Case cases[] = {
        {"crystals", ResType::Cristal, 30, false, true, {0, -30, 0, 0, 0, 0, 0}},
        {"too few crystals", ResType::Cristal, 130, false, false, {}},
        {"an owned item pays instead", ResType::Cristal, 30, true, true, {}},
        {"soul stones", ResType::SoulStone, 5, false, true, {0, 0, -5, 0, 0, 0, 0}},
        {"stars", ResType::Star, 5, false, true, {0, 0, 0, -5, 0, 0, 0}},
        {"SP", ResType::SP, 4, false, true, {0, 0, 0, 0, 0, -4, 0}},
        {"AP", ResType::AP, 4, false, true, {0, 0, 0, 0, 0, 0, -4}},
        {"tickets", ResType::Ticket, 2, false, true, {0, 0, 0, 0, -2, 0, 0}},
        {"gold is paid with UseGold only", ResType::Gold, 50, false, false, {}},
        {"cash", ResType::Cash, 1, false, false, {}},
        {"adverts", ResType::AD, 1, false, false, {}},
        {"boxes", ResType::Box, 1, false, false, {}},
        {"subscriptions", ResType::Subscription, 1, false, false, {}},
        {"time", ResType::Time, 9, false, true, {}},
        {"nothing to pay", ResType::Gold, 0, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh game for each case, so that no payment carries over into the next.
        PlayerGame game;
        PlayerData& p = game.player();
        Stock(p);
        // Two items are given and one must be left: the price of 30 crystals then costs one item,
        // and the 100 crystals stay untouched.
        if (c.ownsItem) InvenData::Add("Remove", 2);
        const Amounts before = Of(p);
        EXPECT_EQ(p.UseRes(c.type, c.value, "Remove", "스킬 사용"), c.paid);
        const Amounts expected{before.gold + c.change.gold,
                               before.cristal + c.change.cristal,
                               before.soulStone + c.change.soulStone,
                               before.star + c.change.star,
                               before.ticket + c.change.ticket,
                               before.sp + c.change.sp,
                               before.ap + c.change.ap};
        EXPECT_EQ(Of(p), expected);
        EXPECT_EQ(InvenData::GetAmount("Remove"), c.ownsItem ? 1 : 0);
    }
}

TEST(Prices, UseResOfInventoryItemsSpendsWithoutATest) {
    PlayerGame game;
    PlayerData& p = game.player();
    p.Load();
    InvenData::Add("Clone", 0);
    // The spend succeeds on an amount of 0 and leaves 0 - 3 = -3. For Link, which has no entry, it
    // succeeds too but creates none.
    EXPECT_TRUE(p.UseRes(ResType::Inven, 3, "Clone", ""));
    EXPECT_EQ(InvenData::GetAmount("Clone"), -3);
    EXPECT_TRUE(p.UseRes(ResType::Inven, 3, "Link", ""));
    EXPECT_EQ(InvenData::Find("Link"), nullptr);
    // UseInven tests the amount first.
    InvenData::Add("Undo", 2);
    EXPECT_FALSE(p.UseInven("Undo", 3));
    EXPECT_TRUE(p.UseInven("Undo", 2));
    EXPECT_EQ(InvenData::GetAmount("Undo"), 0);
}

TEST(Prices, UseCurrencyKnowsNoGold) {
    PlayerGame game;
    PlayerData& p = game.player();
    Stock(p);
    // Refused with 100 gold in stock, while a price of 0 passes for the same kind.
    EXPECT_FALSE(p.UseCurrency(ResType::Gold, 10, "매일 카드 구매"));
    EXPECT_TRUE(p.UseCurrency(ResType::Gold, 0, "매일 카드 구매"));
    EXPECT_FALSE(p.UseCurrency(ResType::AP, 1, "매일 카드 구매"));
    EXPECT_TRUE(p.UseCurrency(ResType::Star, 10, "매일 카드 구매"));
    EXPECT_EQ(p.star, 90);
    EXPECT_TRUE(p.UseGold(100));
    EXPECT_FALSE(p.UseGold(1));
    EXPECT_EQ(p.gold, 0);
}

TEST(CurrencyLog, SpendsAndGainsReachTheServerLogAndAnalytics) {
    PlayerGame game;
    PlayerData& p = game.player();
    Stock(p);
    p.SetLevel(3);
    p.SetTicket(3);
    // Cleared after the setup, so that the lists compared below hold nothing from it.
    game.ClearLogs();
    game.TakePlayed();

    EXPECT_TRUE(p.UseTicket(1, "매일 카드 구매"));
    EXPECT_EQ(p.ticket, 2);
    EXPECT_TRUE(game.TakePlayed().empty());  // tickets are spent without the coin sound
    EXPECT_TRUE(p.UseCristal(30, "스킬 사용"));
    EXPECT_FALSE(game.TakePlayed().empty());
    p.AddSoulStone(25, "승리 보상");
    // Only 2 tickets are left to take, but both logs carry the full -10 that was asked for.
    p.AddTicket(-10, "모험 돌아가기 2배 보상비용");  // a negative gain is a spend, stopping at 0
    EXPECT_EQ(p.ticket, 0);
    // A gain of 0 is posted to the server log but makes no analytics event.
    p.AddCristal(0, "상자 보상");
    // This gain appears among the analytics events and not in the server log; the three gains
    // after it appear in neither.
    p.AddRes(ResType::SoulStone, 10, "");
    p.AddRes(ResType::Cristal, 10, "ignored");
    p.AddRes(ResType::Ticket, 1, "ignored");
    p.AddGold(5);

    using Log = testgame::CurrencyLog;
    EXPECT_EQ(game.currencyLogs(), (std::vector<Log>{{3, "Ticket", "매일 카드 구매", -1, 2},
                                                     {3, "Gem", "스킬 사용", -30, 70},
                                                     {3, "SoulStone", "승리 보상", 25, 125},
                                                     {3, "Ticket", "모험 돌아가기 2배 보상비용", -10, 0},
                                                     {3, "Gem", "상자 보상", 0, 70}}));
    EXPECT_EQ(game.events(), (std::vector<kits::AnalyticsEvent>{
                                 Spend("매일 카드 구매", -1, "Ticket"), Spend("스킬 사용", -30, "Gem"),
                                 Earn(25, "SoulStone"), Spend("모험 돌아가기 2배 보상비용", -10, "Ticket"),
                                 Earn(10, "SoulStone")}));
    // Soul stones come to 100 + 25 + 10 = 135, crystals to 100 - 30 + 0 + 10 = 80.
    EXPECT_EQ(p.soulStone, 135);
    EXPECT_EQ(p.cristal, 80);
}

TEST(CurrencyLog, AFailedSpendLogsNothing) {
    PlayerGame game;
    PlayerData& p = game.player();
    p.Load();
    p.SetCristal(20);
    game.ClearLogs();
    // 20 crystals do not cover 30, and a refused payment has to leave both the amount and the logs
    // alone.
    EXPECT_FALSE(p.UseRes(ResType::Cristal, 30, "Remove", "스킬 사용"));
    EXPECT_FALSE(p.UseSoulStone(1, "연구 리셋"));
    EXPECT_EQ(p.cristal, 20);
    EXPECT_TRUE(game.currencyLogs().empty());
    EXPECT_TRUE(game.events().empty());
}

TEST(Prices, AddResByKind) {
    PlayerGame game;
    PlayerData& p = game.player();
    Stock(p);
    EXPECT_TRUE(p.AddRes(ResType::Gold, 5, ""));
    // 100 - 200 stops at 0 and the call still returns true, so the result does not tell whether
    // the whole amount was applied.
    EXPECT_TRUE(p.AddRes(ResType::Star, -200, ""));
    EXPECT_TRUE(p.AddRes(ResType::AP, 50, ""));
    EXPECT_TRUE(p.AddRes(ResType::Box, 0, ""));
    EXPECT_FALSE(p.AddRes(ResType::Box, 1, ""));
    // SP cannot be added this way, although UseRes accepts it as payment.
    EXPECT_FALSE(p.AddRes(ResType::SP, 1, ""));
    EXPECT_EQ(p.gold, 105);
    EXPECT_EQ(p.star, 0);
    EXPECT_EQ(p.ap, 10);  // through the clamping setter
}
