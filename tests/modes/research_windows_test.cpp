// The research board's windows: the board tally, the list and reset windows with their price, and the
// new-card window with its advert copy.
#include <gtest/gtest.h>

#include "screens/open_box.h"
#include "services/ad_manager.h"
#include "tests/modes/research_fixture.h"

using researchtest::ResearchGame;
using screenstest::Shown;
using screenstest::TextOf;

namespace {

// Counts the "Refresh" messages the new-card window sends when it closes.
class RefreshCounter : public engine::Component {
  public:
    // The handler captures this, so the counter has to stay at one address while messages can
    // arrive. Here the game object created in CountRefreshes holds it.
    RefreshCounter() {
        RegisterMessage("Refresh", std::function<void()>([this] { ++refreshed; }));
    }
    int refreshed = 0;
};

// Points the window's playManager at a fresh receiver object, so "Refresh" lands in the counter
// instead of on the object that was wired there. Call it before the action under test, since
// messages sent earlier are not counted.
RefreshCounter* CountRefreshes(ResearchSelectManager& window) {
    auto* counter = engine::GameObject::Create("Receiver")->AddComponent<RefreshCounter>();
    window.playManager = counter->gameObject();
    return counter;
}

// A board of the research squad's SheepFarmer (tier 1), SheepMilita (tier 2, twice) and SheepPike (tier
// 5), with a TideSheep of tier 2 that is not in the squad, ahead of them in the search order.
void PlaceTallyBoard(ResearchGame& game) {
    // Fill clears all sixteen cells first, so nothing the seeded start dealt can add to the tally,
    // and leaves the value 1 in cell 0.
    game.Fill({1});
    BlockManager& board = game.board();
    // The second argument is the cell, column + 4 x row. Cells 8 and 12 lie in column 0 and cell 1
    // in column 1, so a search by columns meets TideSheep (8) before either SheepMilita (12, then
    // 1). A search by rows would meet the SheepMilita in cell 1 first, which is how this layout
    // tells the two orders apart.
    board.AddNewBlock("SheepMilita", 1);
    board.AddNewBlock("SheepPike", 5);
    board.AddNewBlock("TideSheep", 8);
    board.AddNewBlock("SheepMilita", 12);
    board.AddNewBlock("SheepFarmer", 15);
    game.Settle();
}

// Run through Open's beforeTab hook: the menu has loaded by then, so player data exists, and the
// squad is filled before the tab shows. TideSheep is left out on purpose, as the tests need a hero
// on the board that the squad lacks.
void FoundTallySquad(ResearchGame& game) {
    for (const char* key : {"SheepFarmer", "SheepMilita", "SheepPike"})
        game.Found(key);
}

// Keeps key and amount in their order, so comparing two results checks the sequence of the tally
// as well as its counts.
std::vector<std::pair<std::string, int>> Records(const std::vector<Inventory>& tally) {
    std::vector<std::pair<std::string, int>> out;
    for (const Inventory& r : tally)
        out.emplace_back(r.key, r.amount);
    return out;
}

}  // namespace

