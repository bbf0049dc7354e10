// The idle squads: slots by attack range, one unit per hero key and side (a second spawn raises and heals
// the first), the holy multiplier, the skill rows that act at once, and the field touches with the tap gate.
#include <algorithm>

#include "board/block_controll.h"
#include "board/block_manager.h"
#include "board/tile_value.h"
#include "combat/bullet_controll.h"
#include "combat/hero_controll.h"
#include "combat/move_controll.h"
#include "engine/storage/preferences.h"
#include "foundation/heros_data.h"
#include "foundation/inven_data.h"
#include "foundation/object_pooler.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "modes/idle_battle_manager.h"
#include "screens/screen_entries.h"
#include "screens/talk_manager.h"

namespace {

// Any side other than Player yields "Enemy".
const char* SideTag(Whos whos) {
    return whos == Whos::Player ? "Player" : "Enemy";
}

// Without the effect pool nothing is shown and the caller carries on.
void Effect(std::string_view name, engine::Vector3 at) {
    if (ObjectFastPooler* effects = ObjectFastPooler::Instance())
        effects->SpawnFromPool(name, at, engine::Quaternion::identity());
}

// Scales the unit's stats in place, so repeated calls compound: at holy level 3 a damage of 10
// becomes 30, and a second call on the same stats makes it 90. Current health is left alone, which
// is why callers set it afterwards.
void Multiply(HeroControll& unit, int holyLevel) {
    unit.stat.maxHealth *= static_cast<float>(holyLevel);
    unit.stat.damage *= static_cast<float>(holyLevel);
}

}  // namespace

// ---------------------------------------------------------------- squads

void IdleBattleManager::SetMySquad() {
    if (!playerData) return;
    // Puts a first unit into the squad when that slot is empty, before the squad is read below.
    if (playerData->GetDecSlotKey(0, 1).empty()) playerData->AddDec("SheepFarmer", true);
    const PlayerDec* squad = playerData->GetDec(0);
    if (isSoul) {
        // "Soul" goes in front of the saved slots. SetSquad passes the whole list to the hero
        // data, but rows of the category Soul get no place on the field.
        std::vector<std::string> keys{"Soul"};
        if (squad)
            for (const PlayerSlot& slot : squad->slots)
                keys.push_back(slot.key);
        SetSquad(Whos::Player, keys);
    } else {
        SetSquad(Whos::Player, squad ? squad->slots : std::vector<PlayerSlot>{});
    }
    // Indices may have shifted with the new list, so units already standing walk to their new
    // places.
    MoveToSquadPosAll();
}

void IdleBattleManager::SetSquad(Whos whos, const std::vector<PlayerSlot>& slots) {
    std::vector<std::string> keys;
    for (const PlayerSlot& slot : slots)
        keys.push_back(slot.key);
    SetSquad(whos, keys);
}

// Turns slot keys into field places: unknown keys and the categories that do not stand in line are
// dropped, the rest is sorted by range and numbered from 0. Shorter range means a lower index.
void IdleBattleManager::SetSquad(Whos whos, const std::vector<std::string>& slotKeys) {
    if (!herosData) return;
    if (whos == Whos::Player) {
        // The hero data gets the full list, skills and castle included; the filter below affects
        // only the places on the field.
        herosData->SetHeroSlot(slotKeys);
        if (BlockManager* board = blockManager.get()) board->maxValue = 17;
    }
    std::vector<const SHeroDB*> rows;
    for (const std::string& key : slotKeys) {
        const SHeroDB* row = herosData->FindByKey(key);
        if (!row) continue;
        if (row->Category == "Skill" || row->Category == "Castle" || row->Category == "Soul" ||
            row->Category == "Holy")
            continue;
        rows.push_back(row);
    }
    // Stable, so units of equal range keep their slot order. Ranges 5, 1, 1 give index 0 to the
    // second key, 1 to the third and 2 to the first.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const SHeroDB* a, const SHeroDB* b) { return a->Range < b->Range; });
    std::vector<SquadData>* squad = whos == Whos::Player  ? &playerSquads
                                    : whos == Whos::Enemy ? &enemySquads
                                                          : nullptr;
    if (!squad) return;
    squad->clear();
    for (size_t i = 0; i < rows.size(); ++i)
        squad->push_back({rows[i]->Key, static_cast<int>(i)});
    if (whos == Whos::Enemy) {
        // Holds the largest x among the enemy places, and never less than 0: places at x 1.5 and
        // 2.5 give 2.5.
        enemySquadMinX = 0;
        for (const SquadData& entry : enemySquads)
            enemySquadMinX = std::max(enemySquadMinX, GetSquadPosition(Whos::Enemy, entry.index).x);
    }
}

