// The arena spells on the own board: casting a figure's spell, its target choice and cancelling, the
// markers' launch, what incoming attacks and spells do to this board, the duel controller's merge-spell
// sends, and the practice duel's answer to its own spells.
#include <cmath>
#include <limits>

#include "board/arena_spell_controll.h"
#include "board/block_enemy_manager.h"
#include "board/block_manager.h"
#include "combat/effects.h"
#include "foundation/heros_data.h"
#include "foundation/inven_data.h"
#include "foundation/object_pooler.h"
#include "kits/services.h"

namespace {

// Only the Lock spell aimed by the player uses this time; LockHero locks a random figure for
// kLockSeconds instead.
constexpr float kSpellLockSeconds = 10.0f;
constexpr int kBurnTicks = 10;
constexpr int kEffectSeconds = 10;

bool OfflineDuel() {
    return kits::Services::Get().realtime().OfflineMode();
}

// A key that the inventory does not hold counts as level 1, so stats can still be looked up for
// it.
int OwnedLevel(std::string_view key) {
    const Inventory* owned = InvenData::Find(key);
    return owned ? owned->level : 1;
}

engine::Vector3 At(engine::Vector2 p) {
    return {p.x, p.y, 0};
}

void HideIcon(HeroControll* figure) {
    if (!figure) return;
    if (engine::Image* icon = figure->spellIcon.get()) icon->gameObject()->SetActive(false);
}

// Null without a pooler or when the pool hands out nothing. The callers then skip the marker, and
// the spell itself still takes effect.
ArenaSpellControll* TakeMarker(engine::Vector2 at) {
    ObjectFastPooler* pool = ObjectFastPooler::Instance();
    engine::GameObject* obj = pool ? pool->SpawnFromPool("SpellAttackFX", At(at), {}) : nullptr;
    return obj ? obj->GetComponent<ArenaSpellControll>() : nullptr;
}

// What an attack of `health` and `damage` takes from a defender whose stats deal `defence`: the attack's
// health counts in the defender's blows. A defender that deals nothing loses everything to a real attack;
// an attack of nothing takes nothing, and none heals or leaves a health that is not a number.
float AttackLoss(float health, float damage, float defence, float current) {
    // Handled apart because the division below needs a defence other than 0.
    if (defence == 0) return health > 0 && damage > 0 ? current : 0.0f;
    // An attack of health 100 and damage 20 against a defence of 50 lasts 100 / 50 = 2 blows and
    // takes 2 * 20 = 40.
    const float loss = health / defence * damage;
    if (std::isnan(loss) || loss < 0) return 0.0f;
    // An infinite loss becomes the current health, so that the caller's subtraction ends at
    // exactly 0.
    return std::isinf(loss) ? current : loss;
}

}  // namespace

// ---------------------------------------------------------------- casting

bool BlockManager::Spell(HeroControll* hero) {
    // Casts at once or opens a target choice, and returns true for both. While an earlier choice
    // is still open every new cast is refused, because there is only one set of choice fields.
    if (!hero || !hero->spellIcon || IsSpellSelect()) return false;
    const int i = GetBlockIndex(hero);
    if (i < 0) return false;
    const int level = OwnedLevel(hero->key);
    const HerosData* heroes = HerosData::Instance();
    // Damage comes from the stats at the owned level; the figure's own stat is the fallback when
    // the table has none.
    const std::optional<HeroStat> stats = heroes ? heroes->GetStat(hero->key, level) : std::nullopt;
    const std::string spell = hero->stat.spellName;
    const float damage = stats ? stats->damage : hero->stat.damage;
    bool shoot = false;
    if (spell == "Sword") {
        // Sword needs no choice: the caster's own cell index is also the index of the cell it
        // strikes on the other board.
        Send("SwordEnemy", kits::RpcTarget::Others, i, i, hero->key, level, hero->Health(), damage);
        shoot = true;
    } else if (spell == "Arrow" || spell == "Lock" || spell == "Fire") {
        isEnemyTarget = true;
    } else if (spell == "TierUp" || spell == "Shield") {
        isSpellTarget = true;
    } else if (spell == "ShieldBlock") {
        // ShieldBlock works on the own board, so it sends nothing here and returns before the
        // shared shooting step.
        ShieldBlock(hero, Cell(i));
        SpellFX(i, hero->transform()->position().xy(), spell);
        HideIcon(hero);
        return true;
    } else if (spell == "Fog" || spell == "Reverse") {
        Send(spell == "Fog" ? "BlackFog" : "ReverseTouch", kits::RpcTarget::All, i, i);
        shoot = true;
    } else {
        // An unknown spell name is refused before any choice state changes, and the icon stays.
        return false;
    }
    if (shoot) {
        if (OfflineDuel()) StartCoroutine(playOffAttack(spell, i));
        ShootSpellFX(i, hero->transform()->position().xy(), spell);
        HideIcon(hero);
        return true;
    }
    // The choice waits, with the marker at the caster.
    targetSpell = spell;
    // SpellTarget sends this index as the origin of the spell. It is stored now because the target
    // is picked in a later call.
    spellBlockIndex = i;
    spellHero = hero;
    // SpellTarget reads level and damage from the figure itself, so the owned level's values must
    // be on it before the choice opens.
    if (stats) hero->stat = *stats;
    hero->level = level;
    ArenaSpellControll* marker = TakeMarker(hero->transform()->position().xy());
    if (marker) marker->Set(spell);
    // Kept so that CancelSpell can take the waiting marker away; it stays null when the pool gave
    // none.
    spellFX = marker ? marker->gameObject() : nullptr;
    return true;
}