TEST(ResearchWindows, TheTallyCountsTierByTierColumnByColumnAndTheListShowsTheSquadsCounts) {
    ResearchGame game;
    game.Open([&] { FoundTallySquad(game); });
    PlaceTallyBoard(game);
    // Tier 1 comes first, then both tier 2 heroes in search order, then tier 5. The two
    // SheepMilita merge into one entry of amount 2.
    const std::vector<std::pair<std::string, int>> expected = {
        {"SheepFarmer", 1}, {"TideSheep", 1}, {"SheepMilita", 2}, {"SheepPike", 1}};
    EXPECT_EQ(Records(TallyBoardHeroes(&game.board())), expected);

    ResearchListManager& list = game.list();
    game.research().DoCollectList();
    game.driver.StepFrames(1);
    EXPECT_EQ(Records(list.heros), expected);
    ASSERT_NE(list.GetHero("SheepMilita"), nullptr);
    EXPECT_EQ(list.GetHero("SheepMilita")->amount, 2);
    // An index counts tally entries, not tiers: 3 is the fourth and last entry, the tier 5
    // SheepPike. Indexes 4 and -1 fall just outside and give null, as does a key that is not on
    // the board.
    EXPECT_EQ(list.GetHero(3)->key, "SheepPike");
    EXPECT_EQ(list.GetHero(4), nullptr);
    EXPECT_EQ(list.GetHero(-1), nullptr);
    EXPECT_EQ(list.GetHero("WindDragon"), nullptr);
    struct Card {
        int tier;
        const char* key;  // "" for a back
        const char* count;
    };
    // Cards stand by tier, at index tier - 1, and show the squad's hero. Tier 2 therefore reads
    // SheepMilita with 2, although TideSheep shares that tier on the board. Tiers 3 and 11 have no
    // squad hero and show a back without a count.
    for (const Card& c : {Card{1, "SheepFarmer", "1"}, Card{2, "SheepMilita", "2"}, Card{3, "", ""},
                          Card{5, "SheepPike", "1"}, Card{11, "", ""}}) {
        SCOPED_TRACE("tier " + std::to_string(c.tier));
        CardControll& card = *list.cards[static_cast<size_t>(c.tier - 1)];
        EXPECT_EQ(card.key, c.key);
        EXPECT_EQ(Shown(card.cardBack), std::string(c.key).empty());
        EXPECT_EQ(Shown(card.cardCountUI), std::string(c.count) != "");
        if (Shown(card.cardCountUI)) EXPECT_EQ(TextOf(card.cardCountText), c.count);
    }

    // The reset window lists exactly the board's heroes.
    game.reset().DoOpen();
    game.driver.StepFrames(1);
    // Runs over all card slots, not just the four filled ones, so a slot left visible past the end
    // of the tally fails too.
    for (size_t i = 0; i < game.reset().cards.size(); ++i) {
        CardControll& card = *game.reset().cards[i];
        EXPECT_EQ(Shown(card.gameObject()), i < expected.size()) << i;
        if (i < expected.size()) {
            EXPECT_EQ(card.key, expected[i].first);
            EXPECT_EQ(TextOf(card.cardCountText), std::to_string(expected[i].second));
        }
    }
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(game.errors.empty()) << game.errors.front();
}

TEST(ResearchWindows, ARestartCostsFiveHundredSoulStonesAndMovesTheBoardIntoTheInventory) {
    struct Case {
        int soulStones;
        bool throughList;
    };
    // 499 is one short of the price and 500 meets it exactly. Both windows get both amounts,
    // because each has its own confirm path.
    for (const Case& c : {Case{499, true}, Case{499, false}, Case{500, true}, Case{500, false}}) {
        SCOPED_TRACE(std::to_string(c.soulStones) +
                     (c.throughList ? " in the list" : " in the reset window"));
        ResearchGame game;
        game.Open([&] { FoundTallySquad(game); });
        PlaceTallyBoard(game);
        game.player().SetSoulStone(c.soulStones);
        // Saving first makes the stored string match the board as placed. The unpaid cases compare
        // with it to show that nothing was written, the paid ones to show that a new board was.
        game.research().SaveAll();
        const BoardValues board = game.board().Values();
        const std::string saved = game.store().GetString("research.blocks");
        // Owned amounts are read rather than assumed, since Found adds a copy only for a hero not
        // yet owned.
        std::map<std::string, int> before;
        for (const char* key : {"SheepFarmer", "TideSheep", "SheepMilita", "SheepPike"})
            before[key] = InvenData::GetAmount(key);
        game.ClearLogs();

        const bool pays = c.soulStones >= 500;
        if (c.throughList) {
            game.research().DoCollectList();
            game.driver.StepFrames(1);
            // The list shows a lock when the price can't be met, yet DoRestart still brings up its
            // confirm button. The refusal at 499 therefore has to come from DoRestartOK.
            EXPECT_EQ(Shown(game.list().buttonLock), !pays);
            game.list().DoRestart();
            EXPECT_TRUE(Shown(game.list().buttonOK));
            EXPECT_FALSE(Shown(game.list().completeUI));
            game.list().DoRestartOK();
        } else {
            game.reset().DoOpen();
            game.driver.StepFrames(1);
            EXPECT_EQ(Shown(game.reset().buttonNO), !pays);
            game.reset().DoReset();
            EXPECT_EQ(Shown(game.reset().buttonOK), pays);
            // Called even at 499, where the confirm button is hidden, so the method itself must
            // refuse and not rely on the button being out of reach.
            game.reset().DoResetOK();
        }

        if (!pays) {
            EXPECT_EQ(game.player().soulStone, 499);
            EXPECT_EQ(game.board().Values(), board);
            EXPECT_EQ(game.store().GetString("research.blocks"), saved);
            EXPECT_EQ(game.player().GetDecSlotKey(3, 2), "SheepMilita");
            for (const auto& [key, amount] : before)
                EXPECT_EQ(InvenData::GetAmount(key), amount) << key;
            EXPECT_TRUE(game.currencyLogs().empty());
            continue;
        }
        EXPECT_EQ(game.player().soulStone, 0);
        EXPECT_FALSE(Shown(game.list().gameObject()));
        EXPECT_FALSE(Shown(game.reset().gameObject()));
        const std::map<std::string, int> gained = {
            {"SheepFarmer", 1}, {"TideSheep", 1}, {"SheepMilita", 2}, {"SheepPike", 1}};
        // The gain follows the board, not the squad: TideSheep returns a copy too, and SheepMilita
        // returns two.
        for (const auto& [key, amount] : gained)
            EXPECT_EQ(InvenData::GetAmount(key), before[key] + amount) << key;
        ASSERT_EQ(game.currencyLogs().size(), 1u);
        EXPECT_EQ(game.currencyLogs()[0].type, "SoulStone");
        EXPECT_EQ(game.currencyLogs()[0].label, "연구 리셋");
        EXPECT_EQ(game.currencyLogs()[0].value, -500);
        EXPECT_EQ(game.currencyLogs()[0].total, 0);
        // A new research: an empty squad, a new board, saved.
        for (int tier = 1; tier <= 11; ++tier)
            EXPECT_EQ(game.player().GetDecSlotKey(3, tier), "") << tier;
        // The hero manager's own slot is checked beside the player data, so both views of the
        // squad must have been emptied.
        EXPECT_EQ(game.heroes().GetHeroSlotKey(2), "");
        ASSERT_TRUE(game.driver.StepUntil([&] { return game.board().isPlay; }, 600));
        game.Settle();
        int tiles = 0;
        // A total of exactly one tile, with no value above 1, tells a fresh start from the old
        // board, which held five placed heroes.
        for (int v : game.board().Values()) {
            tiles += v > 0 ? 1 : 0;
            EXPECT_LE(v, 1);
        }
        EXPECT_EQ(tiles, 1);
        EXPECT_NE(game.store().GetString("research.blocks"), saved);
        EXPECT_EQ(game.board().GetBackUpCount(), 0);
    }
}

