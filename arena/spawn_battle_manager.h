#pragma once
// The spawn-lane duel's controller: each player has a castle and two towers at the own end of one lane and
// an own merge board; a tap on a hero tile of tier 2 or more pays SP equal to the tier and sends that hero
// down the lane. Every spawn is raised as an event and shows on the other device as an enemy walking the
// other way (x mirrored about 0). Felled towers and castles earn stars; the room's master alone decides a
// castle fall and the outcome (a side without health, a leaver, or after 180 s the side with more stars)
// and tells everyone through "DestoryCastle" and the duel base's "EndBattle". The start itself belongs to
// the scene's plain duel base, the only writer of the shared Play.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "combat/play_battle_manager.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_graphics.h"
#include "foundation/game_types.h"
#include "modes/field_touch.h"

class HerosData;
class PoolTable;
class WinUI;
struct StageTemplate;

class SpawnBattleManager : public PlayBattleManager, public FieldTouch {
  public:
    static constexpr uint8_t CustomManualInstantiationEventCode = 1;
    static constexpr int kLimitSeconds = 180;
    static constexpr int kFrameRate = 40;
    static constexpr float kCameraStepSeconds = 0.2f;
    // The towers stand this far in x from the own spawn point.
    static constexpr float kTowerX[] = {3.0f, 5.5f};

    // The controller of the current scene, or null.
    static SpawnBattleManager* instance();

    BattleState battleState = BattleState::Wait;
    Whos userWhos = Whos::Player;
    Whos otherWhos = Whos::Enemy;
    float userHealth = 0;
    float otherHealth = 0;
    engine::Ref<engine::Transform> playerSpawnPos;
    engine::Ref<engine::Transform> enemySpawnPos;
    engine::Ref<engine::Camera> blockCamera;
    engine::Ref<engine::VirtualCamera> virtualCamera;
    engine::Ref<engine::Transform> camerTransform;
    engine::Ref<engine::Image> blueHealthSlider, redHealthSlider;
    engine::Ref<engine::Text> blueHealthText, redHealthText;
    engine::Ref<WinUI> winUI;
    engine::Ref<WinUI> defeatUI;
    std::vector<engine::Ref<engine::GameObject>> playerStars;
    std::vector<engine::Ref<engine::GameObject>> enemyStars;

    SpawnBattleManager();
    ~SpawnBattleManager() override;
    void Awake() override;
    void Start() override;
    void Update() override;

    // ---- the duel
    engine::Routine PlayBattle();
    engine::Routine Win();
    engine::Routine Defeat();
    void SetCastles();
    // False when nothing could be placed (no pooled object, no view id).
    bool SpawnPlayer(std::string_view key, int level, float spawnPosX);
    void SpawnSkill(std::string key, int level, const kits::MessageInfo& info);
    // `side` as the sender sees it.
    void DestoryCastle(Whos side, const kits::MessageInfo& info);
    void OnEvent(const kits::RealtimeEvent& event) override;
    // What the opponent's spawn event places here; false when it could not be shown.
    bool ReceiveSpawn(const kits::NetArray& content);

    // ---- cameras
    engine::Routine WideCamera();
    engine::Routine WideOtherCamera();
    engine::Routine UpdateCamera();
    // One look at the front: the unit counts and the follow camera's target.
    void WatchFront();

    // ---- input
    void UpdateInput() { UpdateTouch(); }
    void UpdateMouse();
    void TouchSpawnHero(HeroControll* hero) override;
    // The board object under a screen point, or null.
    engine::GameObject* CastRay(engine::Vector2 position) const { return CastRayBlock(position); }

    // ---- geometry the mode keeps but does not use
    // Degrees, counter-clockwise, of the turn from the up direction towards `to` - `from`.
    static float CalculateAngle(engine::Vector3 from, engine::Vector3 to);
    // The object under a screen point of the main camera, or null.
    static engine::GameObject* CastRay3D(engine::Vector2 screenPoint);

    // The three whole seconds the master reads (180 - play time, cut towards zero).
    int TimeLeft() const;

  protected:
    engine::Camera* FieldCamera() const override { return engine::Camera::main(); }
    engine::Camera* BoardCamera() const override { return blockCamera.get(); }

  private:
    void MasterDecisions();
    void RefreshHud();
    void SendToAll(const char* method, kits::NetArray args);
    const engine::Transform* OwnPoint() const;
    int ResultStars() const;
    void ChangeCamera(int index);
    bool mouseDown_ = false;
};

// ---- the scene "SpawnBattleScene" (no screen opens it) and its content
inline constexpr const char* kSpawnBattleScene = "SpawnBattleScene";
inline constexpr const char* kSpawnLaneStage = "SpawnLane";  // its stage of data/stage_data.json
inline constexpr int kSpawnLaneSquad = 1;                    // the test entry's squad: the campaign's

// The scene's cameras, lane, board, room keeper, duel object, HUD and panels, into the scene being built.
SpawnBattleManager* BuildSpawnBattle();
void BuildSpawnBattleScene();

// Empty when the lane's hero rows, pooled units and effects and its stage are there; else what is missing.
std::string CheckSpawnLaneRows(const HerosData& heroes, const PoolTable& pools,
                               const std::vector<StageTemplate>& stages);
void CheckSpawnLaneContent(engine::Engine& e);

// ---- the test entry: the waiting room matches for this duel (the launcher's Connect with its scene,
// the shared mode SpawnBattle, the campaign's squad) instead of the arena duel, for the rest of the run
bool& SpawnLaneEntry();
void EnterSpawnLane();
// The same once a run, at the first main menu, when the setting "spawnLaneTestEntry" is on.
void EnterSpawnLaneFromSetting(std::string_view sceneName);
