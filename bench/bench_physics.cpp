// The step-4 trigger pass, and point and ray queries, with 200 colliders laid out like a battle: 80 units
// (a body box and a sight trigger on a child) and 40 projectiles (trigger circles with bodies), spread
// over a 40 x 6 field.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/physics2d.h"

namespace {

class Counter : public engine::Component {
  public:
    void OnTriggerEnter2D(engine::Collider2D*) override { ++enters; }
    void OnTriggerExit2D(engine::Collider2D*) override { ++exits; }
    long long enters = 0, exits = 0;
};

struct Field {
    engine::Engine e;
    std::vector<engine::Transform*> movers;
    std::vector<float> speeds;
    uint32_t seed = 12345;

    float Next(float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    }

    Field() {
        e.RegisterScene("Battle", [this](engine::Scene) {
            for (int i = 0; i < 80; ++i) {
                auto* unit = engine::GameObject::Create("Unit");
                unit->transform()->SetPosition({Next(-20, 20), Next(-3, 3), 0});
                unit->AddComponent<engine::Rigidbody2D>();
                unit->AddComponent<engine::BoxCollider2D>()->size = {0.8f, 1.2f};
                unit->AddComponent<Counter>();
                auto* sight = engine::GameObject::Create("Sight", unit);
                auto* s = sight->AddComponent<engine::BoxCollider2D>();
                s->size = {3.0f, 1.0f};
                s->isTrigger = true;
                movers.push_back(unit->transform());
                speeds.push_back(Next(-0.05f, 0.05f));
            }
            for (int i = 0; i < 40; ++i) {
                auto* shot = engine::GameObject::Create("Shot");
                shot->transform()->SetPosition({Next(-20, 20), Next(-3, 3), 0});
                shot->AddComponent<engine::Rigidbody2D>();
                auto* c = shot->AddComponent<engine::CircleCollider2D>();
                c->radius = 0.2f;
                c->isTrigger = true;
                shot->AddComponent<Counter>();
                movers.push_back(shot->transform());
                speeds.push_back(Next(-0.3f, 0.3f));
            }
        });
        e.Start("Battle");
    }

    void Move() {
        for (size_t i = 0; i < movers.size(); ++i) {
            engine::Vector3 p = movers[i]->localPosition();
            p.x += speeds[i];
            if (p.x > 20) p.x -= 40;
            if (p.x < -20) p.x += 40;
            movers[i]->SetLocalPosition(p);
        }
    }
};

void BM_TriggerPass200(benchmark::State& state) {
    Field f;
    auto& physics = f.e.System<engine::Physics2DSystem>();
    physics.Contacts();
    for (auto _ : state)
        physics.Contacts();
    state.counters["colliders"] = static_cast<double>(physics.colliderCount());
    state.counters["contacts"] = static_cast<double>(physics.contactCount());
}
BENCHMARK(BM_TriggerPass200)->Unit(benchmark::kMicrosecond);

// The same with every unit and projectile moving each pass, so contacts begin and end.
void BM_TriggerPass200Moving(benchmark::State& state) {
    Field f;
    auto& physics = f.e.System<engine::Physics2DSystem>();
    long long passes = 0;
    for (auto _ : state) {
        f.Move();
        physics.Contacts();
        ++passes;
    }
    long long calls = 0;
    for (Counter* c : f.e.FindObjectsOfType<Counter>())
        calls += c->enters + c->exits;
    state.counters["colliders"] = static_cast<double>(physics.colliderCount());
    state.counters["contacts"] = static_cast<double>(physics.contactCount());
    state.counters["calls_per_pass"] =
        passes ? static_cast<double>(calls) / static_cast<double>(passes) : 0.0;
}
BENCHMARK(BM_TriggerPass200Moving)->Unit(benchmark::kMicrosecond);

// Taps on the field: a point test at a new place each time, after a contact pass as in a frame.
void BM_OverlapPoint200(benchmark::State& state) {
    Field f;
    auto& physics = f.e.System<engine::Physics2DSystem>();
    physics.Contacts();
    std::vector<engine::Collider2D*> hits;
    for (auto _ : state) {
        physics.OverlapPointAll({f.Next(-20, 20), f.Next(-3, 3)}, engine::Physics2D::AllLayers, hits);
        benchmark::DoNotOptimize(hits.data());
    }
}
BENCHMARK(BM_OverlapPoint200)->Unit(benchmark::kMicrosecond);

// A unit looking ahead: a ray of 4 units to the left or right from a place on the field.
void BM_Raycast200(benchmark::State& state) {
    Field f;
    auto& physics = f.e.System<engine::Physics2DSystem>();
    physics.Contacts();
    float side = 1;
    for (auto _ : state) {
        side = -side;
        benchmark::DoNotOptimize(
            physics.Raycast({f.Next(-20, 20), f.Next(-3, 3)}, {side, 0}, 4.0f, engine::Physics2D::AllLayers));
    }
}
BENCHMARK(BM_Raycast200)->Unit(benchmark::kMicrosecond);

// The same ray without an end: it crosses the field.
void BM_RaycastLong200(benchmark::State& state) {
    Field f;
    auto& physics = f.e.System<engine::Physics2DSystem>();
    physics.Contacts();
    float side = 1;
    for (auto _ : state) {
        side = -side;
        benchmark::DoNotOptimize(physics.Raycast({f.Next(-20, 20), f.Next(-3, 3)}, {side, 0},
                                                 engine::Physics2D::Infinity, engine::Physics2D::AllLayers));
    }
}
BENCHMARK(BM_RaycastLong200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
