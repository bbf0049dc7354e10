#pragma once
// The base of the field-mode controllers: the references every field mode needs, the per-battle reset,
// the battle background of a stage and its music. A battle background is a template carrying a
// StageManager: the field's spawn points, the camera's boundary, the idle mode's squad positions and two
// music tracks.
#include <string_view>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/physics/physics2d.h"
#include "foundation/game_types.h"
#include "kits/network_behaviour.h"

class BlockManager;
class CameraManager;
class HeroControll;
class HerosData;
class PlayerData;
class StageData;
struct StageTemplate;

class StageManager : public engine::Component {
  public:
    std::vector<engine::Ref<engine::Transform>> spawnPoints;  // 0: the player's, 1: the enemy's
    engine::Ref<engine::PolygonCollider2D> polygonCollider;   // the boundary of every battle camera
    std::vector<engine::Ref<engine::Transform>> squadGroupPos;
    std::vector<engine::Ref<engine::Transform>> playerSquadPos;
    std::vector<engine::Ref<engine::Transform>> enemySquadPos;
    const engine::AudioClip* bgm = nullptr;
    const engine::AudioClip* bossBgm = nullptr;
};

class PlayBattleManager : public kits::NetworkBehaviour {
  public:
    PlayerData* playerData = nullptr;
    HerosData* herosData = nullptr;
    StageData* stageData = nullptr;
    engine::Ref<StageManager> stageManager;
    engine::Ref<CameraManager> cameraManager;
    engine::Ref<BlockManager> blockManager;

    // Resets the player's side before a battle: level 1, no rewards, SP 0 of a maximum of 1.
    void InitData();
    // Shows the background named `strStageName` (a fresh copy of the first template of that name), points
    // the camera at it and plays its music; an unknown name keeps the present background.
    void LoadStageBG(std::string_view strStageName);
    // The background part of it: a fresh copy of the first of `templates` named `name` in place of the
    // present background (none of that name keeps it), and the camera pointed at the background shown.
    void SwapStageBG(const std::vector<StageTemplate>& templates, std::string_view name);
    void PlayBGM();
    void PlayBossBGM();
    // The castle of a side registered in the battle state, or null.
    HeroControll* Castle(Whos whos) const;
};
