// The units of a stage battle: the one spawn of every unit (heroes sent from the board, both castles, the
// enemies and the target boss), the castles' places, the per-tier enemy countdowns, the field watch and the
// camera moves after a spawn.
#include "board/block_manager.h"
#include "combat/camera_manager.h"
#include "combat/hero_controll.h"
#include "foundation/heros_data.h"
#include "foundation/inven_data.h"
#include "foundation/object_pooler.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "kits/services.h"
#include "modes/stage_battle_manager.h"
#include "screens/talk_manager.h"

namespace {

// Compares x and y alone, so a difference in depth never changes which unit is in front. Both
// pointers must be non-null.
float PlaneDistance(const engine::Transform* a, const engine::Transform* b) {
    return engine::Vector2::Distance(a->position().xy(), b->position().xy());
}

}  // namespace

// Refusals come first, then the pooled object, its route and SetBattle, and last the changes for a
// castle, boss or plain unit. Null means nothing was put on the field. Of pos, x and y shift the
// start and z is ignored.
HeroControll* StageBattleManager::SpawnUnit(Whos whos, std::string_view key, int level, engine::Vector3 pos,
                                            bool isBoss) {
    if (!herosData || !stageData || !playerData) return nullptr;
    // Every enemy met gets an inventory entry (with no copies).
    if (whos == Whos::Enemy) InvenData::Add(key, 0, "default");
    const SHeroDB* row = herosData->FindByKey(key);
    if (!row) return nullptr;
    // Leaves before the unit caps and the pool, so a full side can still use a skill.
    if (row->Category == "Skill") return playerData->SpawnSkill(whos, key, level, Castle(whos));
    // Stays 1 for an enemy and for a player unit without an inventory entry.
    int rank = 1;
    if (whos == Whos::Player) {
        // WatchField refreshes this count every half second, so spawns made between two passes can
        // be tested against the same number.
        if (stageData->playersCount >= stageData->playersMaxCount) return nullptr;
        if (const Inventory* own = InvenData::Find(key)) rank = own->level;
    } else if (whos == Whos::Enemy) {
        if (stageData->enemysCount >= stageData->enemysMaxCount) return nullptr;
    }
    ObjectPooler* pool = ObjectPooler::Instance();
    // A Prefab of "Tower" asks the pool for "BattleTower", the name WatchField treats apart from
    // the other units.
    engine::GameObject* obj = pool ? pool->SpawnFromPool("Battle" + row->Prefab) : nullptr;
    HeroControll* unit = obj ? obj->GetComponent<HeroControll>() : nullptr;
    StageManager* background = stageManager.get();
    if (!unit || !background || background->spawnPoints.size() < 2) {
        // The object has already left the pool by now, so it has to be handed back before giving
        // up.
        if (obj && pool) pool->Despawn(obj);
        return nullptr;
    }
    // Point 0 is the player's and point 1 the enemy's: a player unit starts at 0 and heads for 1,
    // an enemy the other way round.
    const engine::Transform* own = background->spawnPoints[whos == Whos::Player ? 0 : 1].get();
    const engine::Transform* other = background->spawnPoints[whos == Whos::Enemy ? 0 : 1].get();
    engine::Vector3 start = own ? own->position() : engine::Vector3::zero();
    engine::Vector3 destination = other ? other->position() : engine::Vector3::zero();
    start.x += pos.x;
    start.y += pos.y;
    if (row->Category == "Unit") {
        // Six lanes, 0 to 0.5 below the spawn line.
        const float lane = 0.1f * static_cast<float>(engine::Random::Range(0, 6));
        start.y -= lane;
        // The same lane comes off both ends, so the route keeps its slope instead of crossing into
        // another lane.
        destination.y -= lane;
    }
    unit->SetBattle(whos, *row, level, rank, start, destination);
    // The event is tried again with each Farmer until DoEvent returns true; isFirstUnit then
    // closes this for good.
    if (whos == Whos::Player && !isFirstUnit && unit->stat.category == Category::Farmer)
        if (TalkManager::Instance()->DoEvent(12, false)) isFirstUnit = true;
    // Tested before isBoss, so a castle row is registered and never enlarged, whatever the flag
    // says.
    if (row->Category == "Castle") {
        stageData->AddCastle(whos, unit);
    } else if (isBoss) {
        unit->isBoss = true;
        unit->transform()->SetLocalScale({2, 2, 2});
        // SetHealth has to follow the raise, because it is given the new maximum: 300 becomes
        // 3000.
        unit->stat.maxHealth *= 10;
        unit->SetHealth(unit->stat.maxHealth);
        unit->stat.speed = 0.12f;
    } else if (row->Category == "Unit") {
        // The castle can still be missing while the field is being set up, so the spawn goes on
        // without its animation.
        if (HeroControll* castle = Castle(whos))
            if (engine::Animator* a = castle->anim.get()) a->SetTrigger("Spawn");
    }
    // Castles and bosses placed before Play leave the camera where PlayWave pointed it.
    if (stageData->state == BattleState::Play)
        StartCoroutine(whos == Whos::Player ? SpawnCamera() : SpawnEnemyCamera());
    return unit;
}

