#pragma once
// The idle run in its own scene, entered the way the squad editor leaves it: the idle squad written to the
// store, then the scene loaded by the app manager.
#include <string>
#include <vector>

#include "board/block_manager.h"
#include "combat/hero_controll.h"
#include "engine/storage/preferences.h"
#include "foundation/stage_data.h"
#include "modes/idle_battle_manager.h"
#include "tests/modes/scene_fixture.h"

namespace idletest {

// Tiers 1 to 6 of the idle squad.
inline const std::vector<std::string> kSquad = {"SheepFarmer", "SheepMilita", "SheepFootman",
                                                "SheepKnight", "SheepPike",   "FlyingSheep"};

class IdleGame : public scenetest::SceneGame {
  public:
    explicit IdleGame(uint64_t seed = 1, const std::filesystem::path& dataDir = {})
        : SceneGame(seed, dataDir) {
        if (!dataDir.empty()) return;
        SetSquad(0, kSquad);
        SelectSquad(0);
    }

    void Enter() {
        Load("IdleBattleScene");
        ASSERT_TRUE(StepUntil([] {
            const StageData* stages = StageData::Instance();
            return IdleBattleManager::instance() && stages->state == BattleState::Play;
        }));
    }
    IdleBattleManager& manager() { return *IdleBattleManager::instance(); }
    BlockManager& board() { return *manager().blockManager; }
    StageData& stages() { return *StageData::Instance(); }
    engine::PreferenceStore& store() { return engine::Prefs::Encrypted(); }

    // The living units of a side.
    std::vector<HeroControll*> Units(const char* tag) {
        std::vector<HeroControll*> out;
        for (engine::GameObject* obj : engine::GameObject::FindGameObjectsWithTag(tag))
            if (HeroControll* u = obj->GetComponent<HeroControll>(); u && u->health > 0) out.push_back(u);
        return out;
    }
    HeroControll* Unit(const char* tag, std::string_view key) {
        for (HeroControll* u : Units(tag))
            if (u->key == key) return u;
        return nullptr;
    }
};

// The run in the scene with its controller's routines stopped, so that nothing but the test moves it.
class QuietIdle : public IdleGame {
  public:
    QuietIdle() {
        Enter();
        manager().StopAllCoroutines();
        Step(2);
    }
};

}  // namespace idletest
