// The board's lifecycle: creation, the start with its intro, the frame routine and the 1/30-s pass with
// the unit marks, the clear-and-refill, the end-of-duel animations and the operations on one figure.
#include "board/block_manager.h"

#include "board/tile_value.h"
#include "combat/effects.h"
#include "combat/move_controll.h"
#include "foundation/engine_local.h"
#include "foundation/game_manager.h"
#include "foundation/heros_data.h"
#include "foundation/inven_data.h"
#include "foundation/object_pooler.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"

namespace {

// Holds the board that instance() returns. Awake overwrites it, so the board that woke last is the
// one found.
struct BoardState {
    engine::Ref<BlockManager> instance;
};

// The steps (of 0.06 s) of the end-of-duel animations, by cell index.
constexpr float kRevealStep = 0.06f;

// A figure without one of the mark objects is passed over, so Pass and Mark need no null tests of
// their own.
void Show(const engine::Ref<engine::GameObject>& obj, bool show) {
    if (engine::GameObject* o = obj.get()) o->SetActive(show);
}

}  // namespace

BlockManager* BlockManager::instance() {
    return PerEngine<BoardState>().instance.get();
}

void BlockManager::Awake() {
    PerEngine<BoardState>().instance = this;
    RegisterMessage("Refresh", &BlockManager::Refresh);
    // The casts pick the overload without a price; the same names also exist with a resource type
    // and a value, and the plain member pointer would be ambiguous.
    RegisterMessage("DoRemove", static_cast<void (BlockManager::*)()>(&BlockManager::DoRemove));
    RegisterMessage("DoCapture", static_cast<void (BlockManager::*)()>(&BlockManager::DoCapture));
    RegisterMessage("DoLink", static_cast<void (BlockManager::*)()>(&BlockManager::DoLink));
    RegisterMessage("DoSpawn",
                    static_cast<void (BlockManager::*)(engine::GameObject*)>(&BlockManager::DoSpawn));
    RegisterMessage("DoCreate", static_cast<void (BlockManager::*)()>(&BlockManager::DoCreate));
    RegisterMessage("DoClone", static_cast<void (BlockManager::*)()>(&BlockManager::DoClone));
    RegisterMessage("DoLevelUp", static_cast<void (BlockManager::*)()>(&BlockManager::DoLevelUp));
    RegisterMessage("DoLevelUpAll", static_cast<void (BlockManager::*)()>(&BlockManager::DoLevelUpAll));
    if (!network) network = std::make_shared<ViewBoardNetwork>(gameObject());
    GameManager* manager = GameManager::instance();
    // Taken afresh at each Awake, whereas network, playerData and mainCamera keep a value that was
    // set beforehand.
    stageData = manager && manager->stageData ? manager->stageData : StageData::Instance();
    if (!playerData)
        playerData = manager && manager->playerData ? manager->playerData : PlayerData::Instance();
    if (!mainCamera) mainCamera = engine::Camera::main();
    for (const auto& ref : blocks)
        if (BlockControll* cell = ref.get()) cell->board = this;
    isPlay = false;
    isPause = false;
}

void BlockManager::OnEnable() {
    // Before the first InitBlock nothing starts here and Start launches the pass; from then on
    // each enabling relaunches it.
    if (isInit) StartPass();
}

void BlockManager::Start() {
    StartPass();
}

void BlockManager::StartPass() {
    // Stopping the old routine first keeps a single pass alive, however often OnEnable, Start and
    // OnStart come together.
    StopCoroutine(passRoutine_);
    passRoutine_ = StartCoroutine(PassRoutine());
}

// ---------------------------------------------------------------- frame routine

void BlockManager::Update() {
    if (!isPlay) return;
    UpdateTouch();
    if (gesture != engine::Vector2::zero()) SwipeStep();
    // 0 stands for "not yet stamped": InitBlock resets the record, and the first frame of play
    // fills in the time.
    if (data.playStartTime == 0) data.playStartTime = GameManager::GetCurrentTime();
    if (mergeCombo >= 1) {
        // The combo window is counted in frames of play, not seconds. With mergeComboFrame at 3
        // the combo survives two more updates and drops to 0 on the third; while isPlay is false
        // the window stands still.
        mergeComboFrame -= 1;
        if (mergeComboFrame <= 0) {
            mergeCombo = 0;
            mergeComboFrame = 0;
        }
    }
}

