/*
 * Steps the game frame by frame through its overlays: the full-screen fade, the quit popup, the
 * windows that answer the back key and the message banner. Most tests start a first scene, let a
 * few frames run so that components can start, then call a widget and look at its objects after a
 * known number of frames. Times become frame counts at 60 frames a second. The fade tests share
 * FadeGame, which first controls how long the unit pool fills, because the opening fade waits for
 * it.
 */
#include <gtest/gtest.h>

#include "foundation/localization.h"
#include "foundation/popup_manager.h"
#include "foundation/top_popup_manager.h"
#include "foundation/widgets.h"
#include "tests/foundation/game_fixture.h"

namespace {

using engine::GameObject;

// A game started with its fade overlay at hand. The pool records must be replaced before the
// start, since the first scene begins to fill the pool from them.
struct FadeGame : testgame::Game {
    FadeImage* fade = nullptr;
    engine::Image* image = nullptr;
    // With `slowPool`, the unit pool has records that keep it filling for a while.
    explicit FadeGame(int poolRecords = 0) {
        // An empty template is enough: the pool needs something to create, but no test looks at
        // the units.
        driver.RegisterTemplate("Unit", [](GameObject&) {});
        pools().records.unitPool.clear();  // the game's own records would keep the pool filling too
        for (int i = 0; i < poolRecords; ++i)
            pools().records.unitPool.push_back({"U" + std::to_string(i), "Unit", 1});
        StartWithAppManager();
        fade = GameManager::instance()->fadeImage.get();
        // If the manager's own reference is not set yet, the overlay is found by its path in the
        // scene.
        if (!fade) fade = driver.Find("GameManager/FadeCanvas/FadeImage")->GetComponent<FadeImage>();
        image = fade->fadeImage.get();
    }
    // Frames until the overlay stops playing.
    int FramesUntilDone(int limit = 1000) {
        // Returns the number of frames stepped, 0 if nothing is playing. At the limit it gives up
        // and returns the limit, so a fade that never ends fails a frame check instead of hanging
        // the test.
        int n = 0;
        while (fade->isPlaying && n < limit) {
            driver.StepFrames(1);
            ++n;
        }
        return n;
    }
};

}  // namespace

TEST(FadeImage, StartsBlackAndClearsByItselfOnceTheUnitPoolIsFilled) {
    FadeGame game(150);  // 150 records: the pool fills for 2.5 s
    EXPECT_EQ(game.image->color.a, 1.0f);
    // The 150 records fill at one a frame, 150 / 60 = 2.5 s, so after 2 s the pool is still busy.
    game.driver.StepSeconds(2.0);
    EXPECT_TRUE(game.fade->isPlaying);
    EXPECT_GT(game.image->color.a, 0.98f);  // held almost black while the pool fills
    ASSERT_TRUE(game.driver.StepUntil([&] { return ObjectPooler::Instance()->isLoadComplete; }));
    int frames = game.FramesUntilDone();
    // 1.2 s is 72 frames; the range leaves a little room for the frame in which the pool
    // completes.
    EXPECT_GE(frames, 70);  // then the full 1.2 s
    EXPECT_LE(frames, 75);
    EXPECT_EQ(game.image->color.a, 0.0f);
    EXPECT_FALSE(game.fade->gameObject()->activeSelf());
}

TEST(FadeImage, OnThenOutIsBlackAtOnceAndClearsOverTheDuration) {
    FadeGame game;
    // Lets the opening fade finish first, otherwise it would still be changing the opacity
    // measured below.
    game.FramesUntilDone();
    game.fade->Set(FADE::ON);
    EXPECT_TRUE(game.fade->gameObject()->activeSelf());
    EXPECT_EQ(game.image->color.a, 1.0f);
    game.driver.StepSeconds(3.0);
    EXPECT_TRUE(game.fade->isPlaying);  // held black until a fade-out ends
    EXPECT_EQ(game.image->color.a, 1.0f);
    game.fade->Set(FADE::OUT);
    game.driver.StepSeconds(0.6);
    // Half of the 1.2 s has passed, so the opacity is near 0.5 and about 36 of the 72 frames are
    // left.
    EXPECT_NEAR(game.image->color.a, 0.5f, 0.03f);
    int frames = game.FramesUntilDone();
    EXPECT_GE(frames, 33);
    EXPECT_LE(frames, 40);
    EXPECT_FALSE(game.fade->gameObject()->activeSelf());
}

