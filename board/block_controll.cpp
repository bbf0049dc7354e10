/*
 * Runs one cell of the board: its tile number in `value` and the pooled figure standing on it in
 * `hero`. SetNum sorts a number into empty, enemy, box or hero; the SetHero, SetEnemy and SetBox
 * forms that take a start position find the matching data row and hand it to MakeFigure, which
 * links the figure. ClearHero gives the figure back and leaves the number, while Clear resets
 * both. Locks are timed on the figure and lifted in Update; burns and shields are coroutines that
 * count whole seconds. Fallen figures leave through the owning board when there is one.
 */
#include "board/block_controll.h"

#include "board/block_manager.h"
#include "board/tile_value.h"
#include "combat/effects.h"
#include "combat/move_controll.h"
#include "foundation/game_hooks.h"
#include "foundation/game_manager.h"
#include "foundation/heros_data.h"
#include "foundation/inven_data.h"
#include "foundation/object_pooler.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"

namespace board_fx {

// Gives null when there is no pool, so callers check the result before they place the effect.
engine::GameObject* Play(std::string_view tag, engine::Vector3 at) {
    ObjectFastPooler* pool = ObjectFastPooler::Instance();
    return pool ? pool->SpawnFromPool(tag, at, engine::Quaternion::identity()) : nullptr;
}

// With a figure the effect becomes its child and moves along with it. DropCarried has to take it
// off again before the figure goes back to its pool, or the next user of that figure would carry
// it too.
engine::GameObject* PlayOn(std::string_view tag, engine::Vector3 at, HeroControll* figure) {
    engine::GameObject* fx = Play(tag, at);
    if (fx && figure) {
        fx->transform()->SetPosition(figure->transform()->position());
        fx->transform()->SetParent(figure->transform(), true);
    }
    return fx;
}

void DropCarried(HeroControll* figure) {
    if (!figure) return;
    // Gathered first and despawned afterwards, so the child list does not change while it is being
    // walked.
    std::vector<engine::GameObject*> carried;
    for (engine::Transform* child : figure->transform()->children()) {
        engine::GameObject* go = child->gameObject();
        if (go == figure->poisonFX.get() || go == figure->stunFX.get()) continue;  // the unit's own
        if (go->GetComponent<FXControll>() || go->GetComponent<EffectControll>() ||
            go->GetComponent<FXAnimControll>())
            carried.push_back(go);
    }
    for (engine::GameObject* go : carried)
        DespawnEffect(go);
}

void ReturnFigure(HeroControll* figure) {
    if (!figure) return;
    DropCarried(figure);
    if (ObjectPooler* pool = ObjectPooler::Instance())
        pool->Despawn(figure->gameObject());
    else
        figure->gameObject()->SetActive(false);
}

// `seconds` and `running` belong to the caller and must outlive the routine. The count is read
// afresh after a wait, so raising it meanwhile prolongs the effect. A start of 3 ends after the
// third second; a start of 0 still lasts one second. The tag is taken by value because the
// caller's string may be gone by the time the routine resumes.
engine::Routine Countdown(int& seconds, bool& running, std::string tag, engine::Vector3 at) {
    // Also when the routine is cut short (its board restarted or hidden): the flag clears and the effect
    // goes back, so that the next hit starts it again.
    struct End {
        bool& running;
        engine::Ref<engine::GameObject> fx;
        ~End() {
            running = false;
            if (engine::GameObject* o = fx.get(); o && !o->IsDestroying()) DespawnEffect(o);
        }
    } end{running, Play(tag, at)};
    running = true;
    while (true) {
        co_await engine::WaitForSeconds(1.0);
        seconds -= 1;
        if (seconds <= 0) break;
    }
}

}  // namespace board_fx

namespace {

void Show(const engine::Ref<engine::GameObject>& obj, bool show) {
    if (engine::GameObject* o = obj.get()) o->SetActive(show);
}

void Trigger(const engine::Ref<engine::Animator>& anim, std::string_view name) {
    if (engine::Animator* a = anim.get()) a->SetTrigger(name);
}

engine::Vector3 At(engine::Vector2 p) {
    return {p.x, p.y, 0.0f};
}

}  // namespace

