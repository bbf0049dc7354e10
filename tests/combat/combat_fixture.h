#pragma once
// Small helpers over the battle harness for the combat tests.
#include <string>
#include <vector>

#include "combat/hero_controll.h"
#include "engine/audio/audio.h"
#include "foundation/player_data.h"
#include "foundation/stage_data.h"
#include "tests/support/battle/battle_harness.h"

namespace combattest {

using testsupport::BattleHarness;
using testsupport::BattleOptions;

// The routines the runner starts for a unit, in order (replaces the harness's own trace hook).
struct Starts {
    std::vector<CharacterState> list;
    explicit Starts(HeroControll* unit) {
        unit->onStateStart = [this](CharacterState s) { list.push_back(s); };
    }
    bool Has(CharacterState s) const {
        for (CharacterState x : list)
            if (x == s) return true;
        return false;
    }
};

inline StageData& Stage() {
    return *StageData::Instance();
}

inline PlayerData& Player() {
    return *PlayerData::Instance();
}

// The effect clips played so far, in order.
inline std::vector<std::string> SoundsPlayed(BattleHarness& h) {
    std::vector<std::string> played;
    for (const auto& r : h.engine().System<engine::Audio>().recording()->log())
        if (r.action == engine::RecordingAudioBackend::Action::Play) played.push_back(r.clip);
    return played;
}

// Seconds from now until the unit's skeleton starts the clip `clip`, or -1 within `limit` seconds.
inline double SecondsUntilClip(BattleHarness& h, HeroControll* unit, const std::string& clip,
                               double limit = 10) {
    bool seen = false;
    const int id = unit->runtimeSkeletonAnimation->AddStartListener(
        [&seen, clip](engine::TrackEntry& e) { seen = seen || e.animationName() == clip; });
    const double start = h.time();
    while (!seen && h.time() - start < limit)
        h.Step();
    unit->runtimeSkeletonAnimation->RemoveListener(id);
    return seen ? h.time() - start : -1;
}

// Frames until the unit's runner starts `state`, or -1 within `limit` frames.
inline int FramesUntilStart(BattleHarness& h, HeroControll* unit, CharacterState state, int limit = 600) {
    bool seen = false;
    unit->onStateStart = [&seen, state](CharacterState s) { seen = seen || s == state; };
    for (int i = 1; i <= limit; ++i) {
        h.Step();
        if (seen) {
            unit->onStateStart = nullptr;
            return i;
        }
    }
    unit->onStateStart = nullptr;
    return -1;
}

}  // namespace combattest
