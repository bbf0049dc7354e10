/*
 * Runs the game through scene changes and checks what survives them, then covers the platform
 * overlay, which loads as an extra scene, and the picture files. A change started with
 * LoadSceneAsync goes through the fade: the overlay turns black, pooled objects go back to their
 * pools, the new scene becomes active and the overlay clears. LoadScene skips the fade. Scenes,
 * templates and pool records are registered before StartWithAppManager, and the pool tests then
 * step frames until loading and the opening fade are over.
 */
#include <gtest/gtest.h>

#include "engine/render/png.h"
#include "engine/storage/app_folders.h"
#include "foundation/localization.h"
#include "foundation/player_data.h"
#include "foundation/popup_manager.h"
#include "foundation/sdk_user_sobj.h"
#include "foundation/widgets.h"
#include "tests/foundation/game_fixture.h"

namespace {

using engine::GameObject;
using engine::Ref;

// Call this before StartWithAppManager, so that the records and templates are in place when the
// pools load. Unit goes to ObjectPooler and Spark to ObjectFastPooler, which lets one test cover
// both.
void AddPoolRecords(testgame::Game& game) {
    game.driver.RegisterTemplate("Unit", [](GameObject&) {});
    game.driver.RegisterTemplate("Spark", [](GameObject&) {});
    game.pools().records.unitPool = {{"Unit", "Unit", 2}};
    game.pools().records.effectPool = {{"Spark", "Spark", 2}};
}

bool Ready() {
    // Both conditions matter: spawning needs loaded pools, and a scene change tested during the
    // opening fade would mix two fades.
    return ObjectPooler::Instance()->isLoadComplete && !GameManager::instance()->IsFading();
}

std::string ActiveScene() {
    return engine::SceneManager::GetActiveScene().name();
}

}  // namespace

TEST(SceneFlow, ASecondSceneLoadsBehindTheFadeAndTheAppManagerPoolsAndSoundSurvive) {
    testgame::Game game;
    AddPoolRecords(game);
    game.driver.RegisterScene("Second", [](engine::Scene) {
        GameObject::Create("SecondThing");
        BuildAppManager();  // as a reloaded title scene does: this copy must remove itself
    });
    game.StartWithAppManager([] { GameObject::Create("FirstThing"); });
    ASSERT_TRUE(game.driver.StepUntil(Ready));

    // These references are taken before the change and compared with the instances after it, which
    // shows that the same objects live on and were not merely replaced by equal ones.
    Ref<GameManager> manager(GameManager::instance());
    Ref<ObjectPooler> units(ObjectPooler::Instance());
    Ref<ObjectFastPooler> effects(ObjectFastPooler::Instance());
    Ref<SoundManager> sound(SoundManager::instance());
    sound->PlayBGM(0, true);
    // Pooled objects in use below an object of the first scene would die with it if not given back.
    GameObject* holder = game.driver.Find("FirstThing");
    Ref<GameObject> unit(units->SpawnFromPool("Unit"));
    unit->transform()->SetParent(holder->transform());
    // A tag other than the default makes the reset to Untagged visible below.
    unit->SetTag("Player");
    Ref<GameObject> spark(effects->SpawnFromPool("Spark", {1, 2, 0}, engine::Quaternion::identity()));
    spark->transform()->SetParent(holder->transform());

    GameManager::LoadSceneAsync("Second");
    EXPECT_EQ(GameManager::nextSceneName(), "Second");
    // Stops at the first frame in which Second is active, while the overlay still covers it. The
    // checks of the fade-out below rely on that.
    ASSERT_TRUE(game.driver.StepUntil([] { return ActiveScene() == "Second"; }));

    EXPECT_EQ(game.driver.Find("FirstThing"), nullptr);
    // A reference to a destroyed object tests false, so these two lines prove that the objects did
    // not die with FirstThing.
    ASSERT_TRUE(unit);
    ASSERT_TRUE(spark);
    for (GameObject* pooled : {unit.get(), spark.get()}) {
        EXPECT_FALSE(pooled->activeSelf());
        EXPECT_EQ(pooled->transform()->parent(), nullptr);
        EXPECT_EQ(pooled->tag(), "Untagged");
        // Losing the parent is not enough: an object left as an ordinary root of a scene would be
        // destroyed at the next change.
        EXPECT_TRUE(pooled->survivesSceneChanges());
    }
    game.driver.StepFrames(1);  // the second app manager's copy is swept
    EXPECT_EQ(GameManager::instance(), manager.get());
    EXPECT_EQ(engine::FindObjectsOfType<GameManager>().size(), 1u);
    EXPECT_EQ(engine::FindObjectsOfType<ObjectPooler>().size(), 1u);
    EXPECT_EQ(engine::FindObjectsOfType<SoundManager>().size(), 1u);
    EXPECT_EQ(ObjectPooler::Instance(), units.get());
    EXPECT_EQ(ObjectFastPooler::Instance(), effects.get());
    EXPECT_EQ(SoundManager::instance(), sound.get());
    EXPECT_TRUE(sound->bgmSource->isPlaying());
    // Getting the same object again shows that the pool has it on its free list and did not build
    // a replacement.
    EXPECT_EQ(units->SpawnFromPool("Unit"), unit.get());  // given back, free again
    // The overlay clears over the new scene and hides itself.
    EXPECT_TRUE(manager->IsFading());
    // The limit of 100 frames turns an overlay that never clears into a failure instead of an
    // endless loop.
    ASSERT_TRUE(game.driver.StepUntil([&] { return !manager->IsFading(); }, 100));
    EXPECT_FALSE(manager->fadeImage->gameObject()->activeSelf());
}

