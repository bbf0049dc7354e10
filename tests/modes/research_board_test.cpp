// The research board: its start and piles, discoveries, the save of every move, completion at value 11, and a
// game of swipes from a fixed seed against its recorded trace (tests/modes/golden; UPDATE_GOLDEN=1 records
// it again).
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "foundation/game_manager.h"
#include "foundation/heros_data.h"
#include "foundation/player_data.h"
#include "tests/modes/research_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/temp_dir.h"

using researchtest::ResearchGame;
using screenstest::Shown;

namespace {

// Indexed by tier: the first entry fills index 0, so tiers 1 to 10 look up their hero directly,
// and index 10 is WindDragon. There is no entry for tier 11, although the deck loop of the first
// test runs to 11.
const char* const kTierHeroes[] = {"",          "SheepFarmer", "SheepMilita", "SheepFootman", "SheepKnight",
                                   "SheepPike", "FlyingSheep", "WizardSheep", "SheepSiege",   "WindGolem",
                                   "WindDragon"};

// Counts the shown objects wherever they stand in the pile. The piles test then uses the count as
// an index (count - 1), which relies on the shown placeholders being the first ones of the pile.
int ShownCount(const std::vector<engine::Ref<engine::GameObject>>& pile) {
    int n = 0;
    for (const auto& go : pile)
        n += Shown(go) ? 1 : 0;
    return n;
}

// The saved board as raw text. The tests compare it just for equality, to see whether a save
// changed, so they don't depend on its format.
std::string SavedBoard() {
    return engine::Prefs::Encrypted().GetString("research.blocks");
}

}  // namespace

TEST(ResearchBoard, FirstVisitStartsANewBoardWithAnEmptySquadLedBySoul) {
    ResearchGame game;
    game.Open();
    EXPECT_EQ(game.board().maxValue, 11);
    EXPECT_EQ(engine::Time::targetFrameRate(), 40);
    // The mode is checked twice, in memory and as the text in the store, because a later start can
    // read just the stored one.
    EXPECT_EQ(game.stages().mode, StageMode::Research);
    EXPECT_EQ(game.store().GetString("StageMode"), "Research");
    EXPECT_EQ(game.stages().state, BattleState::Play);
    EXPECT_TRUE(kits::Services::Get().realtime().OfflineMode());
    EXPECT_EQ(game.heroes().GetHeroSlotKey(0), "Soul");
    for (int tier = 1; tier <= 11; ++tier)
        EXPECT_EQ(game.player().GetDecSlotKey(3, tier), "") << tier;
    // A new board: one tile of value 1, the "Soul" figure.
    int tiles = 0;
    for (int v : game.board().Values())
        tiles += v > 0 ? 1 : 0;
    EXPECT_EQ(tiles, 1);
    EXPECT_FALSE(Shown(game.list().gameObject()));
    EXPECT_FALSE(Shown(game.reset().gameObject()));
    EXPECT_FALSE(Shown(game.select().gameObject()));
    // The streamed text is evaluated just when the check fails, which means the list has an entry,
    // so front() is not reached on an empty list. The same form closes other tests here.
    EXPECT_TRUE(game.errors.empty()) << game.errors.front();
}

