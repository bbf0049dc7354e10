#pragma once
// Enums shared across the game.
#include "foundation/extension_methods.h"

// Saved by name under "StageMode".
enum class StageMode {
    Research = 0,
    StageBattle = 1,
    BlockBattle = 2,
    SpawnBattle = 3,
    IdleBattle = 4,
    ArenaBattle = 5
};

template <>
struct EnumTraits<StageMode> {
    static std::span<const EnumMember<StageMode>> Members() {
        static constexpr EnumMember<StageMode> kMembers[] = {
            {StageMode::Research, "Research"},       {StageMode::StageBattle, "StageBattle"},
            {StageMode::BlockBattle, "BlockBattle"}, {StageMode::SpawnBattle, "SpawnBattle"},
            {StageMode::IdleBattle, "IdleBattle"},   {StageMode::ArenaBattle, "ArenaBattle"},
        };
        return kMembers;
    }
};
