// New tiles, named heroes, boxes and enemy tiles: placements that try one cell per frame, and SetNumber,
// the one entry through which the board writes a tile value into a cell.
#include <algorithm>

#include "board/block_manager.h"
#include "board/tile_value.h"
#include "foundation/int_math.h"
#include "foundation/object_pooler.h"
#include "foundation/player_data.h"

namespace {

// Counts a placement while its routine lives, however it ends.
class SearchGuard {
  public:
    // Shares ownership of the counter, so the decrement still has a valid target if a routine is
    // destroyed after the board.
    explicit SearchGuard(std::shared_ptr<int> count) : count_(std::move(count)) { ++*count_; }
    ~SearchGuard() { --*count_; }
    // A copy would lower the count a second time.
    SearchGuard(const SearchGuard&) = delete;
    SearchGuard& operator=(const SearchGuard&) = delete;

  private:
    std::shared_ptr<int> count_;
};

// Without a pooler there is nothing to wait for, so this is false.
bool PoolsLoading() {
    const ObjectPooler* pool = ObjectPooler::Instance();
    return pool && !pool->isLoadComplete;
}

}  // namespace

void BlockManager::RefillEmptyBoard() {
    // A running placement may still fill the board, so no second one is started beside it. Whether
    // the board is empty is for the caller to know.
    if (*searches_ == 0) AddNewBlock();
}

void BlockManager::AddNewBlock() {
    StartCoroutine(AddBlock());
}

void BlockManager::AddNewBlock(std::string_view key, int index) {
    // The key is copied into a string because the routine runs on after the caller's view may have
    // ended.
    StartCoroutine(AddBlock(std::string(key), index));
}

// Runs only after a tile is in its cell, so a search that finds no place costs nothing. It also
// lifts the ban on removePos.
void BlockManager::PlacedNewTile() {
    // Only the tile a create or clone asked for pays; an armed tier up keeps its price for its own tap.
    if ((isCreate || isClone) && skillResValue > 0) {
        if (playerData) playerData->UseRes(skillResType, skillResValue, skillResName, "스킬 사용");
        ResetArmedPrice();
    }
    cloneValue = 0;
    isCreate = false;
    isClone = false;
    isMoveBlock = true;
    removePos = -1;
}

// Starts at a random cell and walks in a random direction, one cell per frame. Since the board can
// change between frames, suitability and the create and clone flags are read again each time.
engine::Routine BlockManager::AddBlock() {
    SearchGuard guard(searches_);
    if (PoolsLoading()) co_await engine::NextFrame();
    if (blankCount <= 0) co_return;
    // Limits the search to cells that are both opened by maxBlock and really present.
    const int cells = std::min(maxBlock, static_cast<int>(blocks.size()));
    if (cells <= 0) co_return;
    int index = engine::Random::Range(0, cells);
    const bool forward = engine::Random::Range(0, 2) == 0;
    while (true) {
        co_await engine::NextFrame();
        // With no suitable cell the search ends, placing and paying nothing; a create or clone stays armed.
        bool suitable = false;
        for (int i = 0; i < cells && !suitable; ++i)
            suitable = Cell(i)->value == 0 && (isClone || i != removePos);
        if (!suitable) co_return;
        int v = 1;
        // The upper bound is left out: with highValue 5 a create gives 1 to 4. A clone's value
        // replaces it when both flags are set.
        if (isCreate) v = engine::Random::Range(1, highValue);
        if (isClone) v = cloneValue;
        BlockControll* cell = Cell(index);
        // removePos stays barred for an ordinary or created tile even when empty; only a clone may
        // land there.
        if (cell->value == 0 && (isClone || index != removePos)) {
            SetNumber(index, v, 1);
            // Must follow the choice of v, because it clears cloneValue and both flags.
            PlacedNewTile();
            if (v == 1)
                if (HeroControll* figure = cell->hero.get())
                    Send("AddNew", kits::RpcTarget::Others, 1, figure->key, index);
            co_return;
        }
        // Adding cells before the step back keeps the index from going negative: with 16 cells, 0
        // goes to (0 + 15) % 16 = 15.
        index = forward ? (index + 1) % cells : (index + cells - 1) % cells;
    }
}

