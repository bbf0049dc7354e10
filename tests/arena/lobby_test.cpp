// The league card, the lobby's ladder and starts, and the rank popup with its reward.
#include <gtest/gtest.h>

#include "engine/codec/format.h"
#include "engine/storage/preferences.h"
#include "engine/ui/ui_input_field.h"
#include "foundation/game_manager.h"
#include "foundation/localization.h"
#include "foundation/stage_data.h"
#include "screens/heros_dec.h"
#include "screens/screen_entries.h"
#include "tests/arena/lobby_fixture.h"

using lobbytest::LobbyGame;
using lobbytest::Shown;
using lobbytest::TextOf;

namespace {

// The names stand one after another in the string table, so rank 1 reads string 224 and rank 20
// string 243.
std::string TrophyName(int level) {
    return Localization::Instance()->GetString(223 + level);
}

}  // namespace

TEST(LeagueCard, ShowsThePointsWithinTheRankTheTrophyAndTheLock) {
    // highStage alone decides the lock here: the third row repeats the first one's rank and points
    // with stage 1 instead of 2.
    struct Case {
        int level, points, highStage;
        const char* text;
        float fill;
        bool locked;
    };
    // Rank n starts at (n - 1) x 100 points and the card counts from there: rank 4 starts at 300,
    // so 350 points read as 50 of 100 and fill half the bar.
    for (const Case& c : {Case{1, 0, 2, "0/100", 0.0f, false}, Case{4, 350, 2, "50/100", 0.5f, false},
                          Case{1, 0, 1, "0/100", 0.0f, true}}) {
        SCOPED_TRACE(c.level);
        testsupport::TempDir dir;
        LobbyGame game(dir.path(), [&](LobbyGame& g) {
            g.SetRank(c.level, c.points);
            g.player().highStage = c.highStage;
            g.store().SetInt("PlayerHighStage", c.highStage);
        });
        LeagueInfo& card = game.card();
        EXPECT_EQ(TextOf(card.vpText), c.text);
        EXPECT_FLOAT_EQ(card.vpBar->fillAmount(), c.fill);
        EXPECT_EQ(card.trophyImage->sprite.name, "trophy_Trophy" + std::to_string(c.level));
        EXPECT_EQ(TextOf(card.trophyNameText), TrophyName(c.level));
        // The lock replaces the trophy and the season's time together; the countdown text checked
        // below is filled in even while timeUI is hidden.
        EXPECT_EQ(Shown(card.lockUI), c.locked);
        EXPECT_EQ(Shown(card.trophyUI), !c.locked);
        EXPECT_EQ(Shown(card.timeUI), !c.locked);
        // The season ends 28 days from now: the day countdown.
        EXPECT_EQ(TextOf(card.timeText), "D-28");
    }
}

TEST(LeagueCard, TheTopRankIsShownWhereTheLadderEnds) {
    testsupport::TempDir dir;
    LobbyGame game(dir.path(), [](LobbyGame& g) {
        // The table ends at the top rank: no row above it.
        g.levels().db.dataArray.resize(20);
        // Rank 20 starts at 1,900 points, so 1,950 must read 50 of 100 although no following row
        // can give the length of the step.
        g.SetRank(20, 1950, 20);
    });
    LeagueInfo& card = game.card();
    EXPECT_EQ(TextOf(card.vpText), "50/100");
    EXPECT_EQ(card.trophyImage->sprite.name, "trophy_Trophy20");
    EXPECT_EQ(TextOf(card.trophyNameText), TrophyName(20));
}

