#pragma once
// The controller of "IdleBattleScene", the idle "Adventure" run: the squad fights stage after stage, ten
// waves a stage (the tenth brings the boss), while the merge board under the field supplies the units: every
// hero tile placed on the board stands on the field as one squad unit. The run's stage, wave, holy level,
// play time and boss state are saved under fixed keys and the board as a board save and an undo file, so
// the next visit resumes where this one stopped; the units' health lives in memory only, so the field comes
// back while the app stays open.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "combat/play_battle_manager.h"
#include "engine/render/camera.h"
#include "foundation/engine_local.h"
#include "foundation/game_types.h"
#include "foundation/stage_data.h"
#include "modes/field_touch.h"

class BoxInfoManager;
class DefeatUI;
class HeroControll;
class IdleBattleAutoResultUI;
class IdleBattleReturnUI;
class LevelUpUI;
class QuestRewardUI;
class ResearchSelectManager;
struct IdleQuestDBData;
struct PlayerSlot;
struct SHeroDB;
struct StageDBData;

class IdleBattleManager : public PlayBattleManager, public FieldTouch {
  public:
    struct SquadData {
        std::string key;
        int index = 0;
    };

    static constexpr const char* blockSaveFileName = "idlebattle.blocks";
    static constexpr const char* backupSaveFileName = "idlebattle.backup";
    static constexpr int kWaves = 10;
    static constexpr int kBossSeconds = 30;
    static constexpr int kSquadSlots = 16;
    static constexpr double kBoardClearDelay = 43200;  // 12 h
    static constexpr float kTickSeconds = 1.0f / 30.0f;

    IdleBattleManager();

    // The controller of the current idle scene; none outside it.
    static IdleBattleManager* instance();
    // From 1.
    static int& stageIndex() { return StageData::idleStage(); }
    // 1 to 10.
    static int& waveIndex() { return PerEngine<Numbers>().wave; }
    // The board's highest tile value minus 1, as last seen.
    static int& playerTier() { return PerEngine<Numbers>().tier; }
    static int& playerMaxTier() { return PerEngine<Numbers>().maxTier; }
    static int& prevStageGold() { return PerEngine<Numbers>().prevGold; }
    static int& playTimeSec() { return PerEngine<Numbers>().playTime; }

    bool isSoul = true;
    engine::Ref<engine::Camera> battleCamera;
    engine::Ref<engine::Camera> blockCamera;
    engine::Ref<DefeatUI> defeatUI;
    engine::Ref<IdleBattleReturnUI> returnUI;
    engine::Ref<ResearchSelectManager> selectCardManager;
    engine::Ref<QuestRewardUI> questRewardUI;
    engine::Ref<LevelUpUI> levelUpUI;
    engine::Ref<IdleBattleAutoResultUI> autoResultUI;
    engine::Ref<BoxInfoManager> boxInfoManager;
    int holyLevel = 1;
    float fastPlaySpeed = 2.0f;
    int playCount = 0;
    int defeatCount = 0;
    bool isClose = false;
    std::vector<SquadData> playerSquads;
    std::vector<SquadData> enemySquads;
    float enemySquadMinX = 0;
    bool isFirstSpawn = false;
    const StageDBData* waveData = nullptr;
    std::vector<std::string> waveUnits;
    std::array<const SHeroDB*, kSquadSlots> waveUnitsDB{};
    const SHeroDB* waveBossDB = nullptr;
    float totalEnemyHealth = 0;
    float totalEnemyMaxHealth = 0;
    bool isBossWave = false;
    bool isBossWaveClear = false;
    engine::Ref<HeroControll> boss;
    int bossTimeMaxSec = 0;
    int bossTimeSec = 0;
    bool isEventBoss = false;
    const IdleQuestDBData* nextIdleQuest = nullptr;
    bool isFastPlay = false;
    engine::Ref<HeroControll> touchHero;
    bool isFirstNoMoreMove = true;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

    // ---- the run's state
    void Save();
    void SaveBattle();
    void SaveBlocks();
    // Whether a board save exists.
    bool Load();
    // The squad, the stage, the board and the field; whether the board save was loaded.
    bool LoadBlocks();
    void SetStageWave(int st, int wv);
    // Erases the run; kept: the save time, the defeat, play and close counts, the history of earlier runs,
    // the first-no-more-moves mark and the completed quests.
    void Delete();
    void SetList();

    // ---- routines
    engine::Routine PlayBattle();
    engine::Routine PlayUnits();
    engine::Routine PlayTimer();
    // Waits 3 s, then saves the stage progress; kept for callers, nothing starts it today.
    engine::Routine PlayWin();
    engine::Routine PlayWave();
    engine::Routine PlayBossTimer();
    engine::Routine PlayStageClear();
    engine::Routine PlayNext();
    engine::Routine PlayLeaveBossWave();
    // One pass of the unit upkeep and one tick of the timer, as their routines run them.
    void UnitsTick();
    void TimerTick();