// Links that are already set are kept; only the empty ones are filled.
void BlockControll::Awake() {
    if (!playerData) playerData = PlayerData::Instance();
    if (!herosData) herosData = HerosData::Instance();
    if (!stageData) stageData = StageData::Instance();
    if (!anim) anim = GetComponent<engine::Animator>();
}

void BlockControll::OnEnable() {
    // The engine ended any burn with the object; a burn does not survive disabling.
    isFire = false;
    fireTime = 0;
}

void BlockControll::Update() {
    // A figure that a burn, freeze or poison finished after a bump leaves through its board.
    if (HeroControll* figure = hero.get(); figure && figure->data && figure->Health() <= 0)
        if (BlockManager* own = board.get()) own->RemoveFallen(figure, true);
    // Read again, because the removal above may have emptied the cell.
    if (HeroControll* figure = hero.get()) {
        MoveControll* mover = figure->moveControll.get();
        // Only a figure at rest is pinned to its home; pinning one that still has speed would cut
        // its glide short. The depth is left as it is.
        if (!mover || mover->GetSpeed() <= 0) {
            const engine::Vector2 home = HomePosition();
            figure->transform()->SetPosition({home.x, home.y, figure->transform()->position().z});
        }
        // The lock's time runs on the figure while its mark is part of the number: a locked 3 is
        // stored as tile::kLocked + 3 and becomes 3 again here. The figure's copy of the number
        // has to change with the cell's.
        if (figure->IsDelayTimeFinished() && value >= tile::kLocked) {
            figure->SetDelayTime(0);
            value -= tile::kLocked;
            figure->blockValue = value;
        }
    }
    Show(defenseFX, IsShielded());
    Show(fireFX, isFire);
}

engine::Vector2 BlockControll::Position() const {
    return transform()->position().xy();
}

engine::Vector2 BlockControll::HomePosition() const {
    if (engine::GameObject* c = center.get()) return c->transform()->position().xy();
    return Position();
}

// A shield counts whether it was given to the cell or to the figure on it.
bool BlockControll::IsShielded() const {
    if (isShield) return true;
    const HeroControll* figure = hero.get();
    return figure && figure->isShield;
}

// ---------------------------------------------------------------- placing a value

void BlockControll::SetNum(int numValue, int numLevel) {
    if (numValue <= 0) {
        // No tile: the cell is emptied rather than showing the squad's first hero on a blank value.
        Clear();
        return;
    }
    if (tile::IsEnemy(numValue)) {
        SetEnemy(numValue, numLevel);
        return;
    }
    if (tile::IsBox(numValue)) {
        SetBox(numValue, numLevel);
        return;
    }
    // The old figure goes back first, since MakeFigure overwrites the link to it.
    ClearHero();
    if (SetHero(numValue, numLevel, HomePosition())) value = numValue;
}

void BlockControll::SetEnemy(int num, int level) {
    ClearHero();
    value = num;
    SetEnemy(num, level, HomePosition());
}

void BlockControll::SetBox(int num, int boxLevel) {
    ClearHero();
    value = num;
    SetBox(num, boxLevel, HomePosition());
}

// ---------------------------------------------------------------- making the figure

HeroControll* BlockControll::MakeFigure(const SHeroDB& row, Whos side, int number, engine::Vector2 start,
                                        engine::Vector2 home, float glide) {
    ObjectPooler* pool = ObjectPooler::Instance();
    engine::GameObject* obj = pool ? pool->SpawnFromPool(row.Prefab) : nullptr;
    if (!obj) return nullptr;
    auto* figure = obj->GetComponent<HeroControll>();
    if (!figure) {
        // An object without the figure component is returned at once, or it would be lost to the
        // pool.
        pool->Despawn(obj);
        return nullptr;
    }
    // The former link is overwritten without returning its figure, so a cell that is being
    // refilled needs ClearHero first, as SetNum does.
    hero = figure;
    // The figure's labels follow it through the camera that shows the board.
    engine::Camera* camera = nullptr;
    if (BlockManager* own = board.get()) camera = own->mainCamera.get();
    // The board's camera comes first, then the one the figure already has, and the main camera
    // only when both are missing.
    if (!camera && !figure->mainCamera) camera = engine::Camera::main();
    if (camera) figure->SetCamera(camera);
    figure->Set(side, row, number);
    engine::Transform* t = obj->transform();
    // The figure becomes a sibling of the cell, not its child, so switching the cell off does not
    // hide it; HideForIntro shrinks it for that reason. Position, rotation and scale are written
    // after the parent, because a pooled object brings along those of its last use.
    t->SetParent(transform()->parent(), true);
    t->SetPosition(At(start));
    t->SetRotation(transform()->rotation());
    t->SetLocalScale(engine::Vector3::one());
    // A figure that starts elsewhere, such as on another cell, glides home at the given speed;
    // with equal points `glide` is not used.
    if (start != home) {
        figure->stat.speed = glide;
        if (MoveControll* mover = figure->moveControll.get()) mover->MoveTo(home, glide);
    }
    return figure;
}

