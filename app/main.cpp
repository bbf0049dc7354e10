/*
 * Turns the command line into an exit code: 2 for a parse error, 0 after help, 1 for an escaped
 * standard exception, otherwise whatever the run returns.
 */
#include <iostream>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "app/options.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string program = argc > 0 ? argv[0] : "game";
    app::ParseResult parsed = app::ParseOptions(args);
    // Checked before help, so --help followed by an unknown option still ends with 2.
    if (!parsed.error.empty()) {
        std::cerr << "error: " << parsed.error << "\n" << app::Usage(program);
        return 2;
    }
    if (parsed.options.help) {
        std::cout << app::Usage(program);
        return 0;
    }
    try {
        return app::RunGame(parsed.options, GAME_CONTENT_DIR);
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        return 1;
    }
}
