#pragma once
// The arena duel's scene "ArenaBattleScene": the room keeper and the unit pool's bridge to the service, the
// opponent's mirror above, the own board below, the duel controller on the scene's network view 1 (the
// same id on both clients, so each player's calls reach the other's controller), the duel panel (names,
// scores, clock, score bars, SP, the walkover countdown, overtime, the ranking and back buttons), the result
// panel and the info panel.
#include "board/board.h"

class ArenaBattleManager;

inline constexpr const char* kArenaBattleScene = "ArenaBattleScene";
inline constexpr int kArenaDuelViewId = 1;

struct ArenaBattleLayout {
    BoardLayout own{{0, -3.7f, 0}, 0};  // the board settings' pitch
    BoardLayout mirror{{0, 3.7f, 0}, 0};
};

// The boards, the controller and its panels, built into the scene being built (no camera); the duel's
// length is the setting "arenaDuelSeconds".
ArenaBattleManager* BuildArenaBattle(const ArenaBattleLayout& layout = {});

// The whole scene: its camera, then the above.
void BuildArenaBattleScene();
