#pragma once
// Steps routines: the records of started routines in the order they were started.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/routine.h"

namespace engine {

class Component;

namespace detail {
struct RoutineRecord {
    Routine::Handle root;
    Routine::Handle current;  // innermost routine of a nested chain: the one that waits
    Component* owner = nullptr;
    std::string name;  // set when started by name
    uint32_t slot = 0;
    uint32_t generation = 0;
    bool active = false;
    bool stopped = false;
    bool running = false;
    WaitKind wait = WaitKind::None;
    double seconds = 0.0;
    double elapsed = 0.0;
    uint64_t sinceFrame = 0;
    uint64_t waitSerial = 0;
    bool (*test)(void*) = nullptr;
    void* testContext = nullptr;
};
}  // namespace detail

class RoutineScheduler {
  public:
    RoutineScheduler() = default;
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    Coroutine Start(Component* owner, Routine routine, std::string_view name = {});
    void Stop(Coroutine handle);
    void StopAll(Component* owner);
    void StopByName(Component* owner, std::string_view name);
    bool IsRunning(Coroutine handle) const;

    // Step 6 of a frame.
    void StepFrame(uint64_t frame, double scaledDelta, double unscaledDelta);
    // Step 10: the routines waiting for the end of this frame.
    void EndOfFrame(uint64_t frame);
    // Destroys every routine (engine shutdown).
    void Clear();

    void SetFrame(uint64_t frame) { frame_ = frame; }
    size_t activeCount() const;
    bool CurrentStopped() const { return current_ && current_->stopped; }

    void SetWait(Routine::Handle h, detail::WaitKind kind, double seconds);
    void SetPredicateWait(Routine::Handle h, bool (*test)(void*), void* ctx);

  private:
    void Resume(detail::RoutineRecord& rec);
    void Finish(detail::RoutineRecord& rec);
    void Compact();

    std::deque<detail::RoutineRecord> records_;  // stable addresses: promises point at their record
    std::vector<uint32_t> free_;
    std::vector<std::pair<uint32_t, uint32_t>> order_;  // (slot, generation) in start order
    detail::RoutineRecord* current_ = nullptr;
    uint64_t frame_ = 0;
    uint64_t waitSerial_ = 0;
};

}  // namespace engine
