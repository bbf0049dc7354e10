/*
 * Calls the registration functions one after another on the same engine; the order matters, so a
 * new library goes after those it builds on.
 */
#include "app/register_game.h"

#include "app/title_scene.h"
#include "arena/arena.h"
#include "board/board.h"
#include "combat/combat.h"
#include "foundation/foundation.h"
#include "modes/modes.h"
#include "platform_services/platform_services.h"
#include "screens/screens.h"
#include "services/services.h"

void RegisterGame(engine::Engine& e) {
    RegisterFoundation(e);
    RegisterTitleScene(e);
    RegisterCombat(e);
    RegisterBoard(e);
    RegisterModes(e);
    RegisterScreens(e);
    RegisterServices(e);
    RegisterPlatformServices(e);
    RegisterArena(e);
}
