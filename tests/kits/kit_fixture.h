#pragma once
// A fresh engine with an empty scene, stepped frame by frame, for the kit tests.
#include <gtest/gtest.h>

#include <thread>

#include "kits/kits.h"
#include "tests/support/driver.h"

namespace kittest {

// The arena's ranked room: two players, "Rank" 1 listed in the lobby, user ids published, 30 s to come back.
inline kits::RoomOptions RankedRoom() {
    kits::RoomOptions o;
    o.maxPlayers = 2;
    o.customRoomProperties = {{"Rank", 1}};
    o.customRoomPropertiesForLobby = {"Rank"};
    o.publishUserId = true;
    o.playerTtl = 30000;
    return o;
}

// A receiver that tests destroy while a result is on its way.
struct Receiver : engine::Component {};

// One engine with the kits' registry; also usable on its own for tests that run the game more than once.
class Harness {
  public:
    explicit Harness(engine::EngineConfig config = testsupport::DefaultTestConfig()) : d(std::move(config)) {
        d.RegisterScene("Empty", [](engine::Scene) {});
        d.Start("Empty");
    }

    engine::Engine& engine() { return d.engine(); }
    kits::Services& services() { return kits::Services::Of(d.engine()); }
    void Step(int frames = 1) { d.StepFrames(frames); }
    uint64_t frame() { return d.engine().time().frameCount; }
    bool OnMainThread() const { return std::this_thread::get_id() == mainThread; }

    Receiver* NewReceiver(const std::string& name = "Receiver") {
        return engine::GameObject::Create(name)->AddComponent<Receiver>();
    }

    testsupport::Driver d;
    std::thread::id mainThread = std::this_thread::get_id();
};

class KitTest : public ::testing::Test, public Harness {
  protected:
    explicit KitTest(engine::EngineConfig config = testsupport::DefaultTestConfig())
        : Harness(std::move(config)) {}
};

}  // namespace kittest
