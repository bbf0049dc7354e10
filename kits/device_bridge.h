#pragma once
// The bridge to the device's own services: runtime permissions (asking shows the system's question, which
// takes the input focus from the app until it closes), the app's package name, and intents handed to the
// system: a page to start (the app's page in the system settings) or a broadcast (asking the media
// scanner to index a new file).
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/result.h"
#include "kits/dispatcher.h"
#include "kits/local_overlay.h"

namespace kits {

struct Intent {
    std::string action;
    std::string data;  // an address ("package:...", "file://...")
    std::vector<std::string> categories;
    int flags = 0;
    bool operator==(const Intent&) const = default;
};

class DeviceBridge {
  public:
    virtual ~DeviceBridge() = default;

    virtual bool HasPermission(std::string_view permission) const = 0;
    // Shows the system's question, unless one is already up. The answer shows in HasPermission by the time
    // the app has the focus again.
    virtual void RequestPermission(std::string_view permission) = 0;
    virtual std::string PackageName() const = 0;
    // An error when the system has nothing that takes the intent.
    virtual engine::Status StartActivity(const Intent& intent) = 0;
    virtual engine::Status SendBroadcast(const Intent& intent) = 0;
};

// ---------------------------------------------------------------- in-process implementation

struct LocalDeviceBridgeOptions {
    std::string packageName = "local.app";
    double dialogSeconds = 0.0;  // how long the permission question stays up, on unscaled frame time
};

// Permissions are refused until granted; a question is answered by the steered answer for its permission
// (yes unless set otherwise). Every intent is taken and kept.
class LocalDeviceBridge final : public DeviceBridge {
  public:
    explicit LocalDeviceBridge(engine::Engine& engine, LocalDeviceBridgeOptions options = {});
    ~LocalDeviceBridge() override;

    bool HasPermission(std::string_view permission) const override;
    void RequestPermission(std::string_view permission) override;
    std::string PackageName() const override { return packageName_; }
    engine::Status StartActivity(const Intent& intent) override;
    engine::Status SendBroadcast(const Intent& intent) override;

    // ---- steering
    void SetPermission(std::string_view permission, bool granted);
    // What the player answers when asked for `permission`.
    void SetAnswer(std::string_view permission, bool grants);
    void SetDialogSeconds(double seconds) { dialogSeconds_ = seconds; }

    // ---- read back
    bool questionUp() const { return asking_.has_value(); }
    const std::vector<std::string>& questions() const { return questions_; }
    const std::vector<Intent>& activities() const { return activities_; }
    const std::vector<Intent>& broadcasts() const { return broadcasts_; }

  private:
    engine::Engine& engine_;
    Dispatcher& dispatcher_;
    Dispatcher::Scope scope_;
    std::string packageName_;
    double dialogSeconds_;
    std::set<std::string, std::less<>> granted_;
    std::map<std::string, bool, std::less<>> answers_;
    std::optional<std::string> asking_;
    LocalOverlayPanel question_;
    std::vector<std::string> questions_;
    std::vector<Intent> activities_;
    std::vector<Intent> broadcasts_;
};

}  // namespace kits
