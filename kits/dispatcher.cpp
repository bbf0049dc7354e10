#include "kits/dispatcher.h"

#include <algorithm>
#include <cmath>

namespace kits {

namespace {
constexpr double kTolerance = 1e-6;

double CleanDelay(double seconds) {
    return std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0;
}
}  // namespace

Dispatcher::Dispatcher(engine::Engine& engine) : engine_(engine), mainThread_(std::this_thread::get_id()) {}

void Dispatcher::Post(const Scope& scope, std::function<void()> work, double delaySeconds) {
    if (!work) return;
    if (std::this_thread::get_id() != mainThread_) {
        std::lock_guard lock(foreignMutex_);
        foreign_.push_back({CleanDelay(delaySeconds), scope.token_, std::move(work)});
        return;
    }
    const engine::TimeState& t = engine_.time();
    pending_.push_back({t.frameCount, t.unscaledTime + CleanDelay(delaySeconds), nextOrder_++, scope.token_,
                        std::move(work)});
}

void Dispatcher::EveryFrame(const Scope& scope, std::function<void()> work) {
    if (work) hooks_.push_back({engine_.time().frameCount, scope.token_, std::move(work)});
}

void Dispatcher::BeginFrame() {
    const engine::TimeState& t = engine_.time();
    if (!hooks_.empty()) {
        std::erase_if(hooks_, [](const Hook& h) { return h.scope.expired(); });
        // A hook may add hooks or end its own scope; work on a copy and check each scope before running.
        std::vector<Hook> hooks = hooks_;
        for (Hook& h : hooks)
            if (h.addedFrame < t.frameCount && !h.scope.expired()) h.work();
    }
    {
        std::vector<Foreign> taken;
        {
            std::lock_guard lock(foreignMutex_);
            taken.swap(foreign_);
        }
        // Taken over now, so they may run in this very frame: the call that posted them is not on this
        // thread.
        for (Foreign& f : taken)
            pending_.push_back({t.frameCount - 1, t.unscaledTime + f.delay, nextOrder_++, std::move(f.scope),
                                std::move(f.work)});
    }
    if (pending_.empty()) return;

    std::vector<Pending> ready;
    auto due = [&](const Pending& p) {
        return p.postedFrame < t.frameCount && p.due <= t.unscaledTime + kTolerance;
    };
    auto split =
        std::stable_partition(pending_.begin(), pending_.end(), [&](const Pending& p) { return !due(p); });
    ready.assign(std::make_move_iterator(split), std::make_move_iterator(pending_.end()));
    pending_.erase(split, pending_.end());
    std::sort(ready.begin(), ready.end(), [](const Pending& a, const Pending& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    // Work run here may post more; that goes to pending_ stamped with this frame and waits for the next one.
    for (Pending& p : ready) {
        if (p.scope.expired()) continue;
        p.work();
    }
}

}  // namespace kits
