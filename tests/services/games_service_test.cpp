// The games-service adapter: the start-up sign-in and what it hands on, leaderboards, and the cloud copy of
// the save file (results, conflicts, requests waiting for a sign-in, the title's restore).
#include <gtest/gtest.h>

#include "app/title_scene.h"
#include "engine/storage/app_folders.h"
#include "engine/storage/settings.h"
#include "foundation/game_hooks.h"
#include "foundation/game_manager.h"
#include "screens/box_data.h"
#include "screens/setting_manager.h"
#include "tests/services/services_fixture.h"

using servicestest::ServicesGame;

namespace {

// A save file of another device, as its cloud copy holds it.
engine::Bytes CloudCopy(int gold) {
    // The save is JSON within JSON: each of the four members is a string that holds an object of
    // its own. For 900 gold the "int" member is the text {"PlayerGold":900}. The whole is then
    // encrypted as text.
    engine::OrderedJson outer;
    outer["string"] = R"({"StageMode":"MainMenu"})";
    outer["int"] = R"({"PlayerGold":)" + std::to_string(gold) + "}";
    outer["float"] = "{}";
    outer["bool"] = "{}";
    // Tests compare files with a fresh CloudCopy(900), so encrypting the same text must give the
    // same bytes each time.
    const std::string text = *GameManager::Encrypt(engine::DumpJson(outer));
    return engine::Bytes(text.begin(), text.end());
}

GPGManager& Adapter() {
    return *GPGManager::instance();
}

// True once the start-up sign-in has ended, whether well or badly: loginState is 0 before, 1 after
// a success and -1 after a failure. Tests that need a success must check for 1, and after a
// sign-out IsLogin is the one to ask.
bool SignedIn() {
    return Adapter().loginState != 0;
}

// Both flags count because operations differ: a save or load raises both, while the list of saved
// games raises only isSaving.
bool Idle() {
    return !Adapter().isSaving && !Adapter().isConnecting;
}

// Empty when there is no file, so a test can tell a missing file from an empty one and compare
// directly with CloudCopy or the stored bytes.
std::optional<engine::Bytes> LocalFile() {
    auto bytes = engine::ReadFile(SaveFilePath());
    return bytes ? std::optional<engine::Bytes>(*bytes) : std::nullopt;
}

}  // namespace

TEST(GPGManager, TheStartUpSignInHandsTheCodeOnOnceAndLaterSignInsLeaveThePushClientAlone) {
    ServicesGame game;
    std::vector<std::string> logged;
    // Installed before the game starts, so the sign-in's own lines are caught too. The loop at the
    // end checks that no line contains the sign-in code.
    game.engine().SetLogSink([&](engine::LogLevel, std::string_view m) { logged.emplace_back(m); });
    game.Start();
    // The sign-in is not finished within Start; its result arrives in a later frame.
    EXPECT_EQ(Adapter().loginState, 0);
    ASSERT_TRUE(game.StepUntil(SignedIn));
    EXPECT_EQ(Adapter().loginState, 1);
    EXPECT_TRUE(Adapter().isGooglePlayGamesLogin);
    EXPECT_EQ(GPGManager::userName(), "Player");
    EXPECT_EQ(Adapter().userID, "local-player");
    EXPECT_EQ(ServicesGame::player().NickName(), "Player");
    // The push client signs in after the games service has, with a result of its own, so this
    // needs a second wait.
    ASSERT_TRUE(game.StepUntil([] { return !FirebaseManager::instance()->userId.empty(); }));
    EXPECT_EQ(ServicesGame::push().signInRequests(), 1);
    EXPECT_EQ(FirebaseManager::userName(), "Player");
    EXPECT_EQ(ServicesGame::games().config().requestServerAuthCode, true);
    EXPECT_EQ(ServicesGame::games().config().enableSavedGames, true);

    // Signed out: the fields stay, the service says no, and scores go nowhere.
    Adapter().GoogleLogout();
    EXPECT_EQ(Adapter().loginState, 1);
    EXPECT_FALSE(GPGManager::IsLogin());
    // Without a signed-in user the nickname falls back to a fixed word followed by the player's
    // id.
    EXPECT_EQ(ServicesGame::player().NickName(), "Vaelkin" + ServicesGame::player().UserID());
    Adapter().PostLeaderboard("best-idle-stage", 3);
    Adapter().ShowLeaderboard();
    game.Step(3);
    EXPECT_TRUE(ServicesGame::games().scores().empty());
    EXPECT_EQ(ServicesGame::games().leaderboardScreens(), 0);

    // The settings window's sign-in: signed in again, the push client is not asked again.
    Adapter().GoogleLogin();
    // Waits on IsLogin because loginState has stayed at 1 since the first sign-in and would end
    // the wait at once.
    ASSERT_TRUE(game.StepUntil([] { return GPGManager::IsLogin(); }));
    game.Step(2);
    EXPECT_EQ(ServicesGame::push().signInRequests(), 1);
    Adapter().PostLeaderboard("best-idle-stage", 4);
    Adapter().ShowLeaderboard();
    game.Step(2);
    // Only the second score is there: the one posted while signed out was dropped, not kept for
    // later.
    ASSERT_EQ(ServicesGame::games().scores().size(), 1u);
    EXPECT_EQ(ServicesGame::games().scores()[0].score, 4);
    EXPECT_EQ(ServicesGame::games().leaderboardScreens(), 1);
    for (const std::string& line : logged)
        EXPECT_EQ(line.find("local-code-"), std::string::npos) << line;
}

