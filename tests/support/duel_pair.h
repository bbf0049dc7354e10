#pragma once
// Two players in one process: two engines, each with a data folder (and so a device id and stores) of its
// own, whose realtime and chat kits share one hub. The pair steps in lockstep: the hub's clock moves one
// frame, then A steps, then B. Code between frames picks its engine with In().
//
//   testsupport::DuelPair pair([](testsupport::Driver& d) { d.RegisterScene("Duel", ...); });
//   pair.Start("Duel");
//   ASSERT_TRUE(pair.JoinOneRoom());
//   pair.In(pair.a(), [] { ... });
//   pair.Step(10);
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "kits/local_hub.h"
#include "kits/realtime.h"
#include "tests/support/driver.h"
#include "tests/support/temp_dir.h"

namespace testsupport {

class DuelPair {
  public:
    // `setup` runs on each engine (current while it runs) before anything else: scenes, templates, the game.
    explicit DuelPair(const std::function<void(Driver&)>& setup = {});
    ~DuelPair();

    std::shared_ptr<kits::LocalHub> hub = std::make_shared<kits::LocalHub>();

    Driver& a() { return *a_; }
    Driver& b() { return *b_; }
    kits::Realtime& realtimeA();
    kits::Realtime& realtimeB();
    static constexpr const char* kUserA = "PlayerA";
    static constexpr const char* kUserB = "PlayerB";

    // Builds the first scene of both engines.
    void Start(std::string_view firstScene);
    // Connects both; A creates the room, then B joins it. True once both are in it and see each other.
    bool JoinOneRoom(const std::string& room = "duel", const kits::RoomOptions& options = TwoPlayers());
    static kits::RoomOptions TwoPlayers();

    void Step(int frames = 1);
    // Steps until `done` holds (tested before each frame) or `maxFrames` pass.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 600);

    // Runs `f` with `d`'s engine current.
    template <class F>
    decltype(auto) In(Driver& d, F&& f) {
        engine::Engine::CurrentScope scope(d.engine());
        return std::forward<F>(f)();
    }

  private:
    TempDir dirA_, dirB_;
    std::unique_ptr<Driver> a_, b_;
};

}  // namespace testsupport