// TouchSpawnHero relies on this result: false means no SP is spent and no cool-down starts.
bool StageBattleManager::SpawnPlayer(std::string_view key, int level, float spawnPosX) {
    return SpawnUnit(Whos::Player, key, level, {spawnPosX, 0, 0}, false) != nullptr;
}

// Null when SpawnUnit refuses, for instance on an unknown key or a full enemy side; PlayWave then
// keeps the ordinary tick.
HeroControll* StageBattleManager::SpawnBoss(std::string_view key, int level, float spawnPosX) {
    return SpawnUnit(Whos::Enemy, key, level, {spawnPosX, 0, 0}, true);
}

// Moves the spawn points themselves, so it has to run before the castles and the boss are spawned
// from them. Points at x -5 and 5 end at -7 and 7, or at -8 and 8 with a target boss. The shift is
// relative, so a further call on the same points adds to it.
void StageBattleManager::SetCastles(int level, const StageDBData& wave) {
    StageManager* background = stageManager.get();
    if (!background || background->spawnPoints.size() < 2) return;
    playerSpawnPos = background->spawnPoints[0];
    enemySpawnPos = background->spawnPoints[1];
    // Further out with a target boss: it needs room in front of the enemy castle.
    const float out = wave.targetboss.empty() ? 2.0f : 3.0f;
    if (engine::Transform* p = playerSpawnPos.get())
        p->SetPosition(p->position() + engine::Vector3(-out, 0, 0));
    if (engine::Transform* e = enemySpawnPos.get())
        e->SetPosition(e->position() + engine::Vector3(out, 0, 0));
    camerTransform = playerSpawnPos;
    int castleLevel = level;
    // Zero or less stands for no given level; the castle then takes its inventory level, or 1
    // without an entry.
    if (castleLevel <= 0) {
        const Inventory* castle = InvenData::Find("Castle");
        castleLevel = castle ? castle->level : 1;
    }
    SpawnPlayer("Castle", castleLevel, 0);
}

// ---------------------------------------------------------------- enemy countdowns