TEST(GPGManager, AFailedStartUpSignInIsNotRetriedAndALaterOneDoesNotSignThePushClientIn) {
    ServicesGame game;
    // The failure is set up inside Start's callback, so that it is in place before the start-up
    // sign-in runs.
    game.Start([] { ServicesGame::games().SetSignInSucceeds(false); });
    ASSERT_TRUE(game.StepUntil(SignedIn));
    EXPECT_EQ(Adapter().loginState, -1);
    EXPECT_FALSE(Adapter().isGooglePlayGamesLogin);
    // Enough frames for a retry to show up in the number of attempts, which must stay at 1.
    game.Step(60);
    EXPECT_EQ(ServicesGame::games().signInAttempts(), 1);

    ServicesGame::games().SetSignInSucceeds(true);
    Adapter().GoogleLogin();
    ASSERT_TRUE(game.StepUntil([] { return Adapter().loginState == 1; }));
    game.Step(3);
    // Handing on to the push client belongs to the start-up sign-in alone. Once that has failed, a
    // later success still changes loginState to 1 but asks for nothing.
    EXPECT_EQ(ServicesGame::push().signInRequests(), 0);
}

TEST(GPGManager, ALaterCopyRemovesItselfAndTheFirstStays) {
    ServicesGame game;
    game.Start();
    engine::Ref<GPGManager> first(GPGManager::instance());
    // Builds a second set of adapters beside the running one, as happens when the scene that makes
    // them is entered again.
    BuildServiceAdapters(true);
    // The extra copies are gone after these frames, which the counts below rely on.
    game.Step(2);
    EXPECT_EQ(GPGManager::instance(), first.get());
    EXPECT_EQ(engine::FindObjectsOfType<GPGManager>().size(), 1u);
    EXPECT_EQ(engine::FindObjectsOfType<FirebaseManager>().size(), 1u);
    EXPECT_EQ(engine::FindObjectsOfType<FacebookManager>().size(), 1u);
    EXPECT_EQ(engine::FindObjectsOfType<ADManager>().size(), 1u);
    EXPECT_EQ(engine::FindObjectsOfType<NotificationManager>().size(), 1u);
    // The removed copy must not have started a sign-in of its own before it went.
    EXPECT_EQ(ServicesGame::games().signInAttempts(), 1);
}

