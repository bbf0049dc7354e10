#pragma once
// The battle's object templates beside the units: a projectile per bullet name of the hero table, the
// drops, the effects of falling buildings, and the battle background.
#include <span>
#include <string_view>

#include "engine/core/engine.h"

// The layer of drops: found by point tests, in no contact.
inline constexpr int kDropLayer = 10;

struct ProjectileKind {
    std::string_view name;      // the pool tag: a hero row's Bulletname
    std::string_view skeleton;  // data/skeletons/<skeleton>.json; the skin is the name
    bool rotate;                // turned along its flight (arrows) or flipped (balls)
};
std::span<const ProjectileKind> ProjectileKinds();

// The background every stage key shows for now.
inline constexpr const char* kBattleBackground = "BattleBackground";
// The spawn-lane duel's: the same ground with its spawn points at x = -8 and 8, mirrored about 0.
inline constexpr const char* kLaneBackground = "LaneBackground";

void RegisterBattleTemplates(engine::Engine& e);
