#include "combat/play_battle_manager.h"

#include "combat/camera_manager.h"
#include "foundation/player_data.h"
#include "foundation/sound_manager.h"
#include "foundation/stage_data.h"

void PlayBattleManager::InitData() {
    if (stageData) {
        stageData->playerLevel = 1;
        stageData->rewardGold = 0;
        stageData->rewardCube = 0;
        stageData->rewardStar = 0;
    }
    if (playerData) {
        playerData->maxSP = 1;  // the field itself: not saved
        playerData->SetSP(0);
    }
}

void PlayBattleManager::LoadStageBG(std::string_view strStageName) {
    if (!stageData) return;
    stageData->stageName = std::string(strStageName);
    for (const StageTemplate& stage : stageData->stages) {
        if (stage.name != strStageName) continue;
        if (StageManager* present = stageManager.get()) engine::Destroy(present->gameObject());
        stageManager = nullptr;
        if (engine::GameObject* copy = engine::Instantiate(stage.prefab)) {
            copy->SetName(stage.name);
            stageManager = copy->GetComponent<StageManager>();
        }
        break;
    }
    StageManager* background = stageManager.get();
    // With no background at all there is nothing to point the camera at or to play.
    if (!background) return;
    if (CameraManager* camera = cameraManager.get()) {
        std::vector<engine::Transform*> points;
        for (const auto& p : background->spawnPoints)
            points.push_back(p.get());
        camera->SetSpawnPoints(points);
        camera->SetCollider2D(background->polygonCollider.get());
    }
    PlayBGM();
}

void PlayBattleManager::PlayBGM() {
    StageManager* background = stageManager.get();
    SoundManager* sound = SoundManager::instance();
    if (background && sound) sound->PlayNextBGM(background->bgm, true);
}

void PlayBattleManager::PlayBossBGM() {
    StageManager* background = stageManager.get();
    SoundManager* sound = SoundManager::instance();
    if (!background || !sound) return;
    sound->StopBGM();
    sound->PlayBGM(background->bossBgm, true);
}
