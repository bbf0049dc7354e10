/*
 * Prepares a field battle: it resets the player's values, puts a copy of the stage's background in
 * place and starts the music. LoadStageBG swaps first and plays second, because the track is read
 * from the StageManager that the swap leaves in stageManager. A step whose data, camera or sound
 * manager is null is skipped.
 */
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
    // Recorded even when no template has this name and the old background stays.
    stageData->stageName = std::string(strStageName);
    SwapStageBG(stageData->stages, strStageName);
    // With no background at all there is nothing to play.
    if (stageManager) PlayBGM();
}

void PlayBattleManager::SwapStageBG(const std::vector<StageTemplate>& templates, std::string_view name) {
    for (const StageTemplate& stage : templates) {
        if (stage.name != name) continue;
        if (StageManager* present = stageManager.get()) engine::Destroy(present->gameObject());
        // Cleared before the copy is made, so a failed copy, or one without a StageManager, leaves
        // null and not the destroyed background.
        stageManager = nullptr;
        if (engine::GameObject* copy = engine::Instantiate(stage.prefab)) {
            copy->SetName(stage.name);
            stageManager = copy->GetComponent<StageManager>();
        }
        break;
    }
    // Reached for an unknown name too; the camera is then pointed at the present background again.
    StageManager* background = stageManager.get();
    CameraManager* camera = cameraManager.get();
    if (!background || !camera) return;
    std::vector<engine::Transform*> points;
    for (const auto& p : background->spawnPoints)
        points.push_back(p.get());
    camera->SetSpawnPoints(points);
    camera->SetCollider2D(background->polygonCollider.get());
}

void PlayBattleManager::PlayBGM() {
    StageManager* background = stageManager.get();
    SoundManager* sound = SoundManager::instance();
    if (background && sound) sound->PlayNextBGM(background->bgm, true);
}

// The side's enum value is the index; one beyond the castles gives null instead of a read past the
// end.
HeroControll* PlayBattleManager::Castle(Whos whos) const {
    const size_t side = static_cast<size_t>(whos);
    return stageData && side < stageData->castles.size() ? stageData->castles[side].get() : nullptr;
}

void PlayBattleManager::PlayBossBGM() {
    StageManager* background = stageManager.get();
    SoundManager* sound = SoundManager::instance();
    if (!background || !sound) return;
    sound->StopBGM();
    sound->PlayBGM(background->bossBgm, true);
}