TEST(SceneFlow, AFastSceneStillWaitsForTheWholeFadeIn) {
    testgame::Game game;
    // With a load of one frame, the time until activation comes from the fade and not from the
    // scene.
    game.driver.RegisterScene("Quick", [](engine::Scene) { GameObject::Create("QuickThing"); },
                              {.loadFrames = 1});
    game.StartWithAppManager();
    ASSERT_TRUE(game.driver.StepUntil(Ready));
    engine::Image* overlay = GameManager::instance()->fadeImage->fadeImage.get();

    GameManager::LoadSceneAsync("Quick");
    int frames = 0;
    // Neither start value passes the checks at the end, so a loop that never ran would fail the
    // test.
    float alphaBefore = -1.0f;
    bool fadingBefore = true;
    while (ActiveScene() != "Quick" && frames < 500) {
        // Read before the step, so that after the loop both values describe the last frame before
        // Quick became active.
        alphaBefore = overlay->color.a;
        fadingBefore = GameManager::instance()->IsFading();
        game.driver.StepFrames(1);
        ++frames;
    }
    // 1.2 s of fade-in at 60 frames a second, then a frame black, although the scene was ready at once.
    EXPECT_GE(frames, 72);
    // The upper bound leaves a few frames of slack over 72 and still catches a fade-in that runs
    // twice, which would take 144.
    EXPECT_LT(frames, 80);
    EXPECT_FALSE(fadingBefore);  // activated only once the fade-in had ended
    EXPECT_EQ(alphaBefore, 1.0f);
}

TEST(SceneFlow, ThePlainLoadGivesPooledObjectsBackAndLoadsAtTheEndOfTheFrame) {
    testgame::Game game;
    AddPoolRecords(game);
    game.driver.RegisterScene("Second", [](engine::Scene) {});
    game.StartWithAppManager([] { GameObject::Create("FirstThing"); });
    ASSERT_TRUE(game.driver.StepUntil(Ready));
    Ref<GameObject> unit(ObjectPooler::Instance()->SpawnFromPool("Unit"));
    unit->transform()->SetParent(game.driver.Find("FirstThing")->transform());

    GameManager::LoadScene("Second");
    EXPECT_FALSE(unit->activeSelf());  // given back at once
    EXPECT_EQ(ActiveScene(), "First");
    // The load is carried out during this step. Until then First stays active, although the unit
    // has already gone back.
    game.driver.StepFrames(1);
    EXPECT_EQ(ActiveScene(), "Second");
    EXPECT_TRUE(unit);
    EXPECT_FALSE(GameManager::instance()->IsFading());
}