// Second half of an Arrow, Lock or Fire cast; index is the chosen cell on the opponent's board.
// With no caster left the choice is dropped and nothing is sent.
void BlockManager::SpellTarget(int index) {
    isEnemyTarget = false;
    HeroControll* caster = spellHero.get();
    if (!caster) {
        CancelSpell();
        return;
    }
    // Arrow carries the caster's health and damage for the defender to work out the loss, while
    // Lock and Fire need only the cells and go to both sides.
    if (targetSpell == "Arrow")
        Send("ArrowEnemy", kits::RpcTarget::Others, index, spellBlockIndex, caster->key, caster->level,
             caster->Health(), caster->stat.damage);
    else if (targetSpell == "Lock")
        Send("FrozenHero", kits::RpcTarget::All, index, spellBlockIndex, kSpellLockSeconds);
    else if (targetSpell == "Fire")
        Send("FireBlock", kits::RpcTarget::All, index, spellBlockIndex);
    if (OfflineDuel()) StartCoroutine(playOffAttack(targetSpell, index));
    ShootSpellFX(index, caster->transform()->position().xy(), caster->stat.spellName);
    HideIcon(caster);
    // A finished cast is closed the same way as an abandoned one, which clears the flags and
    // removes the waiting marker.
    CancelSpell();
}

// Second half of a TierUp or Shield cast, with hero as the chosen own figure. False leaves the
// choice open, so another figure can be picked.
bool BlockManager::SpellDone(HeroControll* hero, bool isPractics) {
    HeroControll* caster = spellHero.get();
    if (!hero || !caster) return false;
    // Position and spell name are read before TierUp changes the board.
    const engine::Vector2 from = caster->transform()->position().xy();
    const std::string spell = caster->stat.spellName;
    if (targetSpell == "TierUp") {
        // With highValue 5 a figure of value 4 may rise but one of value 5 is refused, unless
        // isPractics lifts the limit.
        if (!(hero->blockValue < highValue || isPractics)) return false;
        // TierUp returns the figure to go on with, and the marker below flies to that one's cell.
        hero = TierUp(hero);
    } else if (targetSpell == "Shield") {
        hero->DoShield(10);
    }
    SpellFX(GetBlockIndex(hero), from, spell);
    HideIcon(caster);
    CancelSpell();
    isSpellTarget = false;
    return true;
}

bool BlockManager::IsSpellSelect() const {
    return isEnemyTarget || isSpellTarget;
}

// Leaves targetSpell and spellBlockIndex as they are: they count only while a choice is open, and
// the next choice overwrites both.
void BlockManager::CancelSpell() {
    isEnemyTarget = false;
    isSpellTarget = false;
    spellHero = nullptr;
    // Tier up turned off with the spell goes unpaid: its price must not wait for the next new tile.
    if (isLevelUp) ResetArmedPrice();
    isLevelUp = false;
    DespawnEffect(spellFX.get());
    spellFX = nullptr;
}

// ---------------------------------------------------------------- markers

void BlockManager::ShootSpellFX(int index, engine::Vector2 pos, std::string_view key) {
    // Aims at the opponent's mirror, whereas SpellFX aims at the own board. Without a mirror only
    // the picture is missing, as the spell has been sent separately.
    if (index < 0 || index >= kBoardCells) return;
    const BlockEnemyManager* mirror = BlockEnemyManager::instance();
    const BlockControll* target = mirror ? mirror->Cell(index) : nullptr;
    if (!target) return;
    if (ArenaSpellControll* marker = TakeMarker(pos)) marker->Shoot(target->Position(), key);
}

void BlockManager::SpellFX(int index, engine::Vector2 pos, std::string_view key) {
    const BlockControll* target = index >= 0 && index < kBoardCells ? Cell(index) : nullptr;
    if (!target) return;
    if (ArenaSpellControll* marker = TakeMarker(pos)) marker->Done(target->Position(), key);
}

// ---------------------------------------------------------------- incoming attacks and spells