    // ---- waves and bosses
    int GetWaveEnemyCount() const;
    int GetEnemyLevel() const;
    float GetEnemyBossHealth(float maxHealth) const;
    // The same for any stage (and wave, with `units` enemy keys in the stage row).
    static int GetWaveEnemyCount(int units, int stage, int wave);
    static int GetEnemyLevel(int stage);
    static float GetEnemyBossHealth(int stage, float maxHealth);
    HeroControll* SpawnEnemy(int squadIndex, const SHeroDB* heroData, bool isBoss);
    void SpawnEnemys();
    void StartBossWave();
    void DoFightBoss() { StartBossWave(); }
    void ClearBossWave();
    void SetWaveEnemySquad(const std::vector<std::string>& units);
    // The holy level follows the board's highest tile from 12 up.
    void CheckHolyLevel();
    void LevelUpPlayerAll();

    // ---- squads and units
    void SetMySquad();
    void SetSquad(Whos whos, const std::vector<PlayerSlot>& slots);
    void SetSquad(Whos whos, const std::vector<std::string>& slotKeys);
    int GetSquadIndex(Whos whos, std::string_view key, int tier) const;
    int GetSquadIndex(Whos whos, std::string_view key, std::string_view category, int tier) const;
    int GetSquadIndex(Whos whos, const SHeroDB& hero) const;
    engine::Vector2 GetSquadPosition(Whos whos, int squadIndex) const;
    engine::Vector2 GetSquadPosition(Whos whos, const SHeroDB& hero) const;
    std::string GetSquadKey(Whos whos, int index) const;
    HeroControll* GetSquadHero(Whos whos, int squadIndex) const;
    HeroControll* FindUnit(Whos whos, std::string_view key) const;
    void MoveToSquadPosAll();
    // Spawns a squad unit, or raises and heals the one of `key` on the field (none is returned then).
    HeroControll* SpawnUnit(Whos whos, std::string_view key, int level, bool isBoss);
    HeroControll* SpawnPlayer(std::string_view key) { return SpawnUnit(Whos::Player, key, 0, false); }
    void SpawnSkill(Whos whos, std::string_view key, int level);
    void UpgradeLevel(std::string_view key, int level);
    void LeaveUnitAll(Whos whos);
    void DespawnUnitAll();
    void DespawnUnitAll(Whos whos);

    // ---- touches: the field gesture with a press-and-hold on a board figure; a move drops the hold and
    // collects only beyond 20 pixels, and a release only closes the gesture and the hold (the board takes
    // its own taps).
    static constexpr float kIdleMovePixels = 20.0f;
    void UpdateInput();
    void TouchBegan(engine::Vector3 position) override;
    void TouchMove(engine::Vector2 position) override;
    void TouchRelease(engine::Vector3 position) override;
    HeroControll* TouchHero(engine::Vector3 position) const;
    // The tap gate: what a tap on a board figure does that no board skill took.
    void TouchSpawnHero();

    // ---- stage clear, failure, board clear and leaving
    void ClearStage();
    // What a stage clear earns: the next stage, a passed quest paid, the ranking and the run saved; the
    // field changes to the new stage afterwards.
    void SettleStageClear();
    void PrevStage();
    void DoNext();
    void LeaveBossWave();
    // The boss panel's leave button: a running fight whose boss still stands is given up, and fails as
    // when its countdown runs out.
    void DoLeaveBoss();
    void ClearBlockAll();
    void DoClose();
    void DoDebug();
    void DoDebug2();
    void DoFastPlay() { isFastPlay = !isFastPlay; }

    // ---- time away and the return
    // Plays the time since the run was last saved, when it is a minute or more and the squad is on the
    // field: pays the gold, moves the waves and stages, restores the field and opens the result panel.
    void CalculateAutoBattleResult();
    // Ends the run: counts it, keeps its best play time and stage, erases it and leaves for the main menu.
    void Reset();

  protected:
    engine::Camera* FieldCamera() const override { return battleCamera.get(); }
    engine::Camera* BoardCamera() const override { return blockCamera.get(); }
    // The idle gate reads the board's tapped figure every frame instead (TouchSpawnHero()).
    void TouchSpawnHero(HeroControll*) override { TouchSpawnHero(); }

  private:
    struct Numbers {
        int wave = 1;
        int tier = 0;
        int maxTier = 12;
        int prevGold = 0;
        int playTime = 0;
    };
    // Step 2 of a stage change: the same background goes on with the next stage's enemies at once; another
    // one restarts the routines behind a fade.
    void GoToStage();
    bool IsPaused() const;
    // A field unit of the row's template from the pool; none when the pool has no free one.
    static HeroControll* TakeUnit(const SHeroDB& row);
    engine::Coroutine bossTimer_;
};