HeroControll* BlockControll::SetHero(int blockValue, int level, engine::Vector2 startPos) {
    // The lock mark is taken off only to choose the kind and the slot. The figure is given the
    // number as it came, mark included.
    const int v = tile::Unlocked(blockValue);
    if (tile::IsEnemy(v)) return SetEnemy(v, level, startPos);
    if (tile::IsBox(v)) return SetBox(v, level, startPos);
    if (v < 1 || !herosData || !stageData) return nullptr;
    // Tile numbers start at 1 and slots at 0, so tile 3 takes the unit in slot 2.
    const int slot = v - 1;
    std::string key = herosData->GetHeroSlotKey(slot);
    // A key of one character or less counts as an empty slot. A unit of that tier is then picked:
    // one from the inventory in normal modes, or one from the hero data in Research, which is also
    // added to the inventory.
    if (key.size() <= 1) {
        if (stageData->mode != StageMode::Research) {
            const Inventory* owned = InvenData::FindRandByTier(slot);
            if (!owned) return nullptr;
            key = owned->key;
        } else {
            const SHeroDB* pick = herosData->FindRandByTier(slot, playerData ? playerData->Book() : 0);
            if (!pick) return nullptr;
            key = pick->Key;
            InvenData::Add(key, 1, "default");
        }
        // The pick is written to the slot, so later tiles of this number show the same unit
        // instead of drawing again.
        if (herosData->SetHeroSlot(slot, key)) herosData->newAddHeroSlotIndex = slot;
    }
    const SHeroDB* row = herosData->FindByKey(key);
    if (!row) return nullptr;
    HeroControll* figure = MakeFigure(*row, Whos::Player, blockValue, startPos, HomePosition(), 40.0f);
    if (!figure) return nullptr;
    if (stageData->mode == StageMode::IdleBattle) GameHooks::Get().spawnIdleUnit(Whos::Player, key, level);
    if (stageData->mode != StageMode::Research) Trigger(anim, "Create");
    return figure;
}

// Places a given unit directly: its number comes from its tier, the reverse of the slot rule, so
// tier 2 gives tile 3. It starts where it stands, without a glide, and the cell's number is
// written here, not by the caller.
HeroControll* BlockControll::SetHero(std::string_view key) {
    if (!herosData || !stageData) return nullptr;
    const SHeroDB* row = herosData->FindByKey(key);
    if (!row) return nullptr;
    const int number = row->Tier + 1;
    HeroControll* figure = MakeFigure(*row, Whos::Player, number, Position(), Position(), 0.0f);
    if (!figure) return nullptr;
    value = number;
    if (stageData->mode == StageMode::IdleBattle && stageData->state == BattleState::Play)
        GameHooks::Get().spawnIdleUnit(Whos::Player, row->Key, 0);
    if (stageData->mode != StageMode::Research) Trigger(anim, "Create");
    return figure;
}

// Takes the unit from `key` and leaves the squad slots alone. For a hero it neither writes `value`
// nor calls the idle battle's spawn hook, unlike the form without a key.
HeroControll* BlockControll::SetHero(int blockValue, std::string_view key, int level,
                                     engine::Vector2 startPos) {
    const int v = tile::Unlocked(blockValue);
    if (tile::IsEnemy(v)) return SetEnemy(v, level, startPos);
    if (tile::IsBox(v)) return SetBox(v, level, startPos);
    if (!herosData || !stageData) return nullptr;
    const SHeroDB* row = herosData->FindByKey(key);
    if (!row) return nullptr;
    HeroControll* figure = MakeFigure(*row, Whos::Player, blockValue, startPos, HomePosition(), 40.0f);
    if (figure && stageData->mode != StageMode::Research) Trigger(anim, "Create");
    return figure;
}

