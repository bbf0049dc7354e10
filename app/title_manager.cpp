/*
 * Runs the title screen as one coroutine, which Start launches and which ends by asking for the
 * next scene. It copies the pools' progress to the bar frame by frame until loading is complete,
 * then waits for the games service if there is one. The singletons are looked up where they are
 * needed and checked for null, as they may come or go between frames.
 */
#include "app/title_manager.h"

#include "engine/storage/preferences.h"
#include "foundation/game_manager.h"
#include "foundation/object_pooler.h"
#include "screens/talk_manager.h"
#include "services/gpg_manager.h"

namespace {

// Both pools' progress; a pool that does not exist has nothing to load.
float PoolProgress() {
    const ObjectPooler* units = ObjectPooler::Instance();
    const ObjectFastPooler* effects = ObjectFastPooler::Instance();
    // The mean of the two values: 1.0 and 0.5 give 0.75.
    return ((units ? units->loading : 0.0f) + (effects ? effects->loading : 0.0f)) * 0.5f;
}

bool SignInPending() {
    const GPGManager* games = GPGManager::instance();
    // State 0 counts as pending, and only state 1 leads on to the cloud check. A manager that
    // disappears during the wait ends it, since the result is then false.
    return games && games->loginState == 0;
}

bool CloudConnecting() {
    const GPGManager* games = GPGManager::instance();
    return games && games->isConnecting;
}

}  // namespace

void TitleManager::Start() {
    if (engine::Image* image = bar.get()) image->SetFillAmount(0);
    if (GameManager* manager = GameManager::instance())
        if (engine::GameObject* wait = manager->waitUI.get()) wait->SetActive(false);
    StartCoroutine(PlayLoad());
}

engine::Routine TitleManager::PlayLoad() {
    isComplete = false;
    while (!isComplete) {
        if (engine::Image* image = bar.get()) image->SetFillAmount(PoolProgress());
        co_await engine::NextFrame();
        // Asked after the wait, so the bar is up for a frame even when the pools are already full.
        isComplete = ObjectPoolsLoaded();
    }
    if (GPGManager::instance()) {
        co_await engine::WaitWhile(SignInPending);
        GPGManager* games = GPGManager::instance();
        if (games && games->loginState == 1 && games->CheckCloudSavedGameData()) {
            co_await engine::WaitForEndOfFrame();
            co_await engine::WaitWhile(CloudConnecting);
            // A cloud save that was read is offered in a dialogue event; accepting it reloads this scene.
            co_await engine::WaitForEndOfFrame();
            co_await engine::WaitWhile([] { return TalkManager::isPlay(); });
        }
    }
    const std::string mode = engine::Prefs::Encrypted().GetString("StageMode", "MainMenuScene");
    // Only the exact text IdleBattle picks the idle battle; a missing or unknown mode falls back
    // to the main menu.
    GameManager::LoadSceneAsync(mode == "IdleBattle" ? "IdleBattleScene" : "MainMenuScene");
}
