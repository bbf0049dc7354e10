#pragma once
// The test duel scene, built alike by both players of a duel pair: the battlefield with both pools and the
// battle camera, the own board below, the opponent's mirror above, and the duel controller on the scene
// view 1 (the same id on both sides, so each player's calls reach the other's controller). The squad is
// fixed: tile value N shows kDuelSquad[N - 1]. Networked units come from the game's unit pool on both
// sides.
//
//   testsupport::DuelPair pair(testsupport::SetUpDuelGame);
//   pair.Start(testsupport::kDuelScene);
//   ASSERT_TRUE(testsupport::WaitForPools(pair));
//   ASSERT_TRUE(pair.JoinOneRoom());
#include <string>
#include <string_view>
#include <utility>

#include "combat/hero_controll.h"
#include "foundation/game_types.h"
#include "kits/realtime.h"
#include "tests/support/driver.h"
#include "tests/support/duel_pair.h"

class ArenaBattleManager;
class BlockEnemyManager;
class BlockManager;

namespace testsupport {

inline constexpr const char* kDuelScene = "TestDuel";
inline constexpr const char* kPracticeScene = "TestPracticeDuel";
// The duel scene that reads the practice flag as stored (the others set it first).
inline constexpr const char* kStoredFlagsScene = "TestStoredFlagsDuel";
// An empty scene to wait in before a duel scene is loaded.
inline constexpr const char* kLobbyScene = "TestLobby";
inline constexpr int kDuelViewId = 1;  // the arena scene's
inline constexpr const char* kDuelSquad[] = {"Soul",        "SheepFarmer", "SheepMilita", "SheepFootman",
                                             "SheepKnight", "SheepPike",   "FlyingSheep", "WizardSheep",
                                             "SheepSiege",  "WindGolem",   "WindDragon",  "SheepKing"};

// Builds the scene into the scene being built (the practice duel plays offline); the practice flag is
// stored first unless `setPracticeFlag` is false.
void BuildDuelScene(bool practice, bool setPracticeFlag = true);

// Registers the game and the two test duel scenes (the practice one plays offline) on the driver's engine.
void SetUpDuelGame(Driver& d);

// Steps until both players' pools are full.
bool WaitForPools(DuelPair& pair);

// Steps until both boards are in play.
bool WaitForPlay(DuelPair& pair);

// Two players of the duel scene in one room, in play, both boards empty, the hub's outbox emptied.
struct DuelInPlay {
    DuelPair pair{SetUpDuelGame};
    bool ready = false;
    DuelInPlay();
    template <class F>
    decltype(auto) A(F&& f) {
        return pair.In(pair.a(), std::forward<F>(f));
    }
    template <class F>
    decltype(auto) B(F&& f) {
        return pair.In(pair.b(), std::forward<F>(f));
    }
};

// The remote calls of that name in the hub's outbox (of that sender's user id when one is given).
int Sent(const DuelPair& pair, std::string_view name, std::string_view sender = {});

// The controller, the own board and the mirror of the engine current.
ArenaBattleManager* DuelController();
BlockManager* OwnBoard();
BlockEnemyManager* Mirror();
// Both boards without figures, nothing armed, before the own board's next pass.
void ClearBoards();
// The squad's hero `key` on own cell `index` (by its tile value); its figure.
HeroControll* Place(int index, std::string_view key);
// A world point in screen pixels of the battle camera.
engine::Vector2 ScreenOf(engine::Vector2 world);
// The app manager's fade has gone and no longer takes the touches.
bool TouchesReachTheBoards();

// A battle unit of `key` made on every client of the room from the unit pool ("Battle" + its Prefab),
// owned by the current engine's player and set up on its side; null when the pool has none left.
HeroControll* SpawnNetworked(std::string_view key, engine::Vector3 pos);
// A battle unit that only this engine knows.
HeroControll* SpawnLocal(Whos side, std::string_view key, engine::Vector3 pos);
// The copy of a networked unit on the current engine, by view id; null when it is not here.
HeroControll* CopyOf(int viewId);

}  // namespace testsupport
