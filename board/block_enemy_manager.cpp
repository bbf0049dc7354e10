/*
 * Replays the opponent's moves on a second set of cells and reports back only the index of a cell
 * picked for a spell. Moves and merges look their cells up through Cell, clear the target and have
 * it build a new figure from value and key, so a moved figure is remade rather than handed from
 * cell to cell. Two coroutines run beside these handlers: an intro that reveals the cells in
 * steps, and a pass about thirty times a second that sets the lock and aiming marks from current
 * state. Taps are read only while the own board's isEnemyTarget is set.
 */
#include "board/block_enemy_manager.h"

#include <array>

#include "board/arena_spell_controll.h"
#include "board/block_manager.h"
#include "combat/camera_manager.h"
#include "combat/effects.h"
#include "combat/move_controll.h"
#include "engine/physics/physics2d.h"
#include "engine/ui/ui_system.h"
#include "foundation/engine_local.h"
#include "foundation/object_pooler.h"

namespace {

struct MirrorState {
    engine::Ref<BlockEnemyManager> instance;
};

// Seconds per step, shared by the intro and by the delays that Dead and Light hand to the cells.
constexpr float kIntroStep = 0.06f;
constexpr float kJoinSpeed = 16.0f;

void Show(const engine::Ref<engine::GameObject>& obj, bool show) {
    if (engine::GameObject* o = obj.get()) o->SetActive(show);
}

engine::Vector3 At(engine::Vector2 p) {
    return {p.x, p.y, 0};
}

}  // namespace

BlockEnemyManager* BlockEnemyManager::instance() {
    return PerEngine<MirrorState>().instance.get();
}

BlockEnemyManager::BlockEnemyManager() {
    using Info = const kits::MessageInfo&;
    RegisterRpc("SetNumberEnemy", &BlockEnemyManager::SetNumberEnemy);
    RegisterRpc("MoveEnemy", &BlockEnemyManager::MoveEnemy);
    RegisterRpc("AddEnemy", &BlockEnemyManager::AddEnemy);
    // AddNew is overloaded, so the cast picks the version that takes a value, a key and an index;
    // the tutorial version is not registered.
    RegisterRpc("AddNew", static_cast<void (BlockEnemyManager::*)(int, std::string, int, Info)>(
                              &BlockEnemyManager::AddNew));
    RegisterRpc("RemoveEnemy", &BlockEnemyManager::RemoveEnemy);
    RegisterRpc("AttackEnemy", &BlockEnemyManager::AttackEnemy);
}

void BlockEnemyManager::Awake() {
    // Overwrites whatever was stored, so the mirror that woke last is the one instance() hands
    // out.
    PerEngine<MirrorState>().instance = this;
}

void BlockEnemyManager::OnEnable() {
    // Before Start has run there is nothing to resume, and Start launches both routines itself;
    // without this test they could run twice.
    if (!started_) return;
    StartCoroutine(PassRoutine());
    // isPopupBlocks turns true only at the end of IntroRoutine, so false here means the intro
    // never finished.
    if (!isPopupBlocks) introRoutine_ = StartCoroutine(IntroRoutine());
}

void BlockEnemyManager::Start() {
    if (!blockManager) blockManager = BlockManager::instance();
    score = 0;
    started_ = true;
    introRoutine_ = StartCoroutine(IntroRoutine());
    StartCoroutine(PassRoutine());
}

void BlockEnemyManager::Update() {
    const BlockManager* own = blockManager.get();
    if (own && own->isEnemyTarget) TargetTaps();
}

// ---------------------------------------------------------------- lookups

BlockControll* BlockEnemyManager::Cell(int index) const {
    // An index outside the list gives null, and so does an empty slot. The handlers rely on this
    // to ignore a bad index instead of reading past the end.
    if (index < 0 || index >= static_cast<int>(blocks.size())) return nullptr;
    return blocks[static_cast<size_t>(index)].get();
}

BlockControll* BlockEnemyManager::GetBlock(std::string_view key) const {
    // When several figures share the key, the first in kSearchOrder wins, which need not be the
    // lowest index.
    for (int index : BlockManager::kSearchOrder)
        if (BlockControll* cell = Cell(index))
            if (const HeroControll* figure = cell->hero.get(); figure && figure->key == key) return cell;
    return nullptr;
}

