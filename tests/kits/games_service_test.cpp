/*
 * Exercises the local games service: sign-in, leaderboards, friends, saved games, the saved-game
 * picker and the file that keeps saves between runs. Calls return at once and their results arrive
 * by callback in a later frame, so the helpers make a call, step the engine and hand back what
 * came. Saved games need a service configured for them and a signed-in player, and a game must be
 * opened before it is read or written. Failures, delays and the picker's choice are steered
 * through the local kit, while the calls under test go through the general interface. The disk
 * tests start a whole engine for each run, sharing only the data folder.
 */
#include <chrono>
#include <fstream>

#include "engine/storage/app_folders.h"
#include "tests/kits/kit_fixture.h"
#include "tests/support/temp_dir.h"

using kits::Callback;
using kits::GamesServiceConfig;
using kits::LocalGamesService;
using kits::PickerStatus;
using kits::SavedGame;
using kits::SavedGameStatus;
using kits::SignInResult;
using Op = kits::LocalGamesService::Operation;
using std::chrono::hours;
using std::chrono::milliseconds;

namespace {

class GamesServiceTest : public kittest::KitTest {
  protected:
    explicit GamesServiceTest(engine::EngineConfig config = testsupport::DefaultTestConfig())
        : KitTest(std::move(config)) {}

    // The interface the game itself uses; local() below is the same service seen with its steering
    // and its records.
    kits::GamesService& games() { return services().gamesService(); }
    LocalGamesService& local() { return *services().localGamesService(); }

    // Asks for a server code by default. Tests about a service without saved games pass false.
    void Configure(bool savedGames = true) {
        games().Configure(GamesServiceConfig{.enableSavedGames = savedGames, .requestServerAuthCode = true});
    }
    SignInResult SignIn() {
        std::optional<SignInResult> got;
        games().Authenticate([&](const SignInResult& r) { got = r; });
        // Waits up to 600 frames, 10 s at 1/60 s each, which covers the longest delay used here, 5
        // s. A sign-in that never settles fails the check and returns a default result instead of
        // hanging.
        EXPECT_TRUE(d.StepUntil([&] { return got.has_value(); }, 600)) << "the sign-in must settle";
        return got.value_or(SignInResult{});
    }
    std::pair<SavedGameStatus, SavedGame> Open(std::string_view name) {
        std::optional<std::pair<SavedGameStatus, SavedGame>> got;
        games().OpenSavedGame(name, [&](SavedGameStatus s, const SavedGame& g) { got.emplace(s, g); });
        Step();
        // Expects the result within the single step above. If the callback has not run, value()
        // throws and the test fails, so this helper does not suit a service with a longer delay
        // set.
        return got.value();
    }
    SavedGameStatus Commit(const SavedGame& game, std::string_view data, milliseconds played,
                           std::string description = "d") {
        std::optional<SavedGameStatus> got;
        // Passes the text on as raw bytes, so embedded zeros count as data.
        games().CommitSavedGame(game, {played, std::move(description)}, engine::AsBytes(data),
                                [&](SavedGameStatus s, const SavedGame&) { got = s; });
        Step();
        return got.value();
    }
    std::pair<SavedGameStatus, std::string> Read(const SavedGame& game) {
        std::optional<std::pair<SavedGameStatus, std::string>> got;
        // Copies the bytes into a string inside the callback, so nothing refers to the service's
        // buffer afterwards.
        games().ReadSavedGame(
            game, [&](SavedGameStatus s, const engine::Bytes& b) { got.emplace(s, engine::AsText(b)); });
        Step();
        return got.value();
    }
    // Opens, writes and closes, as the game's save does.
    void Save(std::string_view name, std::string_view data, milliseconds played) {
        // A failed ASSERT leaves only this helper; the calling test goes on, so the failure is
        // reported but does not stop it.
        auto [status, game] = Open(name);
        ASSERT_EQ(status, SavedGameStatus::Success);
        ASSERT_EQ(Commit(game, data, played), SavedGameStatus::Success);
    }
};

// ---------------------------------------------------------------- sign-in

TEST_F(GamesServiceTest, SignInSucceedsByDefaultInALaterFrameOnTheMainThread) {
    Configure();
    std::optional<SignInResult> got;
    bool onMain = false;
    games().Authenticate([&](const SignInResult& r) {
        got = r;
        onMain = OnMainThread();
    });
    // Checked before any step: the callback must not run inside Authenticate, or callers would see
    // their state change halfway through their own call.
    EXPECT_FALSE(got);
    EXPECT_FALSE(games().IsAuthenticated());  // nothing changes inside the call
    Step();
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->success);
    EXPECT_TRUE(onMain);
    EXPECT_TRUE(games().IsAuthenticated());
    EXPECT_EQ(games().PlayerName(), "Player");
    EXPECT_EQ(games().PlayerId(), "local-player");
    EXPECT_FALSE(games().ServerAuthCode().empty());
}