TEST(SceneFlow, AChangeToASceneNothingRegistersIsLoggedAndLeavesTheScreenClear) {
    testgame::Game game;
    AddPoolRecords(game);
    game.driver.RegisterScene("Second", [](engine::Scene) {});
    game.StartWithAppManager([] { GameObject::Create("FirstThing"); });
    ASSERT_TRUE(game.driver.StepUntil(Ready));
    GameManager* manager = GameManager::instance();
    Ref<GameObject> unit(ObjectPooler::Instance()->SpawnFromPool("Unit"));
    // Drops whatever was logged during the start, so that the count below covers the two refused
    // loads alone.
    game.errors.clear();

    GameManager::LoadSceneAsync("NoSuchScene");
    GameManager::LoadScene("NoSuchScene");
    game.driver.StepFrames(3);
    EXPECT_EQ(ActiveScene(), "First");
    // One error for each of the two calls: the fading load and the plain one refuse an unknown
    // name separately.
    ASSERT_EQ(game.errors.size(), 2u);
    EXPECT_NE(game.errors[0].find("'NoSuchScene'"), std::string::npos) << game.errors[0];
    EXPECT_FALSE(manager->IsFading());
    EXPECT_FALSE(manager->fadeImage->gameObject()->activeSelf());
    EXPECT_EQ(game.engine().routines().activeCount(), 0u);  // nothing waits for the refused load
    // The name has to be checked before the pools are emptied, or a refused change would take
    // units out of a scene that goes on.
    EXPECT_TRUE(unit->activeSelf());  // nothing given back for a change that never comes

    // The next change goes as ever.
    GameManager::LoadSceneAsync("Second");
    // A fade flag or a pending load left behind by the refused calls would make this wait fail.
    ASSERT_TRUE(game.driver.StepUntil([] { return ActiveScene() == "Second"; }));
}

TEST(SceneFlow, ASecondAppManagerInTheSameSceneRemovesItselfAndTheFirstKeepsItsSettings) {
    testgame::Game game;
    game.StartWithAppManager([] {
        GameObject* copy = BuildAppManager();
        copy->SetName("Copy");
        // Clearing the copy's player data makes a mix-up visible: if the copy took over, the
        // checks of playerData below would fail.
        copy->GetComponent<GameManager>()->playerData = nullptr;
    });
    GameManager* first = GameManager::instance();
    EXPECT_EQ(first->gameObject()->name(), "GameManager");
    // The copy is still in the scene during the frame that removes it, so one step has to pass
    // before the search.
    game.driver.StepFrames(1);
    EXPECT_EQ(game.driver.Find("Copy"), nullptr);
    EXPECT_EQ(GameManager::instance(), first);
    EXPECT_NE(first->playerData, nullptr);
    EXPECT_EQ(first->playerData->UUID, "device-under-test");
    EXPECT_TRUE(first->gameObject()->survivesSceneChanges());
    // The shared popup must be the one below the surviving manager, because the copy's own popup
    // goes away with the copy.
    EXPECT_EQ(GameManager::quitPopup().get(),
              game.driver.Find("GameManager/QuitPopup")->GetComponent<PopupManager>());
}

TEST(PlatformOverlay, OpensOnTopOnTheRankingAndClosesWithoutLeavingTheScene) {
    testgame::Game game;
    game.StartWithAppManager();
    game.driver.StepFrames(1);
    auto* settings = engine::FindData<SDKUserSObj>();
    // Starts from another keyword, so that finding Adventure afterwards proves the call wrote it.
    settings->RankingKeyword = "Other";
    Localization::Instance()->language = engine::SystemLanguage::French;

    GameManager::instance()->OpenHalvex();
    EXPECT_EQ(settings->uILanguage, GlobalDefine::UILanguage::French);
    EXPECT_EQ(settings->RankingKeyword, "Adventure");
    EXPECT_EQ(settings->sdkState, GlobalDefine::SDKState::RANKING);
    // The overlay scene loads over some frames, so its arrival has to be waited for.
    ASSERT_TRUE(game.driver.StepUntil(
        [] { return engine::SceneManager::GetSceneByName("HalvexSDK_Home").IsValid(); }));
    // Two scenes are loaded but First stays the active one: the overlay is added on top and
    // replaces nothing.
    EXPECT_EQ(engine::SceneManager::sceneCount(), 2);
    EXPECT_EQ(ActiveScene(), "First");

    auto* closer = GameObject::Create("Close")->AddComponent<SceneClose>();
    closer->sceneName = "HalvexSDK_Home";
    // Goes by the method's name, so renaming DoUnloadScene without changing this text would break
    // the test.
    closer->SendMessage("DoUnloadScene");
    game.driver.StepFrames(1);
    EXPECT_FALSE(engine::SceneManager::GetSceneByName("HalvexSDK_Home").IsValid());
    EXPECT_EQ(engine::SceneManager::sceneCount(), 1);
}

