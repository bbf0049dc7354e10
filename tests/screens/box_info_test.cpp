// The box info popup: its rows from the box table, the scroll to the tapped box, the open button that takes
// exactly that tile off the board and reveals its box once, the popup by key, the research page's button,
// and a box tile of the idle run opened from the popup.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/tile_value.h"
#include "combat/hero_controll.h"
#include "foundation/stage_data.h"
#include "modes/block_battle_manager.h"
#include "screens/box_data.h"
#include "screens/open_box.h"
#include "screens/screen_entries.h"
#include "screens/talk_manager.h"
#include "tests/modes/idle_fixture.h"
#include "tests/modes/research_fixture.h"
#include "tests/modes/scene_fixture.h"
#include "tests/screens/screens_fixture.h"

namespace {

using screenstest::Shown;
using screenstest::TextOf;

// The block battle with a board to put box tiles on, its popup and its reveal.
class BoxInfoGame : public scenetest::SceneGame {
  public:
    BoxInfoGame() {
        SetSquad(1, {scenetest::kTiers1To14.begin(), scenetest::kTiers1To14.begin() + 11});
        SelectSquad(1);
        Load("BlockBattleScene");
        EXPECT_TRUE(StepUntil([] {
            const auto* m = engine::FindObjectOfType<BlockBattleManager>();
            return m && m->playState == BlockBattleManager::RESEARCHSTATE::Play;
        }));
        Settle();
        engine::Engine::CurrentScope scope(engine());
        board().ClearAll();
    }
    BlockBattleManager& manager() { return *engine::FindObjectOfType<BlockBattleManager>(); }
    BlockManager& board() { return *manager().blockManager; }
    BoxInfoManager& popup() { return *manager().boxInfoManager; }
    OpenBoxManager& reveal() { return *OpenBoxUI::Instance()->manager; }
    BoxContent& row(int i) { return *popup().boxContents.at(static_cast<size_t>(i)); }
    void Settle() {
        EXPECT_TRUE(StepUntil([this] { return board().isPlay && board().GetSearchCount() == 0; }));
        Step(2);
    }
    // A tile of `value` on cell `index`, its figure standing.
    HeroControll* Tile(int index, int value) {
        {
            engine::Engine::CurrentScope scope(engine());
            if (tile::IsBox(value))
                board().SetBox(index, value, 1);
            else
                board().SetNumber(index, value, 1);
        }
        Settle();
        return board().Cell(index)->hero.get();
    }
};

// Whether the row lies wholly inside the scroll view.
bool InView(const BoxInfoManager& popup, int rowIndex) {
    const engine::GameObject* row = popup.boxContents[static_cast<size_t>(rowIndex)]->gameObject();
    const engine::Rect r = engine::GetRectTransform(row)->worldRect();
    const engine::Rect v =
        engine::GetRectTransform(row->transform()->parent()->parent()->gameObject())->worldRect();
    return r.yMin() >= v.yMin() - 0.5f && r.yMax() <= v.yMax() + 0.5f;
}

}  // namespace

TEST(BoxInfo, ATileScrollsToItsRowWithTheOpenButtonAndOtherKeysKeepTheScroll) {
    BoxInfoGame g;
    BoxInfoManager& popup = g.popup();
    EXPECT_FALSE(Shown(popup.gameObject()));
    struct Case {
        int value;
        float scroll;  // the bar's value afterwards
        int row;       // a row in view afterwards
    };
    // 3 (a hero tile) comes after Box6 and keeps its scroll; 100 again after it scrolls back.
    for (const Case& c : {Case{103, 0.66f, 3}, Case{100, 0.0f, 0}, Case{101, 0.0f, 1}, Case{102, 0.33f, 2},
                          Case{104, 1.0f, 4}, Case{105, 1.0f, 5}, Case{3, 1.0f, 5}, Case{100, 0.0f, 0}}) {
        HeroControll* tile = g.Tile(5, c.value);
        ASSERT_NE(tile, nullptr) << c.value;
        popup.Open(tile);
        g.Step(2);
        EXPECT_TRUE(Shown(popup.gameObject())) << c.value;
        EXPECT_TRUE(Shown(popup.openButton)) << c.value;
        EXPECT_EQ(popup.box.get(), tile) << c.value;
        EXPECT_FLOAT_EQ(popup.scrollbar->value(), c.scroll) << c.value;
        EXPECT_TRUE(InView(popup, c.row)) << c.value;
        EXPECT_EQ(popup.boxImage->sprite.name, tile->key) << c.value;
        popup.OnClose();
        EXPECT_FALSE(Shown(popup.gameObject()));
    }
}