TEST(FadeImage, InDarkensOverTheDurationAndANewFadeReplacesARunningOne) {
    FadeGame game;
    game.FramesUntilDone();
    GameManager::instance()->Fade(FADE::IN);
    game.driver.StepSeconds(0.6);
    EXPECT_NEAR(game.image->color.a, 0.5f, 0.03f);
    game.fade->Set(FADE::OUT);  // the fade-in stops here; the fade-out alone sets the opacity
    game.driver.StepFrames(1);
    EXPECT_GT(game.image->color.a, 0.97f);
    // The 1 is the frame already stepped above. A full 72 shows that the new fade starts from its
    // beginning and takes nothing over from the fade-in it replaced.
    EXPECT_EQ(1 + game.FramesUntilDone(), 72);  // 1.2 s at 60 frames a second
    EXPECT_EQ(game.image->color.a, 0.0f);
    // Off hides the overlay at once and keeps isPlaying set until a later fade ends.
    game.fade->Set(FADE::OFF);
    EXPECT_FALSE(game.fade->gameObject()->activeSelf());
    EXPECT_TRUE(GameManager::instance()->IsFading());
}

TEST(FadeImage, UsesScaledTime) {
    FadeGame game;
    game.FramesUntilDone();
    game.engine().time().timeScale = 0.5f;
    GameManager::instance()->Fade(FADE::IN);
    // 1.2 real seconds at half speed are 0.6 scaled seconds, half of the fade.
    game.driver.StepSeconds(1.2);
    EXPECT_NEAR(game.image->color.a, 0.5f, 0.03f);
}

TEST(PopupManager, TakesItsTextsFromTheStringTableAndOpensItsFrame) {
    testgame::Game game;
    game.StartWithAppManager();
    game.driver.StepFrames(1);
    GameObject* frame = game.driver.Find("GameManager/QuitPopup/Frame");
    EXPECT_FALSE(frame->activeSelf());
    PopupManager* quit = GameManager::quitPopup().get();
    ASSERT_NE(quit, nullptr);
    quit->OnOpen();
    EXPECT_TRUE(frame->activeSelf());
    EXPECT_EQ(quit->titleText->text, "QUIT GAME");
    EXPECT_EQ(quit->contentText->text, "Do you want to quit the game?");
    EXPECT_EQ(quit->okButtonText->text, "OK");
    EXPECT_EQ(quit->noButtonText->text, "Cancel");

    // Changing the language alone does not touch the popup; its texts are looked up again by
    // DoSelect or Refresh.
    Localization::Instance()->language = engine::SystemLanguage::French;
    quit->DoSelect();
    EXPECT_EQ(quit->titleText->text, "QUITTER LE JEU");
    Localization::Instance()->language = engine::SystemLanguage::Spanish;
    quit->titleIndex = 69;
    quit->Refresh();
    EXPECT_EQ(quit->titleText->text, "PIEDRA DE ALMA");
    // The size is the first index without a row, the nearest value that is out of range.
    quit->titleIndex = static_cast<int>(Localization::Instance()->db.dataArray.size());
    quit->Refresh();
    EXPECT_EQ(quit->titleText->text, " ");  // past the end of the table

    // Its buttons are bound by name: "No" closes, "OK" quits the app.
    game.driver.Find("GameManager/QuitPopup/Frame/NoButton")
        ->GetComponent<engine::Button>()
        ->onClick.Invoke();
    EXPECT_FALSE(frame->activeSelf());
    EXPECT_FALSE(game.engine().quitRequested());
    quit->OnOpen();
    game.driver.Find("GameManager/QuitPopup/Frame/OkButton")
        ->GetComponent<engine::Button>()
        ->onClick.Invoke();
    EXPECT_TRUE(game.engine().quitRequested());
}

// The first start leaves the animator in Idle. Only a later enable, once isInit is set, plays the
// Popup state, so the object is switched off and on again after two frames.
TEST(PopupManager, PlaysItsPopupStateEachTimeItIsEnabledAfterItsStart) {
    testsupport::Driver d;
    engine::Ref<engine::Animator> animator;
    engine::Ref<PopupManager> popup;
    d.RegisterScene("S", [&](engine::Scene) {
        GameObject* go = GameObject::Create("Popup");
        animator = go->AddComponent<engine::Animator>();
        popup = go->AddComponent<PopupManager>();
    });
    d.Start("S");
    d.StepFrames(2);
    EXPECT_TRUE(popup->isInit);
    EXPECT_EQ(animator->currentStateName(), "Idle");
    popup->gameObject()->SetActive(false);
    popup->gameObject()->SetActive(true);
    d.StepFrames(1);
    EXPECT_EQ(animator->currentStateName(), "Popup");
}

