// One frame of a stage battle with 20 units a side on the field (the enemy countdowns held, the sides
// topped up between frames as units fall), from the scene the game loads. Read the median of the
// repetitions.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "combat/hero_controll.h"
#include "engine/render/camera.h"
#include "foundation/app_manager.h"
#include "foundation/device.h"
#include "foundation/foundation.h"
#include "foundation/game_manager.h"
#include "foundation/object_pooler.h"
#include "foundation/player_data.h"
#include "foundation/sound_manager.h"
#include "foundation/stage_data.h"
#include "modes/stage_battle_manager.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kSide = 20;

struct StageField {
    testsupport::TempDir dir;
    std::unique_ptr<engine::Engine> engine;

    StageField() {
        engine::EngineConfig config;
        config.contentDir = GAME_CONTENT_DIR;
        config.dataDir = dir.path();
        engine = std::make_unique<engine::Engine>(config);
        engine->SetLogSink([](engine::LogLevel, std::string_view) {});
        RegisterGame(*engine);
        Device::SetLanguage(engine::SystemLanguage::English);
        Device::SetUniqueIdentifier("bench-stage");
        engine->RegisterScene("First", [](engine::Scene) {
            BuildAppManager();
            engine::GameObject::Create("Main Camera")->AddComponent<engine::Camera>();
        });
        engine->Start("First");
        for (int i = 0; i < 2000 && !(ObjectPooler::Instance()->isLoadComplete &&
                                      ObjectFastPooler::Instance()->isLoadComplete &&
                                      !GameManager::instance()->IsFading());
             ++i)
            engine->Step();
        SoundManager::instance()->SetSfxMute(true);
        const char* squad[] = {"SheepFarmer", "SheepMilita", "SheepFootman", "SheepKnight"};
        PlayerData* player = PlayerData::Instance();
        for (int i = 0; i < 4; ++i)
            player->SetDecSlot(1, i, squad[i], 1);
        player->SaveDecs();
        GameManager::LoadScene("StageBattleScene");
        for (int i = 0; i < 2000 && !(StageBattleManager::instance() &&
                                      StageData::Instance()->state == BattleState::Play);
             ++i)
            engine->Step();
        StageBattleManager::instance()->isDebug = true;
        TopUp();
    }

    static int Living(const char* tag) {
        int n = 0;
        for (engine::GameObject* obj : engine::GameObject::FindGameObjectsWithTag(tag))
            if (const HeroControll* unit = obj->GetComponent<HeroControll>(); unit && unit->health > 0) ++n;
        return n;
    }
    // Both sides back to 20 units besides their castles; the castles kept standing.
    void TopUp() {
        StageBattleManager* m = StageBattleManager::instance();
        StageData* stages = StageData::Instance();
        for (const auto& castle : stages->castles)
            if (HeroControll* c = castle.get()) c->SetHealth(c->stat.maxHealth);
        for (int i = Living("Player"); i <= kSide; ++i) {
            stages->playersCount = 0;
            m->SpawnUnit(Whos::Player, i % 2 ? "SheepKnight" : "SheepMilita", 1, {0.3f * (i % 5), 0, 0},
                         false);
        }
        for (int i = Living("Enemy"); i <= kSide; ++i) {
            stages->enemysCount = 0;
            m->SpawnUnit(Whos::Enemy, i % 2 ? "Skull" : "SkullArcher", 0, {-0.3f * (i % 5), 0, 0}, false);
        }
    }
};

void BM_StageBattleFrame(benchmark::State& state) {
    StageField field;
    int frame = 0;
    for (auto _ : state) {
        if (++frame % 30 == 0) {
            state.PauseTiming();
            field.TopUp();
            state.ResumeTiming();
        }
        field.engine->Step();
    }
    state.SetItemsProcessed(state.iterations());
    // What stood on the field at the end, castles left out.
    state.counters["players"] = StageField::Living("Player") - 1;
    state.counters["enemies"] = StageField::Living("Enemy") - 1;
    state.SetLabel("frames");
}
BENCHMARK(BM_StageBattleFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
