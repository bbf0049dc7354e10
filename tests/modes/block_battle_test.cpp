// The block battle in its own scene: the enemy schedule on a new and on a restored board, taps, the restart,
// and a game of 25 moves left and entered again, against its recorded trace (tests/modes/golden; run with
// UPDATE_GOLDEN=1 to record it again after a change meant to alter it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "board/tile_value.h"
#include "combat/hero_controll.h"
#include "engine/storage/app_folders.h"
#include "engine/storage/preferences.h"
#include "foundation/json_helper.h"
#include "foundation/stage_data.h"
#include "modes/block_battle_manager.h"
#include "screens/heros_dec.h"
#include "screens/main_menu.h"
#include "screens/screen_entries.h"
#include "tests/modes/scene_fixture.h"
#include "tests/screens/screens_fixture.h"
#include "tests/support/golden.h"

namespace {

using scenetest::Grid;

// Stands in for the box info popup: remembers what it was opened for.
class RecordingBoxInfo final : public BoxInfoManager {
  public:
    using BoxInfoManager::Open;
    std::vector<int> opened;  // tile values
    // Notes -1 when opened without a box, so such a call still shows up in the list.
    void Open(HeroControll* box) override { opened.push_back(box ? box->blockValue : -1); }
};

class BlockBattle : public scenetest::SceneGame {
  public:
    // Gives squad 1 the first 11 entries of kTiers1To14 and selects it before any scene is loaded.
    // The new board's maxValue of 11 depends on this.
    explicit BlockBattle(uint64_t seed = 1) : SceneGame(seed) {
        SetSquad(1, {scenetest::kTiers1To14.begin(), scenetest::kTiers1To14.begin() + 11});
        SelectSquad(1);
    }

    // Returns once the controller is in Play. Tiles may still be on their way then, so tests call
    // Settle before they read the board.
    void Enter() {
        Load("BlockBattleScene");
        ASSERT_TRUE(StepUntil([] {
            const auto* m = engine::FindObjectOfType<BlockBattleManager>();
            return m && m->playState == BlockBattleManager::RESEARCHSTATE::Play;
        }));
    }
    // Looked up on every call, because entering the scene again brings another manager. It must
    // not be called before the scene is loaded: the lookup result is dereferenced unchecked.
    BlockBattleManager& manager() { return *engine::FindObjectOfType<BlockBattleManager>(); }
    BlockManager& board() { return *manager().blockManager; }

    // Steps until the board plays and every placement has ended, and the controller has seen it.
    void Settle() {
        // Waits twice because the controller answers a quiet board: in the two steps after the
        // first wait it may bring an enemy tile, which starts a new placement for the second wait
        // to see through.
        EXPECT_TRUE(StepUntil([this] { return board().isPlay && board().GetSearchCount() == 0; }));
        Step(2);
        EXPECT_TRUE(StepUntil([this] { return board().GetSearchCount() == 0; }));
        Step(2);
    }
    // As though the player had made moves up to `n`.
    void MovesMade(int n) {
        // Sets the counter alone; no tile slides or merges. The enemy schedule follows moveCount,
        // so this reaches a late move without playing up to it.
        board().data.moveCount = n;
        Step();
        Settle();
    }
    int Enemies() {
        int n = 0;
        for (int i = 0; i < kBoardCells; ++i)
            n += tile::IsEnemy(board().Cell(i)->value) ? 1 : 0;
        return n;
    }
    std::string NextText() { return manager().nextEnemyCountText->text; }
    std::string SavedText() { return engine::Prefs::Encrypted().GetString("resource.s01"); }
    // Builds the path only; the file need not exist, which the restart test uses to check for
    // deleted files.
    std::filesystem::path DataFile(const char* name) {
        return engine::AppFolders::ForConfig(engine().config()).persistentDataPath() / name;
    }
};

}  // namespace

