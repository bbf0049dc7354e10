#pragma once
// What the foundation, the battle units, the board and the screens ask of the libraries above them: the
// dialogue player and the box reveal (screens), the idle run (modes), the adverts and the games service
// (services) and the platform-services connector (platform_services). Each answering library sets its
// slots when it is registered (its Register… function); the slots are kept per engine.
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/engine.h"
#include "foundation/game_types.h"
#include "foundation/hook.h"

class GameManager;
class HeroControll;
class ShopManager;
namespace engine {
class RectTransform;
class Texture2D;
}  // namespace engine

struct GameHooks {
    // ---- screens
    Hook<bool()> talkPlaying{"the question whether a dialogue event plays"};
    Hook<bool(int event)> talkCompleted{"the question whether a dialogue event was completed"};
    // Starts a dialogue event unless it was completed (always when `force`); true when it starts.
    Hook<bool(int event, bool force)> doTalkEvent{"the call that plays a dialogue event"};
    Hook<bool()> boxRevealPlaying{"the question whether a box reveal plays"};
    // Gives the app manager the screens' own scene settings (the box table) as it is built.
    Hook<void(GameManager&)> fillAppManager{"the box table of the app manager"};
    Hook<void(ShopManager*)> openSpellShop{"the call that opens the shop's spell tab"};

    // ---- arena
    // Leaves the duel room when a duel controller exists (its leaving loads the main menu); false when none.
    Hook<bool()> leaveDuelRoom{"the duel controller's leaving of its room"};
    // Puts the league card, the lobby and its windows on the main menu's battle tab (`canvas`: the menu's).
    Hook<void(engine::GameObject* battlePage, engine::GameObject* canvas)> buildArenaMenu{
        "the arena's part of the main menu"};
    // Whether the friend list holds a friend with that arena id (a challenge from a friend or a stranger).
    Hook<bool(std::string_view arenaId)> isFriend{"the friend list"};
    // Puts the nickname field into the top bar's name window (the field closing its parent closes it).
    Hook<void(engine::GameObject* window)> buildNameField{"the name window's field"};

    // ---- modes
    Hook<void(Whos whos, std::string_view key, int level)> spawnIdleUnit{"the idle run's unit spawn"};
    Hook<int()> idleBoardHighValue{"the idle board's highest tile"};
    // What the dialogue steps call of the idle run, the stage battle and the research board.
    Hook<void()> idleReset{"the idle run's reset"};
    Hook<void()> idleClose{"the idle run's close"};
    Hook<void()> idleClearAll{"the idle board's clear"};
    // Opens the idle menu's heroes (0), quest (1) or shop (2) page, turning its play switch on.
    Hook<void(int page)> idleOpenMenu{"the idle menu's pages"};
    Hook<void()> idleOpenQuestList{"the idle quest list"};
    Hook<void()> idleOpenReturn{"the idle return window"};
    // Sends "DeLevelUp" with the hero key to the idle menu's hero page and all its children.
    Hook<void(std::string_view heroKey)> idleDeLevelUp{"the idle hero cells' level-up"};
    // Scrolls the idle home panel's scroll view (0 its bottom, 1 its top).
    Hook<void(float position)> idleHomeScroll{"the idle home panel's scroll view"};
    // The idle home panel's "restart", "return" or "quest" button, or null.
    Hook<engine::RectTransform*(std::string_view button)> idleHomeButton{"the idle home panel's buttons"};
    // The research board's card deck, or null.
    Hook<engine::RectTransform*()> researchCardDec{"the research board's card deck"};
    Hook<void()> researchOpenList{"the research board's card list"};
    // The stage battle's handling of a tap on that hero tile.
    Hook<void(HeroControll* unit)> stageTouchSpawnHero{"the stage battle's spawn tap"};

    // ---- services
    Hook<void()> makeAds{"the adverts' start"};
    Hook<void()> showBanner{"the call that shows the advert banner"};
    Hook<void()> hideBanner{"the call that hides the advert banner"};
    Hook<bool()> rewardVideoLoaded{"the question whether a rewarded video is ready"};
    Hook<bool(engine::GameObject* shop)> showRewardVideo{"the call that shows a rewarded video"};
    Hook<bool()> gamesSignedIn{"the games service's sign-in state"};
    Hook<std::string()> gamesUserName{"the games service's player name"};
    Hook<void()> cloudSave{"the games service's cloud save"};
    // What the settings window asks of the games-service and social adapters.
    Hook<bool()> gamesServicePresent{"the question whether a games-service adapter exists"};
    Hook<bool()> cloudSaving{"the games service's cloud busy flag"};
    Hook<void()> gamesSignIn{"the games service's sign-in"};
    Hook<void()> gamesSignOut{"the games service's sign-out"};
    Hook<void()> cloudLoadList{"the games service's list of saved games to load"};
    Hook<void()> showLeaderboard{"the games service's leaderboard"};
    // Logs in to the social network; `ui` is told "Refresh" when the login ends.
    Hook<bool(engine::GameObject* ui)> socialLogin{"the social network's login"};
    Hook<void()> socialLogout{"the social network's logout"};
    Hook<bool()> socialSignedIn{"the social network's login state"};
    // The profile picture, or null while there is none.
    Hook<std::shared_ptr<engine::Texture2D>()> socialPicture{"the social network's profile picture"};

    // ---- platform_services
    Hook<std::string()> platformUniqId{"the platform services' player id"};
    Hook<void(int level, std::string_view type, std::string_view label, int value, int total)>
        platformCurrencyLog{"the platform services' currency log"};
    Hook<void()> platformConnect{"the platform-services connector"};

    // The hooks of the current engine, or of `e`.
    static GameHooks& Get();
    static GameHooks& Of(engine::Engine& e);
};
