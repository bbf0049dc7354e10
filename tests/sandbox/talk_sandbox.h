#pragma once
// The talk sandbox's one scene: the merge board under the talk window, playing a short event of its own by
// itself (an information panel with a picture, the hand over the spawn-ready tile, the touch marker on a
// tile, an idle tutorial page, a speech line), one step every 150 frames.
#include "engine/core/engine.h"

inline constexpr const char* kTalkSandboxScene = "TalkSandbox";

void RegisterTalkSandbox(engine::Engine& e);