int IdleBattleManager::GetSquadIndex(Whos whos, std::string_view key, int tier) const {
    const std::vector<SquadData>& squad = whos == Whos::Enemy ? enemySquads : playerSquads;
    for (const SquadData& entry : squad)
        if (entry.key == key) return entry.index;
    // A key outside the squad gets a place by its tier: tier 3 gives 2, and tiers 1 and 0 both
    // give 0.
    return std::max(0, tier - 1);
}

int IdleBattleManager::GetSquadIndex(Whos whos, std::string_view key, std::string_view category,
                                     int tier) const {
    // Same lookup as the overload without a category, except that a castle missing from the squad
    // takes the fixed index 12. The squad list wins over both fallbacks.
    const std::vector<SquadData>& squad = whos == Whos::Enemy ? enemySquads : playerSquads;
    for (const SquadData& entry : squad)
        if (entry.key == key) return entry.index;
    if (category == "Castle") return 12;
    return std::max(0, tier - 1);
}

int IdleBattleManager::GetSquadIndex(Whos whos, const SHeroDB& hero) const {
    return GetSquadIndex(whos, hero.Key, hero.Category, hero.Tier);
}

engine::Vector2 IdleBattleManager::GetSquadPosition(Whos whos, int squadIndex) const {
    const StageManager* background = stageManager.get();
    // Zero stands for "no place" here and below: a negative index, no background, an index past
    // the list or a missing transform. Callers cannot tell it from a real place at the origin.
    if (squadIndex < 0 || !background) return engine::Vector2::zero();
    const auto& positions = whos == Whos::Enemy ? background->enemySquadPos : background->playerSquadPos;
    // Every idle background has a place for each slot in use; a slot beyond its list stands at the anchor.
    if (static_cast<size_t>(squadIndex) >= positions.size()) return engine::Vector2::zero();
    const engine::Transform* t = positions[static_cast<size_t>(squadIndex)].get();
    return t ? t->position().xy() : engine::Vector2::zero();
}

engine::Vector2 IdleBattleManager::GetSquadPosition(Whos whos, const SHeroDB& hero) const {
    return GetSquadPosition(whos, GetSquadIndex(whos, hero));
}

std::string IdleBattleManager::GetSquadKey(Whos whos, int index) const {
    const std::vector<SquadData>& squad = whos == Whos::Enemy ? enemySquads : playerSquads;
    for (const SquadData& entry : squad)
        if (entry.index == index) return entry.key;
    return {};
}

// Searches the tagged objects of the side and returns the first unit with this index, or null.
HeroControll* IdleBattleManager::GetSquadHero(Whos whos, int squadIndex) const {
    for (engine::GameObject* obj : engine::GameObject::FindGameObjectsWithTag(SideTag(whos)))
        if (HeroControll* unit = obj->GetComponent<HeroControll>(); unit && unit->squadIndex == squadIndex)
            return unit;
    return nullptr;
}

// The lookup behind the rule of one unit per key and side: SpawnUnit strengthens what it finds
// here instead of adding a second unit.
HeroControll* IdleBattleManager::FindUnit(Whos whos, std::string_view key) const {
    for (engine::GameObject* obj : engine::GameObject::FindGameObjectsWithTag(SideTag(whos)))
        if (HeroControll* unit = obj->GetComponent<HeroControll>(); unit && unit->key == key) return unit;
    return nullptr;
}