// ---------------------------------------------------------------- start and stop

void BlockManager::InitBlock() {
    // Resets state and the record only; the tiles stay until ClearAll, which is why OnStart and
    // OnStopAll call both.
    isInit = true;
    isPlay = false;
    isPause = false;
    mergeCombo = 0;
    mergeComboFrame = 0;
    data = SaveData{};
    maxBlock = blockSize * blockSize;
}

void BlockManager::ClearAll() {
    // Local only: no message goes out for the emptied cells. herosCount and blankCount keep their
    // old values until the next pass recounts them.
    highValue = 0;
    soulPoint = 0;
    for (const auto& ref : blocks)
        if (BlockControll* cell = ref.get()) {
            cell->isShield = false;
            cell->isFire = false;
            cell->Clear();
        }
}

void BlockManager::OnStart(float time) {
    InitBlock();
    ClearAll();
    waitTime = time;
    RefreshSkillButtons();
    // Has to come before the two starts below, since it would end them as well. The new pass idles
    // until StartRoutine sets isPlay.
    StopAllCoroutines();
    StartCoroutine(StartRoutine());
    StartPass();
}

void BlockManager::OnStopAll() {
    isPlay = false;
    InitBlock();
    ClearAll();
    // This ends the pass too; it runs again only after OnStart, Start or an enabling. The pool is
    // emptied last, once the cells have let go of their figures.
    StopAllCoroutines();
    if (ObjectPooler* pool = ObjectPooler::Instance()) pool->DespawnAll();
}

engine::Routine BlockManager::StartRoutine() {
    isPlay = false;
    StartCoroutine(IntroRoutine());
    co_await engine::WaitUntil([this] { return isPopupBlocks; });
    // waitTime is read after the intro has ended, and the intro sets it to 1 on its way out, so
    // play begins about one second after the last reveal.
    co_await engine::WaitForSeconds(waitTime);
    isPlay = true;
}

engine::Routine BlockManager::IntroRoutine() {
    // Lowered before anything else because StartRoutine waits on it; a true left by an earlier
    // intro would let play begin with the cells still hidden.
    isPopupBlocks = false;
    for (const auto& ref : blocks)
        if (BlockControll* cell = ref.get()) cell->HideForIntro();
    auto reveal = [this](int index, const char* trigger) {
        if (BlockControll* cell = Cell(index)) cell->Reveal(trigger);
    };
    if (stageData && stageData->mode == StageMode::Research) {
        // One cell per step from the bottom right back to the top left: 16 steps of 0.06 s, about
        // 0.96 s.
        for (int index = kBoardCells - 1; index >= 0; --index) {
            reveal(index, "Popdown");
            co_await engine::WaitForSeconds(kRevealStep);
        }
    } else {
        // Anti-diagonals from the top-left corner, each from the top row down.
        for (int d = 0; d <= 2 * (kBoardSide - 1); ++d) {
            // For d = 2 the rows give columns 2, 1, 0 and -1: cells 2, 5 and 8 appear together and
            // the last is skipped. The seven diagonals take about 0.42 s.
            for (int row = 0; row < kBoardSide; ++row) {
                const int column = d - row;
                if (column >= 0 && column < kBoardSide) reveal(column + kBoardSide * row, "Popup");
            }
            co_await engine::WaitForSeconds(kRevealStep);
        }
    }
    waitTime = 1.0f;
    isPopupBlocks = true;
}

void BlockManager::Popup() {
    // Replays only the reveal; isPlay and the tiles are left as they are.
    StartCoroutine(IntroRoutine());
}

void BlockManager::StartAnim() {
    for (const auto& ref : blocks)
        if (BlockControll* cell = ref.get())
            if (engine::Animator* a = cell->anim.get()) a->SetTrigger("Start");
}

// ---------------------------------------------------------------- the pass

