#pragma once
// Sets up the engine from the content folder and the command line, and runs the frame loop.
#include <signal.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "engine/core/engine.h"
#include "engine/desktop/input_replay.h"
#include "kits/push_analytics.h"

namespace app {

// In the data folder; held by the running game (see RunGame).
inline constexpr const char* kLockFileName = "game.lock";

// The exit code of the game: 2 when the command line cannot be honoured (see RunLoop), 1 when the game cannot
// start (its settings, its stores, another copy running with the same data folder) or the screenshot cannot
// be written, else 0.
int RunGame(const Options& options, const std::string& contentDir);

// The engine's settings for a run: the folders, and the gameplay random seed (--seed, else one from the
// system, so that every start draws a new sequence).
engine::EngineConfig GameConfig(const Options& options, const std::string& contentDir);

// What the command line asks of the loop, read and checked before the game touches its data folder.
struct RunPlan {
    engine::InputReplay replay;
    std::vector<kits::PushMessage> pushMessages;
};
// 0, or 2 with the error printed: an --input file that is no readable event list, a --push file that is no
// readable list of messages, a --screenshot target that cannot be written (a link, a device, a FIFO, a
// folder that does not exist or refuses files).
int PrepareRun(const Options& options, RunPlan& plan);

// The frame loop over an engine whose scenes are registered: opens the window (none with --headless),
// replays --input, hands the --push messages to the in-process push service once the game has started,
// stops after --frames or at SIGINT or SIGTERM (while a StopSignals lives), saves
// --screenshot. 2 when the options cannot be honoured (no display; PrepareRun's errors when `prepared` is
// null) before the first scene is built; 1 when the screenshot cannot be written.
int RunLoop(engine::Engine& e, const Options& options, std::string_view firstScene,
            RunPlan* prepared = nullptr);

// While one lives, SIGINT and SIGTERM ask the loop to stop after its frame instead of killing the process;
// a second signal kills as usual.
class StopSignals {
  public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    static bool Received();

  private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

}  // namespace app
