// Two engines in one process: each is current while it steps and while it is torn down; test code picks
// one with a scope.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/engine.h"

namespace {

// Notes which engine was current in each of its callbacks.
struct Witness : engine::Component {
    std::vector<engine::Engine*>* seen = nullptr;
    void Awake() override { seen->push_back(engine::Engine::Current()); }
    void Update() override { seen->push_back(engine::Engine::Current()); }
    void OnDestroy() override { seen->push_back(engine::Engine::Current()); }
};

std::unique_ptr<engine::Engine> StartedEngine(std::vector<engine::Engine*>* seen) {
    auto e = std::make_unique<engine::Engine>();
    e->RegisterScene("S", [seen](engine::Scene) {
        engine::GameObject::Create("W")->AddComponent<Witness>()->seen = seen;
    });
    e->Start("S");
    return e;
}

TEST(CurrentEngine, EachEngineIsCurrentWhileItStepsStartsAndIsTornDown) {
    std::vector<engine::Engine*> seenA, seenB;
    auto a = StartedEngine(&seenA);
    auto b = StartedEngine(&seenB);
    // Start ran each scene's Awake on its own engine; the one made last is current outside the frames.
    EXPECT_EQ(seenA, std::vector<engine::Engine*>{a.get()});
    EXPECT_EQ(engine::Engine::Current(), b.get());

    a->Step();
    b->Step();
    a->Step();
    EXPECT_EQ(seenA, (std::vector<engine::Engine*>{a.get(), a.get(), a.get()}));
    EXPECT_EQ(seenB, (std::vector<engine::Engine*>{b.get(), b.get()}));
    EXPECT_EQ(engine::Engine::Current(), b.get());

    {
        engine::Engine::CurrentScope scope(*a);
        EXPECT_EQ(&engine::Engine::Get(), a.get());
        b->Step();  // nests: b while it steps, a again after
        EXPECT_EQ(&engine::Engine::Get(), a.get());
    }
    EXPECT_EQ(engine::Engine::Current(), b.get());

    // The older engine goes first: its components are torn down with it current, the other stays current.
    a.reset();
    EXPECT_EQ(seenA.back(), seenA.front());
    EXPECT_EQ(engine::Engine::Current(), b.get());
    b.reset();
    EXPECT_EQ(engine::Engine::Current(), nullptr);
}

TEST(CurrentEngine, AScopeWhoseEngineWentAwayFallsBackToTheNewestLiveEngine) {
    auto a = std::make_unique<engine::Engine>();
    auto b = std::make_unique<engine::Engine>();
    auto c = std::make_unique<engine::Engine>();
    {
        engine::Engine::CurrentScope outer(*a);
        {
            engine::Engine::CurrentScope inner(*b);
            a.reset();  // the engine the inner scope would put back
        }
        EXPECT_EQ(engine::Engine::Current(), c.get());
        c.reset();
        EXPECT_EQ(engine::Engine::Current(), b.get());
    }
    EXPECT_EQ(engine::Engine::Current(), b.get());
}

}  // namespace