TEST(ResearchWindows, TheNewCardWindowGrantsAFirstCopyOnlyToAHeroNotOwned) {
    struct Case {
        const char* key;
        int before;
        int after;
    };
    ResearchGame game;
    game.Open();
    ResearchSelectManager& window = game.select();
    for (const Case& c : {Case{"SheepFarmer", 1, 1}, Case{"TideSheep", 0, 1}}) {
        SCOPED_TRACE(c.key);
        // Both cases share one game, so the window is hidden first. Otherwise the second case
        // would find it open from the first, and Shown would prove nothing.
        window.gameObject()->SetActive(false);
        ASSERT_EQ(InvenData::GetAmount(c.key), c.before);
        EXPECT_TRUE(window.SetCard(0, c.key, 0));
        EXPECT_EQ(InvenData::GetAmount(c.key), c.after);
        EXPECT_TRUE(Shown(window.gameObject()));
        EXPECT_EQ(window.cards[0]->key, c.key);
        EXPECT_EQ(TextOf(window.cards[0]->levelText), "x1");
    }
    // An empty key is refused: SetCard returns false and the object of that slot stays hidden.
    EXPECT_FALSE(window.SetCard(1, "", 0));
    EXPECT_FALSE(Shown(window.cardObjects[1]));
}

TEST(ResearchWindows, TheAdvertButtonShowsOnlyOnTheResearchBoardWithAVideoReady) {
    struct Case {
        StageMode mode;
        bool videoLoads;
        bool shown;
    };
    for (const Case& c : {Case{StageMode::Research, true, true}, Case{StageMode::Research, false, false},
                          Case{StageMode::IdleBattle, true, false}}) {
        SCOPED_TRACE(std::string(EnumName(c.mode)) + (c.videoLoads ? " with a video" : " without a video"));
        ResearchGame game;
        // The load failure is set before the tab opens, and the wait afterwards gives a rewarded
        // video time to load.
        game.Open([&] {
            kits::Services::Get().localAdvertising()->SetLoadFails(kits::LocalAdvertising::Kind::Rewarded,
                                                                   !c.videoLoads);
        });
        game.driver.StepSeconds(1.5);
        // Changed after the research board is already playing, so the third case differs from the
        // first in the mode alone.
        game.stages().mode = c.mode;
        game.select().SetCard(0, "SheepFarmer", 0);
        EXPECT_EQ(Shown(game.select().adButton), c.shown);
    }
}