int BlockEnemyManager::GetBlockIndex(const BlockControll* block) const {
    // The null test on the argument matters: without it, a null block would match an empty slot
    // and return a real index.
    for (size_t i = 0; i < blocks.size(); ++i)
        if (block && blocks[i].get() == block) return static_cast<int>(i);
    return -1;
}

int BlockEnemyManager::GetBlockIndex(const HeroControll* hero) const {
    for (size_t i = 0; i < blocks.size(); ++i)
        if (const BlockControll* cell = blocks[i].get(); hero && cell && cell->hero.get() == hero)
            return static_cast<int>(i);
    return -1;
}

int BlockEnemyManager::GetHeroCount() const {
    int n = 0;
    for (const auto& ref : blocks)
        if (const BlockControll* cell = ref.get(); cell && cell->hero) ++n;
    return n;
}

void BlockEnemyManager::ReturnFigure(int index) {
    if (BlockControll* cell = Cell(index)) cell->ClearHero();
}

// ---------------------------------------------------------------- the opponent's moves

void BlockEnemyManager::SetNumberEnemy(int i, int j, int value, int _score, const kits::MessageInfo&) {
    // i is the column and j the row, so i = 2, j = 1 is cell 2 + 4 x 1 = 6.
    if (BlockControll* cell = Cell(i + kBoardSide * j)) {
        cell->SetNum(value, 1);
        cell->SetCreateFX();
    }
    score = _score;
}

void BlockEnemyManager::MoveEnemy(int value, std::string key, int fromIndex, int toIndex, int _score,
                                  const kits::MessageInfo&) {
    BlockControll* from = Cell(fromIndex);
    BlockControll* to = Cell(toIndex);
    if (from && to) {
        const HeroControll* moving = from->hero.get();
        // The delay and the start point are read before anything is returned: if both indices are
        // equal, the next return already takes the moving figure off its cell.
        const float delay = moving ? moving->delayTime : 0.0f;
        const engine::Vector2 start = from->Position();
        // SetHero does not return a figure already standing there, so the target has to be cleared
        // first or its old figure would be lost to the pool.
        ReturnFigure(toIndex);
        if (HeroControll* made = to->SetHero(value, key, 1, start)) made->SetDelayTime(delay);
        // With equal indices the cell now holds the new figure, and clearing it would empty the
        // board of the piece just placed.
        if (fromIndex != toIndex) ReturnFigure(fromIndex);
    }
    // The score is taken over even when an index was bad and no figure moved.
    score = _score;
}

// The merge result is built on toIndex and glides in from index, while the figure on fromIndex is
// the partner that joins it.
void BlockEnemyManager::AddEnemy(int value, std::string key, int index, int fromIndex, int toIndex,
                                 int _score, const kits::MessageInfo&) {
    score = _score;
    BlockControll* start = Cell(index);
    BlockControll* to = Cell(toIndex);
    if (!start || !to) return;
    const engine::Vector2 startPos = start->Position();
    ReturnFigure(toIndex);
    to->SetHero(value, key, 1, startPos);
    to->SetAddFX();
    if (index != toIndex) ReturnFigure(index);
    BlockControll* joining = Cell(fromIndex);
    HeroControll* partner = joining ? joining->hero.get() : nullptr;
    // If the partner's cell is the target, its hero is by now the merge result, which must stay.
    // If it is the start cell, its figure was just returned and partner is null.
    if (!partner || joining == to) return;
    // The partner glides onto the result and leaves the board there.
    if (MoveControll* mover = partner->moveControll.get())
        mover->MoveToRemove(to->transform()->localPosition().xy(), kJoinSpeed);
    board_fx::Play("FXMerge", At(to->HomePosition()));
    // The cell only drops its reference, because the partner is still gliding; returning it to the
    // pool here would cut the move short.
    joining->ForgetHero();
}

void BlockEnemyManager::AddNew(int value, std::string key, int index, const kits::MessageInfo&) {
    BlockControll* cell = Cell(index);
    if (!cell) return;
    ReturnFigure(index);
    cell->SetHero(value, key, 1, cell->Position());
    cell->SetAddFX();
}

void BlockEnemyManager::RemoveEnemy(int index, const kits::MessageInfo&) {
    BlockControll* cell = Cell(index);
    if (!cell) return;
    // The effect plays at the cell's home point, so it shows even when the cell is already empty.
    board_fx::Play("SoulExplosion", At(cell->HomePosition()));
    ReturnFigure(index);
}