engine::Routine BlockManager::PassRoutine() {
    // Waits for play only once. Later the marks and counts go on even when isPlay falls, and just
    // the refill tests it again.
    co_await engine::WaitUntil([this] { return isPlay; });
    while (true) {
        Pass();
        co_await engine::WaitForSeconds(1.0 / 30.0);
        // A paused pass reports no figures at all, so without the isPause test a full board would
        // be refilled. The wait after the refill keeps a second tile from being requested while
        // the first is on its way.
        if (isPlay && !isPause && herosCount <= 0) {
            RefillEmptyBoard();
            co_await engine::WaitUntil([this] { return AnyFigure(); });
        }
    }
}

void BlockManager::Pass() {
    blankCount = 0;
    herosCount = 0;
    // Mark overwrites this for each figure the points can pay for, so the last one in search order
    // remains, or null when there is none.
    spawnAbleHero = nullptr;
    for (int index : kSearchOrder) {
        BlockControll* cell = Cell(index);
        HeroControll* figure = cell ? cell->hero.get() : nullptr;
        // While paused every cell counts as blank and its marks stay as they were last drawn.
        if (!figure || isPause) {
            ++blankCount;
            continue;
        }
        ++herosCount;
        // Mark mostly switches marks on and relies on all three being off beforehand; otherwise a
        // mark would outlive its reason.
        Show(figure->selectedBlockUI, false);
        Show(figure->selectedBlockRedUI, false);
        Show(figure->lockBlockUI, false);
        Mark(*cell, *figure);
    }
    if (onPass) onPass();
}

// The first matching case decides: locked tile, box or enemy tile, armed skill, arena spell, then
// spending points. Tile kinds are told by the figure's blockValue, while the limits are compared
// with the cell's value.
void BlockManager::Mark(BlockControll& cell, HeroControll& figure) {
    auto frame = [&figure](bool on) { Show(figure.selectedBlockUI, on); };
    auto red = [&figure](bool on) { Show(figure.selectedBlockRedUI, on); };
    auto lock = [&figure](bool on) { Show(figure.lockBlockUI, on); };
    const int bv = figure.blockValue;
    // The highest range is tested first, since a locked value would pass the box test as well.
    if (bv >= tile::kLocked) {
        frame(true);
        red(true);
        lock(true);
        return;
    }
    if (bv >= tile::kBoxFirst) {
        // These tiles are framed only while none of the listed skills is armed.
        frame(!(isRemove || isAttack || isSpellAttack || isShield || isCapture || isSpawn || isLevelUp ||
                isClone || isLink));
        return;
    }
    // The value limits of capture and tier up are part of their branch conditions, so a figure
    // that misses one is still judged by the branches after it.
    if (isRemove || isAttack || isSpellAttack || isShield) {
        frame(true);
    } else if (isCapture && cell.value > 1) {
        frame(true);
    } else if (isSpawn) {
        frame(true);
    } else if (isLevelUp && cell.value < highValue) {
        frame(true);
    } else if (isClone) {
        frame(true);
    } else if (isLink) {
        const HeroControll* source = selectedHero.get();
        if (!source) {
            // Before a first unit is chosen, a figure is framed if its value is counted at least
            // twice and its cell is below maxValue. The range test guards the 64-entry table
            // against negative or large values.
            const bool pair = bv >= 0 && bv < static_cast<int>(valuesCount.size()) &&
                              valuesCount[static_cast<size_t>(bv)] >= 2;
            frame(pair && cell.value < maxValue);
        } else if (source == &figure) {
            frame(true);
            red(true);
        } else {
            // Once a first unit is chosen, the others are framed by equal tier alone.
            frame(figure.tier == source->tier);
        }
    } else if (stageData && stageData->mode == StageMode::ArenaBattle) {
        // Only a figure whose spell icon is showing can be framed. With "TierUp" waiting for a
        // target and highValue at 5, a cell of value 4 is framed and one of value 5 is not.
        const engine::Image* icon = figure.spellIcon.get();
        if (icon && icon->gameObject()->activeSelf())
            frame(!isEnemyTarget && (!isSpellTarget || targetSpell != "TierUp" || cell.value < highValue));
    } else {
        const int tier = figure.tier;
        // With soulPoint at 3, a tier 2 figure is framed, with red for a slot delay or otherwise a
        // lock for its own delay. A tier 4 figure gets frame and lock only while its own delay
        // runs, and nothing without one.
        if (tier >= 1 && tier <= soulPoint) {
            spawnAbleHero = &figure;
            frame(true);
            const HerosData* heroes = HerosData::Instance();
            if (heroes && heroes->GetSlotDelayTime(tier) > 0)
                red(true);
            else if (figure.delayTime > 0)
                lock(true);
        } else if (tier >= 2 && figure.delayTime > 0) {
            frame(true);
            lock(true);
        }
    }
}

