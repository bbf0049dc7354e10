// The settings window: the language ring, applying or dropping a choice, the mutes, the services' buttons,
// the privacy page and the screenshot share.
#include <gtest/gtest.h>

#include "engine/codec/format.h"
#include "engine/net/open_url.h"
#include "engine/render/png.h"
#include "engine/storage/app_folders.h"
#include "engine/storage/settings.h"
#include "foundation/device.h"
#include "foundation/game_hooks.h"
#include "foundation/localization.h"
#include "foundation/sdk_user_sobj.h"
#include "screens/screens.h"
#include "screens/setting_manager.h"
#include "tests/screens/screens_fixture.h"
#include "tests/services/services_fixture.h"

using screenstest::Shown;
using servicestest::ServicesGame;
using L = engine::SystemLanguage;

namespace {

// A press of one of the window's buttons, by its path under the panel.
void Press(testsupport::Driver& driver, std::string_view widget) {
    // The button is looked up by its full path and its click event is invoked directly, so no
    // pointer position or touch takes part. A missing widget records a failure and returns from
    // this helper only; the calling test carries on with its next line.
    engine::GameObject* go = driver.Find("SettingCanvas/Window/Panel/" + std::string(widget));
    ASSERT_NE(go, nullptr) << widget;
    go->GetComponent<engine::Button>()->onClick.Invoke();
}

// The game with the app manager and the settings window, on the services' in-process kits.
class SettingGame : public ServicesGame {
  public:
    // `before` runs in the first scene before the window is built.
    void Open(std::function<void()> before = {}, bool withGamesService = true) {
        // The scene lambda holds its own copy of `before`, so it does not depend on the parameter
        // outliving Open. An empty std::function throws when it is called, hence the check.
        Start(
            [before] {
                if (before) before();
                BuildSettingWindow(screen_order::kSettings);
            },
            withGamesService);
        // The window exists only once the scene has been built, so the pointer is read after these
        // steps and not before them.
        Step(2);
        window = SettingManager::Instance();
    }
    // The leading :: is needed: inside the class the plain name finds this one-argument member and
    // hides the free function.
    void Press(std::string_view widget) { ::Press(driver, widget); }
    // Null until Open has run, so a test must not touch it earlier. The fixture only borrows it.
    SettingManager* window = nullptr;
};

}  // namespace

// Each row steps once forward and once back from its own current language. A step changes the
// saved name and Localization's language at once, while curLanguage keeps its value until the
// window is closed or OK is pressed.
TEST(SettingWindow, EachStepOfTheLanguageRingIsAppliedSavedAndHeard) {
    struct Case {
        const char* name;
        const char* saved;  // null: nothing saved, the device speaks German
        L cur, next, prev;
    };
    // The ring runs English, Spanish, French, Korean, Portuguese and back to English. German is
    // not on it, yet stays the current language; stepping from it lands where stepping from
    // English would, on Spanish or Portuguese.
    const Case cases[] = {
        {"English", "English", L::English, L::Spanish, L::Portuguese},
        {"Spanish", "Spanish", L::Spanish, L::French, L::English},
        {"French", "French", L::French, L::Korean, L::Spanish},
        {"Korean", "Korean", L::Korean, L::Portuguese, L::French},
        {"Portuguese", "Portuguese", L::Portuguese, L::English, L::Korean},
        {"German device", nullptr, L::German, L::Spanish, L::Portuguese},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingGame game;
        // Set before Open, so the device's language is already in place when the window is built
        // and finds no saved choice.
        if (!c.saved) Device::SetLanguage(L::German);
        game.Open([&c] {
            if (c.saved) engine::Prefs::Encrypted().SetString("Language", c.saved);
        });
        SettingManager& w = *game.window;
        EXPECT_EQ(SettingManager::curLanguage(), c.cur);
        struct Turn {
            void (SettingManager::*step)();
            L to;
        };
        // Both turns use the same window, and opening it again starts the choice from the current
        // language. With English current, the first turn gives Spanish and the second gives
        // Portuguese; without that restart the second would step from Spanish back to English.
        for (const Turn& t : {Turn{&SettingManager::SelectLanguageNext, c.next},
                              Turn{&SettingManager::SelectLanguagePrev, c.prev}}) {
            w.Open();
            EXPECT_FALSE(Shown(w.langOKBtn));
            // Empties the list of sounds, so that the opening sound is not counted with the
            // button's when the list is compared below.
            game.TakePlayed();
            (w.*t.step)();
            EXPECT_EQ(w.nextLanguage, t.to);
            EXPECT_EQ(w.langText->text, SettingManager::LanguageName(t.to));
            EXPECT_TRUE(Shown(w.langOKBtn));
            EXPECT_EQ(Localization::Instance()->language, t.to);
            EXPECT_EQ(engine::Prefs::Encrypted().GetString("Language"),
                      std::string(engine::SystemLanguageName(t.to)));
            EXPECT_EQ(game.TakePlayed(), std::vector<std::string>{"sfx_button"});
        }
        EXPECT_EQ(SettingManager::curLanguage(), c.cur);  // nothing applied yet
    }
}

