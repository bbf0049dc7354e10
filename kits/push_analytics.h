#pragma once
// The push-messaging, authentication and analytics client: a dependency check, push tokens and message
// data, the notification permission, sign-in with a games-service authorisation code, identity tokens, and
// analytics events by name with named parameters. Results and messages reach the game on the main thread in
// a later frame; analytics events are fire-and-forget.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/engine.h"
#include "kits/callback.h"
#include "kits/dispatcher.h"

namespace kits {

enum class DependencyStatus { Available, UnavailableMissing, UnavailableUpdateRequired, UnavailableOther };

struct PushNotification {
    std::string title;
    std::string body;
};

struct PushMessage {
    // Key and value texts in the order the message carries them.
    std::vector<std::pair<std::string, std::string>> data;
    std::optional<PushNotification> notification;  // what the system tray shows
    std::string from;
    std::string link;
    // The service's id of the message, the same when it delivers one message again; may be empty.
    std::string messageId;
};

enum class AuthOutcome { Success, Cancelled, Failed };

struct AuthUser {
    std::string id;
    std::string displayName;
};

struct AuthResult {
    AuthOutcome outcome = AuthOutcome::Failed;
    AuthUser user;  // on success
    std::string error;
};

struct TokenResult {
    AuthOutcome outcome = AuthOutcome::Failed;
    std::string token;  // a secret: never log it
    std::string error;
};

using AnalyticsValue = std::variant<int64_t, std::string>;

struct AnalyticsParameter {
    std::string name;
    AnalyticsValue value;
    bool operator==(const AnalyticsParameter&) const = default;
};

struct AnalyticsEvent {
    std::string name;
    std::vector<AnalyticsParameter> parameters;
    bool operator==(const AnalyticsEvent&) const = default;
};

// The service's standard events and parameters; the game's own events use names of its choosing.
namespace analytics {
inline constexpr std::string_view kEarnVirtualCurrency = "EarnVirtualCurrency";
inline constexpr std::string_view kSpendVirtualCurrency = "SpendVirtualCurrency";
inline constexpr std::string_view kLevelUp = "LevelUp";
inline constexpr std::string_view kValue = "Value";
inline constexpr std::string_view kVirtualCurrencyName = "VirtualCurrencyName";
inline constexpr std::string_view kItemName = "ItemName";
inline constexpr std::string_view kCharacter = "Character";
inline constexpr std::string_view kLevel = "Level";
}  // namespace analytics

class PushAnalytics {
  public:
    virtual ~PushAnalytics() = default;

    virtual void CheckDependencies(Callback<DependencyStatus> done) = 0;

    // ---- messaging: listeners stay until removed (or until their owner is gone)
    virtual int AddTokenListener(Callback<const std::string&> listener) = 0;
    virtual int AddMessageListener(Callback<const PushMessage&> listener) = 0;
    virtual void RemoveListener(int id) = 0;
    virtual void RequestNotificationPermission(Callback<bool> done) = 0;
    virtual bool TokenRegistrationOnInit() const = 0;
    virtual void SetTokenRegistrationOnInit(bool enabled) = 0;

    // ---- authentication
    virtual void SignInWithGamesServiceCode(std::string_view authCode, Callback<const AuthResult&> done) = 0;
    virtual std::optional<AuthUser> CurrentUser() const = 0;
    virtual void GetIdToken(bool forceRefresh, Callback<const TokenResult&> done) = 0;
    virtual void SignOut() = 0;

    // ---- analytics
    virtual void Log(AnalyticsEvent event) = 0;
    void LogEvent(std::string_view name, std::string_view parameter, std::string_view value) {
        Log({std::string(name), {{std::string(parameter), std::string(value)}}});
    }
    void LogEvent(std::string_view name, std::string_view parameter, int64_t value) {
        Log({std::string(name), {{std::string(parameter), value}}});
    }
    void LogEvent(std::string_view name, std::vector<AnalyticsParameter> parameters) {
        Log({std::string(name), std::move(parameters)});
    }
};

// ---------------------------------------------------------------- in-process implementation

struct LocalPushAnalyticsOptions {
    DependencyStatus dependencies = DependencyStatus::Available;
    bool permissionGranted = true;
    AuthUser user{"local-user", "Player"};
    double delaySeconds = 0.0;  // how long each result takes, on unscaled frame time
};

class LocalPushAnalytics final : public PushAnalytics {
  public:
    explicit LocalPushAnalytics(engine::Engine& engine, LocalPushAnalyticsOptions options = {});

    void CheckDependencies(Callback<DependencyStatus> done) override;
    int AddTokenListener(Callback<const std::string&> listener) override;
    int AddMessageListener(Callback<const PushMessage&> listener) override;
    void RemoveListener(int id) override;
    void RequestNotificationPermission(Callback<bool> done) override;
    bool TokenRegistrationOnInit() const override { return tokenOnInit_; }
    void SetTokenRegistrationOnInit(bool enabled) override { tokenOnInit_ = enabled; }
    void SignInWithGamesServiceCode(std::string_view authCode, Callback<const AuthResult&> done) override;
    std::optional<AuthUser> CurrentUser() const override { return user_; }
    void GetIdToken(bool forceRefresh, Callback<const TokenResult&> done) override;
    void SignOut() override { user_.reset(); }
    // An event without a name, or with a parameter without one, is dropped with a warning.
    void Log(AnalyticsEvent event) override;

    // ---- steering
    void SetDependencyStatus(DependencyStatus status) { dependencies_ = status; }
    void SetPermissionGranted(bool granted) { permissionGranted_ = granted; }
    void SetSignInOutcome(AuthOutcome outcome) { signInOutcome_ = outcome; }
    void SetUser(AuthUser user) { nextUser_ = std::move(user); }
    void SetTokenOutcome(AuthOutcome outcome) { tokenOutcome_ = outcome; }
    // A message as the service would push it; callable from any thread. It reaches the message listeners
    // in a later frame; one that arrives while nobody listens waits for the first listener.
    void ReceiveMessage(PushMessage message);
    // A new push token for the token listeners.
    void IssueToken(std::string token);

    // ---- read back
    const std::vector<AnalyticsEvent>& events() const { return events_; }
    void ClearEvents() { events_.clear(); }
    int permissionRequests() const { return permissionRequests_; }
    // How many sign-ins were asked for; the codes are not kept.
    int signInRequests() const { return signInRequests_; }

  private:
    template <class L>
    struct Listener {
        int id;
        L callback;
    };
    void Later(std::function<void()> work);
    void DeliverMessage(const PushMessage& message);

    Dispatcher& dispatcher_;
    Dispatcher::Scope scope_;
    DependencyStatus dependencies_;
    bool permissionGranted_;
    AuthUser nextUser_;
    double delaySeconds_;
    AuthOutcome signInOutcome_ = AuthOutcome::Success;
    AuthOutcome tokenOutcome_ = AuthOutcome::Success;
    bool tokenOnInit_ = true;
    std::optional<AuthUser> user_;
    int nextListener_ = 1;
    std::vector<Listener<Callback<const std::string&>>> tokenListeners_;
    std::vector<Listener<Callback<const PushMessage&>>> messageListeners_;
    std::vector<PushMessage> held_;  // arrived while nobody listened
    std::vector<AnalyticsEvent> events_;
    int permissionRequests_ = 0;
    int signInRequests_ = 0;
    int tokensIssued_ = 0;
};

}  // namespace kits
