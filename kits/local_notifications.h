#pragma once
// Local notifications: shown by the system after a delay, withdrawn one by one (by the id the service
// gives) or all at once.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"

namespace kits {

struct LocalNotification {
    std::string title;
    std::string body;
    double delaySeconds = 0.0;  // negative or not a number: at once
    std::string smallIcon;
    std::string largeIcon;
    engine::Color accentColor = engine::Color::white();
};

class Notifications {
  public:
    virtual ~Notifications() = default;
    // The id the service assigns; ids are never reused within a run.
    virtual int Schedule(const LocalNotification& notification) = 0;
    virtual void Cancel(int id) = 0;
    virtual void CancelAll() = 0;
};

// ---------------------------------------------------------------- in-process implementation

// Keeps what is scheduled with its due time on the engine clock.
class LocalNotifications final : public Notifications {
  public:
    struct Scheduled {
        int id;
        LocalNotification notification;
        int64_t dueUtcMicros;
    };

    explicit LocalNotifications(engine::Engine& engine) : engine_(engine) {}

    int Schedule(const LocalNotification& notification) override;
    void Cancel(int id) override;
    void CancelAll() override { scheduled_.clear(); }

    // In the order scheduled.
    const std::vector<Scheduled>& scheduled() const { return scheduled_; }

  private:
    engine::Engine& engine_;
    int nextId_ = 1;
    std::vector<Scheduled> scheduled_;
};

}  // namespace kits
