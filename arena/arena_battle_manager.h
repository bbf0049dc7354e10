#pragma once
// The arena duel's controller: the arena's start (squad 2, arena spells, tickets, the practice and friendly
// flags), the score bars, the own score sent after each move, the spells of merged figures, overtime and the
// result panel. A practice duel runs with the realtime service offline, so nothing reaches another player
// and the board answers its own spells.
#include <string>

#include "arena/battle_manager.h"
#include "engine/audio/audio.h"

class ArenaWinUI;

class ArenaBattleManager : public BattleManager {
  public:
    static constexpr int kPracticeHighValue = 10;
    static constexpr float kStoneBarSeconds = 60.0f;
    static constexpr int kArenaSquad = 2;

    bool isPractics = false;
    bool isFriendlyBattle = false;
    // Merged figures cast their spells at once.
    bool isMergeAttack = true;
    const engine::AudioClip* bgm = nullptr;
    engine::Ref<engine::Image> playerScoreBar, enemyScoreBar;
    engine::Ref<engine::GameObject> playerScoreFX, enemyScoreFX;
    double stoneStartTime = 0.0;
    float stoneTimer = 0.0f;
    engine::Ref<engine::Image> stoneBar;
    engine::Ref<engine::Text> stoneText;
    engine::Ref<engine::GameObject> leftTimerUI;
    engine::Ref<engine::Image> leftTimerBar;
    engine::Ref<engine::GameObject> arenaUI;
    engine::Ref<ArenaWinUI> arenaWinUI;
    engine::Ref<engine::GameObject> overTimeUI, overTimeFX;
    engine::Ref<engine::GameObject> backButton;
    kits::PlayerRef otherPlayer;
    engine::Vector3 touchStartPosition;

    ArenaBattleManager();
    void Start() override;
    void LateUpdate() override;

    void Win() override;
    void Defeat() override;
    // The practice duel's highest value outlives the board's start.
    void StartBattle() override;

    // What the figures made by the last move's merges do (each once), then the list is emptied.
    void MergeSpells();
    // The ranking overlay, from the duel panel.
    void OpenHalvex();
    void DoDebug() {}

    // The opponent's nickname, or empty.
    std::string OtherNickName() const;

  private:
    void ArenaFrame(BlockManager& board);
    int seenMoves_ = 0;
};