TEST(LeagueCard, LeadsToThePracticeUntilOneStartedThenToTheLobby) {
    {
        // The first game lives in its own block, so it has ended before the second starts, and the
        // second's separate directory inherits nothing from it.
        testsupport::TempDir dir;
        LobbyGame game(dir.path(), [](LobbyGame& g) { g.store().DeleteKey("IsPractics"); });
        game.ClearLogs();
        game.EnterLobby();
        EXPECT_FALSE(game.LobbyShown());
        EXPECT_TRUE(game.Logged("BattleMenu", "Practices"));
        ASSERT_TRUE(game.driver.StepUntil(
            [] { return engine::SceneManager::GetActiveScene().name() == "ArenaBattleScene"; }, 300));
    }
    testsupport::TempDir second;
    LobbyGame again(second.path());
    again.EnterLobby();
    EXPECT_TRUE(again.LobbyShown());
    EXPECT_FALSE(again.driver.Find("MainMenuCanvas/Menu/Pages/BattlePage")->activeSelf());
    // Closing shows the battle tab again.
    again.Click(std::string(lobbytest::kLobby) + "/Window/CloseButton");
    again.driver.StepFrames(2);
    EXPECT_FALSE(again.LobbyShown());
    EXPECT_TRUE(again.driver.Find("MainMenuCanvas/Menu/Pages/BattlePage")->activeSelf());
}

TEST(Lobby, ListsEveryRankTopFirstAndOpensAtThePlayersRank) {
    testsupport::TempDir dir;
    LobbyGame game(dir.path(), [](LobbyGame& g) { g.SetRank(7, 650, 7); });
    game.EnterLobby();
    ArenaInfo& lobby = game.lobby();
    EXPECT_EQ(lobby.scroller->numberOfCells(), 20);
    EXPECT_EQ(TextOf(lobby.pointText), "650");
    EXPECT_EQ(StageData::Instance()->mode, StageMode::ArenaBattle);
    // Opening the lobby has already switched the game to arena mode and squad 2; no start has been
    // pressed yet.
    EXPECT_EQ(game.player().selectedHeroDecIndex, 2);
    game.driver.StepSeconds(1);  // the jump's tween
    // With the top rank first, rank r stands at index 20 - r, which puts rank 7 at index 13. The
    // cast gives null for a cell of another type, hence the assert before its fields are read.
    auto* current = dynamic_cast<ArenaRankInfo*>(lobby.scroller->GetActiveCell(20 - 7));
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->rankLevel, 7);
    EXPECT_TRUE(Shown(current->selectedFX));
    // The cell stands a tenth of the view below the view's top.
    const float viewHeight = engine::GetRectTransform(lobby.scroller->gameObject())->rect().height;
    // Scrolling to the cell itself would put it at the very top; the expected position is the
    // cell's own minus a tenth of the view, so with a view 800 high the difference is 80, give or
    // take 1.
    EXPECT_NEAR(lobby.scroller->GetCellPosition(13) - lobby.scroller->scrollPosition(), viewHeight * 0.1f,
                1.0f);
}

