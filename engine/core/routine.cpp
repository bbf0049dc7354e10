/*
 * Drives coroutines one step at a time. Start takes over a routine's frame, gives it a slot record
 * and runs it to its first wait; SetWait and SetPredicateWait note in the record what it waits
 * for. StepFrame tests these waits once a frame and resumes the routines that are due, while
 * EndOfFrame serves the end-of-frame kind. A nested routine shares its parent's record, whose
 * current handle tells which of them to resume. Finish destroys the frame and frees the slot, and
 * the generation keeps old handles from matching the slot's next routine.
 */
#include "engine/core/routine.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/routine_scheduler.h"

namespace engine {

namespace detail {

// PredicateWait asks this before its first test, so a stopped routine suspends without running the
// predicate. With no engine, nothing counts as stopped.
bool CurrentRoutineStopped() {
    Engine* e = Engine::Current();
    return e && e->routines().CurrentStopped();
}

void SetWait(Routine::Handle h, WaitKind kind, double seconds) {
    Engine::Get().routines().SetWait(h, kind, seconds);
}

void SetPredicateWait(Routine::Handle h, bool (*test)(void*), void* ctx) {
    Engine::Get().routines().SetPredicateWait(h, test, ctx);
}

}  // namespace detail

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    promise_type& p = h.promise();
    if (p.continuation) {
        // The parent becomes the one to resume before control passes to it, since this child is
        // finished and must not be resumed again.
        if (p.record) p.record->current = Handle::from_address(p.continuation.address());
        return p.continuation;
    }
    return std::noop_coroutine();
}

std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
    detail::RoutineRecord* rec = parent.promise().record;
    // A stopped routine never starts a child: it suspends here and is destroyed.
    if (!rec || rec->stopped) return std::noop_coroutine();
    // Sharing the record puts the child's waits under the same slot, owner and stop flag as the
    // parent. Returning its handle runs its first step inside the current Resume.
    h_.promise().record = rec;
    h_.promise().continuation = parent;
    rec->current = h_;
    return h_;
}

// ---- scheduler ----

RoutineScheduler::~RoutineScheduler() {
    Clear();
}

void RoutineScheduler::Clear() {
    for (auto& rec : records_) {
        // A running routine is passed over, because destroying a coroutine that is not suspended
        // is undefined.
        if (rec.active && !rec.running) Finish(rec);
    }
    order_.clear();
}

Coroutine RoutineScheduler::Start(Component* owner, Routine routine, std::string_view name) {
    Routine::Handle h = routine.release();
    if (!h) return {};
    uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<uint32_t>(records_.size());
        records_.emplace_back();
        records_.back().slot = slot;
    }
    detail::RoutineRecord& rec = records_[slot];
    // Generation 0 marks an empty Coroutine handle, so a counter that wraps skips to 1.
    if (++rec.generation == 0) rec.generation = 1;
    rec.root = rec.current = h;
    rec.owner = owner;
    rec.name.assign(name);
    rec.active = true;
    rec.stopped = false;
    rec.running = false;
    rec.wait = detail::WaitKind::None;
    rec.test = nullptr;
    rec.testContext = nullptr;
    h.promise().record = &rec;
    order_.emplace_back(slot, rec.generation);
    if (owner) owner->extras().routineSlots.push_back(slot);
    Coroutine handle{slot, rec.generation};
    Resume(rec);  // the first step runs at once
    return handle;
}

void RoutineScheduler::Stop(Coroutine handle) {
    if (!handle || handle.slot >= records_.size()) return;
    detail::RoutineRecord& rec = records_[handle.slot];
    // Slots are reused: handle {3, 1} no longer matches once slot 3 has started its next routine
    // as generation 2.
    if (!rec.active || rec.generation != handle.generation) return;
    if (rec.running)
        rec.stopped = true;  // it finishes the step it is in and is never resumed
    else
        Finish(rec);
}

void RoutineScheduler::StopAll(Component* owner) {
    if (!owner || !owner->extras_) return;
    // Finish edits the owner's list, so walk a copy.
    std::vector<uint32_t> slots;
    slots.swap(owner->extras_->routineSlots);
    for (uint32_t slot : slots) {
        detail::RoutineRecord& rec = records_[slot];
        if (!rec.active || rec.owner != owner) continue;
        if (rec.running) {
            rec.stopped = true;
            // Put back on the list so that Finish can take it off when the running step returns.
            owner->extras_->routineSlots.push_back(slot);
        } else {
            rec.owner = nullptr;  // already off the owner's list
            Finish(rec);
        }
    }
}

void RoutineScheduler::StopByName(Component* owner, std::string_view name) {
    if (!owner || !owner->extras_) return;
    // Copied because Stop may finish a routine, which erases its slot from this list.
    std::vector<uint32_t> slots = owner->extras_->routineSlots;
    for (uint32_t slot : slots) {
        detail::RoutineRecord& rec = records_[slot];
        if (rec.active && rec.owner == owner && rec.name == name) Stop(Coroutine{slot, rec.generation});
    }
}

bool RoutineScheduler::IsRunning(Coroutine handle) const {
    if (!handle || handle.slot >= records_.size()) return false;
    const detail::RoutineRecord& rec = records_[handle.slot];
    return rec.active && rec.generation == handle.generation && !rec.stopped;
}

size_t RoutineScheduler::activeCount() const {
    size_t n = 0;
    for (const auto& rec : records_)
        if (rec.active && !rec.stopped) ++n;
    return n;
}