TEST_F(GamesServiceTest, SignInIsSteeredAndAlwaysSettles) {
    struct Case {
        bool succeeds;
        double delay;
        std::string name;  // set before the sign-in; empty keeps the default
        std::string expectedName;
    };
    // A delay of 2 s takes about 120 frames and 5 s about 300. In the third case a name is set but
    // the sign-in fails, so the player's name still reads as empty.
    const Case cases[] = {
        {true, 0.0, "", "Player"},
        {true, 2.0, "Aria", "Aria"},
        {false, 0.0, "Aria", ""},
        {false, 5.0, "", ""},
    };
    for (const Case& c : cases) {
        // Starts each case with fresh local services, so neither the session nor the steering of
        // the case before carries over.
        services().UseLocal({});
        Configure();
        local().SetSignInSucceeds(c.succeeds);
        local().SetDelay(c.delay);
        local().SetPlayer(c.name, "");
        SignInResult r = SignIn();
        EXPECT_EQ(r.success, c.succeeds);
        // The error text is empty exactly when the sign-in succeeded.
        EXPECT_EQ(r.error.empty(), c.succeeds);
        EXPECT_EQ(games().IsAuthenticated(), c.succeeds);
        EXPECT_EQ(games().PlayerName(), c.expectedName);
    }
}

TEST_F(GamesServiceTest, TheCodeIsFreshForEachSignInAndOnlyWhenAskedFor) {
    games().Configure({.enableSavedGames = true, .requestServerAuthCode = false});
    SignIn();
    // The sign-in worked, but the configuration did not ask for a code, so none is given.
    EXPECT_EQ(games().ServerAuthCode(), "");
    Configure();
    SignIn();
    const std::string first = games().ServerAuthCode();
    // Signs in again without signing out first; even then the old code must not be reused.
    SignIn();
    EXPECT_NE(games().ServerAuthCode(), first);
    EXPECT_EQ(local().signInAttempts(), 3);
}

TEST_F(GamesServiceTest, SignOutEndsTheSessionAndAFailedSignInKeepsItEnded) {
    Configure();
    SignIn();
    games().SignOut();
    EXPECT_FALSE(games().IsAuthenticated());
    EXPECT_EQ(games().PlayerId(), "");
    EXPECT_EQ(games().ServerAuthCode(), "");
    local().SetSignInSucceeds(false);
    // The failed attempt must not bring the earlier session back.
    EXPECT_FALSE(SignIn().success);
    EXPECT_FALSE(games().IsAuthenticated());
}

TEST_F(GamesServiceTest, ThePlayerNameComesFromTheSettings) {
    // Takes the path of a settings file: the text is parsed, the local services section is read
    // from it, and the result replaces the running kits.
    auto settings = engine::ParseJson(R"({"firstScene": "X", "localServices": {"playerName": "Mira"}})");
    ASSERT_TRUE(settings);
    auto read = kits::LocalServicesSettings::FromSettings(*settings);
    ASSERT_TRUE(read);
    services().UseLocal(*read);
    SignIn();
    EXPECT_EQ(games().PlayerName(), "Mira");
}

// ---------------------------------------------------------------- leaderboards, friends