TEST(BlockBattle, ANewBoardBringsAnEnemyTileAtTheFirstMoveThenEveryTenMoves) {
    BlockBattle b;
    b.Enter();
    // The intro has played no time yet.
    EXPECT_EQ(b.manager().playTimeText->text, "00:00:00");
    b.Settle();
    EXPECT_EQ(b.Enemies(), 0);
    EXPECT_EQ(b.board().maxValue, 11);
    EXPECT_EQ(b.board().stageData->mode, StageMode::BlockBattle);
    struct Case {
        int moves, enemies;
        const char* left;
    };
    // Enemies arrive at moves 1, 11, 21 and 31, and the text shows the moves left until the next
    // one: at move 2 that is 11 - 2 = 9, at move 10 it is 1, and at move 11 a tile arrives and the
    // count returns to 10.
    for (const Case& c : {Case{1, 1, "10"}, Case{2, 1, "9"}, Case{10, 1, "1"}, Case{11, 2, "10"},
                          Case{20, 2, "1"}, Case{21, 3, "10"}, Case{31, 4, "10"}}) {
        b.MovesMade(c.moves);
        EXPECT_EQ(b.Enemies(), c.enemies) << "at move " << c.moves;
        EXPECT_EQ(b.manager().data.count, c.enemies) << "at move " << c.moves;
        EXPECT_EQ(b.NextText(), c.left) << "at move " << c.moves;
    }
    for (int i = 0; i < kBoardCells; ++i)
        if (tile::IsEnemy(b.board().Cell(i)->value)) EXPECT_EQ(b.board().Cell(i)->hero->key, "Skull");
    b.Step(61 * 60);
    // 61 * 60 steps bring the clock just past a minute. The last digit is left out because the
    // settling before this has also played some time.
    EXPECT_EQ(b.manager().playTimeText->text.substr(0, 7), "00:01:0");
    EXPECT_EQ(b.manager().playCountText->text, "31");
    EXPECT_TRUE(b.errors().empty()) << b.errors().front();
}

TEST(BlockBattle, ARestoredBoardBringsAnEnemyTileAtOnceAndCountsItsTilesOnce) {
    BlockBattle b;
    {
        // The saved board is a JSON list of texts with the record first and the cells second. The
        // restart test and SavedMoves read it back by the same positions.
        BlockManager::SaveData record;
        record.score = 10;
        record.moveCount = 57;
        record.playStartTime = 1000;
        BlockManager::BackUpBlock cells;
        cells.blocks[0] = {1, 1};
        cells.blocks[5] = {3, 1};
        cells.blocks[10] = {2, 1};
        cells.blocks[15] = {101, 1};
        PlayerData::SaveString("resource.s01", JsonHelper::ToJson(std::vector<std::string>{
                                                   engine::ToJson(record), engine::ToJson(cells), ""}));
    }
    b.Enter();
    b.Settle();
    // The saved score of 10 grows by the restored values 1, 3 and 2, to 16. The 101 tile adds
    // nothing. Adding the tiles twice would give 22.
    EXPECT_EQ(b.board().data.score, 10 + 1 + 3 + 2);
    EXPECT_EQ(b.board().data.moveCount, 57);
    // Restoring brings one enemy tile without waiting for a move, and the schedule runs on from
    // there: 57 + 10 = 67. Hence nothing new at move 66 and a second tile at 67.
    EXPECT_EQ(b.Enemies(), 1);
    EXPECT_EQ(b.manager().data.nextMoveCount, 67);
    EXPECT_EQ(b.NextText(), "10");
    b.MovesMade(66);
    EXPECT_EQ(b.Enemies(), 1);
    b.MovesMade(67);
    EXPECT_EQ(b.Enemies(), 2);
    EXPECT_EQ(b.manager().data.oldMoveCount, 67);
    EXPECT_EQ(b.manager().data.count, 2);
}

