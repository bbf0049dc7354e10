#pragma once
// The whole game sent into "StageBattleScene" for a stage and wave, with squad 1 holding one hero a tier
// from 1 to 11 (the battle leads it with the "Soul" figure).
#include <gtest/gtest.h>

#include "combat/hero_controll.h"
#include "foundation/stage_data.h"
#include "modes/stage_battle_manager.h"
#include "tests/modes/scene_fixture.h"

namespace stagetest {

class StageScene : public scenetest::SceneGame {
  public:
    explicit StageScene(uint64_t seed = 1) : StageScene(seed, {}) {}
    // On the data folder `dataDir` (one of its own when empty), as a later start of the app sees it.
    StageScene(uint64_t seed, const std::filesystem::path& dataDir) : SceneGame(seed, dataDir) {
        SetSquad(1, {scenetest::kTiers1To14.begin(), scenetest::kTiers1To14.begin() + 11});
    }

    StageData& stages() { return *StageData::Instance(); }
    StageBattleManager& manager() { return *StageBattleManager::instance(); }
    BlockManager& board() { return *manager().blockManager; }
    HeroControll* Castle(Whos side) { return stages().castles[static_cast<size_t>(side)].get(); }

    // Into the battle of a stage and wave, stepped until it is in play.
    void Enter(int stage, int wave) {
        stages().SetStageIndex(stage);
        stages().SetWaveIndex(wave);
        Load("StageBattleScene");
        ASSERT_TRUE(StepUntil(
            [this] { return StageBattleManager::instance() && stages().state == BattleState::Play; }));
    }
};

}  // namespace stagetest