TEST(Lobby, ACellShowsItsRankAgainstThePointsTheRankAndTheBest) {
    struct Case {
        int points, rank, best, cell;
        bool locked, lineOn;
        float lineScale;
        bool exp;
        const char* expText;
        bool gold, box, check, selected;
    };
    // Rows: rank n is left upwards at n x 100 points; even ranks give a box, odd ones n x 100 gold.
    for (const Case& c : {
             // An open cell's line grows by the points gathered since its rank began, over 100:
             // 150 points give cell 2 (150 - 100) / 100 = 0.5 and cell 1 150 / 100 = 1.5, so
             // values above 1 are expected for ranks left behind. A cell above the current rank is
             // locked, hides lineOn and keeps scale 1. The last row is a player who fell from rank
             // 6 to 5: cell 6 is locked again but its reward stays ticked, since the tick follows
             // the best rank.
             Case{0, 1, 0, 1, false, true, 0.0f, false, "0", true, false, false, true},
             Case{0, 1, 0, 2, true, false, 1.0f, true, "100", false, true, false, false},
             Case{150, 2, 2, 2, false, true, 0.5f, true, "100", false, true, true, true},
             Case{150, 2, 2, 1, false, true, 1.5f, false, "0", true, false, true, false},
             Case{1950, 20, 20, 20, false, true, 0.5f, true, "1,900", false, true, true, true},
             Case{1950, 20, 20, 3, false, true, 17.5f, true, "200", true, false, true, false},
             Case{450, 5, 6, 6, true, false, 1.0f, true, "500", false, true, true, false},
         }) {
        SCOPED_TRACE(testing::Message() << c.points << " points, rank " << c.rank << ", cell " << c.cell);
        testsupport::TempDir dir;
        LobbyGame game(dir.path(), [&](LobbyGame& g) { g.SetRank(c.rank, c.points, c.best); });
        game.EnterLobby();
        auto cells = game.lobby().scroller->activeCells();
        ASSERT_FALSE(cells.empty());
        auto& cell = *dynamic_cast<ArenaRankInfo*>(cells.front());
        // One visible cell is given each row's rank directly, so ranks far from the opening
        // position are checked without scrolling to them.
        cell.SetData(c.cell);
        EXPECT_EQ(Shown(cell.trophyLock), c.locked);
        EXPECT_TRUE(Shown(cell.trophyUI));
        EXPECT_FALSE(Shown(cell.rewardPoint));
        // The top rank has no rank above it to lead to, so its line is hidden; lineOn is switched
        // apart from it and is still expected on cell 20.
        EXPECT_EQ(Shown(cell.line), c.cell < 20);
        EXPECT_EQ(Shown(cell.lineOn), c.lineOn);
        EXPECT_FLOAT_EQ(cell.lineOn->transform()->localScale().y, c.lineScale);
        // Rank 1 is entered at 0 points and hides its threshold, yet the text behind it is still
        // set to 0.
        EXPECT_EQ(Shown(cell.rankExpUI), c.exp);
        EXPECT_EQ(TextOf(cell.rankExpText), c.expText);
        EXPECT_EQ(cell.trophyImage->sprite.name, "trophy_Trophy" + std::to_string(c.cell));
        EXPECT_EQ(TextOf(cell.trophyNameText), TrophyName(c.cell));
        EXPECT_EQ(TextOf(cell.trophyLockNameText), TrophyName(c.cell));
        EXPECT_EQ(Shown(cell.rewardGoldUI), c.gold);
        if (c.gold) EXPECT_EQ(TextOf(cell.rewardGold), engine::FormatNumber(c.cell * 100, "#,##0"));
        EXPECT_EQ(Shown(cell.rewardBoxUI), c.box);
        if (c.box) EXPECT_EQ(cell.boxAnimation->skin(), game.levels().Find(c.cell)->reward);
        EXPECT_EQ(Shown(cell.rewardCheckUI), c.check);
        EXPECT_EQ(Shown(cell.selectedFX), c.selected);
    }
}

TEST(Lobby, TheRankedStartNeedsAFullArenaSquadAndATicket) {
    struct Case {
        bool squad;
        int tickets;
        const char* expected;
    };
    // The squad is looked at before the tickets: with neither, the player gets the talk rather
    // than the shop.
    for (const Case& c : {Case{false, 1, "talk"}, Case{false, 0, "talk"}, Case{true, 0, "shop"},
                          Case{true, 1, "room"}, Case{true, 3, "room"}}) {
        SCOPED_TRACE(testing::Message() << "squad " << c.squad << ", tickets " << c.tickets);
        testsupport::TempDir dir;
        LobbyGame game(dir.path(), [&](LobbyGame& g) {
            g.store().SetBool("ArenaIsFirst", false);
            if (c.squad) g.FillArenaSquad();
            g.player().SetTicket(c.tickets);
        });
        game.EnterLobby();
        // Set after the lobby has opened, because opening it acts on this key; what is left to
        // clear it is the start itself.
        game.store().SetBool("IsFriendlyBattle", true);
        EXPECT_EQ(Shown(game.lobby().startButtonUI), c.squad && c.tickets > 0);
        game.ClearLogs();
        // Counted before the click, so that a second shop opened over the menu would show up as a
        // changed number.
        const size_t shops = engine::FindObjectsOfType<ShopManager>(true).size();
        // The same object is clicked in all five rows, also when startButtonUI is shown, so the
        // outcome depends on the squad and the tickets alone.
        game.Click(std::string(lobbytest::kLobby) + "/Window/StartButtonOff");
        game.driver.StepFrames(2);
        const std::string expected = c.expected;
        // The default is true, so the check fails both for a key left set and for one merely
        // deleted: the start has to store false.
        EXPECT_FALSE(game.store().GetBool("IsFriendlyBattle", true));
        TalkManager* talk = engine::FindObjectOfType<TalkManager>();
        EXPECT_EQ(TalkManager::isPlay() && talk && talk->talkKey == 26, expected == "talk");
        EXPECT_EQ(game.Logged("Shop", "Ticket"), expected == "shop");
        // The ticket section is the menu's shop tab, in sight: the lobby steps aside.
        if (expected == "shop") {
            EXPECT_EQ(MainMenuManager::menuState(), MAINMENU::Shop);
            EXPECT_FALSE(game.LobbyShown());
        }
        EXPECT_EQ(game.Logged("BattleMenu", "ArenaStart"), expected == "room");
        EXPECT_EQ(engine::SceneManager::GetActiveScene().name(),
                  expected == "room" ? "RoomScene" : "MainMenuScene");
        if (expected != "room") EXPECT_EQ(engine::FindObjectsOfType<ShopManager>(true).size(), shops);
        // The ticket is the duel's to spend.
        EXPECT_EQ(game.player().Ticket(), c.tickets);
    }
}

