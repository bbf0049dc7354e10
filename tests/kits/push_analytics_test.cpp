/*
 * Drives the push, analytics and sign-in interface and checks what it records, delivers or
 * answers. Each test works on two sides of one service: it steers the local implementation or
 * feeds it a message or token, makes requests through the public interface, then steps the engine.
 * Answers and deliveries are expected from a later frame, so a test looks for nothing straight
 * after the request and for the result after a step. Logged events are the exception: they can be
 * read back without a step.
 */
#include <thread>

#include "tests/kits/kit_fixture.h"

using kits::AnalyticsEvent;
using kits::AnalyticsParameter;
using kits::AuthOutcome;
using kits::AuthResult;
using kits::Callback;
using kits::DependencyStatus;
using kits::PushMessage;
using Pairs = std::vector<std::pair<std::string, std::string>>;
namespace analytics = kits::analytics;

namespace {

class PushAnalyticsTest : public kittest::KitTest {
  protected:
    kits::PushAnalytics& push() { return services().pushAnalytics(); }
    // Dereferenced without a check, so every test here needs the local implementation to be in
    // place.
    kits::LocalPushAnalytics& local() { return *services().localPushAnalytics(); }

    // The data is a vector of pairs rather than a map, so a message keeps the order its keys were
    // written in.
    static PushMessage Message(Pairs data) {
        PushMessage m;
        m.data = std::move(data);
        return m;
    }
};

// ---------------------------------------------------------------- analytics

TEST_F(PushAnalyticsTest, EventsAreRecordedInOrderWithTheirParameters) {
    // As the game sends them: custom events with one parameter, currency and level events with two or three.
    push().LogEvent("MainMenu", "Shop", "Spell");
    push().LogEvent("Adventure", "Stage", int64_t{12});
    // A plain int goes in here and is expected back as int64_t 7, while the parameter's name "3"
    // remains text although it is a digit.
    push().LogEvent("StageBattle Win", "3", 7);
    push().LogEvent(analytics::kEarnVirtualCurrency,
                    {{std::string(analytics::kValue), int64_t{100}},
                     {std::string(analytics::kVirtualCurrencyName), std::string("Gem")}});
    push().LogEvent(analytics::kSpendVirtualCurrency,
                    {{std::string(analytics::kItemName), std::string("스킬 사용")},
                     {std::string(analytics::kValue), int64_t{-30}},
                     {std::string(analytics::kVirtualCurrencyName), std::string("SoulStone")}});
    push().LogEvent(analytics::kLevelUp, {{std::string(analytics::kCharacter), std::string("SheepFarmer")},
                                          {std::string(analytics::kLevel), int64_t{4}}});

    // The names are spelled out here instead of reusing the constants, so a change to a constant's
    // text fails the comparison.
    const std::vector<AnalyticsEvent> expected = {
        {"MainMenu", {{"Shop", std::string("Spell")}}},
        {"Adventure", {{"Stage", int64_t{12}}}},
        {"StageBattle Win", {{"3", int64_t{7}}}},
        {"EarnVirtualCurrency", {{"Value", int64_t{100}}, {"VirtualCurrencyName", std::string("Gem")}}},
        {"SpendVirtualCurrency",
         {{"ItemName", std::string("스킬 사용")},
          {"Value", int64_t{-30}},
          {"VirtualCurrencyName", std::string("SoulStone")}}},
        {"LevelUp", {{"Character", std::string("SheepFarmer")}, {"Level", int64_t{4}}}},
    };
    EXPECT_EQ(local().events(), expected);
    // A whole-number value stays a number, never its text.
    EXPECT_TRUE(std::holds_alternative<int64_t>(local().events()[2].parameters[0].value));
}

TEST_F(PushAnalyticsTest, EventsWithoutNamesAreDroppedWithAWarning) {
    std::vector<std::string> warnings;
    // The sink writes to a local vector, and the engine belongs to the fixture and outlives it.
    // The sink is therefore taken off again before the first ASSERT, which could leave the test
    // early.
    engine().SetLogSink([&](engine::LogLevel level, std::string_view text) {
        if (level == engine::LogLevel::Warning) warnings.emplace_back(text);
    });
    push().LogEvent("", "Stage", int64_t{1});
    push().LogEvent("Adventure", "", int64_t{1});
    push().LogEvent("Adventure", "Stage", int64_t{2});
    engine().SetLogSink({});
    // Of the three calls, one lacks the event name and one the parameter name. Only the last is
    // kept, with value 2, and each dropped call gives one warning.
    ASSERT_EQ(local().events().size(), 1u);
    EXPECT_EQ(local().events()[0].parameters[0].value, kits::AnalyticsValue(int64_t{2}));
    EXPECT_EQ(warnings.size(), 2u);
}

// ---------------------------------------------------------------- dependencies, permission

TEST_F(PushAnalyticsTest, TheDependencyCheckReportsTheSteeredStatusInALaterFrame) {
    for (DependencyStatus status :
         {DependencyStatus::Available, DependencyStatus::UnavailableMissing,
          DependencyStatus::UnavailableUpdateRequired, DependencyStatus::UnavailableOther}) {
        local().SetDependencyStatus(status);
        // Empty until the callback runs, which tells "no answer yet" apart from every status,
        // Available included.
        std::optional<DependencyStatus> got;
        push().CheckDependencies([&](DependencyStatus s) { got = s; });
        EXPECT_FALSE(got);
        Step();
        EXPECT_EQ(got, status);
    }
}

TEST_F(PushAnalyticsTest, ThePermissionAnswerIsSteered) {
    for (bool granted : {true, false}) {
        local().SetPermissionGranted(granted);
        std::optional<bool> got;
        push().RequestNotificationPermission([&](bool g) { got = g; });
        Step();
        EXPECT_EQ(got, granted);
    }
    // One request for each pass of the loop: a refusal counts as much as a grant.
    EXPECT_EQ(local().permissionRequests(), 2);
}

// ---------------------------------------------------------------- push messages

TEST_F(PushAnalyticsTest, AMessageReachesEveryListenerInALaterFrameWithItsDataInOrder) {
    std::vector<std::string> log;
    const int first = push().AddMessageListener([&](const PushMessage& m) {
        EXPECT_TRUE(OnMainThread());
        for (const auto& [k, v] : m.data)
            log.push_back("1:" + k + "=" + v);
    });
    push().AddMessageListener(
        [&](const PushMessage& m) { log.push_back("2:" + std::to_string(m.data.size())); });
    local().ReceiveMessage(Message({{"Ticket", "2"}, {"Gold", "500"}, {"title", "Hi"}}));
    EXPECT_TRUE(log.empty());
    Step();
    // The first listener gets through all three pairs before the second runs, and the second logs
    // only the number of pairs, hence "2:3" at the end.
    EXPECT_EQ(log, (std::vector<std::string>{"1:Ticket=2", "1:Gold=500", "1:title=Hi", "2:3"}));

    log.clear();
    push().RemoveListener(first);
    local().ReceiveMessage(Message({{"Gem", "100"}}));
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"2:1"}));
}