void BlockManager::AttackEnemy(int index, std::string_view /*key*/, int /*level*/, float health,
                               float damage) {
    // The defender's side works out the result and reports it back: either a blocked hit or the
    // health that is left.
    BlockControll* cell = Cell(index);
    if (!cell) return;
    board_fx::Play("SwordHit", At(cell->HomePosition()));
    // A shield stops the whole attack, so no health changes and no AttackedEnemy goes out; both
    // sides just show the block.
    if (cell->IsShielded()) {
        ShieldBlockFX(index);
        Send("ShieldBlockFX", kits::RpcTarget::Others, index);
        return;
    }
    HeroControll* figure = cell->hero.get();
    if (!figure) return;
    const HerosData* heroes = HerosData::Instance();
    const std::optional<HeroStat> defender =
        heroes ? heroes->GetStat(figure->key, OwnedLevel(figure->key)) : std::nullopt;
    const float defence = defender ? defender->damage : figure->stat.damage;
    // A figure with health 60 that loses 40 keeps 20, and 20 is what the other side is told.
    figure->SetHealth(figure->Health() - AttackLoss(health, damage, defence, figure->Health()));
    const float left = figure->Health();
    if (left <= 0) {
        figure->SetHealth(0);
        RemoveFallen(figure, true);
    }
    // Uses the copy in left, since the figure may no longer be touched after RemoveFallen. A
    // fallen figure is reported as 0.
    Send("AttackedEnemy", kits::RpcTarget::Others, index, left > 0 ? left : 0.0f);
}

namespace {

// The n-th occupied cell, n drawn evenly; -1 without figures.
int RandomOccupied(const BlockManager& board) {
    std::vector<int> occupied;
    for (int i = 0; i < kBoardCells; ++i)
        if (const BlockControll* cell = board.Cell(i); cell && cell->hero) occupied.push_back(i);
    if (occupied.empty()) return -1;
    // Relies on Range leaving out its upper bound; including it would read past the end of the
    // list.
    return occupied[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(occupied.size())))];
}

}  // namespace

// On a board without figures nothing happens, not even the hit effect.
void BlockManager::AttackRand(std::string_view key, int level, float health, float damage) {
    if (const int index = RandomOccupied(*this); index >= 0) AttackEnemy(index, key, level, health, damage);
}

void BlockManager::LockHero() {
    const int index = RandomOccupied(*this);
    if (index < 0) return;
    Cell(index)->Lock(kLockSeconds);
    Send("LockedEnemy", kits::RpcTarget::Others, index, kLockSeconds);
}

// Empty cells are left alone, so a Lock aimed at a cell that has emptied since does nothing.
void BlockManager::FrozenHero(int index, float time) {
    if (BlockControll* cell = Cell(index); cell && cell->value > 0) cell->Lock(time);
}

void BlockManager::FireBlock(int index) {
    if (BlockControll* cell = Cell(index)) cell->FireBlock(kBurnTicks);
}

// Draws from all cells, empty ones included, unlike AttackRand and LockHero, which look for a
// figure.
void BlockManager::FireBlock() {
    FireBlock(engine::Random::Range(0, kBoardCells));
}

// A repeat while the effect runs only sets the time back: with 3 seconds left it becomes 10, not
// 13, and no second countdown starts.
void BlockManager::ReverseTouch() {
    reverseTime = kEffectSeconds;
    if (!isReverseTouch)
        StartCoroutine(
            board_fx::Countdown(reverseTime, isReverseTouch, "ReverseGoundFX", transform()->position()));
}

void BlockManager::BlackFog() {
    fogTime = kEffectSeconds;
    if (!isFog) StartCoroutine(board_fx::Countdown(fogTime, isFog, "FogBlack", transform()->position()));
}

void BlockManager::ShieldBlockFX(int index) {
    if (BlockControll* cell = Cell(index)) board_fx::Play("ShieldBlockFX", At(cell->HomePosition()));
}

// ---------------------------------------------------------------- merge-spell sends and the offline answer

void BlockManager::DoLockEnemy() {
    Send("LockHero", kits::RpcTarget::Others);
}

// Names no cell, unlike the aimed Fire spell, which sends the chosen one.
void BlockManager::DoFireBlock() {
    Send("FireBlock", kits::RpcTarget::Others);
}

void BlockManager::DoReverse() {
    Send("ReverseTouch", kits::RpcTarget::All);
}

// The two zeros fill the places where Spell sends the caster's cell, so both messages have the
// same number of fields.
void BlockManager::DoBlackFog() {
    Send("BlackFog", kits::RpcTarget::All, 0, 0);
}

// Takes key by value because the routine outlives the call, and targetSpell may change during the
// wait.
engine::Routine BlockManager::playOffAttack(std::string key, int index) {
    co_await engine::WaitForSeconds(1.0);
    // Looked up after the wait, as the mirror may have gone by then.
    BlockEnemyManager* mirror = BlockEnemyManager::instance();
    if (!mirror) co_return;
    // Sword and Arrow report health 0 whatever the caster's damage, the same value AttackEnemy
    // sends for a fallen figure.
    if (key == "Sword" || key == "Arrow")
        mirror->AttackedEnemy(index, 0);
    else if (key == "Fog")
        mirror->BlackFog();
    else if (key == "Fire")
        mirror->FireBlock(index, kBurnTicks);
    else if (key == "Reverse")
        mirror->ReverseTouch();
    else if (key == "Lock")
        mirror->LockedEnemy(index, kSpellLockSeconds);
}
