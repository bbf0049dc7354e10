#pragma once
// The arena duel's controller: arena spells on the own board for the whole duel, the merge spells of each
// own move, the arena points the board's marks read, and the end-of-duel animations. A practice duel runs
// with the realtime service offline, so nothing reaches another player and the board answers its own
// spells.
#include "arena/battle_manager.h"

class PlayerData;
class StageData;

class ArenaBattleManager : public BattleManager {
  public:
    static constexpr int kPracticeHighValue = 10;

    PlayerData* playerData = nullptr;
    StageData* stageData = nullptr;
    bool isPractice = false;
    // The duel's merge-spell switch.
    bool isMergeSpell = true;

    void Awake() override;
    void Start() override;
    void LateUpdate() override;

    void Win();
    void Defeat();

    // What the figures made by the last move's merges do (each once), then the list is emptied.
    void MergeSpells();

  private:
    int seenMoves_ = 0;
};
