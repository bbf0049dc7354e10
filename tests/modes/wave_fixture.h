#pragma once
// The whole game sent into "WaveBattleScene" (no screen of the game opens it) with a selected squad, by
// default squad 2 holding one hero a tier from 1 to 11, and the stage progress at stage 1 wave 1.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "board/block_controll.h"
#include "combat/hero_controll.h"
#include "foundation/object_pooler.h"
#include "foundation/stage_data.h"
#include "modes/wave_battle_manager.h"
#include "modes/wave_data.h"
#include "tests/modes/scene_fixture.h"

namespace wavetest {

inline const std::vector<std::string> kTiers1To11(scenetest::kTiers1To14.begin(),
                                                  scenetest::kTiers1To14.begin() + 11);

struct Send {
    double at;  // seconds since Play
    std::string key;
};

class WaveBattle : public scenetest::SceneGame {
  public:
    explicit WaveBattle(const std::vector<std::string>& squad = kTiers1To11, int index = 2, uint64_t seed = 1)
        : SceneGame(seed) {
        SetSquad(index, squad);
        SelectSquad(index);
    }

    void Enter() {
        Load("WaveBattleScene");
        ASSERT_TRUE(StepUntil([this] { return stages().state == BattleState::Play; }));
        playAt_ = engine::Time::time();
    }
    WaveBattleManager& manager() { return *engine::FindObjectOfType<WaveBattleManager>(); }
    BlockManager& board() { return *manager().blockManager; }
    StageData& stages() { return *StageData::Instance(); }
    HeroControll* Castle(Whos whos) { return stages().castles[static_cast<size_t>(whos)].get(); }
    double SincePlay() const { return engine::Time::time() - playAt_; }
    // The loaded table's row, to be shaped before the battle starts.
    WaveDBData& Row(int stage, int wave) {
        return const_cast<WaveDBData&>(*WaveData::Instance()->FindWave(stage, wave));
    }

    // Units of a side on the field, castles left out.
    std::vector<HeroControll*> Units(Whos whos) {
        std::vector<HeroControll*> out;
        for (engine::GameObject* obj : engine::GameObject::FindGameObjectsWithTag(EnumName(whos)))
            if (auto* unit = obj->GetComponent<HeroControll>(); unit && unit != Castle(whos))
                out.push_back(unit);
        return out;
    }
    // Steps until `until` seconds after Play, noting each enemy unit as it comes and taking it off the field
    // at once, so that nothing fights and no count fills up.
    void RecordSends(double until, std::vector<Send>& sends) {
        while (SincePlay() < until - 1e-6) {
            Step();
            for (HeroControll* unit : Units(Whos::Enemy)) {
                sends.push_back({std::round(SincePlay() * 100) / 100, unit->key});
                ObjectPooler::Instance()->Despawn(unit->gameObject());
            }
        }
    }

    // A figure of tile value `value` on cell `index`, once the board has placed it.
    HeroControll* Figure(int index, int value) {
        board().SetNumber(index, value, 1);
        EXPECT_TRUE(StepUntil([&] { return board().Cell(index)->hero.get() != nullptr; }));
        return board().Cell(index)->hero.get();
    }
    engine::Vector2 BoardScreen(int index) {
        const engine::Vector3 at = board().Cell(index)->transform()->position();
        return manager().blockCamera->WorldToScreenPoint(at).xy();
    }

  private:
    double playAt_ = 0;
};

}  // namespace wavetest