TEST(ResearchWindows, AWatchedVideoPaysOneMoreCopyOncePerCardShown) {
    ResearchGame game;
    game.Open();
    game.driver.StepSeconds(1.5);
    ResearchSelectManager& window = game.select();
    RefreshCounter* counter = CountRefreshes(window);
    // Showing the card already grants the first copy of TideSheep (0 to 1). The watched video then
    // brings it to 2.
    window.SetCard(0, "TideSheep", 0);
    ASSERT_TRUE(Shown(window.adButton));
    game.driver.StepSeconds(0.5);  // the window has grown into place
    game.Click("ResearchCanvas/ResearchSelect/Frame/ADButton");
    ASSERT_TRUE(game.driver.StepUntil([&] { return !Shown(window.gameObject()); }, 600));
    EXPECT_EQ(InvenData::GetAmount("TideSheep"), 2);
    EXPECT_EQ(counter->refreshed, 1);
    EXPECT_TRUE(OpenBoxManager::isPlay());
    EXPECT_EQ(OpenBoxUI::Instance()->manager->draw.info, "카드 구매");

    // A second message for the same card pays nothing.
    window.BuySuccess();
    EXPECT_EQ(InvenData::GetAmount("TideSheep"), 2);
    EXPECT_EQ(counter->refreshed, 1);
    // The next card shown can be paid again.
    window.SetCard(0, "TideSheep", 0);
    // SetCard arms the payment again. TideSheep is owned by now, so showing it adds nothing and
    // BuySuccess alone takes 2 to 3.
    window.BuySuccess();
    EXPECT_EQ(InvenData::GetAmount("TideSheep"), 3);
    EXPECT_EQ(counter->refreshed, 2);
}

TEST(ResearchWindows, TheFreeCardAndADialogueCloseTheWindowAndOnlyTheFreeCardRefreshes) {
    ResearchGame game;
    game.Open();
    ResearchSelectManager& window = game.select();
    RefreshCounter* counter = CountRefreshes(window);
    window.SetCard(0, "SheepFarmer", 0);
    game.driver.StepFrames(1);
    // Opening a dialogue hides the window without sending "Refresh", so the count is still 0 when
    // the free card is tried next.
    ASSERT_TRUE(TalkManager::Instance()->DoOpen(15));
    game.driver.StepFrames(1);
    EXPECT_FALSE(Shown(window.gameObject()));
    EXPECT_EQ(counter->refreshed, 0);
    TalkManager::Instance()->DoClose();

    window.SetCard(0, "SheepFarmer", 0);
    game.driver.StepSeconds(0.5);
    game.Click("ResearchCanvas/ResearchSelect/Frame/FreeButton");
    EXPECT_FALSE(Shown(window.gameObject()));
    EXPECT_EQ(counter->refreshed, 1);
    // The hero was owned from the start, so taking the free card leaves the amount at 1.
    EXPECT_EQ(InvenData::GetAmount("SheepFarmer"), 1);
}

TEST(ResearchWindows, TheSecondCardIsBoughtForItsPriceInCrystals) {
    for (const int crystals : {29, 30}) {
        SCOPED_TRACE(crystals);
        ResearchGame game;
        game.Open();
        ResearchSelectManager& window = game.select();
        RefreshCounter* counter = CountRefreshes(window);
        game.player().SetCristal(crystals);
        window.SetCard(0, "SheepFarmer", 0);
        // The third argument is the price in crystals. Showing this card also grants its first
        // copy, which is why TideSheep stands at 1 without a purchase and at 2 after one.
        window.SetCard(1, "TideSheep", 30);
        EXPECT_EQ(TextOf(window.costText), "30");
        game.driver.StepSeconds(0.5);
        game.ClearLogs();
        game.Click("ResearchCanvas/ResearchSelect/Frame/Card1/ChangeButton");
        const bool paid = crystals >= 30;
        EXPECT_EQ(game.player().cristal, paid ? 0 : crystals);
        EXPECT_EQ(InvenData::GetAmount("TideSheep"), paid ? 2 : 1);
        // With 29 crystals the click changes nothing: the window stays open, the crystals stay and
        // no "Refresh" goes out. With 30 the balance ends at 0.
        EXPECT_EQ(Shown(window.gameObject()), !paid);
        EXPECT_EQ(counter->refreshed, paid ? 1 : 0);
        if (paid) {
            ASSERT_EQ(game.currencyLogs().size(), 1u);
            // A bought card is logged under the same label as a board restart, so the label alone
            // does not tell the two apart.
            EXPECT_EQ(game.currencyLogs()[0].label, "연구 리셋");
        }
    }
}
