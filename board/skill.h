#pragma once
// The board skills by name. The names are what the skill buttons press and the keys of the inventory items
// that pay for a skill instead of its price.
#include "foundation/extension_methods.h"

enum class Skill {
    Remove = 0,
    Capture = 1,
    Link = 2,
    Clone = 3,
    LevelUp = 4,
    LevelUpAll = 5,
    AddMax = 6,
    Undo = 7,
    Spawn = 8,
    Slide = 9,
    TowerUp = 10,
    Lock = 11,
    Fire = 12,
    Attack = 13,
    Shield = 14,
    Reverse = 15,
    BlackFog = 16,
    TierUp = 17,
    Spell = 18,
    Timer = 19,
    Healer = 20,
    Power = 21
};

template <>
struct EnumTraits<Skill> {
    static std::span<const EnumMember<Skill>> Members() {
        static constexpr EnumMember<Skill> kMembers[] = {
            {Skill::Remove, "Remove"},   {Skill::Capture, "Capture"},   {Skill::Link, "Link"},
            {Skill::Clone, "Clone"},     {Skill::LevelUp, "LevelUp"},   {Skill::LevelUpAll, "LevelUpAll"},
            {Skill::AddMax, "AddMax"},   {Skill::Undo, "Undo"},         {Skill::Spawn, "Spawn"},
            {Skill::Slide, "Slide"},     {Skill::TowerUp, "TowerUp"},   {Skill::Lock, "Lock"},
            {Skill::Fire, "Fire"},       {Skill::Attack, "Attack"},     {Skill::Shield, "Shield"},
            {Skill::Reverse, "Reverse"}, {Skill::BlackFog, "BlackFog"}, {Skill::TierUp, "TierUp"},
            {Skill::Spell, "Spell"},     {Skill::Timer, "Timer"},       {Skill::Healer, "Healer"},
            {Skill::Power, "Power"},
        };
        return kMembers;
    }
};
