#pragma once
// The main menu with the arena's league card, lobby and rank popup, on stores kept in a folder so that a
// second game in the same folder is a restart.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "arena/arena_lobby.h"
#include "foundation/json_helper.h"
#include "foundation/level_data.h"
#include "screens/main_menu.h"
#include "screens/open_box.h"
#include "tests/screens/screens_fixture.h"
#include "tests/support/duel/duel_scene.h"

namespace lobbytest {

using screenstest::Shown;
using screenstest::TextOf;

inline constexpr const char* kCard = "MainMenuCanvas/Menu/Pages/BattlePage/LeagueSlot/LeagueInfo";
inline constexpr const char* kLobby = "MainMenuCanvas/ArenaInfo";
inline constexpr const char* kPopup = "MainMenuCanvas/ArenaRankUp";

class LobbyGame : public screenstest::ScreensGame {
  public:
    // `before` runs once the player's state is loaded, before the menu is built.
    explicit LobbyGame(const std::filesystem::path& storeDir,
                       const std::function<void(LobbyGame&)>& before = {})
        : ScreensGame(storeDir) {
        Start();
        // Past the arena's lock, its first practice and its first visit, unless a test says otherwise.
        player().highStage = 2;
        store().SetInt("PlayerHighStage", 2);
        store().SetBool("IsPractics", false);
        store().SetBool("ArenaIsFirst", false);
        // The menu's welcome back past the first stage has been seen.
        store().SetString("TalkStats", JsonHelper::ToJson(std::vector<int>{30}));
        if (before) before(*this);
        OpenMenu();
    }

    void OpenMenu() {
        GameManager::LoadScene("MainMenuScene");
        driver.StepFrames(3);
    }

    LeagueInfo& card() { return *driver.Find(kCard)->GetComponent<LeagueInfo>(); }
    ArenaInfo& lobby() { return *driver.Find(kLobby)->GetComponent<ArenaInfo>(); }
    ArenaRankUp& popup() { return *driver.Find(kPopup)->GetComponent<ArenaRankUp>(); }
    LevelData& levels() { return *LevelData::Instance(); }
    bool LobbyShown() { return driver.Find(kLobby)->activeSelf(); }
    bool PopupShown() { return driver.Find(kPopup)->activeSelf(); }

    // The rank state as a duel scene leaves it in the store.
    void SetRank(int level, int points, int best = 0) {
        store().SetInt("ArenaRankLevel", level);
        store().SetInt("ArenaRankPoint", points);
        store().SetInt("ArenaHighRank", best);
        levels().LoadRank();
    }
    void FillArenaSquad() {
        for (int i = 0; i < 10; ++i)
            player().SetDecSlot(2, i, testsupport::kDuelSquad[i + 1], 1);
        player().SaveDecs();
    }
    // The league card's entry, and the frame in which the lobby starts.
    void EnterLobby() {
        Click(std::string(kCard) + "/EnterButton");
        driver.StepFrames(2);
    }
    void ClosePopup() {
        Click(std::string(kPopup) + "/Panel/CloseButton");
        driver.StepFrames(2);
    }
    bool Logged(const char* parameter, const char* value) {
        for (const kits::AnalyticsEvent& e : events())
            if (e.name == "MainMenu" && !e.parameters.empty() && e.parameters[0].name == parameter &&
                e.parameters[0].value == kits::AnalyticsValue(std::string(value)))
                return true;
        return false;
    }
};

}  // namespace lobbytest
