// The stage mode's gate of a tapped hero tile, by play mode, and the squad's spawn cool-down clock.
#include "board/block_manager.h"
#include "combat/hero_controll.h"
#include "combat/sp_manager.h"
#include "foundation/heros_data.h"
#include "foundation/object_pooler.h"
#include "foundation/player_data.h"
#include "modes/field_sp.h"
#include "modes/stage_battle_manager.h"

// The board sees the tap first, and only a tap it declines goes on to a spawn. A pending isSpawn
// then skips the SP and cool-down tests; without it both must pass, and SP and clocks are charged
// after SpawnPlayer has succeeded.
void StageBattleManager::TouchSpawnHero(HeroControll* hero) {
    BlockManager* board = blockManager.get();
    if (!board || !playerData || !herosData) return;
    if (!hero) {
        board->TapBlockHero(nullptr);  // cancels a skill that waits for a target
        return;
    }
    if (board->TapBlockHero(hero)) return;  // the tap served the board
    const int tier = hero->tier;
    if (tier <= 0) {
        board->isSpawn = false;
        return;
    }
    if (board->isSpawn) {
        // Cleared before the attempt, so a refused spawn uses up the flag as well.
        board->isSpawn = false;
        if (!SpawnPlayer(hero->key, hero->level, 0)) return;
        if (playMode == PLAYMODE::TOUCH_SPAWN)
            SpendFieldSP(*playerData, tier);
        else if (playMode == PLAYMODE::TOUCH_SPAWN_REMOVE)
            board->Clear(hero);
        return;
    }
    // The cast drops any fraction: 2.9 SP does not pay for a tier 3 hero, 3.0 does.
    if (static_cast<int>(playerData->SP()) < tier) return;
    // This mode reads one clock shared by the whole tier, the next one the tapped hero's own
    // delayTime.
    if (playMode == PLAYMODE::TOUCH_DELAYTIME_ALL && herosData->GetSlotDelayTime(tier) > 0) return;
    if (playMode == PLAYMODE::TOUCH_SPAWN_DELAYTIME && hero->delayTime > 0) return;
    if (!SpawnPlayer(hero->key, hero->level, 0)) return;
    switch (playMode) {
        case PLAYMODE::TOUCH_DELAYTIME_ALL:
            hero->SetDelayTime(0);
            if (engine::Animator* a = hero->anim.get()) a->SetTrigger("Merge");
            herosData->SetSlotDelayTime(tier);
            break;
        case PLAYMODE::TOUCH_SPAWN_DELAYTIME:
            // Grows with the tier: tier 1 gets 2, tier 3 gets 6.
            hero->SetDelayTime(2.0f * static_cast<float>(tier));
            break;
        case PLAYMODE::TOUCH_SPAWN_REMOVE:
            board->Spawn(hero);
            break;
        case PLAYMODE::TOUCH_SPAWN:
        case PLAYMODE::AUTO_SPAWN:
            break;
    }
    SpendFieldSP(*playerData, tier);
    if (ObjectFastPooler* effects = ObjectFastPooler::Instance())
        effects->SpawnFromPool("FXCall", hero->transform()->position(), engine::Quaternion::identity());
}

engine::Routine StageBattleManager::PlayTimer() {
    if (herosData) herosData->ResetSlotDelayTimes();
    while (true) {
        co_await engine::WaitForSeconds(0.1);
        // The step must equal the wait above, or the clocks drift from real time. The mode is read
        // on each turn, so in other modes the clocks stand still.
        if (herosData && playMode == PLAYMODE::TOUCH_DELAYTIME_ALL) herosData->PlaySlotDelayTimes(0.1f);
    }
}