// Walks the whole ring once through the real button, which checks both the order and the wrap from
// Portuguese to English. Each language is shown by its own name for itself.
TEST(SettingWindow, OpeningIsHeardAndFiveStepsFromEnglishComeBackToIt) {
    SettingGame game;
    game.Open();
    game.TakePlayed();
    game.window->Open();
    EXPECT_EQ(game.TakePlayed(), std::vector<std::string>{"sfx_open"});
    std::vector<std::string> shown;
    for (int i = 0; i < 5; ++i) {
        game.Press("NextButton");
        shown.push_back(game.window->langText->text);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Español", "Français", "한국어", "Português", "English"}));
    // The fifth step brings the choice back to the language in use, so there is nothing left to
    // apply and OK hides again.
    EXPECT_FALSE(Shown(game.window->langOKBtn));
}

// A changed choice is applied however the window is left, and applying it loads the title scene
// again. A choice that ends on the language already in use loads nothing, even if other languages
// were passed on the way.
TEST(SettingWindow, AChoiceIsAppliedByOkCloseOrTheBackKeyAndDroppedByGoingBack) {
    enum class End { Ok, Close, Back };
    struct Case {
        const char* name;
        // How many times each arrow is pressed, all the next presses first. Three and three end on
        // English again.
        int next, prev;
        End end;
        bool reloads;
        L cur;
    };
    const Case cases[] = {
        {"Korean, OK", 3, 0, End::Ok, true, L::Korean},
        {"Korean, close", 3, 0, End::Close, true, L::Korean},
        {"Spanish, back key", 1, 0, End::Back, true, L::Spanish},
        {"Korean and back to English, close", 3, 3, End::Close, false, L::English},
        {"nothing chosen, back key", 0, 0, End::Back, false, L::English},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingGame game;
        bool titleBuilt = false;
        game.driver.RegisterScene("TitleScene", [&](engine::Scene) { titleBuilt = true; });
        game.Open();
        SettingManager& w = *game.window;
        w.Open();
        for (int i = 0; i < c.next; ++i)
            game.Press("NextButton");
        for (int i = 0; i < c.prev; ++i)
            game.Press("PrevButton");
        // The button shows exactly when the choice differs from the current language, which in
        // these rows is the same condition as the reload.
        EXPECT_EQ(Shown(w.langOKBtn), c.reloads);
        // Drops the opening and arrow sounds, leaving only those of the way the window is left.
        game.TakePlayed();
        if (c.end == End::Ok) game.Press("LanguageOK");
        if (c.end == End::Close) game.Press("CloseButton");
        if (c.end == End::Back) {
            // The key press is only noticed while a frame runs, so this way out needs a step where
            // the buttons act at once.
            game.driver.PressBack();
            game.Step(1);
        }
        const auto played = game.TakePlayed();
        // Only the presence of the closing sound is checked, because a press may add sounds of its
        // own. OK must not play it.
        EXPECT_EQ(std::count(played.begin(), played.end(), "sfx_close") > 0, c.end != End::Ok);
        EXPECT_EQ(Shown(w.canvas), c.end == End::Ok);  // OK leaves the window up under its cover
        // The new language is already current here, before the title scene has been built.
        EXPECT_EQ(SettingManager::curLanguage(), c.cur);
        // The games service's adapter takes the cover over at the next frame.
        if (c.reloads && c.end != End::Back) EXPECT_TRUE(Shown(w.waitUI));
        // StepUntil tells whether the flag was set within the limit. Rows without a reload run to
        // the limit and must get false, which also rules out a late reload.
        EXPECT_EQ(game.StepUntil([&] { return titleBuilt; }, 200), c.reloads);
    }
}

// Two games run one after the other on the same folder. The inner scope destroys the first before
// the second is built, so the second can only know the mutes from what was stored; the folder is
// declared first and outlives both.
TEST(SettingWindow, TheMutesAreSavedAtOnceAndHoldOverARestart) {
    testsupport::TempDir folder;
    {
        screenstest::ScreensGame game(folder.path());
        game.Start([] { BuildSettingWindow(screen_order::kSettings); });
        SettingManager* w = SettingManager::Instance();
        w->Open();
        Press(game.driver, "SoundButton");
        Press(game.driver, "MusicButton");
        // Read while the first game is still running, so the value was written by the press itself
        // and not at shutdown.
        EXPECT_TRUE(game.store().GetBool("Setting_Sfx"));
        EXPECT_TRUE(game.store().GetBool("Setting_Bgm"));
        EXPECT_TRUE(Shown(w->soundOff));
        EXPECT_TRUE(Shown(w->musicOff));
    }
    screenstest::ScreensGame game(folder.path());
    game.Start([] { BuildSettingWindow(screen_order::kSettings); });
    SoundManager* sound = SoundManager::instance();
    EXPECT_TRUE(sound->isSfxMute);
    EXPECT_TRUE(sound->isBgmMute);
    // A saved music mute has to reach the audio source at start, before the window is opened, and
    // not just set the flag.
    EXPECT_EQ(sound->bgmSource->volume, 0.0f);
    SettingManager* w = SettingManager::Instance();
    w->Open();
    EXPECT_TRUE(Shown(w->soundOff));
    EXPECT_TRUE(Shown(w->musicOff));
}

// The effect serves as a sample of the sound just switched on. Switching effects off, or music
// either way, stays silent.
TEST(SettingWindow, OnlyTurningTheEffectsOnPlaysEffectOne) {
    struct Case {
        const char* name;
        bool sfxMuted, bgmMuted;
        const char* button;
        std::vector<std::string> played;
    };
    const Case cases[] = {
        {"effects on", true, false, "SoundButton", {"sfx_01"}},
        {"effects off", false, false, "SoundButton", {}},
        {"music on", false, true, "MusicButton", {}},
        {"music off", false, false, "MusicButton", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingGame game;
        // The mutes are stored before the window is built, so each row starts in its own state
        // without pressing anything.
        game.Open([&c] {
            engine::Prefs::Encrypted().SetBool("Setting_Sfx", c.sfxMuted);
            engine::Prefs::Encrypted().SetBool("Setting_Bgm", c.bgmMuted);
        });
        game.TakePlayed();
        game.Press(c.button);
        EXPECT_EQ(game.TakePlayed(), c.played);
        // Only the pressed button's mark can be on, since the other mute starts as false in each
        // row. A press flips the stored value: starting unmuted ends with the mark shown. The
        // string_view makes this compare the text; two plain char pointers would compare
        // addresses.
        EXPECT_EQ(Shown(game.window->soundOff),
                  std::string_view(c.button) == "SoundButton" ? !c.sfxMuted : false);
        EXPECT_EQ(Shown(game.window->musicOff),
                  std::string_view(c.button) == "MusicButton" ? !c.bgmMuted : false);
    }
}

// Korean asks for the page with language=ko. French stands for a language that is neither Korean
// nor English and gets en.
TEST(SettingWindow, ThePrivacyPageOpensWithTheAppIdAndKoreanOnlyForKorean) {
    struct Case {
        L language;
        const char* query;
    };
    const Case cases[] = {{L::Korean, "?appid=42&language=ko"},
                          {L::English, "?appid=42&language=en"},
                          {L::French, "?appid=42&language=en"}};
    SettingGame game;
    game.Open();
    std::vector<std::string> opened;
    // The opener is replaced by one that collects the addresses, so no browser starts and the test
    // can read what was asked for.
    game.engine().System<engine::Browser>().SetOpener([&](const std::string& url) { opened.push_back(url); });
    GameManager::OverlaySettings(GameManager::instance())->appId = 42;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(engine::SystemLanguageName(c.language)));
        // curLanguage returns a reference, so the language is set directly, without the arrows and
        // without reloading the title.
        SettingManager::curLanguage() = c.language;
        game.Press("PrivacyButton");
        ASSERT_FALSE(opened.empty());
        EXPECT_EQ(opened.back(), engine::Settings::Get().GetString("platformWebUrl") +
                                     "zembrix_api/v1.1/app/viewPPolicy" + c.query);
    }
    // One address per press: a press that opened the page twice would pass the check on the last
    // entry but fail here.
    EXPECT_EQ(opened.size(), std::size(cases));
}

