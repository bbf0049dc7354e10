#pragma once
// Local notifications: one shown `sec` seconds from now, or withdrawn one by one (by the id the service
// gave, which this wrapper does not keep) or all at once.
#include <string_view>

#include "engine/core/engine.h"

class NotificationManager : public engine::Component {
  public:
    // The wrapper of the run, or null.
    static NotificationManager* instance();

    // A later copy removes its own object at once.
    void Awake() override;

    // `id` is not used: the service gives its own, and two sends of one id are two notifications.
    void SendNotification(int id, std::string_view title, std::string_view body, int sec);
    void CancelNotification(int id);
    void CancelNotificationsAll();
    void Clear() { CancelNotificationsAll(); }
};

// "NotificationManager": an object carrying the wrapper; it survives scene changes.
engine::GameObject* BuildNotificationWrapper();
