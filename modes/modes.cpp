#include "modes/modes.h"

#include "board/block_manager.h"
#include "combat/effects.h"
#include "engine/animation/animator.h"
#include "engine/animation/sprite_renderer.h"
#include "foundation/game_hooks.h"
#include "foundation/stage_data.h"
#include "modes/block_battle_manager.h"
#include "modes/idle_battle_manager.h"
#include "modes/main_menu_scene.h"
#include "modes/wave_battle_manager.h"
#include "modes/wave_data.h"

void RegisterModes(engine::Engine& e) {
    GameHooks& hooks = GameHooks::Of(e);
    hooks.spawnIdleUnit = [](Whos whos, std::string_view key, int level) {
        if (IdleBattleManager* idle = IdleBattleManager::instance()) idle->SpawnUnit(whos, key, level, false);
    };
    hooks.idleBoardHighValue = [] {
        const IdleBattleManager* idle = IdleBattleManager::instance();
        const BlockManager* board = idle ? idle->blockManager.get() : nullptr;
        return board ? board->highValue : 0;
    };
    e.RegisterDataLoader([](engine::Engine& engine) { LoadWaveData(engine); });
    e.RegisterDataLoader([](engine::Engine& engine) { LoadIdleRunData(engine); });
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