TEST(RankPopup, ARiseToANewBestRankCarriesItsRewardOnce) {
    struct Case {
        int level;
        bool reward;      // "ArenaLevelUpReward" as the duel left it
        const char* box;  // the rank's box, or none for gold
        int gold;
    };
    for (const Case& c : {Case{6, true, "Box3", 0}, Case{5, true, nullptr, 500}, Case{6, false, nullptr, 0},
                          Case{5, false, nullptr, 0}}) {
        SCOPED_TRACE(testing::Message() << "rank " << c.level << (c.reward ? " new best" : " again"));
        testsupport::TempDir dir;
        int goldBefore = 0;
        LobbyGame game(dir.path(), [&](LobbyGame& g) {
            // Five points past the threshold: rank 6 gets 6 x 100 - 95 = 505 and starts at 500.
            g.SetRank(c.level, c.level * 100 - 95, c.level);
            g.store().SetInt("ArenaLevelUp", c.level);
            g.store().SetBool("ArenaLevelUpReward", c.reward);
            // Read inside the setup, before the popup can pay, so the later sums compare against
            // the untouched amount.
            goldBefore = g.player().gold;
        });
        game.EnterLobby();
        ArenaRankUp& popup = game.popup();
        ASSERT_TRUE(game.PopupShown());
        // Opening the popup uses the keys up. The default of -1 tells a stored 0 from a missing
        // key.
        EXPECT_EQ(game.store().GetInt("ArenaLevelUp", -1), 0);
        EXPECT_FALSE(game.store().GetBool("ArenaLevelUpReward", true));
        EXPECT_EQ(TextOf(popup.trophyName), TrophyName(c.level));
        EXPECT_EQ(TextOf(popup.oldTrophyName), TrophyName(c.level - 1));
        EXPECT_EQ(popup.trophyImage->sprite.name, "trophy_Trophy" + std::to_string(c.level));
        EXPECT_EQ(popup.oldTrophyImage->sprite.name, "trophy_Trophy" + std::to_string(c.level - 1));
        // The parameter may still be set or the animator may already have moved into its state,
        // depending on the frames run, so either counts.
        EXPECT_EQ(popup.animator->GetBool("RankUp") || popup.animator->currentStateName() == "RankUp", true);
        EXPECT_EQ(Shown(popup.rewardUI), c.box || c.gold);
        // Made safe as the popup opens: the box queued and saved, the gold paid and saved.
        const auto& queue = game.boxes().RewardList();
        EXPECT_EQ(queue.size(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_EQ(queue.front().key, c.box);
            // The saved text must name the box too, since a queue held in memory alone would be
            // lost if the app ended now.
            EXPECT_NE(game.store().GetString("OpenRewardList").find(c.box), std::string::npos);
        }
        EXPECT_EQ(game.player().gold, goldBefore + c.gold);
        EXPECT_EQ(game.store().GetInt("PlayerGold", 0), goldBefore + c.gold);

        game.ClosePopup();
        EXPECT_FALSE(game.PopupShown());
        // Gold gets a reveal as well although the queue held nothing for it; a rank reached again
        // has no reward and reveals nothing.
        EXPECT_EQ(OpenBoxManager::isPlay(), c.box || c.gold);
        OpenBoxManager& reveal = *OpenBoxUI::Instance()->manager;
        if (c.box) EXPECT_EQ(reveal.key, c.box);
        if (c.gold) EXPECT_EQ(reveal.itemKey, "Gold");
        EXPECT_TRUE(game.boxes().RewardList().empty());
        if (!c.box) EXPECT_EQ(game.player().gold, goldBefore + c.gold);  // shown, not paid again

        // Shown once: the lobby shown again opens no popup.
        if (OpenBoxManager::isPlay()) reveal.Close();
        game.lobby().DoClose();
        game.EnterLobby();
        EXPECT_FALSE(game.PopupShown());
    }
}

TEST(RankPopup, ADropShowsTheRankLeftAndNeverTheTopRank) {
    testsupport::TempDir dir;
    LobbyGame game(dir.path(), [](LobbyGame& g) {
        g.SetRank(19, 1850, 20);
        // A drop names the rank landed on; the old trophy is the one above it, 20, where a rise
        // takes the one below.
        g.store().SetInt("ArenaLevelDown", 19);
    });
    game.EnterLobby();
    ArenaRankUp& popup = game.popup();
    ASSERT_TRUE(game.PopupShown());
    EXPECT_EQ(game.store().GetInt("ArenaLevelDown", -1), 0);
    EXPECT_EQ(TextOf(popup.trophyName), TrophyName(19));
    EXPECT_EQ(TextOf(popup.oldTrophyName), TrophyName(20));
    EXPECT_EQ(popup.trophyImage->sprite.name, "trophy_Trophy19");
    EXPECT_EQ(popup.oldTrophyImage->sprite.name, "trophy_Trophy20");
    EXPECT_FALSE(Shown(popup.rewardUI));
    game.ClosePopup();
    EXPECT_FALSE(OpenBoxManager::isPlay());

    // Neither call has a second rank to show: a drop to 20 would come from 21 and a rise to 1 from
    // 0. Both must leave the popup, closed just above, hidden.
    popup.OpenDown(20);
    popup.Open(1);
    EXPECT_FALSE(game.PopupShown());
}

TEST(RankPopup, TheBackKeyClosesThePopupThenTheLobby) {
    testsupport::TempDir dir;
    LobbyGame game(dir.path(), [](LobbyGame& g) {
        g.SetRank(3, 205, 2);
        g.store().SetInt("ArenaLevelUp", 3);
    });
    game.EnterLobby();
    ASSERT_TRUE(game.PopupShown());
    // Each press closes the topmost window alone, so the lobby is still there after the first and
    // the battle page returns after the second.
    game.driver.PressBack();
    game.driver.StepFrames(2);
    EXPECT_FALSE(game.PopupShown());
    EXPECT_TRUE(game.LobbyShown());
    game.driver.PressBack();
    game.driver.StepFrames(2);
    EXPECT_FALSE(game.LobbyShown());
    EXPECT_TRUE(game.driver.Find("MainMenuCanvas/Menu/Pages/BattlePage")->activeSelf());
}

TEST(RankPopup, ARankUpBoxSurvivesAQuitBeforeThePopupCloses) {
    // Declared outside the block so that the saved data outlives the first game and is found by
    // the second.
    testsupport::TempDir dir;
    {
        LobbyGame game(dir.path(), [](LobbyGame& g) {
            g.SetRank(4, 305, 4);
            g.store().SetInt("ArenaLevelUp", 4);
            g.store().SetBool("ArenaLevelUpReward", true);
        });
        game.EnterLobby();
        ASSERT_TRUE(game.PopupShown());
        // The app ends here, the popup still open.
    }
    LobbyGame restarted(dir.path());
    // The menu's start reveals the queue.
    ASSERT_TRUE(restarted.driver.StepUntil([] { return OpenBoxManager::isPlay(); }, 30));
    EXPECT_EQ(OpenBoxUI::Instance()->manager->key, "Box2");
    EXPECT_TRUE(restarted.boxes().RewardList().empty());
    OpenBoxUI::Instance()->manager->Close();
    restarted.EnterLobby();
    // The first run set ArenaLevelUp to 0 when its popup opened, so the box comes back but the
    // popup does not.
    EXPECT_FALSE(restarted.PopupShown());
}

TEST(Lobby, KeysLeftByTheDuelScenesAreActedOnOnce) {
    for (const char* key : {"IsArena", "IsFriendlyBattle", "ArenaLevelUp", "ArenaLevelDown"}) {
        SCOPED_TRACE(key);
        testsupport::TempDir dir;
        const std::string k = key;
        LobbyGame game(dir.path(), [&](LobbyGame& g) {
            g.SetRank(5, 450, 5);
            if (k == "ArenaLevelUp" || k == "ArenaLevelDown")
                g.store().SetInt(key, 5);
            else
                g.store().SetBool(key, true);
            // The friendly duel comes back through the lobby.
            if (k == "IsFriendlyBattle") g.store().SetBool("IsArena", true);
        });
        // Asks for the lobby and the popup anew at each call, because OpenMenu changes the scene
        // between the two uses.
        auto shown = [&] {
            if (k == "IsArena") return game.LobbyShown();
            if (k == "IsFriendlyBattle") return game.lobby().friendList->activeSelf();
            return game.PopupShown();
        };
        // IsArena makes the menu open the lobby by itself; the rank keys wait until the lobby is
        // entered.
        if (k != "IsArena" && k != "IsFriendlyBattle") game.EnterLobby();
        game.driver.StepFrames(2);
        EXPECT_TRUE(shown());
        EXPECT_TRUE(game.LobbyShown());
        if (k == "IsArena")
            EXPECT_FALSE(game.driver.Find("MainMenuCanvas/Menu/Pages/BattlePage")->activeSelf());
        // Back to the menu (a scene change), and the lobby opened again.
        game.OpenMenu();
        game.driver.StepFrames(2);
        // For IsArena the lobby staying closed is the proof that the key was used up, so it must
        // not be entered here; the other keys would show a repeat inside the lobby.
        if (k != "IsArena") game.EnterLobby();
        if (k != "IsArena")
            EXPECT_FALSE(shown());
        else
            EXPECT_FALSE(game.LobbyShown());
    }
}

TEST(Lobby, TheFirstVisitWithAnIncompleteArenaSquadOpensTheSquadEditorOnce) {
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full);
        testsupport::TempDir dir;
        LobbyGame game(dir.path(), [&](LobbyGame& g) {
            g.store().SetBool("ArenaIsFirst", true);
            if (full) g.FillArenaSquad();
        });
        game.ClearLogs();
        game.EnterLobby();
        HerosDecManager* editor = engine::FindObjectOfType<HerosDecManager>();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(Shown(editor->window), !full);
        EXPECT_EQ(game.Logged("BattleMenu", "OpenArena"), !full);
        // The first visit is used up by opening the editor: with a full squad nothing opened and
        // the key stays true.
        EXPECT_EQ(game.store().GetBool("ArenaIsFirst", true), full);
        if (full) continue;
        EXPECT_EQ(editor->decIndex, 2);
        // Hidden by hand, so that a window seen after the second visit could come from that visit
        // alone.
        editor->window->SetActive(false);
        game.lobby().DoClose();
        game.ClearLogs();
        game.EnterLobby();
        EXPECT_FALSE(Shown(editor->window));
        EXPECT_FALSE(game.Logged("BattleMenu", "OpenArena"));
    }
}

