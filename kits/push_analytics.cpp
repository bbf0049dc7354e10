/*
 * Plays the push, sign-in and analytics service inside the process, with outcomes set by the
 * caller. Requests are posted to the dispatcher and answered when it runs them, while analytics
 * events are recorded at once. Some settings are read at the request and others only when the
 * answer is made, so a change during the delay may or may not show. Messages without a live
 * listener wait in held_, but tokens do not wait.
 */
#include "kits/push_analytics.h"

#include <algorithm>

#include "engine/core/log.h"

namespace kits {

LocalPushAnalytics::LocalPushAnalytics(engine::Engine& engine, LocalPushAnalyticsOptions options)
    : dispatcher_(Dispatcher::Of(engine)),
      dependencies_(options.dependencies),
      permissionGranted_(options.permissionGranted),
      nextUser_(std::move(options.user)),
      delaySeconds_(options.delaySeconds) {}

void LocalPushAnalytics::Later(std::function<void()> work) {
    dispatcher_.Post(scope_, std::move(work), delaySeconds_);
}

void LocalPushAnalytics::CheckDependencies(Callback<DependencyStatus> done) {
    // dependencies_ is read when the work runs, so a status set during the delay is the one
    // reported.
    Later([this, done = std::move(done)] { done(dependencies_); });
}

int LocalPushAnalytics::AddTokenListener(Callback<const std::string&> listener) {
    // Both listener lists draw from one counter, so an id is in one list at most and
    // RemoveListener can search both.
    const int id = nextListener_++;
    tokenListeners_.push_back({id, std::move(listener)});
    return id;
}

int LocalPushAnalytics::AddMessageListener(Callback<const PushMessage&> listener) {
    const int id = nextListener_++;
    // Added before the held messages are posted. If the listener is gone by delivery,
    // DeliverMessage puts them back in held_.
    messageListeners_.push_back({id, std::move(listener)});
    // One piece of work per message, so a listener that ends the kit stops the rest.
    for (PushMessage& m : std::exchange(held_, {}))
        Later([this, m = std::move(m)] { DeliverMessage(m); });
    return id;
}

void LocalPushAnalytics::RemoveListener(int id) {
    std::erase_if(tokenListeners_, [id](const auto& l) { return l.id == id; });
    std::erase_if(messageListeners_, [id](const auto& l) { return l.id == id; });
}

void LocalPushAnalytics::ReceiveMessage(PushMessage message) {
    // The calling thread only posts; the listeners and held_ are touched when the dispatcher runs
    // the work.
    dispatcher_.Post(scope_, [this, message = std::move(message)] { DeliverMessage(message); });
}

void LocalPushAnalytics::DeliverMessage(const PushMessage& message) {
    // Dead listeners go first, so a list of nothing else counts as empty and the message is held
    // instead of lost.
    std::erase_if(messageListeners_, [](const auto& l) { return !l.callback.live(); });
    if (messageListeners_.empty()) {
        held_.push_back(message);
        return;
    }
    // A copy: a listener may add or remove listeners while it runs.
    auto listeners = messageListeners_;
    // A listener removed during this loop is still in the copy.
    for (const auto& l : listeners)
        l.callback(message);
}

void LocalPushAnalytics::IssueToken(std::string token) {
    // Listeners are looked up when the work runs, so one added during the delay gets the token;
    // with none, the token is dropped.
    Later([this, token = std::move(token)] {
        std::erase_if(tokenListeners_, [](const auto& l) { return !l.callback.live(); });
        auto listeners = tokenListeners_;
        for (const auto& l : listeners)
            l.callback(token);
    });
}

void LocalPushAnalytics::RequestNotificationPermission(Callback<bool> done) {
    ++permissionRequests_;
    Later([this, done = std::move(done)] { done(permissionGranted_); });
}

void LocalPushAnalytics::SignInWithGamesServiceCode(std::string_view authCode,
                                                    Callback<const AuthResult&> done) {
    ++signInRequests_;
    // Fixed at the time of the call; an empty code fails whatever outcome was set.
    const AuthOutcome outcome = authCode.empty() ? AuthOutcome::Failed : signInOutcome_;
    // authCode is only a view and may not outlive the call, so just its emptiness is captured.
    Later([this, outcome, noCode = authCode.empty(), done = std::move(done)] {
        AuthResult result;
        result.outcome = outcome;
        if (outcome == AuthOutcome::Success) {
            // Set before done runs, so the callback already sees the new CurrentUser. A failed
            // sign-in leaves an earlier user in place.
            user_ = nextUser_;
            result.user = nextUser_;
        } else {
            result.error = noCode                              ? "no authorisation code"
                           : outcome == AuthOutcome::Cancelled ? "cancelled"
                                                               : "refused";
        }
        done(result);
    });
}

void LocalPushAnalytics::GetIdToken(bool /*forceRefresh*/, Callback<const TokenResult&> done) {
    Later([this, done = std::move(done)] {
        TokenResult result;
        // Checked when the work runs: a SignOut during the delay ends in this error, with outcome
        // left at Failed.
        if (!user_) {
            result.error = "nobody is signed in";
        } else {
            result.outcome = tokenOutcome_;
            // The counter moves only on success, so the tokens end in 1, 2, 3 without gaps.
            if (tokenOutcome_ == AuthOutcome::Success)
                result.token = "local-id-token-" + std::to_string(++tokensIssued_);
            else
                result.error = tokenOutcome_ == AuthOutcome::Cancelled ? "cancelled" : "refused";
        }
        done(result);
    });
}

void LocalPushAnalytics::Log(AnalyticsEvent event) {
    if (event.name.empty()) {
        engine::Log::Warning("analytics: an event without a name was dropped");
        return;
    }
    // One nameless parameter drops the whole event; an event with no parameters passes.
    if (std::any_of(event.parameters.begin(), event.parameters.end(),
                    [](const AnalyticsParameter& p) { return p.name.empty(); })) {
        engine::Log::Warning("analytics: event " + event.name + " has a parameter without a name; dropped");
        return;
    }
    events_.push_back(std::move(event));
}

}  // namespace kits