TEST_F(GamesServiceTest, ScoresAreRecordedInOrderOnlyWhileSignedIn) {
    std::vector<bool> results;
    auto post = [&](std::string_view board, int64_t score) {
        games().ReportScore(board, score, [&](bool ok) { results.push_back(ok); });
        // Steps after each score so that the results are collected in the order of the posts.
        Step();
    };
    post("best-stage", 1);  // before any sign-in
    games().ShowLeaderboards();
    SignIn();
    post("best-stage", 12);
    post("best-stage", 13);
    post("", 5);  // no leaderboard named
    // Steers a failure for this one kind of call; it is lifted again before the leaderboards are
    // shown.
    local().SetFails(Op::ReportScore, true);
    post("best-stage", 14);
    local().SetFails(Op::ReportScore, false);
    games().ShowLeaderboards();
    games().SignOut();
    post("best-stage", 15);
    games().ShowLeaderboards();

    // In order: not signed in, two accepted, no board named, steered to fail, signed out. Only the
    // two accepted scores are recorded.
    EXPECT_EQ(results, (std::vector<bool>{false, true, true, false, false, false}));
    ASSERT_EQ(local().scores().size(), 2u);
    EXPECT_EQ(local().scores()[0].leaderboardId, "best-stage");
    EXPECT_EQ(local().scores()[0].score, 12);
    EXPECT_EQ(local().scores()[1].score, 13);
    // Shown three times, but only the call made while signed in counts as a screen.
    EXPECT_EQ(local().leaderboardScreens(), 1);
}

TEST_F(GamesServiceTest, FriendsAndStatsNeedASignIn) {
    local().SetFriends({{"f1", "Kai"}, {"f2", "Lun"}});
    std::optional<std::pair<bool, size_t>> got;
    auto load = [&] {
        games().LoadFriends(
            [&](bool ok, const std::vector<kits::GamesFriend>& f) { got.emplace(ok, f.size()); });
        Step();
    };
    load();
    // Two friends are already set, yet without a session the call fails and hands over an empty
    // list.
    EXPECT_EQ(got, std::make_pair(false, size_t{0}));
    SignIn();
    load();
    EXPECT_EQ(got, std::make_pair(true, size_t{2}));
    std::optional<bool> statsOk;
    games().LoadPlayerStats([&](bool ok, const kits::PlayerStats&) { statsOk = ok; });
    Step();
    EXPECT_EQ(statsOk, true);
}

// ---------------------------------------------------------------- saved games

TEST_F(GamesServiceTest, ASavedGameIsWrittenAndReadBack) {
    Configure();
    SignIn();
    auto [status, fresh] = Open("SaveData");
    ASSERT_EQ(status, SavedGameStatus::Success);
    // Opening a name that was never saved succeeds, so a first save needs no separate step to
    // create it.
    EXPECT_TRUE(fresh.isOpen);
    EXPECT_EQ(Read(fresh),
              std::make_pair(SavedGameStatus::Success, std::string()));  // never written: no bytes

    // The explicit length keeps the zero byte and what follows: 6 + 1 + 4 = 11. Without it the
    // string would end after "cipher".
    const std::string data("cipher\0text", 11);  // bytes, not text
    ASSERT_EQ(Commit(fresh, data, hours(9), "Saved game at 9"), SavedGameStatus::Success);
    // Read right after the commit's step, with no frame in between, so it must equal the time
    // stamped on the save. Another step here would move the clock on.
    const int64_t committedAt = engine().clock().UtcNowMicros();
    auto [again, game] = Open("SaveData");
    ASSERT_EQ(again, SavedGameStatus::Success);
    EXPECT_EQ(game.description, "Saved game at 9");
    EXPECT_EQ(game.playedTime, hours(9));
    EXPECT_EQ(game.lastModifiedUtcMicros, committedAt);
    EXPECT_EQ(Read(game), std::make_pair(SavedGameStatus::Success, data));
}

TEST_F(GamesServiceTest, SavedGameCallsAreRefusedWithAReason) {
    struct Case {
        const char* what;
        bool savedGames;
        bool signedIn;
        std::string name;
        SavedGameStatus expected;
    };
    // Each case breaks one condition, so the status names that reason alone. The last two names
    // mark the limit: 101 characters are refused, 100 are accepted.
    const Case cases[] = {
        {"configured without saved games", false, true, "SaveData", SavedGameStatus::NoSavedGames},
        {"signed out", true, false, "SaveData", SavedGameStatus::NotSignedIn},
        {"empty name", true, true, "", SavedGameStatus::InvalidName},
        {"control character", true, true, "Save\nData", SavedGameStatus::InvalidName},
        {"name too long", true, true, std::string(101, 'a'), SavedGameStatus::InvalidName},
        {"fine", true, true, std::string(100, 'a'), SavedGameStatus::Success},
    };
    for (const Case& c : cases) {
        services().UseLocal({});
        Configure(c.savedGames);
        if (c.signedIn) SignIn();
        EXPECT_EQ(games().HasSavedGames(), c.savedGames);
        EXPECT_EQ(Open(c.name).first, c.expected) << c.what;
    }

    // Handles that were never opened are refused for writes and reads alike.
    SavedGame unopened;
    // The last case left the player signed in with saved games enabled, so the unopened handle is
    // the only reason left to refuse. Knowing the name is not enough.
    unopened.name = "SaveData";
    EXPECT_EQ(Commit(unopened, "x", hours(1)), SavedGameStatus::NotOpen);
    EXPECT_EQ(Read(unopened).first, SavedGameStatus::NotOpen);
    // The refused commit must not create an entry.
    EXPECT_EQ(local().Stored("SaveData"), nullptr);
}

