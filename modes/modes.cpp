/*
 * Connects the modes to the rest of the game at start-up: RegisterModes fills the GameHooks table
 * and gives the engine the data loaders, the scene builders and one effect template. Callers
 * elsewhere reach the modes through these hooks without including their headers. The hooks capture
 * nothing and look their target up at each call, because managers and windows come and go with
 * their scenes. Without a target, a hook does nothing, or returns null or 0.
 */
#include "modes/modes.h"

#include "board/block_manager.h"
#include "combat/effects.h"
#include "engine/animation/animator.h"
#include "engine/animation/sprite_renderer.h"
#include "foundation/game_hooks.h"
#include "foundation/stage_data.h"
#include "modes/block_battle_manager.h"
#include "modes/idle_battle_manager.h"
#include "modes/idle_menu_ui.h"
#include "modes/idle_quests.h"
#include "modes/idle_return_ui.h"
#include "modes/main_menu_scene.h"
#include "modes/research_manager.h"
#include "modes/research_windows.h"
#include "modes/stage_battle_manager.h"
#include "modes/wave_battle_manager.h"
#include "modes/wave_data.h"

namespace {

// The scene's one T, hidden or not; null when the scene has none (nothing is made for a dialogue step).
template <class T>
T* InScene() {
    return engine::FindObjectOfType<T>(true);
}

// What the dialogue steps call of the idle run, the stage battle and the research board.
void SetDialogueHooks(GameHooks& hooks) {
    // Managers are reached through instance(), windows and pages through InScene, which also finds
    // them while hidden.
    hooks.idleReset = [] {
        if (IdleBattleManager* idle = IdleBattleManager::instance()) idle->Reset();
    };
    hooks.idleClose = [] {
        if (IdleBattleManager* idle = IdleBattleManager::instance()) idle->DoClose();
    };
    hooks.idleClearAll = [] {
        if (IdleBattleManager* idle = IdleBattleManager::instance()) idle->ClearBlockAll();
    };
    // Pages are 0 for heroes, 1 for quests and 2 for the shop; another number opens nothing.
    hooks.idleOpenMenu = [](int page) {
        IdleMenuUI* menu = InScene<IdleMenuUI>();
        if (!menu) return;
        if (page == 0) menu->OpenHeroMenu();
        if (page == 1) menu->OpenQuestMenu();
        if (page == 2) menu->OpenShopMenu();
    };
    hooks.idleOpenQuestList = [] {
        if (QuestListUI* list = InScene<QuestListUI>()) list->Open();
    };
    hooks.idleOpenReturn = [] {
        if (IdleBattleReturnUI* window = InScene<IdleBattleReturnUI>()) window->Open();
    };
    // Entry 0 of menus has to stay the hero page. The receiver is found by the text "DeLevelUp",
    // so renaming that method means changing the string here too. The key is copied into a string
    // of its own for the message.
    hooks.idleDeLevelUp = [](std::string_view heroKey) {
        const IdleMenuUI* menu = InScene<IdleMenuUI>();
        if (!menu || menu->menus.empty()) return;
        if (engine::GameObject* heroes = menu->menus[0].get())
            heroes->BroadcastMessage("DeLevelUp", std::string(heroKey));
    };
    hooks.idleHomeScroll = [](float position) {
        const IdleHomeUI* home = InScene<IdleHomeUI>();
        // Both the home page and its scroll area may be absent, so each is tested before the
        // position is set.
        if (engine::ScrollRect* scroll = home ? home->scrollRect.get() : nullptr)
            scroll->SetVerticalNormalizedPosition(position);
    };
    // The accepted names are "restart", "return" and "quest"; others give null, as does a scene
    // without the home page. The pointer belongs to the scene and should not be kept beyond it.
    hooks.idleHomeButton = [](std::string_view button) -> engine::RectTransform* {
        const IdleHomeUI* home = InScene<IdleHomeUI>();
        if (!home) return nullptr;
        if (button == "restart") return home->restartButton.get();
        if (button == "return") return home->returnButton.get();
        if (button == "quest") return home->questButton.get();
        return nullptr;
    };
    hooks.researchCardDec = []() -> engine::RectTransform* {
        const ResearchManager* research = InScene<ResearchManager>();
        return research ? research->cardDec.get() : nullptr;
    };
    // The list window is reached through the research page's own reference, and opening it is just
    // activating its object.
    hooks.researchOpenList = [] {
        const ResearchManager* research = InScene<ResearchManager>();
        if (ResearchListManager* list = research ? research->listManager.get() : nullptr)
            list->gameObject()->SetActive(true);
    };
    hooks.stageTouchSpawnHero = [](HeroControll* unit) {
        if (StageBattleManager* stage = StageBattleManager::instance()) stage->TouchSpawnHero(unit);
    };
}

}  // namespace

void RegisterModes(engine::Engine& e) {
    // The table is taken from the engine passed in, the same one that receives the loaders and
    // scenes below.
    GameHooks& hooks = GameHooks::Of(e);
    SetDialogueHooks(hooks);
    // Without a running idle battle the request is dropped, not kept for the next run.
    hooks.spawnIdleUnit = [](Whos whos, std::string_view key, int level) {
        if (IdleBattleManager* idle = IdleBattleManager::instance()) idle->SpawnUnit(whos, key, level, false);
    };
    // 0 stands for no run or no board as well, so a caller cannot tell these from a board whose
    // highest value is 0.
    hooks.idleBoardHighValue = [] {
        const IdleBattleManager* idle = IdleBattleManager::instance();
        const BlockManager* board = idle ? idle->blockManager.get() : nullptr;
        return board ? board->highValue : 0;
    };
    e.RegisterDataLoader([](engine::Engine& engine) { LoadWaveData(engine); });
    e.RegisterDataLoader([](engine::Engine& engine) { LoadIdleRunData(engine); });
    // Scenes are loaded by these exact strings: IdleBattleManager::DoClose asks for
    // "MainMenuScene", so a renamed scene must change in both places.
    e.RegisterScene("MainMenuScene", [](engine::Scene) { BuildMainMenuScene(); });
    e.RegisterScene("IdleBattleScene", [](engine::Scene) { BuildIdleBattleScene(); });
    e.RegisterScene("StageBattleScene", [](engine::Scene) { BuildStageBattleScene(); });
    e.RegisterScene("BlockBattleScene", [](engine::Scene) { BuildBlockBattleScene(); });
    // Reached by name only: no screen of the game opens it.
    e.RegisterScene("WaveBattleScene", [](engine::Scene) { BuildWaveBattleScene(); });
    // The heal of a squad unit raised again by a second hero tile of its kind.
    e.RegisterTemplate("FXHeal2", [](engine::GameObject& root) {
        root.AddComponent<engine::SpriteRenderer>()->sprite = "fx_heal";
        root.AddComponent<engine::Animator>();
        root.AddComponent<FXAnimControll>()->animTimeSec = 1.0f;
    });
}
