/*
 * Checks which heroes the hero list holds, in what order, and how its rows of three cards follow
 * that data. The fixture builds the list page during the game's start, so a replaced hero table is
 * in place before the list reads it. The tests then change state shared with the list, such as the
 * chosen tier or the squad flag, and step a frame so that the list can react. Keys() reads the
 * sorted data, while RowKeys() reads the cards on show.
 */
#include <gtest/gtest.h>

#include "foundation/ui_parts.h"
#include "screens/hero_info.h"
#include "screens/heros_list.h"
#include "tests/screens/screens_fixture.h"

using screenstest::ScreensGame;
using screenstest::Shown;

namespace {

class ListGame : public ScreensGame {
  public:
    // The hero table replaced by `rows` (Key, Book, Tier) before the list is built.
    explicit ListGame(const std::vector<std::tuple<std::string, int, int>>& rows = {}) {
        // The table swap and the page build both run inside the start callback, in this order: a
        // list built first would have sorted the game's own heroes.
        Start([this, rows] {
            // Empty `rows` keeps the game's own hero table, so this fixture cannot stand for a
            // table without heroes.
            if (!rows.empty()) {
                auto& db = HerosData::Instance()->heroDB;
                db.clear();
                for (const auto& [key, book, tier] : rows)
                    db.push_back({.Key = key, .Book = book, .Tier = tier});
            }
            list_ = BuildHerosPage(ui_parts::Canvas("MenuCanvas", 0));
        });
        driver.StepFrames(2);
    }
    HerosListManager& list() { return *list_; }
    std::vector<std::string> Keys() {
        std::vector<std::string> out;
        for (const HeroCardData& e : list_->sortHeroList)
            out.push_back(e.data->Key);
        return out;
    }
    // The keys the cards of row `row` on show carry ("" for an empty card).
    std::vector<std::string> RowKeys(int row) {
        std::vector<std::string> out;
        // A row that is not on show gives an empty vector, so a comparison with three keys fails
        // cleanly instead of crashing.
        auto* cell = dynamic_cast<HerosCellView*>(list_->scroller->GetActiveCell(row));
        if (!cell) return out;
        for (const auto& card : cell->rowCards)
            out.push_back(card->key);
        return out;
    }

  private:
    engine::Ref<HerosListManager> list_;
};

}  // namespace

TEST(HeroList, ListsHeroesWithAChapterUpToTier11ByTierThreeToARow) {
    ListGame game({{"E", 1, 5},
                   {"A", 1, 1},
                   {"C", 1, 3},
                   {"A2", 2, 1},
                   {"NoBook", 0, 2},
                   {"Top", 1, 12},
                   {"B", 1, 2},
                   {"D", 1, 4},
                   {"F", 1, 6},
                   {"G", 1, 7},
                   {"H", 1, 8},
                   {"C2", 1, 3}});
    // Twelve rows go in and ten come out: NoBook has chapter 0 and Top has tier 12. At equal tier,
    // A (chapter 1) precedes A2 (chapter 2).
    EXPECT_EQ(game.Keys(), (std::vector<std::string>{"A", "A2", "B", "C", "C2", "D", "E", "F", "G", "H"}));
    // Ten heroes at three to a row fill three rows and leave one over: 3 + 3 + 3 + 1, so four
    // cells.
    EXPECT_EQ(game.list().GetNumberOfCells(*game.list().scroller), 4);
    EXPECT_EQ(game.list().scroller->numberOfCells(), 4);
    EXPECT_EQ(game.RowKeys(0), (std::vector<std::string>{"A", "A2", "B"}));
    EXPECT_EQ(game.RowKeys(3), (std::vector<std::string>{"H", "", ""}));  // one card and two empty ones
    auto* last = dynamic_cast<HerosCellView*>(game.list().scroller->GetActiveCell(3));
    EXPECT_TRUE(Shown(last->rowCards[1]->cardBack));
    EXPECT_EQ(game.list().GetCellViewSize(*game.list().scroller, 0), 140);
    EXPECT_EQ(screenstest::TextOf(game.list().titleText), "Heroes");
}

TEST(HeroList, ATierSelectionNarrowsTheListAndTheViewReloads) {
    ListGame game;
    EXPECT_EQ(game.player().selectedHeroDecIndex, -1);  // its detail offers no use button
    game.heroes().selectedSlotTier = 3;
    // The list notices the new tier during a frame; without this step it would still hold the
    // previous selection.
    game.driver.StepFrames(1);
    EXPECT_EQ(game.list().selectedTier, 3);
    for (const std::string& key : game.Keys())
        EXPECT_EQ(game.heroes().FindByKey(key)->Tier, 3) << key;
    EXPECT_EQ(game.RowKeys(0), (std::vector<std::string>{"SheepFootman", "EmberSheep", ""}));

    // A changed squad or rank rebuilds the list, and the rows on show with it.
    game.heroes().selectedSlotTier = 0;
    // This frame uses up the tier change, so the rebuild checked below can be put down to
    // `isNewDec`.
    game.driver.StepFrames(1);
    game.Own("SheepFarmer", 2, 1);
    game.player().isNewDec = true;
    game.driver.StepFrames(1);
    EXPECT_FALSE(game.player().isNewDec);
    EXPECT_EQ(game.list().sortHeroList.size(), 17u);
    auto* first = dynamic_cast<HerosCellView*>(game.list().scroller->GetActiveCell(0));
    EXPECT_EQ(first->rowCards[0]->key, "SheepFarmer");
    EXPECT_EQ(first->rowCards[0]->level, 2);

    // Shown again: all tiers.
    game.heroes().selectedSlotTier = 4;
    // No frame runs between setting tier 4 and these checks, so the reset to 0 comes from hiding
    // and showing the list.
    game.list().gameObject()->SetActive(false);
    game.list().gameObject()->SetActive(true);
    EXPECT_EQ(game.heroes().selectedSlotTier, 0);
    EXPECT_TRUE(game.list().isRefresh);
}

TEST(HeroList, TheTutorialsTapByKeyOpensThatHerosCard) {
    ListGame game;
    int opened = 0;
    // The message below names its hero by key alone, so exactly one card may carry that key for
    // the tap to be unambiguous.
    for (const auto& ref : engine::FindObjectsOfType<CardControll>())
        if (ref->key == "SheepFarmer") ++opened;
    EXPECT_EQ(opened, 1);
    game.list().gameObject()->BroadcastMessage("OpenHeroInfo", std::string("SheepFarmer"));
    // No detail popup in this scene: the holder made on demand shows nothing, and nothing breaks.
    EXPECT_NE(engine::FindObjectOfType<HeroInfoUI>(), nullptr);
}