// The figure goes without an effect of its own, unlike in RemoveEnemy.
void BlockEnemyManager::AttackEnemy(int index, const kits::MessageInfo&) {
    ReturnFigure(index);
}

void BlockEnemyManager::AttackedEnemy(int index, float health) {
    BlockControll* cell = Cell(index);
    if (!cell) return;
    board_fx::Play("SwordHit", At(cell->HomePosition()));
    HeroControll* figure = cell->hero.get();
    if (!figure) return;
    // Health is set to the value given, not reduced by it, and then read back to decide whether
    // the figure falls.
    figure->SetHealth(health);
    if (figure->Health() > 0) return;
    // The position must be read before ReturnFigure, since afterwards the figure is back in the
    // pool.
    board_fx::Play("SoulExplosion", figure->transform()->position());
    ReturnFigure(index);
}

void BlockEnemyManager::LockedEnemy(int index, float delayTime) {
    // An empty cell is not locked, whereas FireBlock passes the burn on with or without a figure.
    if (BlockControll* cell = Cell(index); cell && cell->hero) cell->Lock(delayTime);
}

void BlockEnemyManager::FireBlock(int index, int delayTime) {
    if (BlockControll* cell = Cell(index)) cell->FireBlock(delayTime);
}

void BlockEnemyManager::ShieldBlockFX(int index) {
    if (BlockControll* cell = Cell(index)) board_fx::Play("ShieldBlockFX", At(cell->HomePosition()));
}

void BlockEnemyManager::ShootSpellFX(int toIndex, int fromIndex, std::string_view key) {
    BlockControll* from = Cell(fromIndex);
    const BlockManager* own = blockManager.get();
    // The target is looked up on the own board, not here: the marker flies from a mirror cell to
    // an own one.
    BlockControll* to = own ? own->Cell(toIndex) : nullptr;
    ObjectFastPooler* pool = ObjectFastPooler::Instance();
    if (!from || !to || !pool) return;
    engine::GameObject* obj = pool->SpawnFromPool("SpellAttackFX", At(from->Position()), {});
    if (auto* spell = obj ? obj->GetComponent<ArenaSpellControll>() : nullptr)
        spell->Shoot(to->Position(), key);
}

// ---------------------------------------------------------------- reversal and fog

void BlockEnemyManager::ReverseTouch() {
    // A repeat cast only refills the counter. With 6 seconds left it goes back to 15, and the
    // running Countdown, which works on this same field, carries on without a second effect.
    reverseTime = kEffectSeconds;
    if (!isReverseTouch)
        StartCoroutine(
            board_fx::Countdown(reverseTime, isReverseTouch, "ReverseGoundFX", transform()->position()));
}

void BlockEnemyManager::BlackFog() {
    fogTime = kEffectSeconds;
    if (!isFog) StartCoroutine(board_fx::Countdown(fogTime, isFog, "FogBlack", transform()->position()));
}

// ---------------------------------------------------------------- tutorial data

void BlockEnemyManager::AddNew(std::string_view key, int index) {
    // The random pick may hit an occupied cell, whose figure is then returned below.
    if (index < 0) index = engine::Random::Range(0, kBoardCells);
    BlockControll* cell = Cell(index);
    if (!cell) return;
    ReturnFigure(index);
    cell->SetHero(key);
    cell->SetAddFX();
}

void BlockEnemyManager::SpellTarget(HeroControll* hero) {
    const int index = GetBlockIndex(hero);
    // A hero that is not on this mirror yields -1, and nothing is aimed.
    if (BlockManager* own = blockManager.get(); own && index >= 0) own->SpellTarget(index);
}

// ---------------------------------------------------------------- intro, pass and taps

void BlockEnemyManager::Popup() {
    // The running intro is stopped first, so that two of them do not hide and reveal the same
    // cells in turn.
    StopCoroutine(introRoutine_);
    introRoutine_ = StartCoroutine(IntroRoutine());
}

