#pragma once
// The networked duel's base: it brings both clients to one start on the service's clock, keeps both scores
// and the clock, ends the duel (a score of 10, time-out, walkover) and receives every remote call of the
// duel. It stands on the duel scene's network view, through which the own board sends, so every board
// message of a duel arrives here and goes on to the own board or to the opponent's mirror. Attacks and
// spells take effect one second after they were sent, on the service's clock; board moves are mirrored at
// once, while the mirror is shown.
#include <functional>
#include <string>

#include "board/block_enemy_manager.h"
#include "board/block_manager.h"
#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "kits/network_behaviour.h"

class HerosData;
class PlayerData;
class StageData;

// The duel's key names.
struct BattleGameState {
    static constexpr const char* START_TIME = "StartTime";
    static constexpr const char* PLAYER_READY = "IsPlayerReady";
    static constexpr const char* PLAYER_LOADED_LEVEL = "PlayerLoadedLevel";
};

class BattleManager : public kits::NetworkBehaviour {
  public:
    static constexpr double kSpellDelay = 1.0;
    static constexpr int kMirrorBurnTicks = 10;
    static constexpr int kWinScore = 10;
    static constexpr int kWalkoverSeconds = 10;
    // The clock bar's full length, whatever the duel's.
    static constexpr float kTimeBarSeconds = 180.0f;

    PlayerData* playerData = nullptr;
    HerosData* herosData = nullptr;
    StageData* stageData = nullptr;
    engine::Ref<BlockManager> blockManager;
    engine::Ref<BlockEnemyManager> blockEnemyManager;

    int maxBlockValue = kWinScore;  // the score at which a score bar is full
    int limitTimeTotal = 180;       // the duel's length in seconds
    int readyCount = 0;
    int limitTime = 0;  // seconds left, never below 0
    int playerScore = 0;
    int enemyScore = 0;
    engine::Ref<engine::Text> playerNameText, playerScoreText, enemyNameText, enemyScoreText;
    engine::Ref<engine::Image> timeBar;
    engine::Ref<engine::Text> timeText;
    // The board's moves go out through this controller's view (set before the scene's build ends); the
    // spawn-lane duel's board sends nothing.
    bool takesBoardSends = true;
    bool isLeftOhterPlayer = false;  // the opponent left the room: the walkover runs
    int leftOtherTimer = 0;          // the walkover's seconds counted, 0 to 10

    // The controller of the current duel scene, or null.
    static BattleManager* instance();

    BattleManager();
    ~BattleManager() override;
    void Awake() override;
    void Start() override;
    void Update() override;

    virtual void Win();
    virtual void Defeat();

    // Starts the own board, with its intro.
    virtual void StartBattle();
    bool IsMirrorShown() const;
    // The room keeper's play time: the service's time since the start, 0 before it.
    double PlayTime() const;
    // This client's user id, which EndBattle names.
    static std::string OwnUserId();
    // The opponent's, or empty while none is known.
    std::string OtherUserId() const;
    bool IsEnded() const;

    // ---- duel calls
    // Only in play: the named winner wins, everyone else loses.
    void EndBattle(std::string winnerUserId, const kits::MessageInfo& info);
    void SetScore(int score, const kits::MessageInfo& info);
    void AddScore(int score, const kits::MessageInfo& info);
    // Sends EndBattle to all players (this client's copy runs at once).
    void SendEndBattle(const std::string& winnerUserId);

    // Leaves the duel: straight to the main menu without a connection or offline, otherwise the room,
    // as an inactive player.
    void LeaveRoom();

    // ---- service notices
    void OnJoinedRoom() override;
    void OnLeftRoom() override;
    void OnPlayerEnteredRoom(const kits::PlayerRef& player) override;
    void OnPlayerLeftRoom(const kits::PlayerRef& player) override;
    void OnRoomPropertiesUpdate(const kits::PropertyTable& changed) override;
    void OnPlayerPropertiesUpdate(const kits::PlayerRef& player, const kits::PropertyTable& changed) override;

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

  protected:
    // The scores, the clock and the names on the panel.
    void ShowNames();
    // Runs the start routine (again is harmless).
    void BeginStart();

  private:
    engine::Routine StartRoutine();
    engine::Routine Walkover();
    // The master writes the start once every player of the duel has loaded its scene.
    void CheckAllLoaded();
    bool startTimeSent_ = false;
    bool walkoverRunning_ = false;
    engine::Routine SpellDelay(double dueTime, std::function<void()> apply);
    void IncomingAttack(int toIndex, int fromIndex, std::string key, int level, float health, float damage,
                        const kits::MessageInfo& info, const char* marker);
    // The opponent's spell: its marker at once and `own` after the delay; the own echo: `mirror` after
    // the delay, while the mirror is shown.
    void SpellOnBoard(const kits::MessageInfo& info, int toIndex, int fromIndex, const char* marker,
                      std::function<void(BlockManager&)> own, std::function<void(BlockEnemyManager&)> mirror);
};
