#include "arena/battle_manager.h"

#include <utility>

#include "kits/services.h"

void BattleManager::Awake() {
    if (!blockManager) blockManager = BlockManager::instance();
}

void BattleManager::StartBattle() {
    if (BlockManager* board = blockManager.get()) board->OnStart(3);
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