void IdleBattleManager::MoveToSquadPosAll() {
    for (engine::GameObject* obj : engine::GameObject::FindGameObjectsWithTag("Player")) {
        HeroControll* unit = obj->GetComponent<HeroControll>();
        // Dead units and those whose index is unchanged are left alone, so a rebuild that shifts
        // nothing starts no movement.
        if (!unit || unit->health <= 0) continue;
        const int s = GetSquadIndex(Whos::Player, unit->key, unit->tier);
        if (s == unit->squadIndex) continue;
        unit->squadIndex = s;
        const engine::Vector2 p = GetSquadPosition(Whos::Player, s);
        // `startPos` is moved along with the unit because it is the unit's home place; SpawnSkill
        // also aims at it.
        unit->startPos = {p.x, p.y, 0};
        unit->MoveTo(unit->startPos, 5.0f);
    }
}

// ---------------------------------------------------------------- units

HeroControll* IdleBattleManager::TakeUnit(const SHeroDB& row) {
    ObjectPooler* pool = ObjectPooler::Instance();
    engine::GameObject* obj = pool ? pool->SpawnFromPool("Battle" + row.Prefab) : nullptr;
    HeroControll* unit = obj ? obj->GetComponent<HeroControll>() : nullptr;
    // An object without a HeroControll goes straight back to the pool, since the caller gets null
    // and could not return it.
    if (!unit && obj) pool->Despawn(obj);
    return unit;
}

// Returns a unit only when a new one enters the field. Null covers a refusal, a skill that acted
// at once and a unit already present that was raised and healed, so null does not mean that
// nothing happened.
HeroControll* IdleBattleManager::SpawnUnit(Whos whos, std::string_view key, int level, bool isBoss) {
    if (!herosData || !playerData) return nullptr;
    int rank = 1;
    int lv = level;
    if (whos == Whos::Enemy) {
        InvenData::Add(key, 0, "default");
        // The wave's boss key makes the unit a boss even if the caller did not ask for it.
        if (waveData && key == waveData->boss) isBoss = true;
    } else if (whos == Whos::Player) {
        if (const BlockManager* board = blockManager.get(); board && board->isUndoing) return nullptr;
        // For a hero the player owns, the level passed in is replaced by the level of the squad
        // slot for its tier; otherwise the argument and rank 1 stand.
        if (const Inventory* own = InvenData::Find(key)) {
            rank = own->level;
            lv = playerData->GetDecSlotLevel(playerData->selectedHeroDecIndex, own->tier);
        }
    }
    const SHeroDB* row = herosData->FindByKey(key);
    if (!row) return nullptr;
    // Outside soul mode the player's lowest tier never takes the field.
    if (whos == Whos::Player && !isSoul && row->Tier <= 1) return nullptr;
    if (row->Category == "Skill") {
        SpawnSkill(whos, key, lv);
        return nullptr;
    }
    if (HeroControll* u = FindUnit(whos, key)) {
        // The multiplier stays inside this branch: with an unchanged level the stats are already
        // multiplied, and doing it again would compound them.
        if (lv != u->stat.level) {
            u->SetLevel(lv, rank);
            if (whos == Whos::Player && holyLevel >= 2) Multiply(*u, holyLevel);
            if (engine::Animator* a = u->anim.get()) a->SetTrigger("LevelUp");
        }
        // The heal runs whether or not the level changed, and after the stats so that it uses the
        // new maximum.
        u->SetHealth(u->stat.maxHealth);
        u->noHitFrame = 60;
        u->stat.SetDamageLevel(1);
        Effect("FXHeal2", u->transform()->position());
        return nullptr;
    }
    HeroControll* unit = TakeUnit(*row);
    if (!unit) return nullptr;
    if (whos == Whos::Player) {
        playerData->AddDec(key, true);
        // Rebuilds the squad before the index is looked up, so the new key can get its place by
        // range instead of the fallback by tier, and the others make room.
        SetMySquad();
    }
    int s = GetSquadIndex(whos, *row);
    engine::Vector2 p = GetSquadPosition(whos, s);
    // A boss always stands at place 3, whatever its range.
    if (isBoss) {
        s = 3;
        p = GetSquadPosition(whos, 3);
    }
    const engine::Vector3 at{p.x, p.y, 0};
    // Enemies begin 4 units to the right of their place: one due at x 2 starts at x 6. Player
    // units begin on their place.
    const engine::Vector3 start = whos == Whos::Enemy ? at + engine::Vector3(4, 0, 0) : at;
    unit->SetBattle(whos, *row, lv, rank, start, at);
    if (whos == Whos::Player && holyLevel >= 2) {
        Multiply(*unit, holyLevel);
        // The maximum was raised after SetBattle, so the current health has to be brought up to
        // it.
        unit->SetHealth(unit->stat.maxHealth);
    }
    unit->firstShield = 120;
    unit->squadIndex = s;
    unit->noHitFrame = 60;
    unit->stat.SetDamageLevel(1);
    if (whos == Whos::Player) {
        if (engine::Animator* a = unit->anim.get()) a->SetTrigger("Merge");
        Effect("FXMerge", unit->transform()->position());
        if (MoveControll* mover = unit->moveControll.get()) mover->SetFlip(-1);
    }
    if (isBoss) {
        unit->isBoss = true;
        unit->transform()->SetLocalScale({2, 2, 2});
        boss = unit;
    }
    // The flag is set only once the talk event reports success, so until then each new unit, of
    // either side, tries again.
    if (!isFirstSpawn)
        if (TalkManager::Instance()->DoEvent(2, false)) isFirstSpawn = true;
    return unit;
}