// Counts the OnClose messages it receives, standing in for a window that a back button closes.
class Closer : public engine::Component {
  public:
    int closes = 0;
    Closer() {
        RegisterMessage("OnClose", [this] { ++closes; });
    }
};

TEST(BackKeyWidgets, RegisterTheirWindowOnlyWhileActive) {
    testgame::Game game;
    engine::Ref<GameObject> panel;
    engine::Ref<Closer> target;
    game.StartWithAppManager([&] {
        panel = GameObject::Create("Panel");
        panel->AddComponent<PopupBackKey>();
        target = GameObject::Create("Target")->AddComponent<Closer>();
        auto* button = GameObject::Create("Button")->AddComponent<PopupBackButton>();
        button->targetObject = target->gameObject();
        button->function = "OnClose";
    });
    game.driver.StepFrames(2);
    // One press reaches only the newest entry, so the panel stays open until the button is
    // inactive and its entry is gone.
    game.driver.PressBack();  // Panel, then Button: the button's target is the entry appended last
    EXPECT_EQ(target->closes, 1);
    EXPECT_TRUE(panel->activeSelf());
    game.driver.Find("Button")->SetActive(false);
    game.driver.PressBack();
    EXPECT_EQ(target->closes, 1);
    EXPECT_FALSE(panel->activeSelf());  // hidden by its own entry
}

TEST(TopBanner, ShowsMessagesInTurnNewestFirstAndSurvivesSceneChanges) {
    testgame::Game game;
    // Both scenes build a banner, so loading the second one puts a duplicate next to the banner
    // that survived.
    game.driver.RegisterScene("Second", [](engine::Scene) { BuildTopBanner(); });
    game.driver.RegisterScene("First", [](engine::Scene) { BuildTopBanner(); });
    game.driver.Start("First");
    game.driver.StepFrames(1);
    TopPopupManager* banner = TopPopupManager::Instance();
    GameObject* frame = banner->mainFrameUI.get();
    EXPECT_FALSE(frame->activeSelf());

    banner->Popup("one", 1.0f);
    banner->Popup("two", 1.0f);
    banner->Popup("three", 1.0f);
    // The first message is shown at once and never enters the buffer. The others wait in order of
    // arrival and are taken from the back, which gives one, three, two.
    EXPECT_EQ(banner->buffers, (std::vector<std::string>{"two", "three"}));
    std::vector<std::string> shown;
    for (int frameNo = 0; frameNo < 60 * 8; ++frameNo) {
        game.driver.StepFrames(1);
        // Notes a text only when it differs from the last one, so a message visible for many
        // frames counts once.
        if (frame->activeSelf() && (shown.empty() || shown.back() != banner->context->text))
            shown.push_back(banner->context->text);
        if (frameNo == 60 * 3) {  // the messages wait through a scene change
            engine::SceneManager::LoadScene("Second");
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"one", "three", "two"}));
    EXPECT_FALSE(frame->activeSelf());
    EXPECT_EQ(TopPopupManager::Instance(), banner);  // the second scene's banner removed itself
    EXPECT_EQ(engine::FindObjectsOfType<TopPopupManager>().size(), 1u);
}

TEST(TopBanner, EachMessageShowsForItsTime) {
    testgame::Game game;
    game.driver.RegisterScene("First", [](engine::Scene) { BuildTopBanner(); });
    game.driver.Start("First");
    game.driver.StepFrames(1);
    TopPopupManager* banner = TopPopupManager::Instance();
    banner->Popup("first", 1.0f);
    banner->Popup("queued", 1.0f);
    game.driver.StepSeconds(0.9);
    EXPECT_EQ(banner->context->text, "first");
    // Now at 1.1 s, past the first message's 1 s. The queued one then ends near 1 + 3 = 4 s: still
    // active at 3.9 s, gone at 4.2 s.
    game.driver.StepSeconds(0.2);
    EXPECT_EQ(banner->context->text, "queued");  // the next one starts once the first is up again
    game.driver.StepSeconds(2.8);
    EXPECT_TRUE(banner->isActive);
    game.driver.StepSeconds(0.3);
    EXPECT_FALSE(banner->isActive);  // 3 s for a waiting message, whatever it was queued with
}