TEST(PlatformOverlay, LanguageForTheOverlay) {
    using L = engine::SystemLanguage;
    using U = GlobalDefine::UILanguage;
    testgame::Game game;
    game.StartWithAppManager();
    // Japanese is the value to fall back on. German and Unknown have no language of their own in
    // the overlay and return this setting unchanged.
    engine::FindData<SDKUserSObj>()->uILanguage = U::Japanese;
    struct Case {
        L language;
        U expected;
    };
    for (const Case& c :
         {Case{L::Korean, U::Korean}, Case{L::English, U::English}, Case{L::Spanish, U::Spanish},
          Case{L::Portuguese, U::Portuguese}, Case{L::Italian, U::Italia}, Case{L::French, U::French},
          Case{L::German, U::Japanese}, Case{L::Unknown, U::Japanese}}) {
        Localization::Instance()->language = c.language;
        EXPECT_EQ(GameManager::instance()->GetLanguage(), c.expected)
            << engine::SystemLanguageName(c.language);
    }
}

TEST(Pictures, SaveAndLoadInThePersistentFolder) {
    testgame::Game game;
    engine::Texture2D picture(3, 2);
    // A picture of unequal sides with one marked corner shows swapped axes or flipped rows, which
    // a square or plain one would hide.
    picture.SetPixel(2, 1, engine::Color(1, 0, 0, 1));
    GameManager::SaveTextureAsPNG(picture, "profile.png");
    auto loaded = GameManager::LoadPNG("profile.png");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->width(), 3);
    EXPECT_EQ(loaded->height(), 2);
    EXPECT_EQ(loaded->GetPixel(2, 1), engine::Color(1, 0, 0, 1));

    EXPECT_EQ(GameManager::LoadPNG("missing.png"), nullptr);
    // This file exists but does not decode, and the caller gets the same null as for a missing
    // file.
    ASSERT_TRUE(engine::WriteFileAtomic(game.dir / "broken.png", std::string_view("not a picture")));
    EXPECT_EQ(GameManager::LoadPNG("broken.png"), nullptr);
    // A name never reaches outside the folder.
    GameManager::SaveTextureAsPNG(picture, "../outside.png");
    EXPECT_FALSE(std::filesystem::exists(game.dir.path().parent_path() / "outside.png"));
    EXPECT_EQ(GameManager::LoadPNG("../profile.png"), nullptr);
}

TEST(Pictures, AFailedDownloadSetsTheStateAndKeepsThePicture) {
    testgame::Game game;
    game.StartWithAppManager();
    GameManager* manager = GameManager::instance();
    auto kept = std::make_shared<engine::Texture2D>(1, 1);
    manager->downloadTexture = kept;
    manager->DownloadImage("http://127.0.0.1:1/picture.png");  // nothing listens there
    // The state is 0 while the download runs. The call returns at once, and the failure arrives in
    // a later frame as -1.
    EXPECT_EQ(manager->downloadingTexutureState, 0);
    ASSERT_TRUE(game.driver.StepUntil([&] { return manager->downloadingTexutureState != 0; }, 600));
    EXPECT_EQ(manager->downloadingTexutureState, -1);
    // Compares the pointers, so even an equal new picture in place of the old one would fail.
    EXPECT_EQ(manager->downloadTexture, kept);
}