TEST(Lobby, TheFriendlyAndSquadButtonsLeadToTheFriendWindowOrTheSquadEditor) {
    struct Case {
        bool squad;
        const char* button;
        bool friends, editor, onlyInfo;
    };
    // Without a full squad the friendly button leads to the editor as well, there with isOnlyInfo
    // false; the squad button opens the same editor with it set.
    for (const Case& c :
         {Case{true, "FriendlyButton", true, false, false}, Case{false, "FriendlyButton", false, true, false},
          Case{true, "SquadButton", false, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.button << ", squad " << c.squad);
        testsupport::TempDir dir;
        LobbyGame game(dir.path(), [&](LobbyGame& g) {
            if (c.squad) g.FillArenaSquad();
        });
        game.EnterLobby();
        game.Click(std::string(lobbytest::kLobby) + "/Window/" + c.button);
        game.driver.StepFrames(2);
        HerosDecManager* editor = engine::FindObjectOfType<HerosDecManager>();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(game.lobby().friendList->activeSelf(), c.friends);
        EXPECT_EQ(Shown(editor->window), c.editor);
        if (!c.editor) continue;
        EXPECT_EQ(editor->stageMode, StageMode::ArenaBattle);
        EXPECT_EQ(editor->decIndex, 2);
        EXPECT_EQ(editor->isOnlyInfo, c.onlyInfo);
    }
}

TEST(Lobby, ThePracticeButtonsMarkThePracticeAndLoadTheDuelScene) {
    for (const char* button : {"MainMenuCanvas/ArenaInfo/Window/PracticeButton",
                               "MainMenuCanvas/Menu/Pages/BattlePage/LeagueSlot/LeagueInfo/PracticeButton"}) {
        SCOPED_TRACE(button);
        testsupport::TempDir dir;
        LobbyGame game(dir.path());
        // The lobby's button needs the lobby open first; the card's sits on the battle page, which
        // the open lobby would hide.
        if (std::string_view(button).starts_with(lobbytest::kLobby)) game.EnterLobby();
        game.Click(button);
        EXPECT_TRUE(game.store().GetBool("IsPractics", false));
        ASSERT_TRUE(game.driver.StepUntil(
            [] { return engine::SceneManager::GetActiveScene().name() == "ArenaBattleScene"; }, 300));
    }
}

TEST(NameWindow, TheMenusNameWindowKeepsTheTypedNameAndClosesOnOK) {
    testsupport::TempDir dir;
    LobbyGame g(dir.path());
    g.Click("TopBarCanvas/TopBar/PlayerInfo/Avatar");
    g.driver.StepFrames(1);
    engine::GameObject* window = g.driver.Find("TopBarCanvas/ChangeNameUI");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Shown(window));
    g.driver.Find("TopBarCanvas/ChangeNameUI/NameField")
        ->GetComponent<engine::InputField>()
        ->SetText("Rowan");
    g.Click("TopBarCanvas/ChangeNameUI/OKButton");
    g.driver.StepFrames(1);
    EXPECT_FALSE(Shown(window));
    EXPECT_EQ(engine::Prefs::Plain().GetString("PlayerName"), "Rowan");
}

TEST(NameWindow, TheBackKeyHidesTheNameWindowBeforeItOffersToQuit) {
    testsupport::TempDir dir;
    LobbyGame g(dir.path());
    g.Click("TopBarCanvas/TopBar/PlayerInfo/Avatar");
    g.driver.StepFrames(1);
    engine::GameObject* window = g.driver.Find("TopBarCanvas/ChangeNameUI");
    ASSERT_TRUE(Shown(window));
    g.driver.PressBack();
    g.driver.StepFrames(1);
    EXPECT_FALSE(Shown(window));
    // One press does one thing: the name window takes it, so the same press must not also bring up
    // the quit popup.
    EXPECT_FALSE(g.driver.Find("GameManager/QuitPopup/Frame")->activeSelf());
}
