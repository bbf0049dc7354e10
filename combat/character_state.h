/*
 * Names the states a unit's runner can play and pairs each value with its spelling, so generic
 * enum code can list them.
 */
#pragma once
// The unit states; each name is also the name of the routine that plays it.
#include "foundation/extension_methods.h"

enum class CharacterState {
    Idle = 0,
    Attack = 1,
    Hit = 2,
    Stun = 3,
    Dead = 4,
    Create = 5,
    Spawn = 6,
    GoAway = 7,
    LevelUp = 8,
    WindUp = 9
};

template <>
struct EnumTraits<CharacterState> {
    static std::span<const EnumMember<CharacterState>> Members() {
        // Static storage keeps the returned span valid after the call. A new enumerator needs its
        // row here too.
        static constexpr EnumMember<CharacterState> kMembers[] = {
            {CharacterState::Idle, "Idle"},       {CharacterState::Attack, "Attack"},
            {CharacterState::Hit, "Hit"},         {CharacterState::Stun, "Stun"},
            {CharacterState::Dead, "Dead"},       {CharacterState::Create, "Create"},
            {CharacterState::Spawn, "Spawn"},     {CharacterState::GoAway, "GoAway"},
            {CharacterState::LevelUp, "LevelUp"}, {CharacterState::WindUp, "WindUp"}};
        return kMembers;
    }
};
