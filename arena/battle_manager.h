#pragma once
// The duel controller's base: it stands on the duel scene's network view, through which the own board
// sends, so every board message of a duel arrives here, and it hands each one to the own board or to the
// opponent's mirror. Attacks and spells take effect one second after they were sent, on the service's
// clock; board moves are mirrored at once, while the mirror is shown.
//
// Scaffolding: the arena issue completes the duel around these receivers (matchmaking, the start on server
// time, scores, the time limit and overtime, walkover, rewards and ranks); what stands here is what the
// board and its mirror need of the duel.
#include <functional>
#include <string>

#include "board/block_enemy_manager.h"
#include "board/block_manager.h"
#include "engine/core/engine.h"
#include "kits/network_behaviour.h"

class BattleManager : public kits::NetworkBehaviour {
  public:
    static constexpr double kSpellDelay = 1.0;
    static constexpr int kMirrorBurnTicks = 10;

    engine::Ref<BlockManager> blockManager;
    engine::Ref<BlockEnemyManager> blockEnemyManager;

    BattleManager();
    void Awake() override;

    // Starts the own board, with its intro.
    void StartBattle();
    bool IsMirrorShown() const;

    // Runs `apply` on the first frame on which the service's time has reached the send time + 1 s; a
    // message that arrives late applies at once.
    void AfterSpellDelay(const kits::MessageInfo& info, std::function<void()> apply);

    // ---- board moves of the opponent, for the mirror
    void MoveEnemy(int value, std::string key, int fromIndex, int toIndex, int score,
                   const kits::MessageInfo& info);
    void AddEnemy(int value, std::string key, int index, int fromIndex, int toIndex, int score,
                  const kits::MessageInfo& info);
    void AddNew(int value, std::string key, int index, const kits::MessageInfo& info);
    void RemoveEnemy(int index, const kits::MessageInfo& info);
    void SetNumberEnemy(int i, int j, int value, int score, const kits::MessageInfo& info);
    void AttackedEnemy(int index, float health);
    void LockedEnemy(int index, float delayTime);
    void FireBlockEnemy(int index, int timeSec);
    void ShieldBlockFX(int index, const kits::MessageInfo& info);

    // ---- attacks of the opponent's units (an own copy is dropped)
    void AttackEnemy(int toIndex, int fromIndex, std::string key, int level, float health, float damage,
                     const kits::MessageInfo& info);
    void SwordEnemy(int toIndex, int fromIndex, std::string key, int level, float health, float damage,
                    const kits::MessageInfo& info);
    void ArrowEnemy(int toIndex, int fromIndex, std::string key, int level, float health, float damage,
                    const kits::MessageInfo& info);
    void AttackRange(std::string key, int level, float health, float damage, const kits::MessageInfo& info);

    // ---- spells on the opponent's board: the opponent's hit this board, the own echo shows on the mirror
    void FrozenHero(int toIndex, int fromIndex, float time, const kits::MessageInfo& info);
    void FireBlock(int toIndex, int fromIndex, const kits::MessageInfo& info);
    void ReverseTouch(int toIndex, int fromIndex, const kits::MessageInfo& info);
    void BlackFog(int toIndex, int fromIndex, const kits::MessageInfo& info);
    // The skills' forms without a cell: a random cell burns; the swipes reverse (the sender's mirror shows
    // the reversal, it cannot show a burn on a cell it does not know).
    void FireBlock(const kits::MessageInfo& info);
    void ReverseTouch(const kits::MessageInfo& info);
    void LockHero();

  private:
    engine::Routine SpellDelay(double dueTime, std::function<void()> apply);
    void IncomingAttack(int toIndex, int fromIndex, std::string key, int level, float health, float damage,
                        const kits::MessageInfo& info, const char* marker);
    // The opponent's spell: its marker at once and `own` after the delay; the own echo: `mirror` after
    // the delay, while the mirror is shown.
    void SpellOnBoard(const kits::MessageInfo& info, int toIndex, int fromIndex, const char* marker,
                      std::function<void(BlockManager&)> own, std::function<void(BlockEnemyManager&)> mirror);
};
