#pragma once
// Sets up the engine from the content folder and the command line, and runs the frame loop.
#include <string>
#include <string_view>

#include "app/options.h"
#include "engine/core/engine.h"

namespace app {

// The exit code of the game.
int RunGame(const Options& options, const std::string& contentDir);

// The frame loop over an engine whose scenes are registered: opens the window (none with --headless),
// replays --input, stops after --frames, saves --screenshot. 2 when the options cannot be honoured (no
// display, a bad input file) before the first scene is built; 1 when the screenshot cannot be written.
int RunLoop(engine::Engine& e, const Options& options, std::string_view firstScene);

}  // namespace app
