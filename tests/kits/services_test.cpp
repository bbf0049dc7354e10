/*
 * Checks how an engine's service kits are chosen, replaced and steered by settings. Kits start in
 * process; a test can install its own or ask for fresh local ones, and whatever the replaced kit
 * still had to deliver is dropped. Results are posted and arrive when Step runs frames, so a test
 * makes its calls, steps, and then looks at what the callbacks recorded. The last tests cover the
 * choice between hub and relay for realtime and chat, which depends on the relay address and on
 * whether a test has already chosen the hub.
 */
#include "tests/kits/kit_fixture.h"

using kits::LocalServicesSettings;

namespace {

class ServicesTest : public kittest::KitTest {};

// A games service a test writes itself: it only counts calls.
struct FakeGames final : kits::GamesService {
    // Points to the test's own counter, because the service is handed over to Services and may be
    // destroyed while the test still reads the count.
    int* signIns;
    explicit FakeGames(int* s) : signIns(s) {}
    void Configure(const kits::GamesServiceConfig&) override {}
    // The callback is never called, so a test using this fake must not wait for a sign-in result.
    void Authenticate(kits::Callback<const kits::SignInResult&>) override { ++*signIns; }
    void SignOut() override {}
    bool IsAuthenticated() const override { return false; }
    std::string PlayerId() const override { return {}; }
    std::string PlayerName() const override { return {}; }
    std::string ServerAuthCode() const override { return {}; }
    void ReportScore(std::string_view, int64_t, kits::Callback<bool>) override {}
    void ShowLeaderboards() override {}
    void LoadFriends(kits::Callback<bool, const std::vector<kits::GamesFriend>&>) override {}
    void LoadPlayerStats(kits::Callback<bool, const kits::PlayerStats&>) override {}
    bool HasSavedGames() const override { return false; }
    void OpenSavedGame(std::string_view,
                       kits::Callback<kits::SavedGameStatus, const kits::SavedGame&>) override {}
    void CommitSavedGame(const kits::SavedGame&, const kits::SavedGameUpdate&, engine::ByteView,
                         kits::Callback<kits::SavedGameStatus, const kits::SavedGame&>) override {}
    void ReadSavedGame(const kits::SavedGame&,
                       kits::Callback<kits::SavedGameStatus, const engine::Bytes&>) override {}
    void DeleteSavedGame(const kits::SavedGame&) override {}
    void ShowSavedGamePicker(const kits::SavedGamePicker&,
                             kits::Callback<kits::PickerStatus, const kits::SavedGame&>) override {}
};

TEST_F(ServicesTest, EveryKitIsInProcessByDefault) {
    EXPECT_EQ(&kits::Services::Get(), &services());
    EXPECT_NE(services().localGamesService(), nullptr);
    EXPECT_NE(services().localSocialNetwork(), nullptr);
    EXPECT_NE(services().localPushAnalytics(), nullptr);
    EXPECT_NE(services().localAdvertising(), nullptr);
    EXPECT_NE(services().localShareSheet(), nullptr);
    EXPECT_NE(services().localNotifications(), nullptr);
    EXPECT_NE(services().localRatePrompt(), nullptr);
}

TEST_F(ServicesTest, ATestReplacesAKitAndNullPutsTheLocalOneBack) {
    int signIns = 0;
    services().SetGamesService(std::make_unique<FakeGames>(&signIns));
    // The local accessors return null while another implementation is installed, which is how
    // these tests tell which kind is in place.
    EXPECT_EQ(services().localGamesService(), nullptr);
    kits::Services::Get().gamesService().Authenticate({});
    EXPECT_EQ(signIns, 1);
    // Null does not leave the slot empty: a local kit is put there again, so gamesService() can
    // still be used.
    services().SetGamesService(nullptr);
    ASSERT_NE(services().localGamesService(), nullptr);
}

TEST_F(ServicesTest, WhatAReplacedKitHadPostedIsDropped) {
    bool called = false;
    services().gamesService().Authenticate([&](const kits::SignInResult&) { called = true; });
    services().pushAnalytics().CheckDependencies([&](kits::DependencyStatus) { called = true; });
    // Both results are still waiting here. Replacing the kits before the first Step means neither
    // callback runs, and the new games kit knows of no sign-in.
    services().UseLocal({});
    Step(3);
    EXPECT_FALSE(called);
    EXPECT_FALSE(services().gamesService().IsAuthenticated());
}

TEST_F(ServicesTest, AKitReplacedFromInsideItsOwnResultFinishesSafely) {
    int results = 0;
    services().gamesService().Authenticate([&](const kits::SignInResult&) {
        ++results;
        services().UseLocal({});  // the kit that is calling back is retired, not freed under it
    });
    // Goes to the same kit as the first, before any frame has run. The first result replaces that
    // kit, so this one never arrives and the count stays at 1.
    services().gamesService().Authenticate([&](const kits::SignInResult&) { ++results; });
    Step(2);
    EXPECT_EQ(results, 1);  // the second was the replaced kit's, so it was dropped

    // The same from a push listener with more messages waiting, and from the social dialog's hide notice.
    int messages = 0;
    // Both messages come in before there is a listener, so they are waiting when one is added. The
    // listener replaces the kits on the first it hears, and the other is dropped with the old kit.
    services().localPushAnalytics()->ReceiveMessage({{{"Gold", "1"}}, {}, {}, {}, {}});
    services().localPushAnalytics()->ReceiveMessage({{{"Gold", "2"}}, {}, {}, {}, {}});
    Step();
    services().pushAnalytics().AddMessageListener([&](const kits::PushMessage&) {
        ++messages;
        services().UseLocal({});
    });
    int notices = 0;
    bool loggedIn = false;
    // Lets the push listener run its UseLocal first. That call replaces the social network too, so
    // an Initialize made before this step would be lost with the old one.
    Step();
    services().socialNetwork().Initialize({}, [&](bool) {
        ++notices;
        services().UseLocal({});
    });
    services().socialNetwork().LogInWithReadPermissions(
        {}, [&](const kits::SocialLoginResult&) { loggedIn = true; });
    Step(2);
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(notices, 1);
    // The notice replaced the social network while the login was pending, so the login's result
    // was dropped.
    EXPECT_FALSE(loggedIn);
}

TEST_F(ServicesTest, SettingsAreReadFromTheLocalServicesObject) {
    struct Case {
        const char* json;
        bool ok;
        std::string playerName;
        bool signInSucceeds;
        bool keepOnDisk;
    };
    // Missing keys, unknown keys and an empty player name fall back to the defaults, so "" reads
    // as "Player". A wrong type, a negative dialogSeconds, or a localServices or root that is no
    // object fails the read.
    const Case cases[] = {
        {R"({"firstScene": "Boot"})", true, "Player", true, false},
        {R"({"localServices": {}})", true, "Player", true, false},
        {R"({"localServices": {"playerName": "Mira", "signInSucceeds": false}})", true, "Mira", false, false},
        {R"({"localServices": {"playerName": "", "keepSavedGamesOnDisk": true}})", true, "Player", true,
         true},
        {R"({"localServices": {"unknown": 1, "playerName": "Kai"}})", true, "Kai", true, false},
        {R"({"localServices": {"playerName": 5}})", false, "", false, false},
        {R"({"localServices": {"dialogSeconds": -1}})", false, "", false, false},
        {R"({"localServices": {"dialogSeconds": 1.5, "packageName": "a.b"}})", true, "Player", true, false},
        {R"({"localServices": "Mira"})", false, "", false, false},
        {R"([1, 2])", false, "", false, false},
    };
    for (const Case& c : cases) {
        auto json = engine::ParseJson(c.json);
        // Every text here is valid JSON, even the array, so a failure below comes from reading the
        // settings and not from the parser.
        ASSERT_TRUE(json) << c.json;
        auto read = LocalServicesSettings::FromSettings(*json);
        ASSERT_EQ(read.ok(), c.ok) << c.json;
        if (!c.ok) {
            EXPECT_FALSE(read.error().message.empty());
            // A failed read holds no settings, so the comparisons below must not touch it.
            continue;
        }
        EXPECT_EQ(read->playerName, c.playerName) << c.json;
        EXPECT_EQ(read->signInSucceeds, c.signInSucceeds) << c.json;
        EXPECT_EQ(read->keepSavedGamesOnDisk, c.keepOnDisk) << c.json;
    }
}

TEST_F(ServicesTest, TheSettingsSteerTheLocalKits) {
    LocalServicesSettings s;
    s.playerName = "Mira";
    s.signInSucceeds = false;
    services().UseLocal(s);
    // Optional, so that a result that never came (empty) is not mistaken for a sign-in that failed
    // (false).
    std::optional<bool> ok;
    services().gamesService().Authenticate([&](const kits::SignInResult& r) { ok = r.success; });
    Step();
    EXPECT_EQ(ok, false);
    // Changes the running kit without replacing it, so the player name from the settings still
    // holds for the second sign-in.
    services().localGamesService()->SetSignInSucceeds(true);
    services().gamesService().Authenticate({});
    Step();
    EXPECT_EQ(services().gamesService().PlayerName(), "Mira");
}

}  // namespace

