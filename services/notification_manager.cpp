/*
 * Hands local notifications to the platform's service, giving each the same icons and colour, and
 * passes cancellations straight on. The component keeps no list of what it scheduled. One copy
 * serves all scenes: instance() returns the stored one or searches for it.
 */
#include "services/notification_manager.h"

#include "foundation/engine_local.h"
#include "kits/services.h"

namespace {

struct NotifyState {
    engine::Ref<NotificationManager> instance;
};

kits::Notifications& Notifications() {
    return kits::Services::Get().notifications();
}

}  // namespace

NotificationManager* NotificationManager::instance() {
    auto& stored = PerEngine<NotifyState>().instance;
    if (!stored || stored->IsDestroying()) stored = engine::FindObjectOfType<NotificationManager>();
    return stored.get();
}

void NotificationManager::Awake() {
    NotificationManager* live = instance();
    // A later copy removes its whole object and returns before it can replace the stored one.
    if (live && live != this) {
        engine::Destroy(gameObject());
        return;
    }
    PerEngine<NotifyState>().instance = this;
}

void NotificationManager::SendNotification(int /*id*/, std::string_view title, std::string_view body,
                                           int sec) {
    kits::LocalNotification n;
    n.title = std::string(title);
    n.body = std::string(body);
    // Counted in seconds from the scheduling, so 3600 means an hour later, not a time of day.
    n.delaySeconds = sec;
    n.largeIcon = "app_icon";
    n.smallIcon = "icon_message";
    n.accentColor = engine::Color(0.0f, 0.6f, 1.0f, 1.0f);
    Notifications().Schedule(n);
}

void NotificationManager::CancelNotification(int id) {
    Notifications().Cancel(id);
}

void NotificationManager::CancelNotificationsAll() {
    Notifications().CancelAll();
}

engine::GameObject* BuildNotificationWrapper() {
    engine::GameObject* go = engine::GameObject::Create("NotificationManager");
    go->AddComponent<NotificationManager>();
    engine::DontDestroyOnLoad(go);
    return go;
}