TEST_F(GamesServiceTest, SteeredFailuresChangeNothing) {
    Configure();
    SignIn();
    Save("SaveData", "first", hours(1));
    auto [status, game] = Open("SaveData");
    ASSERT_EQ(status, SavedGameStatus::Success);

    local().SetFails(Op::CommitSavedGame, true);
    // The handle from before is used for the failing write, and the stored bytes are then read
    // past the service's calls to show that the first save is untouched.
    EXPECT_EQ(Commit(game, "second", hours(2)), SavedGameStatus::Failed);
    EXPECT_EQ(engine::AsText(local().Stored("SaveData")->data), "first");
    local().SetFails(Op::CommitSavedGame, false);

    local().SetFails(Op::ReadSavedGame, true);
    // The same handle is still open after the failed commit, so the answer is the steered failure
    // and not NotOpen.
    EXPECT_EQ(Read(game).first, SavedGameStatus::Failed);
    local().SetFails(Op::ReadSavedGame, false);

    local().SetFails(Op::OpenSavedGame, true);
    EXPECT_EQ(Open("SaveData").first, SavedGameStatus::Failed);
    local().SetFails(Op::OpenSavedGame, false);

    local().SetFails(Op::DeleteSavedGame, true);
    // Deleting reports no result, so the stored copy is the only sign of whether it happened.
    games().DeleteSavedGame(game);
    Step();
    EXPECT_NE(local().Stored("SaveData"), nullptr);
    local().SetFails(Op::DeleteSavedGame, false);
    games().DeleteSavedGame(game);
    EXPECT_NE(local().Stored("SaveData"), nullptr);  // in a later frame, like every call
    Step();
    EXPECT_EQ(local().Stored("SaveData"), nullptr);
}

TEST_F(GamesServiceTest, AConflictKeepsTheCopyWithTheLongestPlayedTime) {
    struct Remote {
        const char* data;
        milliseconds played;
    };
    // One conflict: this device's copy, the copies added as if from other devices, and the data
    // that must remain.
    struct Case {
        const char* what;
        std::optional<milliseconds> local;  // this device's copy, if any
        std::vector<Remote> remotes;
        std::string winner;
    };
    // The longest played time wins and a tie keeps the local copy. With 5 h here against 6, 23 and
    // 7 h, r2 wins by its 23 h. In the last case 3600001 ms beats 1 h, which is 3600000 ms, by a
    // single millisecond.
    const Case cases[] = {
        // The played time is the time of day of the write: the later clock time of its day wins.
        {"this device later in its day", hours(22), {{"remote", hours(8)}}, "local"},
        {"the other device later in its day", hours(8), {{"remote", hours(22)}}, "remote"},
        {"equal: the kept copy stays", hours(10), {{"remote", hours(10)}}, "local"},
        {"several others", hours(5), {{"r1", hours(6)}, {"r2", hours(23)}, {"r3", hours(7)}}, "r2"},
        {"no copy here yet", std::nullopt, {{"r1", hours(1)}, {"r2", milliseconds(3600001)}}, "r2"},
    };
    for (const Case& c : cases) {
        services().UseLocal({});
        Configure();
        SignIn();
        // Saved before the other copies are added, so that the save's own open meets no conflict.
        if (c.local) Save("SaveData", "local", *c.local);
        for (const Remote& r : c.remotes)
            local().AddConflictingCopy("SaveData", engine::AsBytes(r.data), r.played);
        // Opening settles the conflict. The checks below look at both the handle's data and the
        // stored copy, because the winner must replace what was kept and not just be shown once.
        auto [status, game] = Open("SaveData");
        ASSERT_EQ(status, SavedGameStatus::Success) << c.what;
        EXPECT_EQ(Read(game).second, c.winner) << c.what;
        EXPECT_EQ(engine::AsText(local().Stored("SaveData")->data), c.winner) << c.what;
    }
}

