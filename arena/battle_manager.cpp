#include "arena/battle_manager.h"

#include <utility>

#include "board/board_network.h"
#include "combat/unit_network.h"
#include "kits/services.h"

BattleManager::BattleManager() {
    using Info = const kits::MessageInfo&;
    using B = BattleManager;
    RegisterRpc("MoveEnemy", &B::MoveEnemy);
    RegisterRpc("AddEnemy", &B::AddEnemy);
    RegisterRpc("AddNew", &B::AddNew);
    RegisterRpc("RemoveEnemy", &B::RemoveEnemy);
    RegisterRpc("SetNumberEnemy", &B::SetNumberEnemy);
    RegisterRpc("AttackedEnemy", &B::AttackedEnemy);
    RegisterRpc("LockedEnemy", &B::LockedEnemy);
    RegisterRpc("FireBlockEnemy", &B::FireBlockEnemy);
    RegisterRpc("ShieldBlockFX", &B::ShieldBlockFX);
    RegisterRpc("AttackEnemy", &B::AttackEnemy);
    RegisterRpc("SwordEnemy", &B::SwordEnemy);
    RegisterRpc("ArrowEnemy", &B::ArrowEnemy);
    RegisterRpc("AttackRange", &B::AttackRange);
    RegisterRpc("FrozenHero", &B::FrozenHero);
    RegisterRpc("FireBlock", static_cast<void (B::*)(int, int, Info)>(&B::FireBlock));
    RegisterRpc("FireBlock", static_cast<void (B::*)(Info)>(&B::FireBlock));
    RegisterRpc("ReverseTouch", static_cast<void (B::*)(int, int, Info)>(&B::ReverseTouch));
    RegisterRpc("ReverseTouch", static_cast<void (B::*)(Info)>(&B::ReverseTouch));
    RegisterRpc("BlackFog", &B::BlackFog);
    RegisterRpc("LockHero", &B::LockHero);
}

void BattleManager::Awake() {
    if (!blockManager) blockManager = BlockManager::instance();
    if (!blockEnemyManager) blockEnemyManager = BlockEnemyManager::instance();
    // The board's messages go out through this object's view, whose receivers are these.
    if (BlockManager* board = blockManager.get())
        board->network = std::make_shared<ViewBoardNetwork>(gameObject());
}

void BattleManager::StartBattle() {
    if (BlockManager* board = blockManager.get()) board->OnStart(3);
}

bool BattleManager::IsMirrorShown() const {
    const BlockEnemyManager* mirror = blockEnemyManager.get();
    return mirror && mirror->gameObject()->activeInHierarchy();
}

void BattleManager::AfterSpellDelay(const kits::MessageInfo& info, std::function<void()> apply) {
    StartCoroutine(SpellDelay(info.sentServerTime + kSpellDelay, std::move(apply)));
}

engine::Routine BattleManager::SpellDelay(double dueTime, std::function<void()> apply) {
    // Tested before the first wait, so the frame of receipt counts.
    while (kits::Services::Get().realtime().ServerTime() < dueTime)
        co_await engine::NextFrame();
    apply();
}

// ---------------------------------------------------------------- board moves

void BattleManager::MoveEnemy(int value, std::string key, int fromIndex, int toIndex, int score,
                              const kits::MessageInfo& info) {
    if (IsMirrorShown()) blockEnemyManager->MoveEnemy(value, std::move(key), fromIndex, toIndex, score, info);
}

void BattleManager::AddEnemy(int value, std::string key, int index, int fromIndex, int toIndex, int score,
                             const kits::MessageInfo& info) {
    if (IsMirrorShown())
        blockEnemyManager->AddEnemy(value, std::move(key), index, fromIndex, toIndex, score, info);
}

void BattleManager::AddNew(int value, std::string key, int index, const kits::MessageInfo& info) {
    if (IsMirrorShown()) blockEnemyManager->AddNew(value, std::move(key), index, info);
}

void BattleManager::RemoveEnemy(int index, const kits::MessageInfo& info) {
    if (IsMirrorShown()) blockEnemyManager->RemoveEnemy(index, info);
}

void BattleManager::SetNumberEnemy(int i, int j, int value, int score, const kits::MessageInfo& info) {
    if (IsMirrorShown()) blockEnemyManager->SetNumberEnemy(i, j, value, score, info);
}

void BattleManager::AttackedEnemy(int index, float health) {
    if (IsMirrorShown()) blockEnemyManager->AttackedEnemy(index, health);
}

void BattleManager::LockedEnemy(int index, float delayTime) {
    if (IsMirrorShown()) blockEnemyManager->LockedEnemy(index, delayTime);
}

void BattleManager::FireBlockEnemy(int index, int timeSec) {
    if (IsMirrorShown()) blockEnemyManager->FireBlock(index, timeSec);
}