void IdleBattleManager::SpawnSkill(Whos whos, std::string_view key, int level) {
    if (!herosData || !playerData) return;
    const SHeroDB* row = herosData->FindByKey(key);
    if (!row) return;
    // Counts down to limit the targets to level + 1: at level 2 the counter goes 1, 0, -1 and the
    // loop stops after the third, while level 0 still hits one. Objects without a HeroControll are
    // skipped without being counted.
    int c = level;
    for (engine::GameObject* obj :
         engine::GameObject::FindGameObjectsWithTag(whos == Whos::Player ? "Enemy" : "Player")) {
        HeroControll* target = obj->GetComponent<HeroControll>();
        if (!target) continue;
        const HeroStat stat = HerosData::GetStat(*row, level);
        // The shot is created at the target's own place and its speed set to 0, so it acts there
        // instead of flying in.
        if (BulletControll* shot = playerData->Shoot(whos, row->Bulletname, stat, target->startPos, obj,
                                                     engine::Vector3::zero(), true))
            shot->moveSpeed = 0;
        c -= 1;
        if (c < 0) break;
    }
}

void IdleBattleManager::UpgradeLevel(std::string_view key, int level) {
    const int rank = InvenData::GetLevel(key);
    HeroControll* u = FindUnit(Whos::Player, key);
    // A hero not yet on the field is spawned first; if that yields no unit, as for a skill or
    // during an undo, the upgrade ends here.
    if (!u) u = SpawnUnit(Whos::Player, key, 0, false);
    if (!u) return;
    u->SetLevel(level, rank);
    if (holyLevel >= 2) Multiply(*u, holyLevel);
    u->SetState(CharacterState::LevelUp);
    // Adds a full maximum to the health the unit has, computed after the level and the multiplier
    // have set that maximum.
    u->SetHealth(u->health + u->stat.maxHealth);
    u->noHitFrame = 60;
    u->stat.SetDamageLevel(1);
    Effect("FXHeal2", u->transform()->position());
}

void IdleBattleManager::LeaveUnitAll(Whos whos) {
    for (engine::GameObject* obj : engine::GameObject::FindGameObjectsWithTag(SideTag(whos))) {
        HeroControll* unit = obj->GetComponent<HeroControll>();
        // Only farmers and ordinary units walk off; other categories, such as a castle, stay where
        // they are.
        if (!unit || (unit->stat.category != Category::Farmer && unit->stat.category != Category::Unit))
            continue;
        unit->isLeave = true;
        unit->SetState(CharacterState::GoAway);
    }
}

// Empties both pools, effects and units, regardless of side. The overload with a side returns only
// the objects with that tag and leaves effects running.
void IdleBattleManager::DespawnUnitAll() {
    if (ObjectFastPooler* effects = ObjectFastPooler::Instance()) effects->DespawnAll();
    if (ObjectPooler* pool = ObjectPooler::Instance()) pool->DespawnAll();
}

