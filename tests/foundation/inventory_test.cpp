/*
 * Checks how the inventory takes in, counts, saves and reloads what the player owns. The tests
 * call the static functions of InvenData on a PlayerGame, often after loading its player, because
 * that load puts in the starter heroes and holy stones. They then compare the entries in memory
 * with the text or end times in the game's store, and in places with the copies meant for the save
 * file. Badges and currencies are read from the player, since an added item can change those too.
 * The last test swaps in a store that refuses writes and looks for the logged errors.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/storage/preferences.h"
#include "foundation/json_helper.h"
#include "screens/talk_manager.h"
#include "tests/foundation/player_fixture.h"

using testgame::Earn;
using testgame::PlayerGame;

namespace {

// Returns the keys in list order, so comparing the result with an expected list also finds wrong
// order and duplicates.
std::vector<std::string> Keys() {
    std::vector<std::string> keys;
    for (const auto& entry : InvenData::inventories())
        keys.push_back(entry->key);
    return keys;
}

// A store that refuses every value.
class RefusingStore final : public engine::PreferenceStore {
  public:
    bool HasKey(std::string_view) const override { return false; }
    bool DeleteKey(std::string_view) override { return false; }
    bool DeleteAll() override { return false; }

  protected:
    // Returning false reports the write as failed. The last test of this group relies on that
    // answer turning into a logged error.
    bool Write(std::string_view, engine::PreferenceKind, engine::ByteView) override { return false; }
    std::optional<Value> Read(std::string_view) const override { return std::nullopt; }
};

}  // namespace

TEST(Inventory, AFreshLoadGuaranteesTheStarterHeroesAndTheHolyStones) {
    PlayerGame game;
    game.player().Load();
    // The starter heroes come first, then HolyStone1 to HolyStone6. With ten heroes that makes the
    // 16 entries counted again after a damaged list.
    std::vector<std::string> expected(std::begin(InvenData::kStarterHeroes),
                                      std::end(InvenData::kStarterHeroes));
    for (int i = 1; i <= 6; ++i)
        expected.push_back("HolyStone" + std::to_string(i));
    EXPECT_EQ(Keys(), expected);
    for (const char* hero : InvenData::kStarterHeroes) {
        const Inventory* entry = InvenData::Find(hero);
        EXPECT_EQ(entry->amount, 1) << hero;
        // The expected tier is looked up in the hero table, so a change of the table's data does
        // not break this check.
        EXPECT_EQ(entry->tier, game.heroes().FindByKey(hero)->Tier) << hero;
        EXPECT_TRUE(entry->isNew) << hero;
    }
    // A holy stone is an entry with amount 0, while a starter hero begins with one copy.
    EXPECT_EQ(InvenData::GetAmount("HolyStone3"), 0);
    EXPECT_EQ(InvenData::invenHighTier(), 16);
    EXPECT_GT(game.player().GetBadge(CHECKBADGE::homeHeroMenu), 0);
    // The list was saved, and loading it again adds nothing.
    ASSERT_TRUE(game.store().HasKey("Inventory"));
    const std::string saved = game.store().GetString("Inventory");
    // Through the save functions, so the save file carries the heroes to a new device.
    ASSERT_TRUE(PlayerData::saveString().Contains("Inventory"));
    EXPECT_EQ(*PlayerData::saveString().Find("Inventory"), saved);
    // The second load reads the list the first one saved. If it did not recognise the guaranteed
    // entries there, they would appear twice in the keys and change the stored text.
    InvenData::Load();
    EXPECT_EQ(Keys(), expected);
    EXPECT_EQ(game.store().GetString("Inventory"), saved);
}

TEST(Inventory, CurrencyKeysGoToThePlayerAndMakeNoEntry) {
    struct Case {
        const char* key;
        // A pointer to the member lets one loop body read a different currency field for each
        // case.
        int PlayerData::*amount;
        bool logged;
    };
    const Case cases[] = {
        {"Gold", &PlayerData::gold, false},
        {"Cristal", &PlayerData::cristal, true},
        {"SoulStone", &PlayerData::soulStone, true},
        {"Ticket", &PlayerData::ticket, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Each case gets a new game, so amounts and logs of the case before cannot leak in.
        PlayerGame game;
        PlayerData& p = game.player();
        p.Load();
        // The currencies do not start at the same amount, so the check is relative: a fresh
        // player's 5 tickets become 55.
        const int before = p.*c.amount;
        // Cleared after the load, so the count below covers just the one Add. Gold is the currency
        // that leaves no log entry.
        game.ClearLogs();
        EXPECT_EQ(InvenData::Add(c.key, 50, "상자 보상"), before + 50);
        EXPECT_EQ(p.*c.amount, before + 50);
        EXPECT_EQ(InvenData::Find(c.key), nullptr);
        EXPECT_EQ(game.currencyLogs().size(), c.logged ? 1u : 0u);
        if (c.logged) EXPECT_EQ(game.currencyLogs()[0].label, "상자 보상");
    }
    // "Ticket" is never an entry, even when the stored list has one.
    PlayerGame game;
    // The stored form is a JSON array of strings, and each string is itself the JSON text of one
    // entry.
    game.store().SetString("Inventory",
                           JsonHelper::ToJson(std::vector<std::string>{R"({"key":"Ticket","amount":4})"}));
    InvenData::Load();
    EXPECT_EQ(InvenData::Find("Ticket"), nullptr);
    EXPECT_EQ(InvenData::GetCountByTier(0), 1);
}

// An item with a running time stores the moment it ends. An addition starts from the current time
// if nothing is running, and otherwise from the stored end, so time already bought is not lost.
TEST(Inventory, TimedItemsRunFromNowOrFromTheirEnd) {
    PlayerGame game;
    game.player().Load();
    const double now = game.Now();
    InvenData::Add("Timer", 3);
    EXPECT_EQ(game.store().GetDouble("Timer"), now + 300);  // whatever the count
    EXPECT_EQ(InvenData::GetAmount("Timer"), 3);
    // 100 seconds later the first timer still has 200 to run. The new 300 are added to its end,
    // giving now + 600; counting from the present would give now + 400.
    game.Jump(100);
    InvenData::Add("Timer", 3);
    EXPECT_EQ(game.store().GetDouble("Timer"), now + 600);
    EXPECT_EQ(InvenData::GetAmount("Timer"), 6);
    InvenData::Add("Healer", 1);
    // No healer was running, so it starts at the present moment, now + 100, and lasts 180 seconds.
    EXPECT_EQ(game.store().GetDouble("Healer"), now + 100 + 180);

    // Here the count does matter: 2 tickets add 2 * 86400 = 172800 seconds to the end that lies
    // 1000 seconds ahead.
    game.store().SetInt("UnlimitTicketTime", game.Now() + 1000);
    InvenData::Add("UnlimitTicket", 2);
    EXPECT_EQ(game.store().GetInt("UnlimitTicketTime"), game.Now() + 1000 + 2 * 86400);
    // An end 5 seconds in the past no longer counts. The two days start at the present, not at the
    // old end.
    game.store().SetInt("UnlimitTicketTime", game.Now() - 5);
    InvenData::Add("UnlimitTicket", 2);
    EXPECT_EQ(game.store().GetInt("UnlimitTicketTime"), game.Now() + 2 * 86400);
    // The owned amount grows with each Add, 2 + 2, whether or not the stored end had passed.
    EXPECT_EQ(InvenData::GetAmount("UnlimitTicket"), 4);
    // Each end reaches the save file as stored.
    ASSERT_TRUE(PlayerData::saveInt().Contains("UnlimitTicketTime"));
    EXPECT_EQ(*PlayerData::saveInt().Find("UnlimitTicketTime"), game.Now() + 2 * 86400);
    ASSERT_TRUE(PlayerData::saveDouble().Contains("Timer"));
    EXPECT_EQ(*PlayerData::saveDouble().Find("Timer"), now + 600);
    EXPECT_EQ(*PlayerData::saveDouble().Find("Healer"), now + 100 + 180);
}

TEST(Inventory, ABoardSkillsFirstArrivalIntroducesIt) {
    PlayerGame game;
    PlayerData& p = game.player();
    p.Load();
    // A count of 0 on an unowned key still makes an entry. This first arrival lights the badge,
    // although the amount stays 0.
    EXPECT_EQ(InvenData::Add("Undo", 0), 0);
    ASSERT_NE(InvenData::Find("Undo"), nullptr);
    EXPECT_EQ(InvenData::GetAmount("Undo"), 0);
    EXPECT_EQ(p.GetBadge(CHECKBADGE::Undo), 1);
    EXPECT_EQ(InvenData::Add("Undo", 1), 1);
    EXPECT_EQ(p.GetBadge(CHECKBADGE::Undo), 1);  // a later arrival only adds
    EXPECT_EQ(InvenData::Find("Undo")->tier, 0);
    // The badge counts the introduction and not the copies: two clones arriving together raise it
    // by 1.
    InvenData::Add("Clone", 2);
    EXPECT_EQ(p.GetBadge(CHECKBADGE::Clone), 1);
    EXPECT_EQ(p.GetBadge(CHECKBADGE::Link), 0);
}

TEST(Inventory, AmountsAddUpAndNegativeCountsNeverMakeAnEntry) {
    PlayerGame game;
    game.player().Load();
    // A negative count on an unowned key returns 0 and leaves the list as it was.
    EXPECT_EQ(InvenData::Add("Lock", -1), 0);
    EXPECT_EQ(InvenData::Find("Lock"), nullptr);
    InvenData::Add("Lock", 2);
    // On an owned key the sum is taken as it is, 2 - 5 = -3, with no stop at 0.
    EXPECT_EQ(InvenData::Add("Lock", -5), -3);  // a spend past the amount is the caller's check
    // A count of 0 on an owned entry does not save.
    game.store().DeleteKey("Inventory");
    EXPECT_EQ(InvenData::Add("Lock", 0), -3);
    EXPECT_FALSE(game.store().HasKey("Inventory"));
    InvenData::Set("Lock", 7);
    EXPECT_EQ(InvenData::GetAmount("Lock"), 7);
    EXPECT_FALSE(game.store().HasKey("Inventory"));  // Set leaves saving to its caller
    InvenData::Set("Sword", 2);                      // unowned: added
    EXPECT_EQ(InvenData::GetAmount("Sword"), 2);
    // Open makes an entry with amount 0, and Remove takes out the entry itself, so Find returns
    // null afterwards.
    InvenData::Open("Arrow");
    EXPECT_EQ(InvenData::GetAmount("Arrow"), 0);
    InvenData::Remove("Arrow");
    EXPECT_EQ(InvenData::Find("Arrow"), nullptr);
    EXPECT_EQ(InvenData::GetLevel("SheepKnight"), 1);
    // Level 0 means not owned, since an owned hero starts at level 1.
    EXPECT_EQ(InvenData::GetLevel("Nobody"), 0);
}

TEST(Inventory, HeroCopiesLightTheHeroBadgesOnceTheLevelNeedsAreMet) {
    PlayerGame game;
    PlayerData& p = game.player();
    p.Load();
    // The entry has to exist beforehand, so that the next Add tests the copy count and not the
    // arrival of a new hero.
    InvenData::Add("EmberSheep", 0);  // tier 3, owned with no copy
    // Loading the starter heroes has already raised the hero badges. Setting the 24 counters to 0
    // lets the checks below use exact numbers.
    p.checkBadges.assign(24, 0);
    InvenData::Add("Box1", 1);  // not a hero: no badge
    EXPECT_EQ(p.GetBadge(CHECKBADGE::homeHeroMenu), 0);
    InvenData::Add("EmberSheep", 1);  // one copy: level 1 needs one
    EXPECT_EQ(p.GetBadge(CHECKBADGE::homeHeroMenu), 1);
    EXPECT_EQ(p.GetBadge(CHECKBADGE::idleHeroMenu), 1);
    // Find returns a pointer to the live entry, so the level can be set in place. The next copy
    // brings exp from 1 to 2, short of the 4 that level 3 needs, and the badge stays at 1.
    InvenData::Find("EmberSheep")->level = 3;  // needs 4
    InvenData::Add("EmberSheep", 1);
    EXPECT_EQ(p.GetBadge(CHECKBADGE::homeHeroMenu), 1);
    EXPECT_EQ(InvenData::Find("EmberSheep")->exp, 2);
    // A hero not owned before lights the badge by arriving, which takes the counter from 1 to 2.
    InvenData::Add("TideSheep", 1);  // a new hero
    EXPECT_EQ(p.GetBadge(CHECKBADGE::homeHeroMenu), 2);
}

TEST(Inventory, LookupsByTierAndAFairRandomPick) {
    PlayerGame game;
    game.player().Load();
    InvenData::Add("TideSheep", 1);  // a second hero of tier 2
    EXPECT_EQ(InvenData::GetCountByTier(2), 2);
    // The second argument is a position among the entries of that tier, in list order. With two of
    // them, 0 and 1 are valid, and 2 and -1 give null.
    EXPECT_EQ(InvenData::Find(2, 0)->key, "SheepMilita");
    EXPECT_EQ(InvenData::Find(2, 1)->key, "TideSheep");
    EXPECT_EQ(InvenData::Find(2, 2), nullptr);
    EXPECT_EQ(InvenData::Find(2, -1), nullptr);
    EXPECT_EQ(InvenData::FindRandByTier(50), nullptr);
    // A fixed seed makes the 1000 picks the same in each run, so the bounds below cannot fail now
    // and then by chance.
    engine::Random::InitState(7);
    int tide = 0;
    for (int i = 0; i < 1000; ++i)
        tide += InvenData::FindRandByTier(2)->key == "TideSheep";
    // A fair pick between two heroes expects 500 with a standard deviation of about 16. The bounds
    // lie 70 away on both sides, more than four deviations, yet a clear bias would cross them.
    EXPECT_GT(tide, 430);
    EXPECT_LT(tide, 570);
}

TEST(Inventory, StoredEntriesAreReadWithTheTablesTierAndDamagedOnesKeptAside) {
    PlayerGame game;
    // One list mixes a good entry with an outdated tier, an amount of the wrong type, text that is
    // not JSON, a repeated key and a good entry at the end. The last one shows that reading goes
    // on past the damaged ones.
    const std::vector<std::string> texts = {
        R"({"key":"SheepKnight","amount":3,"tier":99,"level":2,"exp":1,"isNew":false})",
        R"({"key":"Remove","amount":"many"})",
        "not json",
        R"({"key":"SheepKnight","amount":50})",
        R"({"key":"Link","amount":2})",
    };
    const std::string stored = JsonHelper::ToJson(texts, true);
    game.store().SetString("Inventory", stored);
    InvenData::Load();
    const Inventory* knight = InvenData::Find("SheepKnight");
    // The later entry with 50 neither replaces the first nor is added to it.
    EXPECT_EQ(knight->amount, 3);  // the first entry of a key counts
    EXPECT_EQ(knight->tier, 4);    // the table's tier, not the stored one
    EXPECT_EQ(knight->level, 2);
    EXPECT_FALSE(knight->isNew);
    EXPECT_EQ(InvenData::GetAmount("Link"), 2);
    EXPECT_EQ(InvenData::Find("Remove"), nullptr);
    // Stored entries keep their place at the front, and the guaranteed ones that were missing do
    // not go before them.
    EXPECT_EQ(Keys()[0], "SheepKnight");
    // The complete stored text is kept under a second key, so what the load dropped can still be
    // recovered.
    EXPECT_EQ(game.store().GetString("Inventory.unreadable"), stored);
    EXPECT_FALSE(game.errors.empty());

    // Now the list as a whole cannot be read. The load begins again with 10 heroes and 6 stones,
    // and the text kept aside is replaced by the newer damaged one.
    game.store().SetString("Inventory", "{ not an inventory");
    InvenData::Load();
    EXPECT_EQ(InvenData::inventories().size(), 16u);  // the starter heroes and holy stones again
    EXPECT_EQ(game.store().GetString("Inventory.unreadable"), "{ not an inventory");
}

TEST(Inventory, WritesTheStoreRefusesAreLogged) {
    PlayerGame game;
    // The refusing store replaces the one the game was set up with, and the errors are cleared so
    // that just the following Adds are judged.
    game.engine().System<engine::Preferences>().Install(std::make_unique<RefusingStore>(), nullptr);
    game.errors.clear();
    // The three items fail on different saves: the list itself, an end stored as a double and an
    // end stored as an integer.
    InvenData::Add("Undo", 1, "default");
    InvenData::Add("Timer", 1, "default");
    InvenData::Add("UnlimitTicket", 1, "default");
    // The quotes belong to the search, so a key is not found as part of a longer one.
    for (const char* key : {"\"Inventory\"", "\"Timer\"", "\"UnlimitTicketTime\""}) {
        // Both parts must stand in the same message, otherwise one error could vouch for another
        // key.
        const bool logged = std::any_of(game.errors.begin(), game.errors.end(), [&](const std::string& e) {
            return e.find("could not save") != std::string::npos && e.find(key) != std::string::npos;
        });
        EXPECT_TRUE(logged) << key;
    }
}