TEST(BlockBattle, LeftBeforeItsBoardIsLoadedTheSavedBoardStaysAsItWas) {
    BlockBattle b;
    {
        BlockManager::SaveData record;
        record.moveCount = 57;
        BlockManager::BackUpBlock cells;
        cells.blocks[3] = {2, 1};
        PlayerData::SaveString("resource.s01", JsonHelper::ToJson(std::vector<std::string>{
                                                   engine::ToJson(record), engine::ToJson(cells), ""}));
    }
    const std::string saved = b.SavedText();
    // The unit pool still filling: the controller waits for it before it loads the board.
    ObjectPooler::Instance()->isLoadComplete = false;
    b.Load("BlockBattleScene");
    ASSERT_EQ(b.manager().playState, BlockBattleManager::RESEARCHSTATE::Ready);
    // Key down and key up each get a step of their own, so the game sees a full press.
    b.engine().input().QueueKeyDown(engine::KeyCode::Escape);
    b.Step();
    b.engine().input().QueueKeyUp(engine::KeyCode::Escape);
    b.Step();
    EXPECT_TRUE(b.StepUntil([] { return engine::SceneManager::GetActiveScene().name() == "MainMenuScene"; }));
    // Compares the whole saved text. The board was still empty when the scene was left, and saving
    // it then would have replaced the player's 57 moves.
    EXPECT_EQ(b.SavedText(), saved);
    ObjectPooler::Instance()->isLoadComplete = true;
}

TEST(BlockBattle, ATapOnABoxTileOpensTheBoxInfoPopupWhenItMovedLessThan20Pixels) {
    BlockBattle b;
    b.Enter();
    b.Settle();
    BlockManager& board = b.board();
    RecordingBoxInfo* popup = nullptr;
    {
        // These calls run from the test and not from an engine step, so the scope makes this
        // game's engine the current one for creating the popup and placing tiles.
        engine::Engine::CurrentScope scope(b.engine());
        popup = engine::GameObject::Create("Popup")->AddComponent<RecordingBoxInfo>();
        // From here on the controller opens the recorder, whose list shows which taps got through.
        b.manager().boxInfoManager = popup;
        board.ClearAll();
        board.SetBox(5, 102, 1);
        board.SetNumber(10, 3, 1);
    }
    b.Settle();
    struct Case {
        int cell;
        float moved;
        bool opens;
    };
    // The limit is exclusive: 19 pixels still count as a tap and 20 do not. Cell 10 holds a number
    // tile and cell 0 is empty, so neither opens the popup even without movement.
    for (const Case& c : {Case{5, 0, true}, Case{5, 19, true}, Case{5, 20, false}, Case{5, 35, false},
                          Case{10, 0, false}, Case{0, 0, false}}) {
        // Emptied for each case, so an earlier opening cannot pass for this one.
        popup->opened.clear();
        const engine::Vector2 at = scenetest::SceneGame::ScreenOf(board, c.cell);
        b.Touch(at, at + engine::Vector2{c.moved, 0});
        b.Step();
        EXPECT_EQ(popup->opened, c.opens ? std::vector<int>{102} : std::vector<int>{})
            << "cell " << c.cell << " moved " << c.moved;
    }
    // The box is still in its cell after all the touches, including the longer drags.
    EXPECT_EQ(tile::Unlocked(board.Cell(5)->value), 102);
}

