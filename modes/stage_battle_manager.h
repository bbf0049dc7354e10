#pragma once
// The controller of "StageBattleScene": one battle of one wave row of the stage table. The player's castle
// stands against an enemy castle (and, on some rows, a target boss); enemy units come on per-tier
// countdowns, the player sends heroes from the merge board by tapping their tiles for SP, and the battle
// ends when a castle or the target boss falls. Set-up, the battle routine with its 1/30-s loop, the SP
// step, the unit spawns, the field watch, the tap gate and the exits.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "combat/play_battle_manager.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_graphics.h"
#include "foundation/game_types.h"
#include "modes/field_touch.h"

class HeroControll;
class PauseManager;
class WinUI;
struct StageDBData;

// How a tap on a hero tile sends its hero.
enum class PLAYMODE {
    TOUCH_SPAWN_REMOVE = 0,
    TOUCH_SPAWN = 1,
    TOUCH_SPAWN_DELAYTIME = 2,
    TOUCH_DELAYTIME_ALL = 3,
    AUTO_SPAWN = 4
};

class StageBattleManager : public PlayBattleManager, public FieldTouch {
  public:
    static constexpr int kTiers = 12;
    static constexpr float kTickSeconds = 1.5f;
    static constexpr float kBossTickSeconds = 2.4f;
    static constexpr int kEnemyBattleCap = 20;

    StageBattleManager();

    // The controller of the current scene.
    static StageBattleManager* instance();

    bool isDebug = false;  // holds the enemy countdowns
    PLAYMODE playMode = PLAYMODE::TOUCH_SPAWN_REMOVE;
    bool isSoul = true;  // the squad is led by the "Soul" figure
    engine::Ref<engine::Transform> playerSpawnPos;
    engine::Ref<engine::Transform> enemySpawnPos;
    int playTimer = 0;  // seconds left
    int playMaxTimer = 0;
    int playTargetTier = 0;
    engine::Ref<engine::Camera> battleCamera;
    engine::Ref<engine::Camera> blockCamera;
    engine::Ref<engine::VirtualCamera> virtualCamera;  // the view that follows the front line
    engine::Ref<engine::Transform> camerTransform;
    engine::Ref<engine::Image> bossFaceImage;
    engine::Ref<WinUI> winUI;
    engine::Ref<engine::GameObject> defeatUI;
    engine::Ref<HeroControll> boss;
    int enemyLevel = 0;
    bool isFirstUnit = false;
    engine::Ref<engine::Image> waveTimeBar;
    std::vector<std::string> waveUnits = std::vector<std::string>(kTiers);  // entry t - 1: tier t's enemy
    int waveHighTier = 0;
    int nextWaveIndex = 0;
    int enemyBattleCount = 0;  // living enemies, as the field watch last counted them
    engine::Ref<PauseManager> pause;

    void Awake() override;
    void Start() override;
    void Update() override;

    // ---- battle
    engine::Routine PlayBattle();
    engine::Routine PlayWin();
    engine::Routine PlayDefeat();
    // One tick of the main loop; false once the battle has been decided.
    bool Tick();
    void Restart();
    void Close();
    void Next();
    void DoPause();
    void DespawnUnitAll();
    void UpdateInput();

    // ---- units
    HeroControll* SpawnUnit(Whos whos, std::string_view key, int level, engine::Vector3 pos, bool isBoss);
    bool SpawnPlayer(std::string_view key, int level, float spawnPosX);
    HeroControll* SpawnBoss(std::string_view key, int level, float spawnPosX);
    void SetCastles(int level, const StageDBData& wave);
    static int GetSpawnTime(int tier) { return tier * tier + 5; }
    engine::Routine PlayWave();
    // One tick of the enemy countdowns; false when it was held by the number of living enemies.
    bool EnemyTick();
    engine::Routine FollowCamera();
    // One pass of the field watch.
    void WatchField();
    engine::Routine SpawnCamera();
    engine::Routine SpawnEnemyCamera();

    // ---- taps
    // The gate of a tapped hero tile (also the dialogue player's "SpawnHero" step).
    void TouchSpawnHero(HeroControll* hero) override;
    engine::Routine PlayTimer();

    // The countdowns of the tier slots while the enemy routine runs (entry t - 1 for tier t).
    const std::array<int, kTiers>& countdowns() const { return countdowns_; }

  protected:
    engine::Camera* FieldCamera() const override { return battleCamera.get(); }
    engine::Camera* BoardCamera() const override { return blockCamera.get(); }

  private:
    const StageDBData* CurrentWave() const;

    std::array<int, kTiers> countdowns_{};
    bool askedForTalk11_ = false;
};