TEST_F(PushAnalyticsTest, AMessageWithNobodyListeningWaitsForTheFirstListener) {
    local().ReceiveMessage(Message({{"Gold", "1"}}));
    local().ReceiveMessage(Message({{"Gold", "2"}}));
    // Several frames pass with no listener, to show that waiting messages outlast more than the
    // frame they came in.
    Step(3);
    std::vector<std::string> got;
    push().AddMessageListener([&](const PushMessage& m) { got.push_back(m.data[0].second); });
    EXPECT_TRUE(got.empty());  // not inside the subscribe call
    Step();
    // One step hands over the whole backlog, oldest first.
    EXPECT_EQ(got, (std::vector<std::string>{"1", "2"}));
}

TEST_F(PushAnalyticsTest, AMessageFromAnotherThreadArrivesOnTheMainThread) {
    std::thread::id deliveredOn;
    push().AddMessageListener([&](const PushMessage&) { deliveredOn = std::this_thread::get_id(); });
    std::thread service([&] { local().ReceiveMessage(Message({{"Body", "text"}})); });
    // Joining before the step makes sure the message has been handed in when the frame runs. If
    // nothing were delivered, deliveredOn would keep its default id, which matches no running
    // thread, and the check would fail.
    service.join();
    Step();
    EXPECT_EQ(deliveredOn, mainThread);
}

