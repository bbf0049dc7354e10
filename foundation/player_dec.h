#pragma once
// One squad: a hero per tier, the hero of tier t in slot t - 1. Saved with all squads under "PlayerDecs".
#include <string>
#include <vector>

#include "engine/codec/json_record.h"

struct PlayerSlot {
    std::string key;  // empty: the slot is empty
    int level = 1;    // the hero's level within this squad; 0 once the slot is emptied
    bool IsEmpty() const { return key.empty(); }
    static constexpr auto Fields() {
        return std::tuple{engine::Field("key", &PlayerSlot::key), engine::Field("level", &PlayerSlot::level)};
    }
};

struct PlayerDec {
    std::vector<PlayerSlot> slots;  // slot index = tier - 1
};
