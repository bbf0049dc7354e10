#pragma once
// Sets up the engine from the content folder and the command line, and runs the frame loop.
#include <string>

#include "app/options.h"

namespace app {

// The exit code of the game.
int RunGame(const Options& options, const std::string& contentDir);

}  // namespace app
