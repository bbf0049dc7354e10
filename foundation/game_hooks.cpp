/*
 * Get and Of reach the same slots when `e` is the current engine.
 */
#include "foundation/game_hooks.h"

#include "foundation/engine_local.h"

GameHooks& GameHooks::Get() {
    return PerEngine<GameHooks>();
}

GameHooks& GameHooks::Of(engine::Engine& e) {
    return e.System<EngineLocal<GameHooks>>().value;
}
