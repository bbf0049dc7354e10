#pragma once
// Hands the kits' results to the game: on the main thread, at the start of a later frame, never inside the
// call that asked for them. Delays run on the frame's unscaled time, so a paused game (time scale 0) still
// gets its results and a test that steps fixed frames sees them at fixed frames.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/engine.h"

namespace kits {

class Dispatcher final : public engine::EngineSystem {
  public:
    explicit Dispatcher(engine::Engine& engine);
    static Dispatcher& Of(engine::Engine& engine) { return engine.System<Dispatcher>(); }

    // Work posted under a scope is dropped once the scope is destroyed: each kit holds one, so nothing it
    // posted runs after the kit is gone. The scope is checked before each piece of work, and a kit's work
    // calls the game last, so a result may even replace or destroy the kit that delivers it.
    class Scope {
      public:
        Scope() : token_(std::make_shared<char>(0)) {}
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        friend class Dispatcher;
        std::shared_ptr<char> token_;
    };

    // Runs `work` at the start of the first later frame by which `delaySeconds` of unscaled frame time have
    // passed (tolerance 1e-6 s, so 1 s at 1/60 is exactly 60 frames; 0 or less means the next frame). Work
    // that comes due in the same frame runs by due time, then in posting order. May be called from any
    // thread: work posted off the main thread is taken over at the start of the next frame and its delay
    // counts from there.
    void Post(const Scope& scope, std::function<void()> work, double delaySeconds = 0.0);

    // Runs `work` at the start of every later frame, before the posted work due then, in the order the
    // hooks were added, until the scope is destroyed (the kits that take messages from a service use it).
    // Main thread only.
    void EveryFrame(const Scope& scope, std::function<void()> work);

    void BeginFrame() override;

    // Posted and not yet run (off-thread posts count once taken over).
    size_t pendingCount() const { return pending_.size(); }

  private:
    struct Pending {
        uint64_t postedFrame;
        double due;  // unscaled time
        uint64_t order;
        std::weak_ptr<char> scope;
        std::function<void()> work;
    };
    struct Hook {
        uint64_t addedFrame;
        std::weak_ptr<char> scope;
        std::function<void()> work;
    };
    struct Foreign {
        double delay;
        std::weak_ptr<char> scope;
        std::function<void()> work;
    };

    engine::Engine& engine_;
    std::thread::id mainThread_;
    uint64_t nextOrder_ = 0;
    std::vector<Pending> pending_;
    std::vector<Hook> hooks_;
    std::mutex foreignMutex_;
    std::vector<Foreign> foreign_;
};

}  // namespace kits
