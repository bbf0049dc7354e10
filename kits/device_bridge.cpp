/*
 * Plays the device in memory: a set of granted permissions, a map of prepared answers and lists of
 * the intents received. A permission request takes the focus, shows a dialog and posts its own
 * answer through the dispatcher. asking_ is set for that whole span and admits one question at a
 * time. Intents are only checked for an action and recorded.
 */
#include "kits/device_bridge.h"

namespace kits {

LocalDeviceBridge::LocalDeviceBridge(engine::Engine& engine, LocalDeviceBridgeOptions options)
    : engine_(engine),
      dispatcher_(Dispatcher::Of(engine)),
      packageName_(std::move(options.packageName)),
      dialogSeconds_(options.dialogSeconds) {}

LocalDeviceBridge::~LocalDeviceBridge() {
    // A question still up when the kit goes would otherwise keep the app unfocused for good.
    if (asking_) engine_.SetFocused(true);
}

bool LocalDeviceBridge::HasPermission(std::string_view permission) const {
    return granted_.find(permission) != granted_.end();
}

void LocalDeviceBridge::RequestPermission(std::string_view permission) {
    if (asking_) return;
    asking_ = std::string(permission);
    questions_.push_back(*asking_);
    engine_.SetFocused(false);
    // The dialog shows the part after the last dot: "a.b.CAMERA" asks "Allow CAMERA?", and a name
    // without a dot is shown whole.
    const size_t dot = permission.rfind('.');
    const std::string_view name = dot == std::string_view::npos ? permission : permission.substr(dot + 1);
    question_.Show(engine_,
                   {LocalOverlay::Dialog(engine_), "overlay_dialog", "Allow " + std::string(name) + "?"});
    dispatcher_.Post(
        scope_,
        [this] {
            const std::string asked = *asking_;
            // Looked up when the dialog closes, so SetAnswer still counts while the question is
            // up. A refusal also takes back an earlier grant. asking_ is cleared before the focus
            // returns, so code that runs on the focus change finds no question up.
            auto answer = answers_.find(asked);
            SetPermission(asked, answer == answers_.end() || answer->second);
            asking_.reset();
            question_.Hide();
            engine_.SetFocused(true);
        },
        dialogSeconds_);
}

engine::Status LocalDeviceBridge::StartActivity(const Intent& intent) {
    if (intent.action.empty()) return engine::Error{"device: an intent without an action"};
    activities_.push_back(intent);
    return engine::Status::Ok();
}

engine::Status LocalDeviceBridge::SendBroadcast(const Intent& intent) {
    if (intent.action.empty()) return engine::Error{"device: an intent without an action"};
    broadcasts_.push_back(intent);
    return engine::Status::Ok();
}

void LocalDeviceBridge::SetPermission(std::string_view permission, bool granted) {
    if (granted)
        granted_.emplace(permission);
    else if (auto it = granted_.find(permission); it != granted_.end())
        granted_.erase(it);
}

void LocalDeviceBridge::SetAnswer(std::string_view permission, bool grants) {
    answers_[std::string(permission)] = grants;
}

}  // namespace kits