TEST(ResearchBoard, PilesShowTheHighestTierFoundAndWhatIsLeft) {
    struct Case {
        int highestTier;
        const char* count;
        int foundPlaceholders;
        int leftPlaceholders;
    };
    // Both ends and a middle. The placeholders don't stand one for one for the cards: with 4 of 10
    // found, 2 show in the found pile and 3 in the pile of the 6 that are left.
    const Case cases[] = {{0, "0/10", 0, 4}, {4, "4/10", 2, 3}, {10, "10/10", 4, 0}};
    ResearchGame game;
    game.Open();
    ResearchManager& r = game.research();
    for (const Case& c : cases) {
        SCOPED_TRACE("highest tier " + std::to_string(c.highestTier));
        // Reloads the slots from the player's deck 3, the research squad, before the row's heroes
        // go in. For highest tier 0 the loop below adds nothing, so the expected 0/10 rests on
        // this load alone.
        game.heroes().SetHeroSlotFromPlayerDec(3);
        for (int tier = 1; tier <= c.highestTier; ++tier)
            game.heroes().SetHeroSlot(tier, kTierHeroes[tier]);
        // The heroes were put into their slots directly, without a discovery on the board, so the
        // piles have to be rebuilt by hand before they are read.
        r.SetList();
        EXPECT_EQ(screenstest::TextOf(r.cardCountText), c.count);
        EXPECT_EQ(ShownCount(r.currentDummy), c.foundPlaceholders);
        EXPECT_EQ(ShownCount(r.nextDummy), c.leftPlaceholders);
        EXPECT_EQ(Shown(r.lastCard->gameObject()), c.highestTier > 0);
        if (c.highestTier > 0) EXPECT_EQ(r.lastCard->key, kTierHeroes[c.highestTier]);
        EXPECT_EQ(Shown(r.nextCard->gameObject()), c.leftPlaceholders > 0);
        // Checked even when the card is hidden: with all 10 found it is still expected to carry
        // tier 11, one past the last hero.
        EXPECT_EQ(r.nextCard->tier, c.highestTier + 1);
        EXPECT_EQ(screenstest::TextOf(r.nextCard->backSlotText), std::to_string(c.highestTier + 1));
        // Each top card lies on the last placeholder shown.
        if (c.leftPlaceholders > 0)
            EXPECT_EQ(
                engine::GetRectTransform(r.nextCard->gameObject())->anchoredPosition(),
                engine::GetRectTransform(r.nextDummy[c.leftPlaceholders - 1].get())->anchoredPosition());
        // The guard keeps the index from becoming -1 when no placeholder shows. For highest tier 4
        // the card has to lie on currentDummy[1], the second of the two shown.
        if (c.foundPlaceholders > 0)
            EXPECT_EQ(
                engine::GetRectTransform(r.lastCard->gameObject())->anchoredPosition(),
                engine::GetRectTransform(r.currentDummy[c.foundPlaceholders - 1].get())->anchoredPosition());
    }
}

// A merged tile of value v brings the hero of tier v - 1: two 1s make a 2 and fill slot 1, two 2s
// make a 3 and fill slot 2. The hero has to reach the slots, deck 3, the stored decks and the
// inventory in the same move, before the window is closed.
TEST(ResearchBoard, ADiscoveryJoinsTheSquadAndOpensTheNewCardWindowUnlessItIsOpen) {
    ResearchGame game;
    game.Open();
    game.Fill({1, 1});
    game.Swipe(SlideDirection::Left);
    const std::string first = game.heroes().GetHeroSlotKey(1);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(game.heroes().newAddHeroSlotIndex, 0);
    EXPECT_EQ(game.player().GetDecSlotKey(3, 1), first);
    EXPECT_NE(game.store().GetString("PlayerDecs").find(first), std::string::npos);
    EXPECT_GE(InvenData::GetAmount(first), 1);
    ResearchSelectManager& window = game.select();
    ASSERT_TRUE(Shown(window.gameObject()));
    EXPECT_EQ(window.cards[0]->key, first);
    EXPECT_FALSE(Shown(window.cardObjects[1]));

    // The window is open: the next hero found joins the squad and the window still shows the first.
    game.Fill({2, 2});
    game.board().gesture = engine::Vector2::left();
    game.Settle();
    const std::string second = game.heroes().GetHeroSlotKey(2);
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(game.player().GetDecSlotKey(3, 2), second);
    EXPECT_EQ(window.cards[0]->key, first);
    // The squad already holds two heroes, but the piles still show the count from before the first
    // discovery. They catch up when the window closes, where the same text is expected to be 2/10.
    EXPECT_EQ(screenstest::TextOf(game.research().cardCountText), "0/10");

    // Closing it refreshes the piles.
    game.driver.StepSeconds(0.5);  // the window has grown into place
    game.Click("ResearchCanvas/ResearchSelect/Frame/FreeButton");
    EXPECT_FALSE(Shown(window.gameObject()));
    EXPECT_EQ(screenstest::TextOf(game.research().cardCountText), "2/10");
    EXPECT_EQ(game.research().lastCard->key, second);
    EXPECT_TRUE(game.errors.empty()) << game.errors.front();
}