void RoutineScheduler::SetWait(Routine::Handle h, detail::WaitKind kind, double seconds) {
    detail::RoutineRecord* rec = h.promise().record;
    if (!rec) throw std::logic_error("a routine waited without being started");
    rec->current = h;
    if ((kind == detail::WaitKind::Seconds || kind == detail::WaitKind::SecondsRealtime) && seconds <= 0.0)
        kind = detail::WaitKind::NextFrame;
    rec->wait = kind;
    rec->seconds = seconds;
    rec->elapsed = 0.0;
    // StepFrame skips the record until a later frame number, so a wait begun in frame 10 is first
    // tested in frame 11, even if it was issued before that frame's pass.
    rec->sinceFrame = frame_;
    rec->waitSerial = ++waitSerial_;
}

void RoutineScheduler::SetPredicateWait(Routine::Handle h, bool (*test)(void*), void* ctx) {
    SetWait(h, detail::WaitKind::Predicate, 0.0);
    detail::RoutineRecord* rec = h.promise().record;
    rec->test = test;
    rec->testContext = ctx;
}

// Runs one step, up to the next wait or the end, and finishes the routine if it ended or was
// stopped meanwhile. An exception that escaped the root is rethrown to the caller, which may be
// Start, StepFrame or EndOfFrame.
void RoutineScheduler::Resume(detail::RoutineRecord& rec) {
    rec.wait = detail::WaitKind::None;
    rec.running = true;
    // Steps can nest, as a routine may start another whose first step runs at once; the outer one
    // must be current again afterwards.
    detail::RoutineRecord* previous = current_;
    current_ = &rec;
    rec.current.resume();
    current_ = previous;
    rec.running = false;
    if (rec.root.done() || rec.stopped) {
        // Taken out before Finish, which destroys the promise that holds it.
        std::exception_ptr error = rec.root.done() ? rec.root.promise().error : nullptr;
        Finish(rec);
        if (error) std::rethrow_exception(error);
    }
}

void RoutineScheduler::Finish(detail::RoutineRecord& rec) {
    // The record is cleared and its slot freed before the frame is destroyed, because destructors
    // of the frame's locals may call back into the scheduler and even reuse this slot. The local
    // copy keeps the right frame to destroy.
    Routine::Handle root = rec.root;
    rec.root = rec.current = {};
    rec.active = false;
    rec.stopped = false;
    rec.wait = detail::WaitKind::None;
    if (rec.owner) {
        auto& slots = rec.owner->extras().routineSlots;
        auto it = std::find(slots.begin(), slots.end(), rec.slot);
        if (it != slots.end()) slots.erase(it);
        rec.owner = nullptr;
    }
    free_.push_back(rec.slot);
    if (root) root.destroy();  // destroys a nested chain with it
}

void RoutineScheduler::StepFrame(uint64_t frame, double scaledDelta, double unscaledDelta) {
    frame_ = frame;
    const size_t n = order_.size();  // routines started during the pass wait for the next frame
    for (size_t i = 0; i < n; ++i) {
        // Copied rather than referenced, since a resumed routine may start others and make order_
        // reallocate.
        auto [slot, generation] = order_[i];
        detail::RoutineRecord& rec = records_[slot];
        if (!rec.active || rec.generation != generation || rec.stopped || rec.running) continue;
        if (frame <= rec.sinceFrame) continue;
        bool due = false;
        switch (rec.wait) {
            case detail::WaitKind::NextFrame:
                due = true;
                break;
            case detail::WaitKind::Seconds:
                rec.elapsed += scaledDelta;
                // The tolerance absorbs rounding: ten steps of 0.1 add up to just under 1.0 and
                // would otherwise cost one more frame.
                due = rec.elapsed >= rec.seconds - 1e-6;
                break;
            case detail::WaitKind::SecondsRealtime:
                rec.elapsed += unscaledDelta;
                due = rec.elapsed >= rec.seconds - 1e-6;
                break;
            case detail::WaitKind::Predicate:
                due = rec.test(rec.testContext);
                break;
            // EndOfFrame() resumes the first kind; None has nothing to become due.
            case detail::WaitKind::EndOfFrame:
            case detail::WaitKind::None:
                break;
        }
        if (due) Resume(rec);
    }
    Compact();
}

void RoutineScheduler::EndOfFrame(uint64_t frame) {
    frame_ = frame;
    const uint64_t mark = waitSerial_;  // waits issued from here on are for the next frame's end
    const size_t n = order_.size();
    for (size_t i = 0; i < n; ++i) {
        auto [slot, generation] = order_[i];
        detail::RoutineRecord& rec = records_[slot];
        if (!rec.active || rec.generation != generation || rec.stopped || rec.running) continue;
        // The serial is compared because several waits can be issued within one frame, where the
        // frame number alone cannot tell them apart.
        if (rec.wait == detail::WaitKind::EndOfFrame && rec.waitSerial <= mark) Resume(rec);
    }
}

// Drops entries whose routine has finished or whose slot now holds a newer generation. It runs
// after the pass in StepFrame, as erasing during it would shift the indices being walked.
void RoutineScheduler::Compact() {
    auto keep = [this](const std::pair<uint32_t, uint32_t>& e) {
        const detail::RoutineRecord& rec = records_[e.first];
        return rec.active && rec.generation == e.second;
    };
    order_.erase(std::remove_if(order_.begin(), order_.end(), [&](const auto& e) { return !keep(e); }),
                 order_.end());
}

}  // namespace engine
