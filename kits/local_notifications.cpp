#include "kits/local_notifications.h"

#include <algorithm>
#include <cmath>

namespace kits {

namespace {
// About 31 years: far enough for any reminder, near enough that the due time cannot overflow.
constexpr double kMaxDelaySeconds = 1e9;
}  // namespace

int LocalNotifications::Schedule(const LocalNotification& notification) {
    LocalNotification n = notification;
    if (!std::isfinite(n.delaySeconds) || n.delaySeconds < 0.0) n.delaySeconds = 0.0;
    n.delaySeconds = std::min(n.delaySeconds, kMaxDelaySeconds);
    const int64_t due =
        engine_.clock().UtcNowMicros() + static_cast<int64_t>(std::llround(n.delaySeconds * 1e6));
    const int id = nextId_++;
    scheduled_.push_back({id, std::move(n), due});
    return id;
}

void LocalNotifications::Cancel(int id) {
    std::erase_if(scheduled_, [id](const Scheduled& s) { return s.id == id; });
}

}  // namespace kits