TEST(ResearchBoard, AMoveIsSavedInTheFrameItIsMadeAndComesBackWithTheTab) {
    ResearchGame game;
    game.Open();
    // Tiles of value 1 only: nothing is discovered, no window takes the next swipes.
    game.Fill({1, 0, 0, 0, 0, 0, 0, 1});
    // Gives a baseline save of the filled board, so that a difference found below comes from the
    // move and not from Fill.
    game.research().SaveBlocks();
    const std::string before = SavedBoard();
    const int moves = game.board().data.moveCount;
    game.board().gesture = engine::Vector2::left();
    // Stops at the step in which the move is counted, and the save is compared right there.
    // Settling the board first would also let a save that came late pass.
    ASSERT_TRUE(game.driver.StepUntil([&game, moves] { return game.board().data.moveCount > moves; }, 30));
    EXPECT_FALSE(game.board().isMoveBlock);
    EXPECT_NE(SavedBoard(), before);
    game.Settle();
    const BoardValues moved = game.board().Values();
    const std::string after = SavedBoard();
    // Two idle seconds after the board has settled must leave the saved text as it was.
    game.driver.StepSeconds(2.0);
    EXPECT_EQ(SavedBoard(), after);

    // A second move makes the board differ from the first one, which the check below confirms.
    // Without that, a tab that brought back the older save could pass the last comparison.
    game.Swipe(SlideDirection::Right);
    const BoardValues left = game.board().Values();
    EXPECT_NE(left, moved);
    game.LeaveTab();
    EXPECT_FALSE(game.board().gameObject()->activeSelf());
    game.ShowTab();
    EXPECT_EQ(game.board().Values(), left);
}

// The scene changed, or the app closed, well within a second of a move: the next visit has it.
TEST(ResearchBoard, AMoveIsKeptHoweverTheSceneEnds) {
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "the app closed" : "another scene");
        // Declared outside the inner block, so the folder outlives the first game and the second
        // one can read its save. A new folder for each way of ending keeps the two runs apart.
        testsupport::TempDir dir;
        BoardValues moved{};
        {
            ResearchGame game(dir.path(), {});
            game.Open();
            game.Fill({1, 0, 0, 0, 0, 0, 0, 1});
            game.research().SaveBlocks();
            // The board started again from that save: the move below and the end of the scene come in its
            // first second.
            game.research().DoStart();
            game.Settle();
            game.Swipe(SlideDirection::Left);
            moved = game.board().Values();
            // Shows that the move really happened before it is looked for in the next visit. With
            // four cells to a row, the tile of cell 7 slides left to cell 4, while the tile of
            // cell 0 is already at the edge.
            ASSERT_EQ(moved[4], 1);
            // When the app is closed, nothing is called at all: the game is destroyed at the end
            // of this block. Otherwise the scene is changed first and given two frames to do so.
            if (!quit) {
                GameManager::LoadScene("TitleScene");
                game.driver.StepFrames(2);
            }
        }
        ResearchGame again(dir.path(), {});
        again.Open();
        EXPECT_EQ(again.board().Values(), moved);
    }
}