TEST_F(PushAnalyticsTest, AListenerWhoseOwnerIsGoneGetsNothing) {
    kittest::Receiver* r = NewReceiver();
    int calls = 0;
    // The receiver passed first is the callback's owner. The body also uses it, so a call after
    // its destruction would touch an object that is gone.
    push().AddMessageListener(Callback<const PushMessage&>(r, [&calls, r](const PushMessage&) {
        ++calls;
        r->name();
    }));
    local().ReceiveMessage(Message({{"Gold", "1"}}));
    // Destroyed after the message came in but before the frame that would deliver it, so the owner
    // has to be checked at delivery, not only on arrival.
    engine::Destroy(r->gameObject());
    Step(2);
    EXPECT_EQ(calls, 0);
    // The message is held for the next live listener rather than lost.
    int later = 0;
    push().AddMessageListener([&](const PushMessage&) { ++later; });
    Step();
    EXPECT_EQ(later, 1);
}

TEST_F(PushAnalyticsTest, NewTokensReachTheTokenListeners) {
    std::vector<std::string> tokens;
    push().AddTokenListener([&](const std::string& t) { tokens.push_back(t); });
    local().IssueToken("token-a");
    Step();
    EXPECT_EQ(tokens, (std::vector<std::string>{"token-a"}));
    // Registration is on until switched off, and the switch can be read back at once, without a
    // step.
    EXPECT_TRUE(push().TokenRegistrationOnInit());
    push().SetTokenRegistrationOnInit(false);
    EXPECT_FALSE(push().TokenRegistrationOnInit());
}

// ---------------------------------------------------------------- authentication

TEST_F(PushAnalyticsTest, SignInWithTheGamesServiceCodeIsSteered) {
    struct Case {
        std::string code;
        AuthOutcome steered;
        AuthOutcome expected;
    };
    // The last row is why steered and expected are separate: an empty code fails even though
    // Success was steered.
    const Case cases[] = {
        {"local-code-1", AuthOutcome::Success, AuthOutcome::Success},
        {"local-code-2", AuthOutcome::Cancelled, AuthOutcome::Cancelled},
        {"local-code-3", AuthOutcome::Failed, AuthOutcome::Failed},
        {"", AuthOutcome::Success, AuthOutcome::Failed},  // no code, no sign-in
    };
    for (const Case& c : cases) {
        // The engine is shared by all rows. Without this, the user signed in by the first row
        // would still be there in the second, and the check before the step would fail.
        push().SignOut();
        local().SetSignInOutcome(c.steered);
        std::optional<AuthResult> got;
        push().SignInWithGamesServiceCode(c.code, [&](const AuthResult& r) { got = r; });
        EXPECT_FALSE(push().CurrentUser());
        Step();
        // Stops the test here if no answer came, since the lines below dereference it.
        ASSERT_TRUE(got);
        EXPECT_EQ(got->outcome, c.expected);
        EXPECT_EQ(push().CurrentUser().has_value(), c.expected == AuthOutcome::Success);
        EXPECT_EQ(got->user.displayName, c.expected == AuthOutcome::Success ? "Player" : "");
    }
}

TEST_F(PushAnalyticsTest, AnIdTokenNeedsASignedInUser) {
    std::optional<kits::TokenResult> got;
    auto ask = [&] {
        push().GetIdToken(true, [&](const kits::TokenResult& r) { got = r; });
        Step();
    };
    ask();
    EXPECT_EQ(got->outcome, AuthOutcome::Failed);
    // No callback is given, yet the sign-in still takes effect in the next frame. The outcome is
    // not steered, so this relies on success being the default.
    push().SignInWithGamesServiceCode("code", {});
    Step();
    ask();
    EXPECT_EQ(got->outcome, AuthOutcome::Success);
    EXPECT_FALSE(got->token.empty());
    // The user is still signed in, so this result comes from the steered outcome and not from a
    // missing user as in the first request.
    local().SetTokenOutcome(AuthOutcome::Cancelled);
    ask();
    EXPECT_EQ(got->outcome, AuthOutcome::Cancelled);
    EXPECT_TRUE(got->token.empty());
}

}  // namespace