TEST(BoxInfo, RowsReadTheFourSlotsMaximumFirstWithGoldAtTheEnemyLevel) {
    BoxInfoGame g;
    // The table's Box1 row rewritten: A, then B with nothing in any slot (gold included).
    std::vector<SBoxDB>& table = BoxData::Instance()->boxDB;
    auto box1 = std::find_if(table.begin(), table.end(), [](const SBoxDB& r) { return r.Key == "Box1"; });
    ASSERT_NE(box1, table.end());
    const SBoxDB a{.Key = "Box1",
                   .Itemkey1 = "Cristal",
                   .Itemkey2 = "StageGold",
                   .Itemkey3 = "Spell",
                   .Itemkey4 = "Hero",
                   .Min1 = 0,
                   .Min2 = 100,
                   .Min3 = 1,
                   .Min4 = 3,
                   .Max1 = 1500,
                   .Max2 = 500,
                   .Max3 = 2,
                   .Max4 = 5,
                   .Count1 = 1,
                   .Count2 = 1,
                   .Count3 = 3,
                   .Count4 = 4};
    const SBoxDB b{.Key = "Box1"};
    struct Case {
        const SBoxDB* table;  // null: the row's key is missing from the table
        int enemyLevel;
        const char* crystal;
        const char* gold;
        const char* spell;
        const char* cards;
        const char* tiers;
        bool shown;  // the crystal, spell and card marks
    };
    const Case cases[] = {
        {&a, 3, "1,500~0", "600\n~120", "6~3", "4", "(5~3)", true},
        {&a, 1, "1,500~0", "500\n~100", "6~3", "4", "(5~3)", true},
        {&b, 3, "0~0", "\n~", "0~0", "0", "(~)", false},
        {&a, 3, "1,500~0", "600\n~120", "6~3", "4", "(5~3)", true},
        // A key the table does not have keeps the texts of the case before.
        {nullptr, 3, "1,500~0", "600\n~120", "6~3", "4", "(5~3)", true},
    };
    BoxContent& row = g.row(0);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n++);
        if (c.table) *box1 = *c.table;
        row.boxKey = c.table ? "Box1" : "NoSuchBox";
        StageData::Instance()->enemyLevel = c.enemyLevel;
        row.Set();
        EXPECT_EQ(TextOf(row.crystalText), c.crystal);
        EXPECT_EQ(TextOf(row.goldText), c.gold);
        EXPECT_EQ(TextOf(row.spellText), c.spell);
        EXPECT_EQ(TextOf(row.cardText), c.cards);
        EXPECT_EQ(TextOf(row.cardTierText), c.tiers);
        for (const auto* mark : {&row.crystalUI, &row.spellUI, &row.cardUI})
            EXPECT_EQ(Shown(*mark), c.shown);
    }
    EXPECT_EQ(row.skeletonAnimation->skin(), "Box1");
}

TEST(BoxInfo, TheOpenButtonTakesOffExactlyItsTileAndRevealsOneBoxPressedTwice) {
    BoxInfoGame g;
    HeroControll* other = g.Tile(2, 103);
    HeroControll* tile = g.Tile(9, 103);
    ASSERT_TRUE(other && tile);
    BoxInfoManager& popup = g.popup();
    popup.Open(tile);
    g.Step();
    const int cristal = g.player().Cristal();
    g.board().isMoveBlock = false;
    {
        engine::Engine::CurrentScope scope(g.engine());
        popup.OnOpen();
        EXPECT_TRUE(g.board().isMoveBlock);  // the controller saves the board without the box
        popup.OnOpen();
    }
    g.Step();
    EXPECT_FALSE(Shown(popup.gameObject()));
    EXPECT_EQ(popup.box.get(), nullptr);
    EXPECT_EQ(g.board().Cell(9)->value, 0);
    EXPECT_EQ(g.board().Cell(2)->value, 103);
    EXPECT_EQ(g.board().removePos, 9);
    EXPECT_TRUE(OpenBoxManager::isPlay());
    EXPECT_EQ(g.reveal().key, "Box4");
    // Box4's crystals are 8 to 15: a second opening would pay at least 16.
    const int paid = g.player().Cristal() - cristal;
    EXPECT_GE(paid, 8);
    EXPECT_LE(paid, 15);
}

TEST(BoxInfo, ATileThatLeftTheBoardBeforeThePressOpensNothing) {
    BoxInfoGame g;
    HeroControll* tile = g.Tile(6, 102);
    ASSERT_NE(tile, nullptr);
    BoxInfoManager& popup = g.popup();
    popup.Open(tile);
    g.Step();
    {
        engine::Engine::CurrentScope scope(g.engine());
        g.board().Clear(tile);
    }
    g.Settle();
    const int cristal = g.player().Cristal();
    popup.OnOpen();
    g.Step();
    EXPECT_FALSE(Shown(popup.gameObject()));
    EXPECT_FALSE(OpenBoxManager::isPlay());
    EXPECT_EQ(g.player().Cristal(), cristal);
    EXPECT_EQ(g.board().removePos, -1);
}