void IdleBattleManager::DespawnUnitAll(Whos whos) {
    if (ObjectPooler* pool = ObjectPooler::Instance())
        for (engine::GameObject* obj : engine::GameObject::FindGameObjectsWithTag(SideTag(whos)))
            pool->Despawn(obj);
    totalEnemyHealth = 0;
    totalEnemyMaxHealth = 0;
}

// ---------------------------------------------------------------- touches

void IdleBattleManager::UpdateInput() {
    UpdateTouch();
    TouchSpawnHero();
    BlockManager* board = blockManager.get();
    // Applies from stage 6 on. `isFirstNoMoreMove` lets the block run once for this manager, while
    // the stored flag keeps the talk event from repeating in later sessions.
    if (stageIndex() > 5 && board && board->isNoMoreMove && isFirstNoMoreMove) {
        isFirstNoMoreMove = false;
        if (playerData) playerData->SetPlaySwitch(PLAYSWITCH::QuestMenu, 1);
        engine::PreferenceStore& store = engine::Prefs::Encrypted();
        if (!store.GetBool("isNoMoreEvent", false)) {
            TalkManager::Instance()->DoEvent(5, false);
            LogIfNotStored(store.SetBool("isNoMoreEvent", true), "isNoMoreEvent");
        }
    }
}

void IdleBattleManager::TouchBegan(engine::Vector3 position) {
    FieldTouch::TouchBegan(position);
    // Clears the hold time of the unit held so far before the reference is overwritten; afterwards
    // it could no longer be reached from here.
    if (HeroControll* held = touchHero.get()) held->SetTouchTime(0, 0);
    touchHero = TouchHero(position);
}

void IdleBattleManager::TouchMove(engine::Vector2 position) {
    // A zero start marks that no touch is under way; TouchRelease sets it back to that.
    if (touchStartPosition == engine::Vector2::zero()) return;
    // Small jitter up to the threshold still counts as holding. Beyond it the reference point
    // moves along, so the next step is measured from here and not from the start of the touch.
    if (!(engine::Vector2::Distance(touchMovePosition, position) > kIdleMovePixels)) return;
    touchMovePosition = position;
    TouchDropItems(position);
    // A real drag ends the hold: the unit's timer is cleared and the reference dropped, so moving
    // back does not resume it.
    if (HeroControll* held = touchHero.get()) held->SetTouchTime(0, 0);
    touchHero = nullptr;
}

void IdleBattleManager::TouchRelease(engine::Vector3) {
    touchStartPosition = engine::Vector2::zero();
    touchPosition = engine::Vector2::zero();
    if (HeroControll* held = touchHero.get()) held->SetTouchTime(0, 0);
    touchHero = nullptr;
}

HeroControll* IdleBattleManager::TouchHero(engine::Vector3 position) const {
    engine::GameObject* obj = CastRayBlock(position.xy());
    if (!obj) return nullptr;
    // A hit on a ground cell yields the figure standing on it, possibly none; a hit on the
    // figure's own collider yields the figure directly.
    if (obj->CompareTag("GroundBlock")) {
        const BlockControll* cell = obj->GetComponent<BlockControll>();
        return cell ? cell->hero.get() : nullptr;
    }
    if (obj->CompareTag("PlayerBlock")) return obj->GetComponent<HeroControll>();
    return nullptr;
}

// Consumes the figure the board reports as touched. Boxes are tested first and open their info
// without touching `isSpawn`; figures below tier 2 only cancel a pending spawn; the rest are sent
// to the field if one is pending.
void IdleBattleManager::TouchSpawnHero() {
    BlockManager* board = blockManager.get();
    if (!board) return;
    if (HeroControll* figure = board->touchHero.get()) {
        if (figure->blockValue >= tile::kBoxFirst) {
            if (BoxInfoManager* box = boxInfoManager.get()) box->Open(figure);
        } else if (figure->tier < 2) {
            board->isSpawn = false;
        } else if (board->isSpawn) {
            // Cleared before the attempt, so one request gives at most one spawn and a refused one
            // is not retried.
            board->isSpawn = false;
            // The figure leaves the board only when a new unit came out; on null it stays.
            if (SpawnUnit(Whos::Player, figure->key, 0, false)) board->Clear(figure);
        }
    }
    // Reset on every pass, so the same touch is not handled again in the next one.
    board->touchHero = nullptr;
}
