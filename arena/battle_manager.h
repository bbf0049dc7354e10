#pragma once
// The duel controller's base: it stands on the duel scene's network view, so every board message of a duel
// arrives here, and it hands each one to the own board or to the opponent's mirror. Attacks and spells
// take effect one second after they were sent, on the service's clock.
//
// Scaffolding: the arena issue completes the duel around these receivers (matchmaking, the start on server
// time, scores, the time limit and overtime, walkover, rewards and ranks); what stands here is what the
// board and its mirror need of the duel.
#include <functional>

#include "board/block_manager.h"
#include "engine/core/engine.h"
#include "kits/network_behaviour.h"

class BattleManager : public kits::NetworkBehaviour {
  public:
    static constexpr double kSpellDelay = 1.0;

    engine::Ref<BlockManager> blockManager;

    void Awake() override;

    // Starts the own board, with its intro.
    void StartBattle();

    // Runs `apply` on the first frame on which the service's time has reached the send time + 1 s; a
    // message that arrives late applies at once.
    void AfterSpellDelay(const kits::MessageInfo& info, std::function<void()> apply);

  private:
    engine::Routine SpellDelay(double dueTime, std::function<void()> apply);
};
