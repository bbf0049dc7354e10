// One frame with 1,000 updating objects and 200 waiting routines, alone and beside a pool of 4,000 inactive
// objects (16,000 components) waiting to be taken; counts allocations per steady frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "bench/frame_ratio.h"
#include "engine/core/engine.h"

namespace {
std::atomic<long long> g_allocations{0};
}

// Counting replacements of the global allocation functions; GCC cannot see that they pair up.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

class Mover : public engine::Component {
  public:
    void Update() override {
        engine::Vector3 p = transform()->localPosition();
        p.x += speed * engine::Time::deltaTime();
        if (p.x > 10.0f) p.x = -10.0f;
        transform()->SetLocalPosition(p);
    }
    float speed = 1.0f;
};

class Waiter : public engine::Component {
  public:
    void Start() override { StartCoroutine(Loop()); }
    engine::Routine Loop() {
        while (true) {
            co_await engine::WaitForSeconds(1000.0);
            ++ticks;
        }
    }
    int ticks = 0;
};

void StepFrames(benchmark::State& state, int pooled) {
    engine::Engine e;
    e.RegisterScene("Bench", [pooled](engine::Scene) {
        for (int i = 0; i < 1000; ++i) {
            auto* go = engine::GameObject::Create("Mover");
            go->AddComponent<Mover>()->speed = 0.5f + static_cast<float>(i % 7);
            if (i < 200) go->AddComponent<Waiter>();
        }
        // Pooled objects, as a pool makes them: built, then put away before they ever wake.
        auto* pool = engine::GameObject::Create("Pool");
        for (int i = 0; i < pooled; ++i) {
            auto* go = engine::GameObject::Create("Pooled", pool);
            for (int k = 0; k < 3; ++k)
                go->AddComponent<Mover>();
            go->SetActive(false);
        }
    });
    e.Start("Bench");
    // Half the pool has been out once and put back: awake and started, now waiting inactive.
    auto pooledObjects = e.FindByNameOrPath("Pool")->transform()->children();
    for (size_t i = 0; i < pooledObjects.size(); i += 2)
        pooledObjects[i]->gameObject()->SetActive(true);
    e.Step();
    e.Step();
    for (size_t i = 0; i < pooledObjects.size(); i += 2)
        pooledObjects[i]->gameObject()->SetActive(false);
    for (int i = 0; i < 10; ++i)
        e.Step();  // Starts and first routine steps done
    long long before = g_allocations.load();
    long long frames = 0;
    for (auto _ : state) {
        e.Step();
        ++frames;
    }
    long long allocs = g_allocations.load() - before;
    state.counters["allocs_per_frame"] =
        frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0.0;
    state.counters["routines"] = static_cast<double>(e.routines().activeCount());
    benchframe::ReportFrameRatio(state);
}

void BM_EngineStep(benchmark::State& state) {
    StepFrames(state, 0);
}
BENCHMARK(BM_EngineStep)->Unit(benchmark::kMicrosecond);

void BM_EngineStepBesideAPool(benchmark::State& state) {
    StepFrames(state, 4000);
}
BENCHMARK(BM_EngineStepBesideAPool)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