TEST_F(GamesServiceTest, ThePickerListsTheNewestGamesAndReturnsTheChoiceOpen) {
    Configure();
    SignIn();
    // Six saves against a picker that lists five, so the oldest, Game1, falls off the list.
    for (int i = 1; i <= 6; ++i) {
        Save("Game" + std::to_string(i), "data" + std::to_string(i), hours(i));
        Step();  // each written at its own time
    }
    struct Case {
        std::optional<std::string> choice;
        PickerStatus expected;
        std::string data;
    };
    // No choice stands for a player who closes the picker. A name that is not listed fails,
    // whether the save exists, like Game1, or not, like Nothing.
    const Case cases[] = {
        {std::nullopt, PickerStatus::Closed, ""},
        {"Game6", PickerStatus::Selected, "data6"},
        {"Game2", PickerStatus::Selected, "data2"},
        {"Game1", PickerStatus::Failed, ""},  // the oldest, past the five listed
        {"Nothing", PickerStatus::Failed, ""},
    };
    for (const Case& c : cases) {
        local().SetPickerChoice(c.choice);
        std::optional<std::pair<PickerStatus, SavedGame>> got;
        games().ShowSavedGamePicker({"Load", 5, false, true},
                                    [&](PickerStatus s, const SavedGame& g) { got.emplace(s, g); });
        Step();
        ASSERT_TRUE(got);
        EXPECT_EQ(got->first, c.expected);
        if (c.expected == PickerStatus::Selected) {
            EXPECT_TRUE(got->second.isOpen);
            // Read without a separate Open: the picker hands its choice back already open.
            EXPECT_EQ(Read(got->second).second, c.data);
        }
    }
    // Pickers that were closed or failed are recorded too, one for each of the five cases.
    EXPECT_EQ(local().pickers().size(), 5u);
    EXPECT_EQ(local().pickers()[0].title, "Load");

    games().SignOut();
    // A choice that worked above, so the missing session is what makes the picker fail, and the
    // status is Failed rather than Closed.
    local().SetPickerChoice("Game6");
    std::optional<PickerStatus> signedOut;
    games().ShowSavedGamePicker({}, [&](PickerStatus s, const SavedGame&) { signedOut = s; });
    Step();
    EXPECT_EQ(signedOut, PickerStatus::Failed);
}

TEST_F(GamesServiceTest, AResultForADestroyedReceiverIsDroppedButTheServiceStillActs) {
    Configure();
    SignIn();
    auto [status, game] = Open("SaveData");
    kittest::Receiver* r = NewReceiver();
    bool called = false;
    // The callback is bound to the receiver as its owner. The raw pointer it captures is good only
    // while that owner lives, which the owner check before the call makes sure of.
    games().ReportScore("best-stage", 7, Callback<bool>(r, [&called, r](bool) {
                            called = true;
                            r->name();  // would touch freed memory if it ever ran
                        }));
    games().CommitSavedGame(game, {hours(1), "d"}, engine::AsBytes("bytes"),
                            Callback<SavedGameStatus, const SavedGame&>(
                                r, [&called](SavedGameStatus, const SavedGame&) { called = true; }));
    // Destroyed after both calls but before any frame, so the results come due when the owner is
    // already gone.
    engine::Destroy(r->gameObject());
    Step(3);
    EXPECT_FALSE(called);
    // Dropping the callback only silences the answer; the score and the save have still been
    // carried out.
    ASSERT_EQ(local().scores().size(), 1u);
    ASSERT_NE(local().Stored("SaveData"), nullptr);
}

// ---------------------------------------------------------------- kept on disk

class GamesServiceFileTest : public ::testing::Test {
  protected:
    // Used both for starting a run and for working out the file's path, so the test and the
    // service look in the same folder.
    static engine::EngineConfig WithDataDir(const std::filesystem::path& dir) {
        engine::EngineConfig c = testsupport::DefaultTestConfig();
        c.dataDir = dir;
        return c;
    }
    // One run of the game: an engine whose local kits keep their saved games on disk.
    struct Run : kittest::Harness {
        explicit Run(const std::filesystem::path& dir) : Harness(WithDataDir(dir)) {
            // Set before the local services are put in place, because a damaged file is reported
            // while they load it.
            engine().SetLogSink([this](engine::LogLevel level, std::string_view text) {
                if (level == engine::LogLevel::Error) errors.emplace_back(text);
            });
            kits::LocalServicesSettings s;
            s.keepSavedGamesOnDisk = true;
            services().UseLocal(s);
            local().SetSignInSucceeds(true);
        }
        // The sink points at this object's error list, so it is removed before that list is
        // destroyed; the engine in the base class is torn down later still.
        ~Run() { engine().SetLogSink({}); }
        LocalGamesService& local() { return *services().localGamesService(); }
        std::vector<std::string> errors;
    };