TEST(BoxInfo, ByKeyTheRowsAreFilledWithoutTheOpenButtonOrATileAndTheScrollStays) {
    BoxInfoGame g;
    BoxInfoManager& popup = g.popup();
    popup.Open(g.Tile(4, 102));
    g.Step(2);
    popup.OnClose();
    popup.Open(std::string_view("MagicBox"));
    g.Step(2);
    EXPECT_TRUE(Shown(popup.gameObject()));
    EXPECT_FALSE(Shown(popup.openButton));
    EXPECT_EQ(popup.box.get(), nullptr);
    EXPECT_EQ(popup.boxImage->sprite.name, "box_MagicBox");  // it has no card picture
    EXPECT_FLOAT_EQ(popup.scrollbar->value(), 0.33f);
    EXPECT_EQ(TextOf(g.row(0).crystalText), "3~1");
    EXPECT_EQ(TextOf(g.row(5).spellText), "9~6");
    popup.OnOpen();  // no tile: only hides
    EXPECT_FALSE(Shown(popup.gameObject()));
    EXPECT_FALSE(OpenBoxManager::isPlay());
}

TEST(BoxInfo, TheBackKeyHidesThePopup) {
    BoxInfoGame g;
    BoxInfoManager& popup = g.popup();
    popup.Open(g.Tile(4, 100));
    g.Step();
    g.engine().input().QueueKeyDown(engine::KeyCode::Escape);
    g.Step();
    g.engine().input().QueueKeyUp(engine::KeyCode::Escape);
    g.Step();
    EXPECT_FALSE(Shown(popup.gameObject()));
    EXPECT_NE(g.board().Cell(4)->value, 0);
}

TEST(BoxInfo, TheResearchPageButtonShowsTheMagicBoxByKey) {
    researchtest::ResearchGame g;
    g.Open();
    BoxInfoManager* popup = g.research().boxInfoManager.get();
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(Shown(popup->gameObject()));
    engine::Transform* button = g.research().transform()->Find("Piles/MagicBoxButton");
    ASSERT_NE(button, nullptr);
    g.Click(button->gameObject());
    g.driver.StepFrames(2);
    EXPECT_TRUE(Shown(popup->gameObject()));
    EXPECT_FALSE(Shown(popup->openButton));
    EXPECT_EQ(TextOf(popup->boxContents[0]->crystalText), "3~1");
}

TEST(BoxInfoScenario, ABoxTileOfTheIdleRunIsTappedOpenedFromThePopupAndRevealed) {
    idletest::IdleGame g;
    g.Enter();
    BlockManager& board = g.board();
    ASSERT_TRUE(g.StepUntil([&] { return board.isPlay; }));
    {
        engine::Engine::CurrentScope scope(g.engine());
        board.ClearAll();
    }
    g.Step(2);
    {
        engine::Engine::CurrentScope scope(g.engine());
        board.SetBox(5, 103, 1);
    }
    ASSERT_TRUE(g.StepUntil([&] { return board.GetSearchCount() == 0 && board.Cell(5)->hero; }));
    g.Step(10);
    const engine::Collider2D* collider = board.Cell(5)->GetComponent<engine::Collider2D>();
    const engine::Vector2 world = collider->bounds().center();
    const engine::Vector2 at = g.manager().blockCamera->WorldToScreenPoint({world.x, world.y, 0}).xy();
    // The scene's first fade takes the pointer until it has cleared.
    ASSERT_TRUE(g.StepUntil([] { return !GameManager::instance()->IsFading(); }));
    g.Touch(at, at);
    g.Step();
    BoxInfoManager& popup = *g.manager().boxInfoManager;
    ASSERT_TRUE(Shown(popup.gameObject()));
    EXPECT_EQ(popup.box.get(), board.Cell(5)->hero.get());
    EXPECT_FLOAT_EQ(popup.scrollbar->value(), 0.66f);
    EXPECT_TRUE(InView(popup, 3));

    const int cristal = g.player().Cristal();
    g.Click(popup.openButton.get());
    g.Step();
    EXPECT_FALSE(Shown(popup.gameObject()));
    EXPECT_FALSE(tile::IsBox(tile::Unlocked(board.Cell(5)->value)));
    OpenBoxManager& reveal = *OpenBoxUI::Instance()->manager;
    ASSERT_TRUE(OpenBoxManager::isPlay());
    EXPECT_EQ(reveal.key, "Box4");
    EXPECT_GE(g.player().Cristal() - cristal, 8);
    // Tapped through its cards to the list, then closed; a spell the box gave is introduced by a talk over
    // the reveal, put away by its OK button.
    engine::GameObject* screen = reveal.gameObject();
    for (int i = 0; i < 40 && !Shown(reveal.rewardCardList); ++i) {
        g.StepUntil([&] { return TalkManager::isPlay() || Shown(reveal.card->gameObject()); }, 200);
        if (TalkManager::isPlay()) {
            engine::Engine::CurrentScope scope(g.engine());
            TalkManager::Instance()->gameObject()->SendMessage("DoNext");  // its OK button
        } else {
            g.Click(screen);
        }
        g.Step();
    }
    EXPECT_TRUE(Shown(reveal.rewardCardList));
    reveal.Close();
    g.Step();
    EXPECT_FALSE(OpenBoxManager::isPlay());
    for (int i = 0; i < kBoardCells; ++i)
        EXPECT_FALSE(tile::IsBox(tile::Unlocked(board.Cell(i)->value))) << i;
}
