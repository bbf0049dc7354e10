#pragma once
// The whole game for a benchmark: an engine on the content folder with saves in a folder of its own,
// started the way the title starts it (the app manager with both pools filled, the first fade cleared),
// silent; then a scene loaded by the app manager and stepped until its battle plays.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string_view>

#include "app/register_game.h"
#include "bench/frame_ratio.h"
#include "combat/hero_controll.h"
#include "engine/render/camera.h"
#include "foundation/app_manager.h"
#include "foundation/device.h"
#include "foundation/game_manager.h"
#include "foundation/object_pooler.h"
#include "foundation/sound_manager.h"
#include "foundation/stage_data.h"
#include "tests/support/temp_dir.h"

namespace benchgame {

struct BenchGame {
    testsupport::TempDir dir;
    std::unique_ptr<engine::Engine> engine;

    explicit BenchGame(const char* device) {
        engine::EngineConfig config;
        config.contentDir = GAME_CONTENT_DIR;
        config.dataDir = dir.path();
        engine = std::make_unique<engine::Engine>(config);
        engine->SetLogSink([](engine::LogLevel, std::string_view) {});
        RegisterGame(*engine);
        Device::SetLanguage(engine::SystemLanguage::English);
        Device::SetUniqueIdentifier(device);
        engine->RegisterScene("First", [](engine::Scene) {
            BuildAppManager();
            engine::GameObject::Create("Main Camera")->AddComponent<engine::Camera>();
        });
        engine->Start("First");
        StepUntil([] {
            return ObjectPooler::Instance()->isLoadComplete && ObjectFastPooler::Instance()->isLoadComplete &&
                   !GameManager::instance()->IsFading();
        });
        SoundManager::instance()->SetSfxMute(true);
    }

    void StepUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 2000 && !done(); ++i)
            engine->Step();
    }
    // The scene by the app manager's plain load, stepped until its battle state is Play and `ready`.
    void Enter(std::string_view scene, const std::function<bool()>& ready) {
        GameManager::LoadScene(scene);
        StepUntil([&] { return ready() && StageData::Instance()->state == BattleState::Play; });
    }
};

// The units of `tag` standing with health above 0.
inline int Living(const char* tag) {
    int n = 0;
    for (engine::GameObject* obj : engine::GameObject::FindGameObjectsWithTag(tag))
        if (const HeroControll* unit = obj->GetComponent<HeroControll>(); unit && unit->health > 0) ++n;
    return n;
}

// Steps `field` one frame an iteration; every 30th frame, untimed, `TopUp` refills the field.
template <class Field>
void StepFieldFrames(benchmark::State& state, Field& field) {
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
    benchframe::ReportFrameRatio(state);
}

}  // namespace benchgame
