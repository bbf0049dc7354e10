// The hero collection with 200 heroes: a rebuild of the list (entries sorted, the view reloaded) and a
// frame of scrolling it, in which only the rows that come into view are filled.
#include <benchmark/benchmark.h>

#include <string>

#include "app/register_game.h"
#include "engine/ui/ui.h"
#include "foundation/heros_data.h"
#include "foundation/inven_data.h"
#include "screens/heros_list.h"

namespace {

// Sets up the hero page over 200 generated heroes in scene "Bench", which both benchmarks then
// drive through `list`. The scene callback captures `this`, so the object must stay where it was
// built. `engine` is declared before `list`, so the reference is released while the engine still
// exists.
struct ListWorld {
    engine::Engine engine;
    engine::Ref<HerosListManager> list;

    ListWorld() : engine(Config()) {
        RegisterGame(engine);
        engine.RegisterScene("Bench", [this](engine::Scene) {
            auto& heroes = HerosData::Instance()->heroDB;
            heroes.clear();
            // Tiers run from 11 down to 1 and repeat, so hero 10 has tier 1 and hero 11 has tier
            // 11 again; the entries are not in tier order to begin with.
            for (int i = 0; i < 200; ++i)
                heroes.push_back({.Key = "Hero" + std::to_string(i), .Book = 1 + i % 3, .Tier = 11 - i % 11});
            // Adds the even-numbered heroes alone, 100 of the 200.
            for (int i = 0; i < 200; i += 2)
                InvenData::Add("Hero" + std::to_string(i), 1, "default");
            list = BuildHerosPage(engine::CreateCanvas("Canvas"));
        });
        engine.Start("Bench");
        for (int i = 0; i < 3; ++i)
            engine.Step();
    }

    static engine::EngineConfig Config() {
        engine::EngineConfig c;
        c.contentDir = GAME_CONTENT_DIR;
        return c;
    }
};

void BM_HeroListRebuild(benchmark::State& state) {
    ListWorld world;
    for (auto _ : state) {
        world.list->SetList(0);
        world.list->RefreshScroller();
    }
    state.counters["rows"] = world.list->scroller->numberOfCells();
    state.counters["rowViews"] = world.list->scroller->createdCellCount();
}
BENCHMARK(BM_HeroListRebuild)->Unit(benchmark::kMicrosecond);

void BM_HeroListScrolledFrame(benchmark::State& state) {
    ListWorld world;
    engine::ListView& view = *world.list->scroller;
    float position = 0;
    for (auto _ : state) {
        // Returns to 0 one frame after the end is reached or passed: with a scroll size of 100,
        // the positions go 70, 140, 0, 70.
        position = position >= view.scrollSize() ? 0 : position + 70;
        view.SetScrollPosition(position);
        world.engine.Step();
    }
    state.counters["rows"] = view.numberOfCells();
    state.counters["rowViews"] = view.createdCellCount();
}
BENCHMARK(BM_HeroListScrolledFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
