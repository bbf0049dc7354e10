/*
 * Runs one sandbox scene as a program: preprocessor symbols fix the scene and its help line at
 * build time, the command line supplies the run options. Options are parsed before an engine
 * exists; then the preference stores go in, the scenes are registered, and the run loop gets the
 * scene name and supplies the exit code. With none of the symbols defined, the combat scene runs.
 */
#include <iostream>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "app/options.h"
#include "app/preference_setup.h"
#include "app/register_game.h"
#include "tests/sandbox/board_sandbox.h"
#include "tests/sandbox/combat_sandbox.h"

// One program per sandbox scene, chosen when it is built.
#if defined(SANDBOX_TALK)
#include "tests/sandbox/talk_sandbox.h"
constexpr const char* kScene = kTalkSandboxScene;
constexpr const char* kHelp = "The talk window plays a short event over the board by itself.\n";
#elif defined(SANDBOX_DUEL)
#include "tests/sandbox/duel_sandbox.h"
constexpr const char* kScene = kDuelSandboxScene;
constexpr const char* kHelp = "A practice duel plays a few spells at the opponent's mirror by itself.\n";
#elif defined(SANDBOX_BOARD)
constexpr const char* kScene = kBoardSandboxScene;
constexpr const char* kHelp =
    "In the window, a drag or an arrow key swipes, a tap names the tile; U undoes a move, B adds a box, E an "
    "enemy tile.\n";
#else
constexpr const char* kScene = kCombatSandboxScene;
constexpr const char* kHelp = "In the window, Space fires the castle's meteor.\n";
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string program = argc > 0 ? argv[0] : "combat_sandbox";
    app::ParseResult parsed = app::ParseOptions(args);
    // Bad options end with 2 and the usage text, apart from the 1 of a failed start or run.
    if (!parsed.error.empty()) {
        std::cerr << "error: " << parsed.error << "\n" << app::Usage(program);
        return 2;
    }
    if (parsed.options.help) {
        std::cout << app::Usage(program) << kHelp;
        return 0;
    }
    try {
        engine::EngineConfig config;
        config.contentDir = GAME_CONTENT_DIR;
        config.dataDir = parsed.options.dataDir;
        config.version = GAME_VERSION;
        engine::Engine e(config);
        // A store failure ends the program before any scene is registered or run.
        if (engine::Status stores = app::InstallPreferenceStores(e); !stores) {
            std::cerr << "error: " << stores.message() << "\n";
            return 1;
        }
        RegisterGame(e);
        // Combat and board are registered in every build, talk and duel just where their headers
        // were included above.
        RegisterCombatSandbox(e);
        RegisterBoardSandbox(e);
#ifdef SANDBOX_DUEL
        RegisterDuelSandbox(e);
#endif
#ifdef SANDBOX_TALK
        RegisterTalkSandbox(e);
#endif
        return app::RunLoop(e, parsed.options, kScene);
    } catch (const std::exception& ex) {
        std::cerr << "error: " << ex.what() << "\n";
        return 1;
    }
}
