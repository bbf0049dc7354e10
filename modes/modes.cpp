#include "modes/modes.h"

#include "combat/effects.h"
#include "engine/animation/animator.h"
#include "engine/animation/sprite_renderer.h"
#include "foundation/stage_data.h"
#include "modes/block_battle_manager.h"
#include "modes/wave_battle_manager.h"
#include "modes/wave_data.h"

void RegisterModes(engine::Engine& e) {
    e.RegisterDataLoader([](engine::Engine& engine) { LoadWaveData(engine); });
    e.RegisterDataLoader([](engine::Engine& engine) { LoadIdleRunData(engine); });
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
