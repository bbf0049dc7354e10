#pragma once
// The game binary a benchmark starts: this build's (GAME_BINARY), or the one BENCH_GAME names (an older
// build, say), to compare the two.
#include <cstdlib>
#include <string>

namespace benchgame {

inline std::string GameBinary() {
    const char* other = std::getenv("BENCH_GAME");
    return other && *other ? other : GAME_BINARY;
}

}  // namespace benchgame
