#include <iostream>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "app/options.h"
#include "app/preference_setup.h"
#include "foundation/foundation.h"
#include "tests/sandbox/combat_sandbox.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string program = argc > 0 ? argv[0] : "combat_sandbox";
    app::ParseResult parsed = app::ParseOptions(args);
    if (!parsed.error.empty()) {
        std::cerr << "error: " << parsed.error << "\n" << app::Usage(program);
        return 2;
    }
    if (parsed.options.help) {
        std::cout << app::Usage(program) << "In the window, Space fires the castle's meteor.\n";
        return 0;
    }
    try {
        engine::EngineConfig config;
        config.contentDir = GAME_CONTENT_DIR;
        config.dataDir = parsed.options.dataDir;
        config.version = GAME_VERSION;
        engine::Engine e(config);
        if (engine::Status stores = app::InstallPreferenceStores(e); !stores) {
            std::cerr << "error: " << stores.message() << "\n";
            return 1;
        }
        RegisterGame(e);
        RegisterCombatSandbox(e);
        return app::RunLoop(e, parsed.options, kCombatSandboxScene);
    } catch (const std::exception& ex) {
        std::cerr << "error: " << ex.what() << "\n";
        return 1;
    }
}