TEST(BlockBattle, RestartLeavesAnEmptySavedBoardAndAZeroedSchedule) {
    BlockBattle b;
    b.Enter();
    b.Settle();
    b.MovesMade(1);
    // Jumps over move 11, when the second enemy was due. It arrives late but only once, so there
    // are 2.
    b.MovesMade(12);
    ASSERT_EQ(b.Enemies(), 2);
    { std::ofstream(b.DataFile("resource.s00")) << "old"; }
    {
        engine::Engine::CurrentScope scope(b.engine());
        // The snapshot is added first and then written out. The ASSERT makes sure the file exists,
        // otherwise its absence after the restart would prove nothing.
        b.board().AddBackUpCurrentBlocks();
        b.board().SaveBackUp("resource.s01");
        ASSERT_TRUE(std::filesystem::exists(b.DataFile("resource.s01")));
        b.manager().gameObject()->SendMessage("Restart");
    }
    // Read without a step in between: Restart has emptied the board by the time SendMessage
    // returns.
    EXPECT_EQ(Grid(b.board()), "0 0 0 0 / 0 0 0 0 / 0 0 0 0 / 0 0 0 0");
    EXPECT_EQ(b.board().data.moveCount, 0);
    EXPECT_EQ(b.board().data.score, 0);
    EXPECT_EQ(b.manager().data.nextMoveCount, 0);
    EXPECT_EQ(b.manager().data.oldMoveCount, 0);
    EXPECT_EQ(b.manager().data.count, 0);
    const auto saved = JsonHelper::FromJson<std::string>(b.SavedText());
    ASSERT_TRUE(saved && saved->size() >= 2);
    BlockManager::SaveData record;
    // Starts at -1, so the 0 expected below has to come from the saved text and not from a fresh
    // record.
    record.moveCount = -1;
    BlockManager::BackUpBlock cells(0);
    ASSERT_TRUE(engine::FromJson((*saved)[0], record) && engine::FromJson((*saved)[1], cells));
    EXPECT_EQ(record.moveCount, 0);
    EXPECT_EQ(record.score, 0);
    ASSERT_EQ(cells.blocks.size(), 16u);
    for (const BlockManager::Block& cell : cells.blocks)
        EXPECT_EQ(cell.value, 0);
    EXPECT_FALSE(std::filesystem::exists(b.DataFile("resource.s00")));
    EXPECT_FALSE(std::filesystem::exists(b.DataFile("resource.s01")));
    // The new board plays as any new board: one hero tile, its first enemy with its first move.
    b.Settle();
    EXPECT_EQ(b.Enemies(), 0);
    EXPECT_EQ(b.board().GetHeroActiveCount(), 1);
    b.MovesMade(1);
    EXPECT_EQ(b.Enemies(), 1);
}

TEST(BlockBattle, AGameOf25MovesLeftAndEnteredAgainComesBackWithItsBoard) {
    // The fixed seed makes the board's random choices repeat, which the comparison with the
    // recorded trace needs. Changing it means recording the trace again.
    BlockBattle b(20240611);
    b.Enter();
    b.Settle();
    std::ostringstream trace;
    trace << "start " << Grid(b.board()) << "\n";
    const char* names[] = {"up", "down", "left", "right"};
    const engine::Vector2 gestures[] = {engine::Vector2::up(), engine::Vector2::down(),
                                        engine::Vector2::left(), engine::Vector2::right()};
    // Uses the generator's raw output modulo 4. The standard fixes the sequence of mt19937 for a
    // given seed but not the results of its distributions, so the swipes stay the same on every
    // platform.
    std::mt19937 swipes(7);
    // A swipe that moves nothing does not raise moveCount, so more than 25 tries may be needed.
    // The cap of 200 ends the loop if the board gets stuck, and the ASSERT after it reports that.
    for (int tries = 0; b.board().data.moveCount < 25 && tries < 200; ++tries) {
        const int d = static_cast<int>(swipes() % 4);
        const int before = b.board().data.moveCount;
        b.board().gesture = gestures[d];
        b.Step();
        b.Settle();
        const BlockManager& board = b.board();
        trace << names[d] << (board.data.moveCount > before ? " moved" : " stays")
              << " moves=" << board.data.moveCount << " score=" << board.data.score
              << " enemies=" << b.manager().data.count << " next=" << b.NextText() << "\n  " << Grid(board)
              << "\n";
    }
    ASSERT_EQ(b.board().data.moveCount, 25);
    // One enemy each at moves 1, 11 and 21; the next would have come at 31.
    EXPECT_EQ(b.manager().data.count, 3);
    const std::string left = Grid(b.board());
    const int savedScore = b.board().data.score;
    // The sum of the hero tiles' values, which loading the board adds to the score again. It has
    // to be taken now, before the scene is left.
    int tiles = 0;
    for (int i = 0; i < kBoardCells; ++i)
        if (const int v = b.board().Cell(i)->value; tile::IsHero(v)) tiles += v;

    b.LoadBehindFade("Elsewhere");
    {
        engine::Engine::CurrentScope scope(b.engine());
        GameManager::LoadSceneAsync("BlockBattleScene");
    }
    // The restored board as it is loaded, before the enemy tile the load brings.
    ASSERT_TRUE(b.StepUntil([] {
        const auto* m = engine::FindObjectOfType<BlockBattleManager>();
        return m && m->playState == BlockBattleManager::RESEARCHSTATE::Play;
    }));
    // Taken before Settle, since settling lets the new enemy tile arrive and the grid would no
    // longer match the one left behind.
    const std::string restored = Grid(b.board());
    const int restoredScore = b.board().data.score;
    b.Settle();
    trace << "entered again moves=" << b.board().data.moveCount << " score=" << restoredScore << "\n  "
          << restored << "\n";
    trace << "at once enemies=" << b.manager().data.count << " next=" << b.NextText() << "\n  "
          << Grid(b.board()) << "\n";

    EXPECT_EQ(restored, left);
    EXPECT_EQ(restoredScore, savedScore + tiles);
    EXPECT_EQ(b.board().data.moveCount, 25);
    // The schedule is not restored with the board: the count starts again with the tile brought at
    // once, and the next is due at 25 + 10 = 35 instead of 31.
    EXPECT_EQ(b.manager().data.count, 1);
    EXPECT_EQ(b.manager().data.nextMoveCount, 35);
    EXPECT_TRUE(b.errors().empty()) << b.errors().front();
    testsupport::ExpectGolden("modes", "block_battle", trace.str());
}