engine::Routine BlockEnemyManager::IntroRoutine() {
    isPopupBlocks = false;
    for (const auto& ref : blocks)
        if (BlockControll* cell = ref.get()) cell->HideForIntro();
    // Anti-diagonals from the top-left corner, each from the top row down.
    for (int d = 0; d < 2 * kBoardSide - 1; ++d) {
        // With four columns there are seven diagonals; d = 2 reveals cells 2, 5 and 8 together.
        // The whole intro takes about 7 x 0.06 = 0.42 seconds.
        for (int row = 0; row < kBoardSide; ++row) {
            const int column = d - row;
            if (column < 0 || column >= kBoardSide) continue;
            BlockControll* cell = Cell(column + kBoardSide * row);
            if (cell) cell->Reveal("Popup");
        }
        co_await engine::WaitForSeconds(kIntroStep);
        waitTime -= 0.1f;
    }
    waitTime = 1.0f;
    isPopupBlocks = true;
}

engine::Routine BlockEnemyManager::PassRoutine() {
    while (true) {
        Pass();
        co_await engine::WaitForSeconds(1.0 / 30.0);
    }
}

void BlockEnemyManager::Pass() {
    const BlockManager* own = blockManager.get();
    const bool aiming = own && own->isEnemyTarget;
    for (int index : BlockManager::kSearchOrder) {
        BlockControll* cell = Cell(index);
        HeroControll* figure = cell ? cell->hero.get() : nullptr;
        if (!figure) continue;
        // A blockValue of 1000 or more counts as locked. The marks are set afresh on every pass,
        // so a figure that was just rebuilt gets them without its handler doing anything.
        const bool locked = figure->blockValue >= 1000;
        Show(figure->selectedBlockUI, locked || aiming);
        Show(figure->selectedBlockRedUI, locked);
        Show(figure->lockBlockUI, locked);
        if (!locked && !aiming)
            if (engine::Image* icon = figure->spellIcon.get()) icon->gameObject()->SetActive(false);
    }
}

void BlockEnemyManager::TargetTaps() {
    if (engine::Input::touchCount() != 1) return;
    const engine::Touch touch = engine::Input::GetTouch(0);
    // A touch over the interface is dropped in every phase, so a button lying over the board does
    // not also pick a cell.
    if (engine::UISystem::Get().Raycast(touch.position)) return;
    if (touch.phase == engine::TouchPhase::Began) {
        touchStartPosition = touch.position;
        return;
    }
    if (touch.phase != engine::TouchPhase::Ended) return;
    const engine::Vector2 start = touchStartPosition;
    touchStartPosition = engine::Vector2::zero();
    // Exactly 20 pixels still counts as a tap here, while the own board's input needs less than
    // 20.
    if (engine::Vector2::Distance(start, touch.position) > kTapSlop) return;
    engine::Camera* camera = CameraManager::mainCamera().get();
    if (!camera) camera = engine::Camera::main();
    if (!camera) return;
    const engine::Vector3 world = camera->ScreenToWorldPoint({touch.position.x, touch.position.y, 0.0f});
    // A ray of zero length tests just the point under the finger.
    const engine::RaycastHit2D hit = engine::Physics2D::Raycast(world.xy(), engine::Vector2::zero());
    engine::GameObject* obj = hit.collider ? hit.collider->gameObject() : nullptr;
    if (!obj) return;
    int index = -1;
    if (obj->CompareTag("GroundBlock"))
        index = GetBlockIndex(obj->GetComponent<BlockControll>());
    else if (obj->CompareTag("PlayerBlock"))
        index = GetBlockIndex(obj->GetComponent<HeroControll>());
    // Cells and figures of the own board carry no index here, so hitting one gives -1 and is
    // ignored.
    if (index < 0) return;
    if (BlockManager* own = blockManager.get()) own->SpellTarget(index);
}

// ---------------------------------------------------------------- the end of the duel

void BlockEnemyManager::Dead() {
    // The cells do the waiting, so this returns at once. A table step of 3 means a delay of 3 x
    // 0.06 = 0.18 seconds.
    for (int i = 0; i < kBoardCells; ++i)
        if (BlockControll* cell = Cell(i))
            cell->Dead(static_cast<float>(BlockManager::kDeadSteps[static_cast<size_t>(i)]) * kIntroStep);
}

void BlockEnemyManager::Light() {
    for (int i = 0; i < kBoardCells; ++i)
        if (BlockControll* cell = Cell(i))
            cell->Light(static_cast<float>(BlockManager::kLightSteps[static_cast<size_t>(i)]) * kIntroStep);
}