// The window closes first and the picture is taken in a later frame, so the window itself is not
// in the shared image.
TEST(SettingWindow, TheShareWaitsForTheWindowToGoAndSharesTheFrameNamedByTheLocalTime) {
    // Declared before the game, so it is destroyed after it. Graphics is given only its address,
    // which must stay valid while the game steps.
    servicestest::PlainRenderer renderer(720, 1280);
    SettingGame game;
    game.engine().System<engine::Graphics>().SetRenderer(&renderer);
    game.Open();
    // 2026-05-01 13:04:05 UTC, in a zone nine hours ahead.
    const int64_t utc = engine::Clock::DaysFromCivil(2026, 5, 1) * 86400 + 13 * 3600 + 4 * 60 + 5;
    // The simulated clock counts microseconds, so the seconds are multiplied by 1,000,000. Nine
    // hours on top of 13:04:05 give 22:04:05 on the same day, which is the 220405 in the file name
    // expected below.
    game.engine().clock().UseSimulatedClock(utc * 1000000);
    game.engine().clock().SetTimeZone(engine::TimeZone::Fixed(9 * 3600));
    SettingManager& w = *game.window;
    w.Open();
    game.TakePlayed();
    game.Press("ShareButton");
    // Hidden by the press itself, before a frame has run.
    EXPECT_FALSE(Shown(w.canvas));
    EXPECT_EQ(game.TakePlayed(), std::vector<std::string>{"sfx_close"});
    const auto* sheet = ServicesGame::kits().localShareSheet();
    ASSERT_TRUE(game.StepUntil([&] { return !sheet->shared().empty(); }, 5));
    ASSERT_EQ(sheet->shared().size(), 1u);
    const auto& shared = sheet->shared()[0];
    EXPECT_EQ(shared.request.subject, "My Best Shot!");
    EXPECT_EQ(shared.request.text, engine::Settings::Get().GetString("storePageUrl"));
    ASSERT_EQ(shared.request.files.size(), 1u);
    EXPECT_EQ(shared.request.files[0],
              engine::AppFolders::ForConfig(game.engine().config()).temporaryCachePath() /
                  "ss_2026_05_01_220405.png");
    // The picture must have the renderer's full size, not that of the window or a scaled copy.
    int width = 0, height = 0;
    ASSERT_TRUE(engine::ReadPngSize(shared.files.at(0), &width, &height));
    EXPECT_EQ(width, 720);
    EXPECT_EQ(height, 1280);
    game.engine().System<engine::Graphics>().SetRenderer(nullptr);
}