namespace {

// The game at its main menu, entered as a player enters it: the battle tab's button into the block battle.
class BlockBattleFromMenu : public screenstest::ScreensGame {
  public:
    BlockBattleFromMenu() {
        Start();
        GameManager::LoadScene("MainMenuScene");
        driver.StepFrames(2);
    }
    static std::string Scene() { return engine::SceneManager::GetActiveScene().name(); }
    // Null while the block battle's scene is not loaded. UntilPlaying checks for that; other
    // callers must have waited for the scene first.
    static BlockBattleManager* manager() { return engine::FindObjectOfType<BlockBattleManager>(); }
    HerosDecManager& editor() { return *engine::FindObjectOfType<HerosDecManager>(); }
    void PressEntry() { Click("MainMenuCanvas/Menu/Pages/BattlePage/BlockBattleButton"); }
    // Steps until the block battle plays and its board has settled.
    void UntilPlaying() {
        // Waits for the manager first, because the board can only be reached through it, and for
        // the fade to end as well. The second wait is for the tiles to come to rest.
        ASSERT_TRUE(driver.StepUntil([] {
            const BlockBattleManager* m = manager();
            return m && m->playState == BlockBattleManager::RESEARCHSTATE::Play &&
                   !GameManager::instance()->IsFading();
        }));
        ASSERT_TRUE(driver.StepUntil([] {
            const BlockManager& b = *manager()->blockManager;
            return b.isPlay && b.GetSearchCount() == 0;
        }));
        driver.StepFrames(2);
    }
    // Swipes until the board has moved once more.
    void Move() {
        BlockManager& board = *manager()->blockManager;
        const int before = board.data.moveCount;
        const engine::Vector2 ways[] = {engine::Vector2::left(), engine::Vector2::up(),
                                        engine::Vector2::right(), engine::Vector2::down()};
        // Eight tries are two rounds of the four directions. A direction in which nothing can
        // slide leaves moveCount unchanged, and the next one is tried.
        for (int i = 0; board.data.moveCount == before && i < 8; ++i) {
            board.gesture = ways[i % 4];
            driver.StepFrames(1);
            driver.StepUntil([&] { return board.GetSearchCount() == 0; }, 120);
        }
        ASSERT_GT(board.data.moveCount, before);
    }
    int SavedMoves() {
        const auto saved = JsonHelper::FromJson<std::string>(store().GetString("resource.s01"));
        BlockManager::SaveData record;
        // -1 stands for no usable count: nothing saved, an empty list or a record that does not
        // parse. A real move count is never negative, so the two cannot be mixed up.
        record.moveCount = -1;
        if (!saved || saved->empty() || !engine::FromJson((*saved)[0], record)) return -1;
        return record.moveCount;
    }
};

}  // namespace