engine::Routine StageBattleManager::PlayWave() {
    // Fixed for the whole battle once set-up is done; it changes to kBossTickSeconds only if the
    // boss really appears.
    float tick = kTickSeconds;
    stageData->enemysCount = 0;
    stageData->towerLevel = 1;
    const StageDBData* row = CurrentWave();
    if (!row) co_return;
    // Stage 1 gives 0, stage 2 gives 10, stage 3 gives 20. SetCastles replaces the 0 for the
    // player's castle, while the enemy side is spawned with it as it is.
    enemyLevel = stageData->StageIndex() * 10 - 10;
    SetCastles(enemyLevel, *row);
    playMaxTimer = playTimer = row->targettime * 60;
    playTargetTier = row->targettier;
    // Has to follow SetCastles, which has just moved the enemy point outward.
    SpawnUnit(Whos::Enemy, row->castle, enemyLevel, engine::Vector3::zero(), false);
    CameraManager* camera = cameraManager.get();
    if (camera) camera->FocusCamera(CameraFocus::Wide);
    // Drops the boss of an earlier battle, as SpawnCamera would otherwise aim at it in a row that
    // has none.
    boss = nullptr;
    if (!row->targetboss.empty()) {
        boss = SpawnBoss(row->targetboss, enemyLevel, 0);
        if (HeroControll* b = boss.get()) {
            if (engine::Image* face = bossFaceImage.get())
                if (const engine::Sprite* card = herosData->FindCardSprite(b->key)) face->sprite = *card;
            if (camera) {
                camera->SetTargetPoints(b->transform());
                camera->FocusCamera(CameraFocus::Target);
            }
            tick = kBossTickSeconds;
        }
    }
    // Both castles and the boss are placed before this wait, while the countdowns are armed after
    // it, so no time before Play counts towards an enemy.
    co_await engine::WaitUntil([this] { return stageData->state == BattleState::Play; });

    if (camera) camera->FocusCamera(boss ? CameraFocus::Target : CameraFocus::Unit);
    // Tiers missing from this row must end up empty, since EnemyTick takes a non-empty key as a
    // tier to send.
    for (std::string& key : waveUnits)
        key.clear();
    countdowns_.fill(0);
    nextWaveIndex = 0;
    for (const std::string& key : row->units) {
        const SHeroDB* unit = herosData->FindByKey(key);
        // An unknown key counts as tier 0 and is dropped below. Tier t is kept at index t - 1, so
        // of two keys with the same tier the later one stays.
        const int t = unit ? unit->Tier : 0;
        if (t < 1 || t > kTiers) continue;
        waveUnits[static_cast<size_t>(t - 1)] = key;
        countdowns_[static_cast<size_t>(t - 1)] = GetSpawnTime(t);
    }
    kits::Services::Get().pushAnalytics().LogEvent("StageBattle", std::to_string(stageData->StageIndex()),
                                                   static_cast<int64_t>(stageData->WaveIndex()));
    while (stageData->state == BattleState::Play) {
        co_await engine::WaitForSeconds(tick);
        // While isDebug is set the tick is held back, so the countdowns freeze and later go on
        // from the same values.
        co_await engine::WaitWhile([this] { return isDebug; });
        EnemyTick();
    }
}

// Lowers the countdown of each tier in use by one and sends that tier's unit when it runs out. At
// the cap it returns before any countdown moves, so enemies do not pile up to be released together
// later.
bool StageBattleManager::EnemyTick() {
    if (enemyBattleCount >= kEnemyBattleCap) return false;
    HeroControll* castle = Castle(Whos::Enemy);
    for (int t = 1; t <= kTiers; ++t) {
        const std::string& key = waveUnits[static_cast<size_t>(t - 1)];
        // Once the enemy castle is gone or has fallen, no tier counts down any more.
        if (key.empty() || !castle || castle->health <= 0) continue;
        int& count = countdowns_[static_cast<size_t>(t - 1)];
        count -= 1;
        if (count > 0) continue;
        // The result is not looked at: a spawn refused by a full side or an empty pool still
        // starts a new countdown.
        SpawnUnit(Whos::Enemy, key, enemyLevel, engine::Vector3::zero(), false);
        // The upper bound of Range is left out, so tier 1 waits 1 + 0 + 5 = 6 ticks, and tier 3
        // waits 9 + 5 plus 0 to 2, which is 14 to 16.
        count = t * t + engine::Random::Range(0, t) + 5;
    }
    return true;
}

// ---------------------------------------------------------------- field watch

engine::Routine StageBattleManager::FollowCamera() {
    while (true) {
        co_await engine::WaitForSeconds(0.5);
        WatchField();
    }
}