HeroControll* BlockControll::SetEnemy(int numValue, int /*numLevel*/, engine::Vector2 startPos) {
    value = numValue;
    if (!herosData || !stageData) return nullptr;
    // The number's distance from the first enemy number is the place in the stage's enemy list, so
    // tile::kEnemyFirst + 2 reads entry 2. Numbers outside the list and empty entries make no
    // figure.
    const int entry = numValue - tile::kEnemyFirst;
    if (entry < 0 || entry >= StageData::kEnemyListSize) return nullptr;
    const std::string& key = stageData->enemyList[static_cast<size_t>(entry)];
    if (key.empty()) return nullptr;
    const SHeroDB* row = herosData->FindByKey(key);
    if (!row) return nullptr;
    return MakeFigure(*row, Whos::Enemy, numValue, startPos, Position(), 40.0f);
}

HeroControll* BlockControll::SetBox(int numValue, int level, engine::Vector2 startPos) {
    if (!herosData) return nullptr;
    // The box's tile number itself serves as the tier to look up, with no shift by one as for
    // heroes.
    const SHeroDB* row = herosData->FindByTier(numValue, 0, 0);
    if (!row) return nullptr;
    HeroControll* figure = MakeFigure(*row, Whos::Player, numValue, startPos, HomePosition(), 20.0f);
    if (figure) figure->level = level;
    return figure;
}

// ---------------------------------------------------------------- removing

void BlockControll::Clear() {
    value = 0;
    ClearHero();
}

// Leaves `value` alone, so the setters can swap the figure and write the number themselves.
void BlockControll::ClearHero() {
    if (HeroControll* figure = hero.get()) board_fx::ReturnFigure(figure);
    hero = nullptr;
}

void BlockControll::Spawn() {
    value = 0;
    SpawnHero();
}

// The figure is not returned to the pool here: it is put into its Spawn state and the cell lets go
// of it, so later clearing of the cell does not touch it. Effects it carries are taken off first.
void BlockControll::SpawnHero() {
    if (HeroControll* figure = hero.get()) {
        board_fx::DropCarried(figure);
        figure->SetState(CharacterState::Spawn);
    }
    hero = nullptr;
}

int BlockControll::GetLevel() const {
    const HeroControll* figure = hero.get();
    return figure ? figure->level : 0;
}

// ---------------------------------------------------------------- effects

void BlockControll::SetCreateFX() {
    HeroControll* figure = hero.get();
    if (figure) Trigger(figure->anim, "Create");
    board_fx::PlayOn("FXCreate", At(HomePosition()), figure);
}

void BlockControll::SetAddFX() {
    if (HeroControll* figure = hero.get()) Trigger(figure->anim, "Merge");
}

void BlockControll::MakeFX(std::string_view fxName) {
    board_fx::PlayOn(fxName, At(HomePosition()), hero.get());
}

void BlockControll::LevelUpHero() {
    HeroControll* figure = hero.get();
    if (!figure) return;
    // Put at the figure's place but not attached to it, so it stays there if the figure moves on.
    if (engine::GameObject* fx = board_fx::Play("FXCall", At(HomePosition())))
        fx->transform()->SetPosition(figure->transform()->position());
    Trigger(figure->anim, "LevelUp");
}

// Switching the cell off stops its routines as well, and a burn does not come back with Reveal.
// The figure stays active and is only scaled to nothing.
void BlockControll::HideForIntro() {
    gameObject()->SetActive(false);
    if (HeroControll* figure = hero.get()) figure->transform()->SetLocalScale(engine::Vector3::zero());
}

void BlockControll::Reveal(std::string_view trigger) {
    gameObject()->SetActive(true);
    if (HeroControll* figure = hero.get()) figure->transform()->SetLocalScale(engine::Vector3::one());
    Trigger(anim, trigger);
}

void BlockControll::Dead(float delayTime) {
    StartCoroutine(DeadAfter(delayTime));
}