// ---------------------------------------------------------------- clear and refill, end of a duel

void BlockManager::RemoveAll() {
    StartCoroutine(ClearAndRefill());
}

engine::Routine BlockManager::ClearAndRefill() {
    // The pass must not count or refill while the cells are being emptied; it is started again at
    // the end, when a figure stands on the board. Unlike ClearAll, highValue and soulPoint are
    // kept.
    StopCoroutine(passRoutine_);
    for (int index : kSearchOrder) {
        BlockControll* cell = Cell(index);
        if (!cell) continue;
        cell->isShield = false;
        cell->isFire = false;
        // The effect needs the figure's position, so it plays before the cell is cleared.
        if (HeroControll* figure = cell->hero.get())
            board_fx::Play("SoulExplosion", figure->transform()->position());
        cell->Clear();
    }
    // Counted as the pass counts an emptied board: the new tile must not go by the count of the full
    // board that was cleared, or none would come and the stopped pass would never bring one.
    herosCount = 0;
    blankCount = static_cast<int>(blocks.size());
    RefillEmptyBoard();
    co_await engine::WaitUntil([this] { return AnyFigure(); });
    StartCoroutine(IntroRoutine());
    StartPass();
}

void BlockManager::Dead() {
    // The bottom-right cell has step 0 and goes at once; the top-left has step 14 and gets 14 x
    // 0.06 = 0.84 s.
    for (int i = 0; i < kBoardCells; ++i)
        if (BlockControll* cell = Cell(i))
            cell->Dead(static_cast<float>(kDeadSteps[static_cast<size_t>(i)]) * kRevealStep);
}

void BlockManager::Light() {
    // The steps form a clockwise spiral from the top-left corner inwards, ending at cell 9 with 15
    // x 0.06 = 0.9 s.
    for (int i = 0; i < kBoardCells; ++i)
        if (BlockControll* cell = Cell(i))
            cell->Light(static_cast<float>(kLightSteps[static_cast<size_t>(i)]) * kRevealStep);
}

void BlockManager::OnRestart() {
    if (stageData) GameManager::LoadSceneAsync(stageData->battleScene);
}

// ---------------------------------------------------------------- lookups

BlockControll* BlockManager::Cell(int index) const {
    // Null stands for an index out of range as well as an unset cell, so callers test the result
    // even inside fixed loops.
    if (index < 0 || index >= static_cast<int>(blocks.size())) return nullptr;
    return blocks[static_cast<size_t>(index)].get();
}

BoardValues BlockManager::Values() const {
    // Starts zeroed, so a missing cell reads 0 like an emptied one.
    BoardValues values{};
    for (int i = 0; i < kBoardCells; ++i)
        if (const BlockControll* cell = Cell(i)) values[static_cast<size_t>(i)] = cell->value;
    return values;
}

bool BlockManager::AnyFigure() const {
    return GetHeroActiveCount() > 0;
}

int BlockManager::GetHeroActiveCount() const {
    // Counts the cells as they are now, boxes and enemy tiles included; herosCount is as old as
    // the last pass and is 0 during a pause.
    int n = 0;
    for (const auto& ref : blocks)
        if (const BlockControll* cell = ref.get(); cell && cell->hero) ++n;
    return n;
}

BlockControll* BlockManager::GetBlock(const HeroControll* hero) const {
    if (!hero) return nullptr;
    for (int index : kSearchOrder)
        if (BlockControll* cell = Cell(index); cell && cell->hero.get() == hero) return cell;
    return nullptr;
}

BlockControll* BlockManager::GetBlock(std::string_view key) const {
    // Several figures may share a key; the first in search order is returned.
    for (int index : kSearchOrder)
        if (BlockControll* cell = Cell(index); cell && cell->hero && cell->hero->key == key) return cell;
    return nullptr;
}