TEST(BlockBattleEntry, ANewPlayerFillsTheSquadInTheEditorFirstAndLeavesForTheMenuWithTheBoardSaved) {
    BlockBattleFromMenu game;
    ASSERT_EQ(BlockBattleFromMenu::Scene(), "MainMenuScene");
    // Remembered to show that entering the block battle leaves the player's stage and wave alone.
    const int stage = game.stages().StageIndex(), wave = game.stages().WaveIndex();
    // The premise of the test: with this squad empty, the button opens the editor instead of the
    // scene.
    ASSERT_TRUE(game.player().GetDecSlotKey(MainMenuManager::kBlockBattleSquad, 1).empty());

    game.PressEntry();
    game.driver.StepFrames(2);
    EXPECT_EQ(BlockBattleFromMenu::Scene(), "MainMenuScene");
    ASSERT_TRUE(game.editor().IsShowing());
    EXPECT_EQ(game.editor().stageMode, StageMode::BlockBattle);
    EXPECT_EQ(game.editor().decIndex, MainMenuManager::kBlockBattleSquad);
    // The editor filled the squad from the starter heroes; its start leads into the block battle.
    const std::string first = game.player().GetDecSlotKey(MainMenuManager::kBlockBattleSquad, 1);
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(game.editor().CanStart());
    game.Click("SquadEditorCanvas/SquadEditor/Panel/StartButtons/StartButton");
    game.UntilPlaying();
    ASSERT_EQ(BlockBattleFromMenu::Scene(), "BlockBattleScene");
    EXPECT_EQ(game.stages().StageIndex(), stage);
    EXPECT_EQ(game.stages().WaveIndex(), wave);
    const BlockManager& board = *BlockBattleFromMenu::manager()->blockManager;
    EXPECT_GE(board.maxValue, 1);
    // A tile of value 1 shows the hero in the squad's first slot, which ties the board to the
    // squad the editor filled.
    for (int i = 0; i < kBoardCells; ++i)
        if (board.Cell(i)->value == 1) EXPECT_EQ(board.Cell(i)->hero->key, first);

    // Left by the back key, then by the home button; the second entry, with a squad now, goes straight in.
    struct Leave {
        const char* how;
        std::function<void()> press;
    };
    const Leave leaves[] = {
        {"the back key", [&] { game.driver.PressBack(); }},
        {"the home button", [&] { game.Click("BlockBattleCanvas/HomeButton"); }},
    };
    // The first round starts inside the battle, reached through the editor above. Later rounds
    // have to enter from the menu.
    bool entered = true;
    for (const Leave& leave : leaves) {
        SCOPED_TRACE(leave.how);
        if (!entered) {
            game.PressEntry();
            EXPECT_FALSE(game.editor().IsShowing());
            game.UntilPlaying();
            // A failed ASSERT in UntilPlaying returns only from that helper. Stopping here keeps
            // Move from using a null manager.
            ASSERT_FALSE(HasFatalFailure());
        }
        entered = false;
        // One more move in each round makes the count differ from the one already saved, so a
        // leave that saved nothing would be noticed.
        game.Move();
        const int moves = BlockBattleFromMenu::manager()->blockManager->data.moveCount;
        leave.press();
        // Waits out the fade as well, because the next round presses a menu button straight away.
        ASSERT_TRUE(game.driver.StepUntil([] {
            return BlockBattleFromMenu::Scene() == "MainMenuScene" && !GameManager::instance()->IsFading();
        }));
        EXPECT_EQ(game.SavedMoves(), moves);
        // The back key led to the menu and did not bring up the quit popup on its way.
        EXPECT_FALSE(game.driver.Find("GameManager/QuitPopup/Frame")->activeSelf());
    }
}