void BlockControll::Light(float delayTime) {
    StartCoroutine(LightAfter(delayTime));
}

engine::Routine BlockControll::DeadAfter(float delayTime) {
    // A step of 0 plays at once.
    if (delayTime > 0) co_await engine::WaitForSeconds(delayTime);
    Trigger(anim, "Dead");
    // The explosion needs the figure's position, so it is played before Clear. The figure is
    // looked up after the wait, so it is the one standing here at that moment.
    if (HeroControll* figure = hero.get()) board_fx::Play("SoulExplosion", figure->transform()->position());
    Clear();
}

engine::Routine BlockControll::LightAfter(float delayTime) {
    if (delayTime > 0) co_await engine::WaitForSeconds(delayTime);
    Trigger(anim, "Light");
}

// ---------------------------------------------------------------- timed states

void BlockControll::Lock(float delayTime) {
    // The mark is added once. A second lock only sets the time anew; adding the mark twice would
    // leave the cell locked after Update takes it off once.
    if (value < tile::kLocked) {
        value += tile::kLocked;
        if (HeroControll* figure = hero.get()) figure->blockValue = value;
    }
    if (HeroControll* figure = hero.get()) figure->SetDelayTime(delayTime);
}

void BlockControll::FireBlock(int delayTime) {
    if (delayTime <= 0) {
        fireTime = 0;
        isFire = false;
        // A stopped routine does not reach its own last step, so the field effect and the dark
        // overlay are put away by the EndBurn call here.
        StopCoroutine(burnRoutine_);
        burnRoutine_ = {};
        EndBurn();
        return;
    }
    // The new time replaces what was left and is not added to it. A burn already running picks it
    // up at its next tick.
    fireTime = delayTime;
    if (!isFire) {
        // One burn at a time: a routine left over from a cleared board ends here, not at its next tick.
        StopCoroutine(burnRoutine_);
        burnRoutine_ = StartCoroutine(Burn());
    }
}

// Only clears the state. A running Burn notices after its current one-second wait and puts the
// effects away then.
void BlockControll::RemoveFireBlock() {
    fireTime = 0;
    isFire = false;
}

void BlockControll::EndBurn() {
    Show(darkUI, false);
    DespawnEffect(fireField_.get());
    fireField_ = nullptr;
}

engine::Routine BlockControll::Burn() {
    isFire = true;
    fireField_ = board_fx::Play("FireField", transform()->position());
    while (isFire) {
        co_await engine::WaitForSeconds(1.0);
        // The time is lowered before the damage, and the last tick does none: a burn of 3 hurts at
        // seconds 1 and 2 and ends at second 3. If RemoveFireBlock was called during the wait, the
        // time falls to -1 and the burn ends without a hit.
        fireTime -= 1;
        Show(darkUI, true);
        if (fireTime <= 0) {
            RemoveFireBlock();
        } else if (HeroControll* figure = hero.get(); figure && isFire) {
            figure->SetHealth(figure->Health() - fireDamage);
            board_fx::Play("FX_Hit", figure->transform()->position());
            if (figure->Health() <= 0) {
                if (BlockManager* own = board.get()) {
                    // The board removes the figure when there is one; a cell without a board plays
                    // the explosion and clears itself. Clear does not end the burn, so a figure
                    // placed here before the time is up is hurt as well.
                    own->RemoveFallen(figure, false);
                } else {
                    board_fx::Play("SoulExplosion", figure->transform()->position());
                    Clear();
                }
            }
        }
    }
    EndBurn();
}

void BlockControll::DoShield() {
    // Shields add up, unlike burns: a second one with 10 seconds left makes 25. The running
    // routine reads the raised count, so a new one is started only when no shield is up.
    shieldTime += 15;
    if (!isShield) {
        StopCoroutine(shieldRoutine_);
        shieldRoutine_ = StartCoroutine(ShieldRoutine());
    }
}

engine::Routine BlockControll::ShieldRoutine() {
    isShield = true;
    while (true) {
        co_await engine::WaitForSeconds(1.0);
        shieldTime -= 1;
        if (shieldTime <= 0) {
            isShield = false;
            co_return;
        }
        if (!isShield) co_return;  // the board was cleared; the seconds left count toward the next shield
    }
}