void BattleManager::ShieldBlockFX(int index, const kits::MessageInfo& info) {
    if (FromLocalPlayer(info)) {
        if (BlockManager* board = blockManager.get()) board->ShieldBlockFX(index);
    } else if (BlockEnemyManager* mirror = blockEnemyManager.get()) {
        mirror->ShieldBlockFX(index);
    }
}

void BattleManager::LockHero() {
    if (BlockManager* board = blockManager.get()) board->LockHero();
}

// ---------------------------------------------------------------- attacks

void BattleManager::IncomingAttack(int toIndex, int fromIndex, std::string key, int level, float health,
                                   float damage, const kits::MessageInfo& info, const char* marker) {
    if (FromLocalPlayer(info)) return;
    if (BlockEnemyManager* mirror = blockEnemyManager.get()) mirror->ShootSpellFX(toIndex, fromIndex, marker);
    AfterSpellDelay(info, [this, toIndex, key = std::move(key), level, health, damage] {
        if (BlockManager* board = blockManager.get()) board->AttackEnemy(toIndex, key, level, health, damage);
    });
}

void BattleManager::AttackEnemy(int toIndex, int fromIndex, std::string key, int level, float health,
                                float damage, const kits::MessageInfo& info) {
    IncomingAttack(toIndex, fromIndex, std::move(key), level, health, damage, info, "Sword");
}

void BattleManager::SwordEnemy(int toIndex, int fromIndex, std::string key, int level, float health,
                               float damage, const kits::MessageInfo& info) {
    IncomingAttack(toIndex, fromIndex, std::move(key), level, health, damage, info, "Sword");
}

void BattleManager::ArrowEnemy(int toIndex, int fromIndex, std::string key, int level, float health,
                               float damage, const kits::MessageInfo& info) {
    IncomingAttack(toIndex, fromIndex, std::move(key), level, health, damage, info, "Arrow");
}

void BattleManager::AttackRange(std::string key, int level, float health, float damage,
                                const kits::MessageInfo& info) {
    if (FromLocalPlayer(info)) return;
    AfterSpellDelay(info, [this, key = std::move(key), level, health, damage] {
        if (BlockManager* board = blockManager.get()) board->AttackRand(key, level, health, damage);
    });
}

// ---------------------------------------------------------------- spells

void BattleManager::SpellOnBoard(const kits::MessageInfo& info, int toIndex, int fromIndex,
                                 const char* marker, std::function<void(BlockManager&)> own,
                                 std::function<void(BlockEnemyManager&)> mirror) {
    if (!FromLocalPlayer(info)) {
        if (marker)
            if (BlockEnemyManager* m = blockEnemyManager.get()) m->ShootSpellFX(toIndex, fromIndex, marker);
        AfterSpellDelay(info, [this, own = std::move(own)] {
            if (BlockManager* board = blockManager.get()) own(*board);
        });
    } else if (mirror) {
        AfterSpellDelay(info, [this, mirror = std::move(mirror)] {
            if (IsMirrorShown()) mirror(*blockEnemyManager);
        });
    }
}

void BattleManager::FrozenHero(int toIndex, int fromIndex, float time, const kits::MessageInfo& info) {
    SpellOnBoard(
        info, toIndex, fromIndex, "Lock", [=](BlockManager& b) { b.FrozenHero(toIndex, time); },
        [=](BlockEnemyManager& m) { m.LockedEnemy(toIndex, time); });
}

void BattleManager::FireBlock(int toIndex, int fromIndex, const kits::MessageInfo& info) {
    SpellOnBoard(
        info, toIndex, fromIndex, "Fire", [=](BlockManager& b) { b.FireBlock(toIndex); },
        [=](BlockEnemyManager& m) { m.FireBlock(toIndex, kMirrorBurnTicks); });
}

void BattleManager::ReverseTouch(int toIndex, int fromIndex, const kits::MessageInfo& info) {
    SpellOnBoard(
        info, toIndex, fromIndex, "Reverse", [](BlockManager& b) { b.ReverseTouch(); },
        [](BlockEnemyManager& m) { m.ReverseTouch(); });
}

void BattleManager::BlackFog(int toIndex, int fromIndex, const kits::MessageInfo& info) {
    SpellOnBoard(
        info, toIndex, fromIndex, "Fog", [](BlockManager& b) { b.BlackFog(); },
        [](BlockEnemyManager& m) { m.BlackFog(); });
}

void BattleManager::FireBlock(const kits::MessageInfo& info) {
    SpellOnBoard(
        info, 0, 0, nullptr, [](BlockManager& b) { b.FireBlock(); }, nullptr);
}

void BattleManager::ReverseTouch(const kits::MessageInfo& info) {
    SpellOnBoard(
        info, 0, 0, nullptr, [](BlockManager& b) { b.ReverseTouch(); },
        [](BlockEnemyManager& m) { m.ReverseTouch(); });
}