// Heroes of tiers 1 to 9 are found beforehand, so the one merge of two 10s into 11, the board's
// highest value, brings the missing tenth. The new card window comes first, and the list with its
// completion panel opens once that window is closed.
TEST(ResearchBoard, ValueElevenCompletesTheResearchOnceUntilARestart) {
    ResearchGame game;
    game.Open([&] {
        for (int tier = 1; tier <= 9; ++tier)
            game.Found(kTierHeroes[tier]);
    });
    game.Fill({10, 10});
    game.Swipe(SlideDirection::Left);
    EXPECT_EQ(game.board().highValue, 11);
    ASSERT_TRUE(Shown(game.select().gameObject()));
    EXPECT_FALSE(Shown(game.list().gameObject()));
    game.driver.StepSeconds(0.5);  // the window has grown into place
    game.Click("ResearchCanvas/ResearchSelect/Frame/FreeButton");
    EXPECT_TRUE(game.research().isComplete);
    ASSERT_TRUE(Shown(game.list().gameObject()));
    game.driver.StepFrames(1);
    EXPECT_TRUE(Shown(game.list().completeUI));

    game.list().DoClose();
    // The research is still complete here, but a refresh must not open the list a second time
    // after the player has closed it.
    game.research().Refresh();
    EXPECT_FALSE(Shown(game.list().gameObject()));

    // The free collection: nothing paid, the board's heroes into the inventory, a new board.
    game.list().DoOpen();
    game.driver.StepFrames(1);
    const int soulStones = game.player().soulStone;
    const int tenth = InvenData::GetAmount(kTierHeroes[10]);
    // Drops what the discovery and the opening logged, so that the empty currency log below speaks
    // for the collection alone.
    game.ClearLogs();
    // Collecting takes two presses: the first brings up the confirm button, and the second gives
    // out the heroes and starts the new board.
    game.Click("ResearchCanvas/ResearchList/Frame/Complete/Collect");
    ASSERT_TRUE(Shown(game.list().completeButtonOK));
    game.Click("ResearchCanvas/ResearchList/Frame/Complete/CollectOK");
    EXPECT_EQ(game.player().soulStone, soulStones);
    EXPECT_EQ(InvenData::GetAmount(kTierHeroes[10]), tenth + 1);
    EXPECT_TRUE(game.currencyLogs().empty());
    const kits::AnalyticsEvent reset{"MainMenu", {{"Research", std::string("Reset")}}};
    EXPECT_NE(std::find(game.events().begin(), game.events().end(), reset), game.events().end());
    EXPECT_FALSE(game.research().isComplete);
    EXPECT_EQ(game.player().GetDecSlotKey(3, 10), "");
    EXPECT_EQ(game.heroes().GetHeroSlotKey(10), "");
    ASSERT_TRUE(game.driver.StepUntil([&] { return game.board().isPlay; }, 600));
    game.Settle();
    EXPECT_LT(game.board().highValue, 11);
    game.list().DoOpen();
    game.driver.StepFrames(1);
    EXPECT_FALSE(Shown(game.list().completeUI));
}

TEST(ResearchBoard, AGameOfSwipesFindsHeroesAlongItsRecordedTrace) {
    ResearchGame game;
    game.Open();
    BlockManager& board = game.board();
    ResearchManager& research = game.research();
    std::ostringstream trace;
    trace << "start " << scenetest::Grid(board) << "\n";
    const char* names[] = {"up", "down", "left", "right"};
    const engine::Vector2 gestures[] = {engine::Vector2::up(), engine::Vector2::down(),
                                        engine::Vector2::left(), engine::Vector2::right()};
    // The standard fixes the output of mt19937 for a given seed, and a plain remainder picks the
    // direction. A standard distribution could give other swipes with another library, and the
    // recorded trace would no longer match.
    std::mt19937 swipes(7);
    // A swipe that moves nothing uses up a try but not a move and leaves no line in the trace. The
    // limit of 300 tries ends the loop on a board that is stuck, and the check for 60 moves then
    // fails.
    for (int tries = 0; board.data.moveCount < 60 && tries < 300; ++tries) {
        const int d = static_cast<int>(swipes() % 4);
        const int before = board.data.moveCount;
        board.gesture = gestures[d];
        game.Settle();
        if (board.data.moveCount == before) continue;
        trace << names[d] << " moves=" << board.data.moveCount << " score=" << board.data.score << "\n  "
              << scenetest::Grid(board) << "\n";
        ResearchSelectManager& window = game.select();
        if (!Shown(window.gameObject())) continue;
        const std::string key = window.cards[0]->key;
        // The hero just found has the highest tier in the slots, so its place in deck 3 is looked
        // up by that tier.
        const int tier = game.heroes().GetHeroSlotMaxTier();
        trace << "  found " << key << " tier " << tier << " in squad "
              << (game.player().GetDecSlotKey(3, tier) == key ? "yes" : "no");
        // The window has to be closed before the next swipe, since a hero found while it is open
        // would not be shown in it. Closing also refreshes the piles, so their count is traced
        // after this call.
        window.OnFree();
        trace << " piles " << screenstest::TextOf(research.cardCountText) << "\n";
    }
    ASSERT_EQ(board.data.moveCount, 60);
    EXPECT_GE(game.heroes().GetHeroSlotMaxTier(), 3);

    // The board comes back as it was left, with the heroes found.
    const std::string left = scenetest::Grid(board);
    game.LeaveTab();
    game.ShowTab();
    EXPECT_EQ(scenetest::Grid(board), left);
    trace << "shown again piles " << screenstest::TextOf(research.cardCountText) << " last "
          << research.lastCard->key << "\n";
    EXPECT_TRUE(game.errors.empty()) << game.errors.front();
    testsupport::ExpectGolden("modes", "research", trace.str());
}
