// One frame with 1,000 updating objects and 200 waiting routines; counts allocations per steady frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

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

void BM_EngineStep(benchmark::State& state) {
    engine::Engine e;
    e.RegisterScene("Bench", [](engine::Scene) {
        for (int i = 0; i < 1000; ++i) {
            auto* go = engine::GameObject::Create("Mover");
            go->AddComponent<Mover>()->speed = 0.5f + static_cast<float>(i % 7);
            if (i < 200) go->AddComponent<Waiter>();
        }
    });
    e.Start("Bench");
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
}
BENCHMARK(BM_EngineStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
