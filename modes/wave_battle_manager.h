#pragma once
// The controller of "WaveBattleScene": a field battle against the enemy castle of a wave-table row, whose
// enemy units come one at a time in turn, in three levels on a time schedule. The player sends heroes from
// the merge board by tapping their tiles for SP, as in the stage battle but with a gate of its own; the
// battle ends when a castle falls. A win settles the stars on the stage win panel and can go on to the next
// wave in the same scene.
#include <string>
#include <string_view>
#include <vector>

#include "combat/play_battle_manager.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_graphics.h"
#include "foundation/game_types.h"
#include "foundation/stage_data.h"
#include "modes/field_touch.h"

class FadeImage;
class HeroControll;
class WaveData;
class WinUI;
struct WaveDBData;

class WaveBattleManager : public PlayBattleManager, public FieldTouch {
  public:
    static constexpr float kWatchSeconds = 1.0f;
    static constexpr float kStartSeconds = 3.0f;  // from Ready to Play
    static constexpr float kCastleLookSeconds = 3.0f;
    static constexpr float kResultSeconds = 3.0f;
    static constexpr int kCastleTier = 12;  // the squad's hero of this tier is the player's castle

    WaveBattleManager();

    engine::Ref<engine::Transform> playerSpawnPos;
    engine::Ref<engine::Transform> enemySpawnPos;
    engine::Ref<engine::Camera> blockCamera;
    engine::Ref<engine::VirtualCamera> virtualCamera;  // the view the field watch steers
    engine::Ref<engine::Transform> camerTransform;
    engine::Ref<FadeImage> fade;
    engine::Ref<WinUI> winUI;
    engine::Ref<engine::GameObject> defeatUI;
    std::vector<StageTemplate> stages;  // the battle backgrounds this scene can show
    std::string stageName;
    engine::Ref<engine::Image> waveTimeBar;
    int waveMaxLevel = 0;
    int waveLevel = 0;
    int waveNextTimeSec = 0;
    float nextUnitSec = 0;
    std::vector<std::string> waveUnits;  // the current level's enemy keys, sent in turn
    int unitIndex = 0;                   // the next key of `waveUnits` to send
    WaveData* waveData = nullptr;

    void Awake() override;
    void Start() override;
    void Update() override;

    // ---- battle
    engine::Routine PlayBlock();
    engine::Routine PlayBattle();
    engine::Routine PlayWin();
    engine::Routine PlayDefeat();
    void Restart();
    void Close();
    void Next();
    engine::Routine PlayRestart();
    engine::Routine PlayClose();
    engine::Routine PlayNext();
    void DespawnUnitAll();
    // The background of the current stage, from this scene's own list.
    void LoadStageBG();

    // ---- units
    HeroControll* SpawnUnit(Whos whos, std::string_view key, int level, engine::Vector3 pos, bool isBoss);
    bool SpawnPlayer(std::string_view key, int level, float spawnPosX);
    void SetCastles();
    engine::Routine FollowCamera();
    // One pass of the field watch.
    void WatchField();
    engine::Routine SpawnCamera();
    engine::Routine SpawnEnemyCamera();

    // ---- schedule
    // Level 1's, level 2's for any other non-zero index, level 0's for 0.
    static float WaveUnitSec(const WaveDBData& wave, int index);
    static const std::vector<std::string>& WaveUnitList(const WaveDBData& wave, int index);
    engine::Routine PlayWave();
    engine::Routine PlayWaveTimer();
    // This battle's thresholds: the row's, shortened after each full pass of the levels.
    const std::vector<int>& startsecs() const { return startsecs_; }
    // Seconds counted by the level timer since the first unit of the current pass.
    int waveSeconds() const { return waveSeconds_; }

    // ---- taps
    void TouchSpawnHero(HeroControll* hero) override;

  protected:
    engine::Camera* FieldCamera() const override { return engine::Camera::main(); }
    engine::Camera* BoardCamera() const override { return blockCamera.get(); }

  private:
    const WaveDBData* CurrentWave() const;
    void RegisterCastle(Whos whos, HeroControll* unit);
    // Stage progress: the next wave of the stage table, else wave 1 of the next stage; false for neither.
    bool NextWave(int& stage, int& wave) const;

    std::vector<int> startsecs_;
    int waveSeconds_ = 0;
};

// The scene "WaveBattleScene".
void BuildWaveBattleScene();
