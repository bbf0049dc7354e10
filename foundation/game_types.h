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

// The state of the battle in progress.
enum class BattleState { Wait = 0, Ready = 1, Play = 2, Win = 3, Defeat = 4, End = 5 };

// The side of a unit; "Player" and "Enemy" are also the units' tags.
enum class Whos { Player = 0, Enemy = 1, NPC = 2 };

template <>
struct EnumTraits<Whos> {
    static std::span<const EnumMember<Whos>> Members() {
        static constexpr EnumMember<Whos> kMembers[] = {
            {Whos::Player, "Player"}, {Whos::Enemy, "Enemy"}, {Whos::NPC, "NPC"}};
        return kMembers;
    }
};

// The currency or cost kind of prices, rewards and board skills.
enum class ResType {
    Gold = 0,
    Cristal = 1,
    SoulStone = 2,
    Star = 3,
    Cash = 4,
    SP = 5,
    AD = 6,
    Inven = 7,
    Box = 8,
    Time = 9,
    AP = 10,
    Ticket = 11,
    Subscription = 12
};

template <>
struct EnumTraits<ResType> {
    static std::span<const EnumMember<ResType>> Members() {
        static constexpr EnumMember<ResType> kMembers[] = {
            {ResType::Gold, "Gold"},
            {ResType::Cristal, "Cristal"},
            {ResType::SoulStone, "SoulStone"},
            {ResType::Star, "Star"},
            {ResType::Cash, "Cash"},
            {ResType::SP, "SP"},
            {ResType::AD, "AD"},
            {ResType::Inven, "Inven"},
            {ResType::Box, "Box"},
            {ResType::Time, "Time"},
            {ResType::AP, "AP"},
            {ResType::Ticket, "Ticket"},
            {ResType::Subscription, "Subscription"},
        };
        return kMembers;
    }
};