    testsupport::TempDir dir;
    std::filesystem::path File() const { return kits::SavedGamesFileIn(WithDataDir(dir.path())); }
};

TEST_F(GamesServiceFileTest, SavedGamesOutliveTheRun) {
    // A zero byte, a byte that is not valid UTF-8, then a space and five letters: 8 bytes that
    // survive only if the file stores data as bytes and not as text.
    const std::string data("\x00\xff saved", 8);
    {
        // The block ends the first engine before the second starts, so the save can reach the
        // second run only through the file.
        Run run(dir.path());
        auto& g = run.services().gamesService();
        g.Configure({.enableSavedGames = true});
        // An empty callback is accepted; the step after it is enough for the sign-in to finish.
        g.Authenticate({});
        run.Step();
        std::optional<SavedGame> opened;
        g.OpenSavedGame("SaveData", [&](SavedGameStatus, const SavedGame& s) { opened = s; });
        run.Step();
        g.CommitSavedGame(*opened, {hours(3), "three"}, engine::AsBytes(data), {});
        run.Step();
        EXPECT_TRUE(run.local().persistent());
    }
    ASSERT_TRUE(std::filesystem::exists(File()));
    Run run(dir.path());
    // Looked up with no sign-in or open in this run: the saves are loaded when the local services
    // are set up.
    const auto* stored = run.local().Stored("SaveData");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(engine::AsText(stored->data), data);
    EXPECT_EQ(stored->meta.playedTime, hours(3));
    EXPECT_EQ(stored->meta.description, "three");
}

TEST_F(GamesServiceFileTest, ADamagedFileIsMovedAsideNeverOverwritten) {
    // Damage at different depths: no JSON at all, a save whose data is refused, a save with an
    // empty name, and a games entry that is not a list.
    const char* damaged[] = {
        "not json at all",
        R"({"games": [{"name": "SaveData", "data": "***"}]})",
        R"({"games": [{"name": "", "data": ""}]})",
        R"({"games": "nope"})",
    };
    for (const char* text : damaged) {
        // Clears the folder so that the copy set aside by the case before is not counted again.
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        // Must be in place before the run starts, since the file is read during its setup.
        ASSERT_TRUE(engine::WriteFileAtomic(File(), std::string_view(text)));
        Run run(dir.path());
        EXPECT_EQ(run.local().Stored("SaveData"), nullptr) << text;
        // The damage does not switch saving to disk off: with the bad file out of the way, the
        // service goes on keeping its games there.
        EXPECT_TRUE(run.local().persistent());
        ASSERT_EQ(run.errors.size(), 1u);
        EXPECT_NE(run.errors[0].find("is damaged"), std::string::npos) << run.errors[0];
        // The damaged text survives beside the file, byte for byte.
        int asideCount = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().filename().string().starts_with(File().filename().string() + ".damaged-")) {
                ++asideCount;
                // Compared with the original text, so a copy that was cut short or rewritten would
                // fail as well.
                EXPECT_EQ(*engine::ReadTextFile(entry.path()), text);
            }
        EXPECT_EQ(asideCount, 1) << text;
        // The file was moved, not copied, so the next save starts a new one instead of writing
        // over the evidence.
        EXPECT_FALSE(std::filesystem::exists(File()));
    }

    // Damaged twice at the same instant: both copies are kept.
    ASSERT_TRUE(engine::WriteFileAtomic(File(), std::string_view("second damage")));
    // The folder still holds the copy set aside in the loop's last pass. This run adds its own
    // under another name, which makes two; reusing the name would lose one and leave a count of 1.
    Run run(dir.path());
    int asideCount = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().filename().string().starts_with(File().filename().string() + ".damaged-"))
            ++asideCount;
    EXPECT_EQ(asideCount, 2);
}

}  // namespace