int BlockManager::GetBlockIndex(const HeroControll* hero) const {
    // A null or unknown figure gives a null cell, which the other overload turns into -1.
    return GetBlockIndex(GetBlock(hero));
}

int BlockManager::GetBlockIndex(const BlockControll* block) const {
    if (!block) return -1;
    for (int i = 0; i < static_cast<int>(blocks.size()); ++i)
        if (blocks[static_cast<size_t>(i)].get() == block) return i;
    return -1;
}

bool BlockManager::IsOwnCell(const BlockControll* cell) const {
    return GetBlockIndex(cell) >= 0;
}

// ---------------------------------------------------------------- operations on one figure

void BlockManager::Clear(HeroControll* hero) {
    BlockControll* cell = GetBlock(hero);
    if (!cell) return;
    const int index = GetBlockIndex(cell);
    cell->Clear();
    // Only this form tells the other side; calling Clear on the cell itself empties it silently.
    Send("RemoveEnemy", kits::RpcTarget::Others, index);
}

void BlockManager::ClearMoveAndRemove(HeroControll* hero, HeroControll* targetHero) {
    BlockControll* cell = GetBlock(hero);
    // A null hero has no cell, so this one test covers it too.
    if (!cell || !targetHero) return;
    const int index = GetBlockIndex(cell);
    board_fx::DropCarried(hero);
    if (MoveControll* mover = hero->moveControll.get())
        mover->MoveToRemove(targetHero->transform()->localPosition().xy(), 20.0f);
    cell->value = 0;
    // The cell lets go of the figure instead of clearing it, because the figure is still
    // travelling to its target and is removed by its mover.
    cell->ForgetHero();
    Send("RemoveEnemy", kits::RpcTarget::Others, index);
}

void BlockManager::RemoveFallen(HeroControll* hero, bool tell) {
    BlockControll* cell = GetBlock(hero);
    if (!cell) return;
    // Cancelled while the figure is still in its cell, so that no spell keeps waiting on a figure
    // that is gone.
    if (hero == spellHero.get()) CancelSpell();
    board_fx::Play("SoulExplosion", hero->transform()->position());
    if (tell)
        Clear(hero);
    else
        cell->Clear();
    // Asks the cells directly, because herosCount still includes the fallen figure until the next
    // pass.
    if (!AnyFigure()) RefillEmptyBoard();
}

void BlockManager::Spawn(HeroControll* hero) {
    // Without this test a null hero would match every empty cell and spawn in all of them.
    if (!hero) return;
    for (const auto& ref : blocks)
        if (BlockControll* cell = ref.get(); cell && cell->hero.get() == hero) cell->Spawn();
}

namespace {

// The attacker's level (its owned rank, 1 when not owned) and damage at that level.
std::pair<int, float> AttackerStats(const HeroControll& hero) {
    const Inventory* owned = InvenData::Find(hero.key);
    const int level = owned ? owned->level : 1;
    // The figure's own damage stands in when there is no hero data or no entry for that key and
    // level.
    float damage = hero.stat.damage;
    if (const HerosData* heroes = HerosData::Instance())
        if (auto stat = heroes->GetStat(hero.key, level)) damage = stat->damage;
    return {level, damage};
}

}  // namespace

// The parameter isRemove hides the member of that name, so the armed remove skill plays no part
// here.
void BlockManager::Attack(HeroControll* hero, bool isRemove) {
    BlockControll* cell = GetBlock(hero);
    if (!cell) return;
    const int index = GetBlockIndex(cell);
    const auto [level, damage] = AttackerStats(*hero);
    // Sent before the cell is cleared, since key and health are read from the figure. The clearing
    // that may follow is local and sends no "RemoveEnemy".
    Send("AttackEnemy", kits::RpcTarget::Others, index, index, hero->key, level, hero->Health(), damage);
    if (isRemove) cell->Clear();
}

void BlockManager::AttackRange(HeroControll* hero, bool isRemove) {
    BlockControll* cell = GetBlock(hero);
    if (!cell) return;
    const auto [level, damage] = AttackerStats(*hero);
    // Carries no cell index, unlike Attack; the attacker's own cell matters only for the check
    // above and the optional clearing.
    Send("AttackRange", kits::RpcTarget::Others, hero->key, level, hero->Health(), damage);
    if (isRemove) cell->Clear();
}
