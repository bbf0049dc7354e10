#pragma once
// The analytics events the game sends: event names, parameter names and fixed values, in one place.
// Currency and level-up events use the service's standard names (kits::analytics).
#include <string_view>

namespace analytics_events {

// "MainMenu": one parameter naming the screen, valued with what happened there.
inline constexpr std::string_view kMainMenu = "MainMenu";
inline constexpr std::string_view kResearch = "Research";  // value kReset: a finished board restarts
inline constexpr std::string_view kReset = "Reset";
inline constexpr std::string_view kShop = "Shop";              // value: the shop tab's type name
inline constexpr std::string_view kBattleMenu = "BattleMenu";  // values below
inline constexpr std::string_view kIdleBattle = "IdleBattle";
inline constexpr std::string_view kStageBattle = "StageBattle";
inline constexpr std::string_view kArenaBattle = "ArenaBattle";
inline constexpr std::string_view kOpenArena = "OpenArena";
inline constexpr std::string_view kArenaStart = "ArenaStart";
inline constexpr std::string_view kFriendlyStart = "FriendlyStart";
inline constexpr std::string_view kPractices = "Practices";

// "BuyItems": the bought item's name valued with the amount bought.
inline constexpr std::string_view kBuyItems = "BuyItems";

// The stage campaign: the stage index as text valued with the wave index.
inline constexpr std::string_view kStageBattleStart = "StageBattle";
inline constexpr std::string_view kStageBattleWin = "StageBattle Win";
inline constexpr std::string_view kStageBattleDefeat = "StageBattle Defeat";

// "Adventure": kStage valued with the idle stage index, kHighTier with the board's highest tier - 1.
inline constexpr std::string_view kAdventure = "Adventure";
inline constexpr std::string_view kStage = "Stage";
inline constexpr std::string_view kHighTier = "HighTier";

// "Skill": the skill's name valued with the battle mode's name.
inline constexpr std::string_view kSkill = "Skill";
inline constexpr std::string_view kSkillRemove = "Remove";
inline constexpr std::string_view kSkillLink = "Link";
inline constexpr std::string_view kSkillUndo = "Undo";
inline constexpr std::string_view kSkillDice = "Dice";

// "RewardAD": the advert's own reward, its item key valued with the amount.
inline constexpr std::string_view kRewardAD = "RewardAD";

}  // namespace analytics_events
