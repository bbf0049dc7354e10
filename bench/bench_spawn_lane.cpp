// The spawn-lane duel: one frame of both engines of a duel pair in one process (the hub's clock, then each
// engine), each engine with 20 units of its own and the opponent's 20 copies on the lane, their health
// topped up between frames so the fight goes on as it is. The ratio is to one 16.7-ms frame.
#include <benchmark/benchmark.h>

#include <string>

#include "app/register_game.h"
#include "arena/photon_manager.h"
#include "arena/spawn_battle_manager.h"
#include "bench/frame_ratio.h"
#include "combat/hero_controll.h"
#include "engine/core/random.h"
#include "foundation/app_manager.h"
#include "foundation/device.h"
#include "foundation/player_data.h"
#include "foundation/sound_manager.h"
#include "foundation/stage_data.h"
#include "kits/services.h"
#include "tests/support/battle/battle_field.h"
#include "tests/support/duel_pair.h"

namespace {

constexpr const char* kLobby = "BenchLaneLobby";
// The heroes sent share the "BattleHero" pool, whose 40 objects hold 20 own units and 20 copies.
constexpr const char* kSquad[] = {"SheepFarmer", "SheepMilita", "SheepPike", "WizardSheep", "WindDragon"};
constexpr int kUnits = 20;

bool InPlay() {
    const SpawnBattleManager* lane = SpawnBattleManager::instance();
    return lane && lane->battleState == BattleState::Play;
}

struct LanePair {
    testsupport::DuelPair pair{[](testsupport::Driver& d) {
        RegisterGame(d.engine());
        Device::SetLanguage(engine::SystemLanguage::English);
        d.RegisterScene(kLobby, [](engine::Scene) { BuildAppManager(); });
    }};
    bool ready = false;

    template <class F>
    void Both(F&& f) {
        pair.In(pair.a(), f);
        pair.In(pair.b(), f);
    }

    // Between frames: every unit back to full health and the duel's clock started afresh.
    void TopUp() {
        Both([] {
            for (HeroControll* unit : engine::FindObjectsOfType<HeroControll>())
                if (unit->isBattle) unit->health = unit->stat.maxHealth;
            if (PhotonManager* keeper = PhotonManager::instance()) keeper->ResetPlayTime();
        });
    }

    LanePair() {
        pair.Start(kLobby);
        ready = pair.StepUntil([&] {
            return pair.In(pair.a(), testsupport::PoolsLoaded) && pair.In(pair.b(), testsupport::PoolsLoaded);
        });
        int id = 1001;
        Both([&] {
            PlayerData& player = *PlayerData::Instance();
            player.SetUserID(std::to_string(id++));
            for (int slot = 0; slot < 5; ++slot)
                player.SetDecSlot(kSpawnLaneSquad, slot, kSquad[slot], 1);
            SoundManager::instance()->SetSfxMute(true);
        });
        pair.In(pair.a(), [] { EnterSpawnLane(); });
        ready = ready && pair.StepUntil([&] { return pair.realtimeA().InRoom(); }, 600);
        pair.In(pair.b(), [] { EnterSpawnLane(); });
        ready = ready &&
                pair.StepUntil([&] { return pair.In(pair.a(), InPlay) && pair.In(pair.b(), InPlay); }, 1200);
        // Twenty a side, in ranks a little apart, sent over the first second.
        for (int i = 0; i < kUnits && ready; ++i) {
            Both([] {
                SpawnBattleManager::instance()->SpawnPlayer(kSquad[1 + engine::Random::Range(0, 4)], 3, 0.2f);
            });
            for (int f = 0; f < 3; ++f) {
                TopUp();
                pair.Step();
            }
        }
        for (int f = 0; f < 120; ++f) {
            TopUp();
            pair.Step();
        }
    }
};

void BM_SpawnLaneFrameOnTwoEngines(benchmark::State& state) {
    LanePair lane;
    if (!lane.ready) {
        state.SkipWithError("the duel did not start");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        lane.TopUp();
        state.ResumeTiming();
        lane.pair.Step();
    }
    // What engine A holds on the lane beside the castles and towers, as a check of the set-up.
    state.counters["units"] = lane.pair.In(lane.pair.a(), [] {
        int n = 0;
        for (HeroControll* unit : engine::FindObjectsOfType<HeroControll>(true))
            n += unit->isBattle && unit->stat.category == Category::Unit &&
                 unit->gameObject()->activeInHierarchy();
        return n;
    });
    state.SetLabel("both engines, 20 units a side each");
    benchframe::ReportFrameRatio(state);
}
BENCHMARK(BM_SpawnLaneFrameOnTwoEngines)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