namespace {

TEST(ServicesRealtimeForm, TheSettingsRelayPicksTheKitsOverItAndTheHubWhenEmptyOrChosen) {
    // Uses an engine of its own, because the fixture's services keep the hub whatever relay is
    // named, and here the settings must be able to move the kits.
    engine::Engine engine(testsupport::DefaultTestConfig());
    engine::Engine::CurrentScope scope(engine);
    kits::Services& s = kits::Services::Of(engine);
    EXPECT_NE(s.localRealtime(), nullptr);  // the hub until the settings name a relay
    EXPECT_NE(s.localChat(), nullptr);

    kits::RealtimeSettings settings;
    settings.appIdRealtime = "rt";
    settings.relay = "127.0.0.1:9";
    s.SetRealtimeSettings(settings);
    // No Connect is called: the address alone decides which kits are installed.
    ASSERT_NE(s.relayRealtime(), nullptr);
    EXPECT_NE(s.relayChat(), nullptr);
    EXPECT_EQ(s.realtime().settings().appIdRealtime, "rt");
    kits::Realtime* kit = &s.realtime();
    s.SetRealtimeSettings(settings);  // the same relay: the same kit
    // Rebuilding for an unchanged address would leave callers with a reference to a replaced kit.
    EXPECT_EQ(&s.realtime(), kit);

    settings.relay.clear();
    s.SetRealtimeSettings(settings);
    EXPECT_NE(s.localRealtime(), nullptr);
    EXPECT_NE(s.localChat(), nullptr);

    s.UseRelay("127.0.0.1:10");
    EXPECT_NE(s.relayRealtime(), nullptr);
    // UseRelay also writes its address into the settings, so the two agree afterwards.
    EXPECT_EQ(s.realtimeSettings().relay, "127.0.0.1:10");

    // Once a test chose the hub, the settings' relay no longer moves the kits.
    s.UseHub(nullptr, false);
    settings.relay = "127.0.0.1:9";
    // The same address that switched to the relay kits earlier now leaves the hub in place.
    s.SetRealtimeSettings(settings);
    EXPECT_NE(s.localRealtime(), nullptr);
}

TEST_F(ServicesTest, TheTestDriverKeepsTheHubWhateverRelayTheGamesSettingsName) {
    kits::RealtimeSettings settings;  // the default relay address
    // An empty relay would pick the hub anyway, and the checks below would then prove nothing.
    ASSERT_FALSE(settings.relay.empty());
    services().SetRealtimeSettings(settings);
    EXPECT_NE(services().localRealtime(), nullptr);
    EXPECT_NE(services().localChat(), nullptr);
}

}  // namespace