TEST(CloudSave, ResultsEndTheBusyStateAndShowWhatHappened) {
    using Op = kits::LocalGamesService::Operation;
    struct Case {
        const char* name;
        bool save;          // else a load
        const char* setup;  // "open", "read", "write": that operation fails; "empty", "garbage", "copy":
                            // the cloud holds nothing, unreadable bytes, another device's save
        int talk;           // the event asked for
        bool fileReplaced;  // the local file holds the cloud's bytes
    };
    // The expected events are 23 for a finished save, 24 for a failed write and 25 for a copy that
    // was loaded. An open that fails asks for nothing, even for a save, and neither does any
    // failed or unusable load.
    const Case cases[] = {
        {"save", true, "", 23, false},
        {"save, the open fails", true, "open", 0, false},
        {"save, the write fails", true, "write", 24, false},
        {"load", false, "copy", 25, true},
        {"load, the open fails", false, "open+copy", 0, false},
        {"load, the read fails", false, "read+copy", 0, false},
        {"load of a slot never written", false, "empty", 0, false},
        {"load of bytes that are no save", false, "garbage", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServicesGame game;
        game.Start();
        ASSERT_TRUE(game.StepUntil(SignedIn));
        kits::LocalGamesService& games = ServicesGame::games();
        const std::string setup = c.setup;
        // A search instead of a comparison, because setups can be combined: "open+copy" puts a
        // copy in the cloud and also makes the open fail. The failures are set after the sign-in.
        if (setup.find("open") != std::string::npos) games.SetFails(Op::OpenSavedGame, true);
        if (setup.find("read") != std::string::npos) games.SetFails(Op::ReadSavedGame, true);
        if (setup == "write") games.SetFails(Op::CommitSavedGame, true);
        // The slot has no other copy yet, so this one is what a load finds.
        if (setup.find("copy") != std::string::npos)
            games.AddConflictingCopy(GPGManager::kSavedGameName, CloudCopy(900), std::chrono::hours(1));
        if (setup == "garbage")
            games.AddConflictingCopy(GPGManager::kSavedGameName, engine::AsBytes("not a save"),
                                     std::chrono::hours(1));
        // A local file of this device's own, which only a readable cloud copy replaces.
        ASSERT_TRUE(engine::WriteFileAtomic(SaveFilePath(), std::string_view("local")));

        if (c.save)
            Adapter().SaveCloud();
        else
            EXPECT_TRUE(Adapter().LoadCloud());
        // Both flags rise inside the call itself, before any frame, so a second request in the
        // same frame is already refused.
        EXPECT_TRUE(Adapter().isSaving);
        EXPECT_TRUE(Adapter().isConnecting);
        ASSERT_TRUE(game.StepUntil(Idle));
        EXPECT_EQ(ServicesGame::talkAsked(), c.talk);
        // A readable copy replaces the local file byte for byte. After any other load the file
        // must still hold "local", so unreadable bytes are rejected before anything is written.
        if (c.fileReplaced)
            EXPECT_EQ(LocalFile(), CloudCopy(900));
        else if (!c.save)
            EXPECT_EQ(engine::AsText(*LocalFile()), "local");
        if (c.save && c.talk == 23) {
            const auto* stored = games.Stored(GPGManager::kSavedGameName);
            ASSERT_NE(stored, nullptr);
            EXPECT_EQ(std::optional<engine::Bytes>(stored->data), LocalFile());  // the export just written
            EXPECT_EQ(stored->meta.description.rfind("Saved game at ", 0), 0u);
        }
        // A load stops at the file. Values reach the preferences only when the player accepts the
        // restore.
        if (!c.save) EXPECT_FALSE(engine::Prefs::Encrypted().HasKey("PlayerGold"));  // nothing imported
    }
}

TEST(CloudSave, WithoutASavedGameClientAnOpenClearsTheFlagsAtOnce) {
    ServicesGame game;
    game.Start();
    ASSERT_TRUE(game.StepUntil(SignedIn));
    // Takes saved games away after the sign-in, so the open has no client to call although the
    // player counts as signed in.
    ServicesGame::games().Configure({});  // no saved games
    Adapter().SaveCloud();
    // Checked without a step: no result will ever come to clear the flags, so the call has to do
    // it itself or later requests would be refused for good.
    EXPECT_TRUE(Idle());
    // The answer is true although nothing was loaded, so it cannot be read as a success.
    EXPECT_TRUE(Adapter().LoadCloud());
    EXPECT_TRUE(Idle());
    game.Step(3);
    EXPECT_EQ(ServicesGame::talkAsked(), 0);
}

// The dialogue's cloud-save step reaches the adapter through the game's hook; without an adapter it does
// nothing.
TEST(CloudSave, TheDialoguesStepSavesThroughTheAdapter) {
    {
        ServicesGame game;
        // The second argument leaves the adapters out, so the hook must cope with instance() being
        // null. The block ends this game before the next one is made.
        game.Start({}, false);
        ASSERT_EQ(GPGManager::instance(), nullptr);
        GameHooks::Get().cloudSave();
        game.Step(3);
        EXPECT_EQ(ServicesGame::games().Stored(GPGManager::kSavedGameName), nullptr);
    }
    ServicesGame game;
    game.Start();
    ASSERT_TRUE(game.StepUntil(SignedIn));
    GameHooks::Get().cloudSave();
    EXPECT_TRUE(Adapter().isSaving);
    ASSERT_TRUE(game.StepUntil(Idle));
    EXPECT_EQ(ServicesGame::talkAsked(), 23);
    EXPECT_NE(ServicesGame::games().Stored(GPGManager::kSavedGameName), nullptr);
}

// The settings' cloud-save button asks first; only the yes runs the dialogue's save step, whose result the
// adapter then shows.
TEST(CloudSave, TheSettingsButtonAsksAndAYesSavesThroughTheAdapterWhichThenShowsTheResult) {
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        ServicesGame game;
        game.Start();
        ASSERT_TRUE(game.StepUntil(SignedIn));
        ASSERT_TRUE(game.StepUntil([] { return !GameManager::instance()->IsFading(); }));  // taps land
        // This only opens question 31; the adapter stays untouched until an answer is given.
        SettingManager::Instance()->SaveCloud();
        game.Step(2);
        ASSERT_TRUE(ServicesGame::talkShown());
        ASSERT_EQ(ServicesGame::talkAsked(), 31);
        EXPECT_FALSE(Adapter().isSaving);  // nothing before the answer
        // The answer is given by a real click on the button found by its path, so the whole way
        // from the dialogue to the adapter is tested.
        engine::GameObject* answer = game.driver.Find(
            std::string("TalkCanvas/TalkManager/TalkUI/InfoPanel/SelectButtons/") + (yes ? "Yes" : "No"));
        ASSERT_TRUE(answer && answer->activeInHierarchy());
        const engine::Rect r = engine::GetRectTransform(answer)->worldRect();
        // Clicks the middle of the button: its corner plus half its width and height.
        game.driver.Click({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
        game.Step(2);
        EXPECT_EQ(Adapter().isSaving, yes);
        // After a no this holds at once, as no operation was started.
        ASSERT_TRUE(game.StepUntil(Idle));
        game.Step(2);
        EXPECT_EQ(ServicesGame::games().Stored(GPGManager::kSavedGameName) != nullptr, yes);
        EXPECT_EQ(ServicesGame::talkShown(), yes);
        // talkAsked keeps the last event asked for, so after a no it still reads 31 although the
        // dialogue is closed. After a yes the result, event 23, has taken its place.
        EXPECT_EQ(ServicesGame::talkAsked(), yes ? 23 : 31);
    }
}

TEST(CloudSave, NoOperationStartsWhileAnotherIsBusyAndEachKeepsItsPurpose) {
    ServicesGame game;
    game.Start();
    ASSERT_TRUE(game.StepUntil(SignedIn));
    kits::LocalGamesService& games = ServicesGame::games();
    games.AddConflictingCopy(GPGManager::kSavedGameName, CloudCopy(900), std::chrono::hours(1));
    // Makes the load last, so the next two calls meet a busy adapter. Without the delay it might
    // be over too soon to refuse them.
    games.SetDelay(0.5);
    Adapter().LoadCloud();
    Adapter().SaveCloud();         // refused: the load is busy
    Adapter().ShowSelectUI(true);  // refused too
    ASSERT_TRUE(game.StepUntil(Idle));
    // No commit and no list, even after the load has ended: refused requests are dropped and not
    // queued.
    EXPECT_EQ(games.commits(), 0);
    EXPECT_TRUE(games.pickers().empty());
    // The load's own event, although a save was asked for while it ran.
    EXPECT_EQ(ServicesGame::talkAsked(), 25);
    EXPECT_EQ(LocalFile(), CloudCopy(900));
    // Closes the restore question, so that it is out of the way when the next result is shown.
    TalkManager::Instance()->DoNO();  // the offer declined

    // The list, then a save on the chosen game; its own purpose, whatever was asked since.
    games.SetDelay(0);
    // Stands for the player's choice in the list, which the local service then answers by itself.
    games.SetPickerChoice(GPGManager::kSavedGameName);
    Adapter().ShowSelectUI(true);
    ASSERT_EQ(games.pickers().size(), 1u);
    EXPECT_EQ(games.pickers()[0].title, "Save to the cloud");
    EXPECT_EQ(games.pickers()[0].maxDisplayed, 5);
    EXPECT_FALSE(games.pickers()[0].allowCreate);
    EXPECT_TRUE(games.pickers()[0].allowDelete);
    // Changes the field while the list's answer is still to come. A callback that read it then
    // would load instead of save, so the commit below shows that the purpose was fixed when the
    // list was opened.
    Adapter().isSave = false;
    ASSERT_TRUE(game.StepUntil([&] { return games.commits() == 1; }));
    EXPECT_FALSE(Adapter().isConnecting);  // the list sets only isSaving
    ASSERT_TRUE(game.StepUntil(Idle));
    EXPECT_EQ(ServicesGame::talkAsked(), 23);
}

TEST(CloudSave, ThePlayedTimeIsTheWritesVersionTimeSoTheCopyWrittenLastWins) {
    ServicesGame game;
    game.Start();
    ASSERT_TRUE(game.StepUntil(SignedIn));
    // A zone away from UTC makes a mix-up of local and universal time visible.
    game.engine().clock().SetTimeZone(engine::TimeZone::Fixed(9 * 3600));
    kits::LocalGamesService& games = ServicesGame::games();
    // This device writes late in the evening...
    const int64_t evening =
        (engine::Clock::DaysFromCivil(2026, 3, 1) * 86400 + 23 * 3600 - 9 * 3600) * 1000000;
    // 23:00 local time less 9 hours is 14:00 UTC on the same day, 1 March.
    game.engine().clock().UseSimulatedClock(evening);
    Adapter().SaveCloud();
    ASSERT_TRUE(game.StepUntil(Idle));
    const auto* mine = games.Stored(GPGManager::kSavedGameName);
    ASSERT_NE(mine, nullptr);
    const auto written = std::chrono::duration_cast<std::chrono::seconds>(mine->meta.playedTime).count();
    // The played time stored with the copy is the save's version time in seconds. One second of
    // tolerance allows for the cut fraction.
    EXPECT_NEAR(static_cast<double>(written), GameManager::GetVersionTime(), 1.0);
    // ...another device early the next morning, later by the calendar though earlier in its day: it wins.
    const auto nextMorning = mine->meta.playedTime + std::chrono::hours(3);
    // Three hours after 23:00 is 02:00 the next day. A value made from the time of day alone would
    // fall from 23 hours to 2 and lose, so the version time has to include the date.
    games.AddConflictingCopy(GPGManager::kSavedGameName, CloudCopy(900), nextMorning);
    // A copy of the day before, written later in its day, loses.
    games.AddConflictingCopy(GPGManager::kSavedGameName, CloudCopy(5),
                             mine->meta.playedTime - std::chrono::hours(1));
    // The open now meets several copies, and the one with the longest played time must be taken,
    // here the one with 900 gold.
    Adapter().LoadCloud();
    ASSERT_TRUE(game.StepUntil(Idle));
    EXPECT_EQ(LocalFile(), CloudCopy(900));
}

TEST(CloudSave, OfflineTwoSavesRunOnceAtTheNextSignInWithTheStateOfThatMoment) {
    ServicesGame game;
    game.Start([] { ServicesGame::games().SetSignInSucceeds(false); });
    ASSERT_TRUE(game.StepUntil(SignedIn));
    ASSERT_EQ(Adapter().loginState, -1);
    Adapter().SaveCloud();
    Adapter().SaveCloud();
    // A request that waits for a sign-in does not hold the flags, so the game is not shown as busy
    // while offline.
    EXPECT_TRUE(Idle());  // nothing waits on it
    game.Step(30);
    EXPECT_EQ(ServicesGame::games().commits(), 0);
    // Changes the state after both requests, so that an export made when they were asked for could
    // be told from one made at the sign-in.
    ServicesGame::player().AddGold(321);

    ServicesGame::games().SetSignInSucceeds(true);
    Adapter().GoogleLogin();
    ASSERT_TRUE(game.StepUntil([] { return ServicesGame::games().commits() > 0; }));
    ASSERT_TRUE(game.StepUntil(Idle));
    // Time for a second commit to appear, had both requests been kept. Two waiting saves are one.
    game.Step(30);
    EXPECT_EQ(ServicesGame::games().commits(), 1);
    EXPECT_EQ(ServicesGame::talkAsked(), 23);
    // The bytes written are an export of the sign-in's moment.
    const auto* stored = ServicesGame::games().Stored(GPGManager::kSavedGameName);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::optional<engine::Bytes>(stored->data), LocalFile());
    auto plain = GameManager::Decrypt(engine::AsText(stored->data));
    ASSERT_TRUE(plain);
    // Parsed twice, since the "int" member is itself a string of JSON.
    auto ints = engine::ParseJson(engine::ParseJson(*plain)->at("int").get<std::string>());
    EXPECT_EQ(ints->at("PlayerGold").get<int>(), ServicesGame::player().gold);
    // At least 321, as the player may have had gold before; this makes sure that the added gold is
    // in the state that was compared.
    EXPECT_GE(ServicesGame::player().gold, 321);
}

TEST(CloudSave, ALoadWaitingForASignInIsDroppedOnceTheDeviceHasSaved) {
    ServicesGame game;
    game.Start([] { ServicesGame::games().SetSignInSucceeds(false); });
    ASSERT_TRUE(game.StepUntil(SignedIn));
    ServicesGame::games().AddConflictingCopy(GPGManager::kSavedGameName, CloudCopy(900),
                                             std::chrono::hours(1));
    EXPECT_TRUE(Adapter().CheckCloudSavedGameData());  // answers true, though it only waits
    EXPECT_TRUE(Idle());
    ServicesGame::player().Save();  // the device's own save stamps it
    ASSERT_GT(engine::Prefs::Encrypted().GetInt("GameSaveVerTime", 0), 0);
    // With its own version time stored, the device no longer takes the cloud copy by itself, so
    // the answer turns to false.
    EXPECT_FALSE(Adapter().CheckCloudSavedGameData());

    ServicesGame::games().SetSignInSucceeds(true);
    Adapter().GoogleLogin();
    ASSERT_TRUE(game.StepUntil([] { return GPGManager::IsLogin(); }));
    // Frames in which the waiting load would have begun, had it not been dropped.
    game.Step(10);
    EXPECT_TRUE(Idle());
    EXPECT_EQ(ServicesGame::talkAsked(), 0);
    // No load ran to write the file. It also shows that Save keeps its values in the preferences
    // and does not write this file.
    EXPECT_FALSE(LocalFile().has_value());
}

TEST(CloudSave, AFreshInstallTakesTheCloudCopyWhenThePlayerConfirmsAndKeepsItsOwnOtherwise) {
    for (const bool confirms : {true, false}) {
        SCOPED_TRACE(confirms ? "confirmed" : "declined");
        ServicesGame game;
        // The copy is in the cloud before the title scene is built, so the start-up check finds it
        // on its first sign-in.
        game.StartWithAppManager([] {
            ServicesGame::games().AddConflictingCopy(GPGManager::kSavedGameName, CloudCopy(900),
                                                     std::chrono::hours(1));
            BuildTitleScene(true);
        });
        auto scene = [] { return engine::SceneManager::GetActiveScene().name(); };
        ASSERT_TRUE(game.StepUntil([] { return GPGManager::instance()->loginState == 1; }));
        ASSERT_TRUE(game.StepUntil([] { return ServicesGame::talkAsked() == 25; }));
        EXPECT_EQ(LocalFile(), CloudCopy(900));  // the question decides only on the import
        EXPECT_FALSE(engine::Prefs::Encrypted().HasKey("PlayerGold"));
        // The question holds the title.
        EXPECT_TRUE(TalkManager::isPlay());
        // The scene must not change in 120 frames: the title waits for the answer and does not run
        // on behind the question.
        game.Step(120);
        EXPECT_EQ(scene(), "First");
        if (confirms) {
            // Its OK sends "RestoreSavedGameData" to the adapter, which starts again from the title.
            TalkManager::Instance()->DoNext();
            // Accepting goes through the title a second time, so the game loads the imported
            // values from the beginning. Declining goes straight on to the menu.
            ASSERT_TRUE(game.StepUntil([&] { return scene() == "TitleScene"; }));
        } else {
            TalkManager::Instance()->DoNO();
        }
        ASSERT_TRUE(game.StepUntil([&] { return scene() == "MainMenuScene"; }));
        if (confirms) {
            EXPECT_EQ(engine::Prefs::Encrypted().GetInt("PlayerGold"), 900);
            // The import also leaves a version time, so the device counts as having a save of its
            // own and the second pass through the title does not offer the copy again.
            EXPECT_GT(engine::Prefs::Encrypted().GetInt("GameSaveVerTime", 0), 0);
        } else {
            EXPECT_FALSE(engine::Prefs::Encrypted().HasKey("PlayerGold"));
        }
        // Still one attempt after the restart: the adapters live on through the scene change and
        // do not sign in again.
        EXPECT_EQ(ServicesGame::games().signInAttempts(), 1);
    }
}

// A new device restoring the cloud copy gets the heroes, their items and ends, the rewards still waiting
// and the events already played, not only the profile.
TEST(CloudSave, ARestoreOnAFreshDeviceBringsBackTheHeroesItemsAndWaitingRewards) {
    engine::Bytes cloud;
    int timerEnd = 0;
    {
        // The old device lives only in this block. What passes to the new one is the exported
        // bytes and the timer's end, so a value found there later must have come through the cloud
        // copy.
        ServicesGame old;
        old.Start();
        ServicesGame::player().Load();
        InvenData::Add("SheepKing", 3);
        InvenData::Add("Remove", 2);
        InvenData::Add("Timer", 1);
        BoxData::Instance()->AddRewardBox("Box2");
        PlayerData::SaveString("TalkStats", R"({"items":[1,902]})");
        // Kept for comparison, since the end depends on the time at which the item was added.
        timerEnd = static_cast<int>(ServicesGame::store().GetDouble("Timer"));
        auto bytes = ServicesGame::player().GetSaveData();  // what the cloud save uploads
        ASSERT_TRUE(bytes);
        cloud = *bytes;
    }
    ServicesGame game;
    // Nothing is written on this device before the title scene, so it counts as a fresh install
    // and gets the question.
    game.StartWithAppManager([&] {
        ServicesGame::games().AddConflictingCopy(GPGManager::kSavedGameName, cloud, std::chrono::hours(1));
        BuildTitleScene(true);
    });
    auto scene = [] { return engine::SceneManager::GetActiveScene().name(); };
    ASSERT_TRUE(game.StepUntil([] { return ServicesGame::talkAsked() == 25; }));
    TalkManager::Instance()->DoNext();
    ASSERT_TRUE(game.StepUntil([&] { return scene() == "TitleScene"; }));
    ASSERT_TRUE(game.StepUntil([&] { return scene() == "MainMenuScene"; }));
    EXPECT_EQ(InvenData::GetAmount("SheepKing"), 3);
    EXPECT_EQ(InvenData::GetAmount("Remove"), 2);
    // The same end as on the old device: the restore brings back the stored moment and does not
    // start the timer anew. Both sides are cut to whole numbers to leave fractions out.
    EXPECT_EQ(static_cast<int>(ServicesGame::store().GetDouble("Timer")), timerEnd);
    EXPECT_EQ(ServicesGame::store().GetString("TalkStats"), R"({"items":[1,902]})");
    // The box that waited opens on this device's menu.
    ASSERT_TRUE(game.StepUntil([] { return OpenBoxManager::isPlay(); }));
    EXPECT_EQ(OpenBoxUI::Instance()->manager->key, "Box2");
    // A box leaves the waiting list when it opens, so it is not given a second time.
    EXPECT_TRUE(BoxData::Instance()->RewardList().empty());
}