TEST(SettingWindow, TheSignOutButtonAndTheCoverFollowTheGamesServiceOnlyWhileItsAdapterExists) {
    struct Case {
        const char* name;
        // The first group sets up the case, the second is what must be seen one frame later.
        // `saving` is written to the service's manager only if the adapter exists.
        bool adapter, signedIn, saving, shown;
        bool signOut, cover;
    };
    // Before each case the sign-out button is hidden and the cover up, so an untouched one shows.
    const Case cases[] = {
        {"no adapter", false, false, true, true, false, true},
        {"signed in", true, true, false, true, true, false},
        {"signed out", true, false, false, true, false, false},
        {"signed in, saving", true, true, true, true, true, true},
        {"signed in, window hidden", true, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingGame game;
        game.Open({}, c.adapter);
        if (c.adapter) {
            // Waits for the sign-in begun at start to finish, so that signing out below acts on a
            // settled state and is not overtaken by it.
            ASSERT_TRUE(game.StepUntil([] { return GPGManager::instance()->loginState != 0; }));
            if (!c.signedIn) GPGManager::instance()->GoogleLogout();
            GPGManager::instance()->isSaving = c.saving;
        }
        SettingManager& w = *game.window;
        if (c.shown) w.Open();
        w.cloudLogOut->SetActive(false);
        w.waitUI->SetActive(true);
        // One frame is enough for the adapter to set both widgets. Signed in and not saving turns
        // hidden and covered into shown and uncovered; with no adapter both stay as they were just
        // set.
        game.Step(1);
        EXPECT_EQ(GPGManager::IsLogin(), c.signedIn);
        EXPECT_EQ(Shown(w.cloudLogOut), c.signOut);
        EXPECT_EQ(Shown(w.waitUI), c.cover);
    }
}

// Goes through the cloud buttons in turn in one game, so each part starts from the state the one
// before it left: the sign-in is restored before saving, loading and ranking.
TEST(SettingWindow, TheGamesServiceButtons) {
    SettingGame game;
    game.Open();
    ASSERT_TRUE(game.StepUntil([] { return GPGManager::IsLogin(); }));
    SettingManager& w = *game.window;
    w.Open();
    // The in-process games service counts commits, pickers and leaderboard screens, so the test
    // can see which calls reached it.
    kits::LocalGamesService& games = ServicesGame::games();

    game.Press("CloudUI/LogoutButton");
    EXPECT_FALSE(GPGManager::IsLogin());
    game.Press("CloudUI/LoginButton");
    EXPECT_TRUE(game.StepUntil([] { return GPGManager::IsLogin(); }));

    // Saving only asks; the event's own step starts the save.
    game.Press("CloudUI/SaveButton");
    EXPECT_EQ(ServicesGame::talkAsked(), 31);
    EXPECT_TRUE(ServicesGame::talkShown());
    EXPECT_FALSE(GPGManager::instance()->isSaving);
    EXPECT_EQ(games.commits(), 0);
    // The question is closed before the next button is pressed, so the load starts with no event
    // open.
    TalkManager::Instance()->DoClose();

    game.Press("CloudUI/LoadButton");
    // The picker is expected after one more frame, not straight after the press.
    game.Step(1);
    ASSERT_EQ(games.pickers().size(), 1u);
    EXPECT_EQ(games.pickers()[0].title, Localization::Instance()->GetString(103));

    game.Press("CloudUI/RankingButton");
    game.Step(1);
    EXPECT_EQ(games.leaderboardScreens(), 1);
}

// Connecting finishes in a later frame and the picture may arrive after it, so the two are waited
// for one by one. Disconnecting acts within the press.
TEST(SettingWindow, ConnectingShowsTheDisconnectButtonAndTheProfilePicture) {
    SettingGame game;
    game.Open();
    auto picture = std::make_shared<engine::Texture2D>(8, 8);
    ServicesGame::social().SetPicture(picture);
    SettingManager& w = *game.window;
    w.Open();
    EXPECT_FALSE(Shown(w.facebookDisconnect));
    game.Press("FacebookConnect");
    ASSERT_TRUE(game.StepUntil([&] { return Shown(w.facebookDisconnect); }));
    ASSERT_TRUE(game.StepUntil([&] { return w.profilePicture->texture.get() != nullptr; }));
    // The width of 8 tells that this is the picture given to the service above.
    EXPECT_EQ(w.profilePicture->texture->width(), 8);
    game.Press("FacebookDisconnect");
    EXPECT_FALSE(FacebookManager::IsLogin());
    EXPECT_FALSE(Shown(w.facebookDisconnect));
}

// Refresh starts a wait that asks for the picture each frame until it gets one. Calling it again
// during a wait must not start a second: three waits would ask 30 times in ten frames instead of
// 10.
TEST(SettingWindow, OneProfilePictureWaitAtATime) {
    SettingGame game;
    game.Open();
    GameHooks& hooks = GameHooks::Get();
    int asked = 0;
    std::shared_ptr<engine::Texture2D> picture;
    hooks.socialSignedIn = [] { return true; };
    // Returns null until the test fills `picture`, which keeps the wait running for as long as the
    // test needs it.
    hooks.socialPicture = [&] {
        ++asked;
        return picture;
    };
    SettingManager& w = *game.window;
    for (int i = 0; i < 3; ++i)
        w.Refresh();
    // Whatever the Refresh calls asked themselves is left out, so only the ten frames are counted.
    asked = 0;
    game.Step(10);
    EXPECT_EQ(asked, 10);  // one wait, asking once a frame
    picture = std::make_shared<engine::Texture2D>(4, 4);
    game.Step(2);
    EXPECT_EQ(w.profilePicture->texture.get(), picture.get());
    asked = 0;
    w.Refresh();  // a new wait finds the picture at once and ends
    game.Step(3);
    EXPECT_EQ(asked, 1);
}