// Places a named hero at index or the next empty cell from there. It ignores removePos and leaves
// score and highValue untouched, as it does not pass through SetNumber.
engine::Routine BlockManager::AddBlock(std::string key, int index) {
    SearchGuard guard(searches_);
    if (PoolsLoading()) co_await engine::NextFrame();
    const int cells = std::min(maxBlock, static_cast<int>(blocks.size()));
    if (cells <= 0) co_return;
    // An index outside the board means the caller has no preference.
    if (index < 0 || index >= cells) index = engine::Random::Range(0, cells);
    const bool forward = engine::Random::Range(0, 2) == 0;
    while (true) {
        co_await engine::NextFrame();
        bool empty = false;
        for (int i = 0; i < cells && !empty; ++i)
            empty = Cell(i)->value == 0;
        if (!empty) co_return;
        BlockControll* cell = Cell(index);
        if (cell->value == 0) {
            cell->SetHero(key);
            cell->SetCreateFX();
            PlacedNewTile();
            co_return;
        }
        index = forward ? (index + 1) % cells : (index + cells - 1) % cells;
    }
}

// An id or level of 0 or less repeats the last one given. The routine gets copies, so a later call
// does not alter a box still waiting.
void BlockManager::AddBox(int id, int level) {
    if (id > 0) boxId = id;
    if (level > 0) boxLevel = level;
    StartCoroutine(BoxSearch(boxId, boxLevel));
}

engine::Routine BlockManager::BoxSearch(int id, int level) {
    SearchGuard guard(searches_);
    if (PoolsLoading()) co_await engine::NextFrame();
    const int cells = std::min(maxBlock, static_cast<int>(blocks.size()));
    if (cells <= 0) co_return;
    // A box waits for a free cell: a reward is never lost.
    while (true) {
        // On a full board this keeps drawing, one cell per frame, and its guard holds
        // RefillEmptyBoard back meanwhile.
        co_await engine::NextFrame();
        const int index = engine::Random::Range(0, cells);
        if (Cell(index)->value == 0) {
            SetBox(index, id, level);
            co_return;
        }
    }
}

void BlockManager::AddEnemy(int id) {
    enemyID = id;
    StartCoroutine(EnemySearch(enemyID, false));
}

// Without waitForCell a full board ends the search; with it the routine goes on until a cell frees
// up.
engine::Routine BlockManager::EnemySearch(int id, bool waitForCell) {
    SearchGuard guard(searches_);
    if (PoolsLoading()) co_await engine::NextFrame();
    if (!waitForCell && blankCount <= 0) co_return;
    const int cells = std::min(maxBlock, static_cast<int>(blocks.size()));
    if (cells <= 0) co_return;
    while (true) {
        co_await engine::NextFrame();
        if (!waitForCell) {
            bool empty = false;
            for (int i = 0; i < cells && !empty; ++i)
                empty = Cell(i)->value == 0;
            if (!empty) co_return;
        }
        const int index = engine::Random::Range(0, cells);
        if (Cell(index)->value == 0) {
            SetEnemy(index, id);
            co_return;
        }
    }
}

// Does not check that the cell is empty; BoxSearch does so just before the call.
void BlockManager::SetBox(int index, int id, int level) {
    BlockControll* cell = Cell(index);
    if (!cell) return;
    cell->SetBox(id, level);
    cell->SetCreateFX();
}

void BlockManager::SetEnemy(int index, int id) {
    BlockControll* cell = Cell(index);
    if (!cell) return;
    cell->SetHero(id, 1, cell->Position());
    cell->SetCreateFX();
}

bool BlockManager::SetNumber(int index, int numValue, int level) {
    BlockControll* cell = Cell(index);
    if (!cell || numValue <= 0) return false;
    // The kind, score and highest value go by the unlocked id, while SetNum receives the value as
    // given.
    const int id = tile::Unlocked(numValue);
    if (tile::IsEnemy(id)) {
        SetEnemy(index, id);
    } else if (tile::IsBox(id)) {
        SetBox(index, id, level);
    } else {
        cell->SetNum(numValue, level);
        cell->SetCreateFX();
        // Enemies and boxes never get here: an enemy id such as 200 would raise highValue and with
        // it the range a create draws from.
        data.score = SaturatingAdd(data.score, id);
        highValue = std::max(highValue, id);
    }
    return false;
}