// Takes both sides afresh by tag, so places left by removed units become free for SpawnUnit, then
// points the camera at the leading unit. It also puts the losing side's remaining units into the
// Dead state.
void StageBattleManager::WatchField() {
    const engine::Transform* home = playerSpawnPos.get();
    const std::vector<engine::GameObject*> players = engine::GameObject::FindGameObjectsWithTag("Player");
    // One object is taken off for the castle: five tagged objects give a count of 4.
    stageData->playersCount = static_cast<int>(players.size()) - 1;
    engine::Transform* frontPlayer = nullptr;
    // Below every real distance, so a unit standing exactly on the home point can still be the
    // front one.
    float playerDistance = -1;
    for (engine::GameObject* obj : players) {
        const std::string& name = obj->name();
        if (home && name != "BattleTower" && name != "Untagged") {
            const float d = PlaneDistance(obj->transform(), home);
            if (d > playerDistance) {
                playerDistance = d;
                frontPlayer = obj->transform();
            }
        }
        // Units already Dead are passed over, so repeated passes after the defeat do not set the
        // state again.
        if (stageData->state == BattleState::Defeat)
            if (HeroControll* unit = obj->GetComponent<HeroControll>();
                unit && unit->charState != CharacterState::Dead)
                unit->SetState(CharacterState::Dead);
    }

    const std::vector<engine::GameObject*> enemies = engine::GameObject::FindGameObjectsWithTag("Enemy");
    stageData->enemysCount = static_cast<int>(enemies.size()) - 1;
    enemyBattleCount = 0;
    engine::Transform* frontEnemy = nullptr;
    // The search keeps the enemy nearest to the player's point; at equal distance the later one
    // wins, and anything beyond 999 is ignored.
    float enemyDistance = 999;
    for (engine::GameObject* obj : enemies) {
        HeroControll* unit = obj->GetComponent<HeroControll>();
        if (obj->name() != "BattleTower") {
            if (home) {
                const float d = PlaneDistance(obj->transform(), home);
                if (d <= enemyDistance) {
                    enemyDistance = d;
                    frontEnemy = obj->transform();
                }
            }
            // Feeds the cap in EnemyTick, so neither the castle nor a unit without health holds
            // back new enemies.
            if (unit && unit->health > 0) ++enemyBattleCount;
        }
        if (stageData->state == BattleState::Win && unit && unit->charState != CharacterState::Dead)
            unit->SetState(CharacterState::Dead);
    }

    engine::VirtualCamera* view = virtualCamera.get();
    if (!view) return;
    engine::Transform* follow = playerSpawnPos.get();
    // An enemy is shown once it is closer to home than the foremost player unit: with the player's
    // at 6, an enemy at 4 is followed, one at 9 is not. With neither side on the field the view
    // returns home.
    if (frontEnemy && (!frontPlayer || enemyDistance < playerDistance))
        follow = frontEnemy;
    else if (frontPlayer)
        follow = frontPlayer;
    if (view->follow.get() != follow) view->follow = follow;
}

// Shows the castle for two seconds, then the units, and ends on the boss when there is one. The
// manager is fetched again after the wait, because it may be gone by then.
engine::Routine StageBattleManager::SpawnCamera() {
    CameraManager* camera = cameraManager.get();
    if (!camera) co_return;
    camera->FocusCamera(CameraFocus::PlayerCastle);
    co_await engine::WaitForSeconds(2.0);
    camera = cameraManager.get();
    if (!camera) co_return;
    camera->FocusCamera(CameraFocus::Unit);
    if (HeroControll* b = boss.get()) {
        camera->SetTargetPoints(b->transform());
        camera->FocusCamera(CameraFocus::Target);
    }
}

// Ends at once, so an enemy spawn moves no camera while SpawnUnit can treat both sides alike.
engine::Routine StageBattleManager::SpawnEnemyCamera() {
    co_return;
}
