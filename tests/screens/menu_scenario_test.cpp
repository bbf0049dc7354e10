/*
 * Plays the main menu the way a player does, by clicks on object paths and back key presses, and
 * checks the windows, tabs, badges and currencies that result. MenuGame starts the game, lets a
 * test prepare saved data, and then loads the menu scene, whose start sequence reads that data.
 * After that the tests alternate input with stepped frames, because scenes, reveals and dialogues
 * advance as frames run. Player data, boxes, gifts and the open tab live in shared singletons or
 * static state that outlast a scene, which several tests use by leaving the menu and coming back.
 * Pointers to the menu itself must be fetched again after such a reload.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "engine/codec/format.h"
#include "foundation/game_manager.h"
#include "foundation/localization.h"
#include "foundation/object_pooler.h"
#include "foundation/sdk_user_sobj.h"
#include "modes/idle_mode_manager.h"

#include "platform_services/hvx_sdk_main.h"
#include "platform_services/overlay_scene.h"
#include "platform_services/ui_window_ranking.h"
#include "platform_services/vex_connector.h"
#include "screens/card_controll.h"
#include "screens/hero_info.h"
#include "screens/heros_list.h"
#include "screens/main_menu.h"
#include "screens/open_box.h"
#include "screens/screen_entries.h"
#include "screens/setting_manager.h"
#include "services/ad_manager.h"
#include "services/gift_data.h"
#include "services/gift_manager.h"
#include "tests/screens/screens_fixture.h"
#include "tests/support/temp_dir.h"

using screenstest::ScreensGame;
using screenstest::Shown;

namespace {

// The game at the main menu, its start sequence run.
class MenuGame : public ScreensGame {
  public:
    explicit MenuGame(const std::function<void()>& beforeMenu = {}) { Open(beforeMenu); }
    // On stores kept in `folder`: a second game there is a restart.
    MenuGame(const std::filesystem::path& folder, const std::function<void()>& beforeMenu)
        : ScreensGame(folder) {
        Open(beforeMenu);
    }

    // `beforeMenu` runs between the start and the scene load: the data singletons exist by then,
    // and the menu has not yet read what they hold.
    void Open(const std::function<void()>& beforeMenu) {
        Start();
        if (beforeMenu) beforeMenu();
        GameManager::LoadScene("MainMenuScene");
        driver.StepFrames(2);
        EXPECT_NE(engine::FindObjectOfType<MainMenuManager>(), nullptr);
    }

    // A player whose idle run has passed its first stage (the tabs open) and who has seen the menu's
    // welcome talk.
    static void PastTheFirstStage() {
        // Stage 2 is the lowest value that opens the tabs, as the lock test below shows with
        // stages 1 and 2. Event 30 is the welcome talk, which would otherwise be playing over the
        // menu.
        PlayerData::SaveInt("PlayerHighStage", 2);
        PlayerData::SaveString("TalkStats", R"({"items":[30]})");
    }

    // Looked up on each call, since loading a scene replaces the menu object; a reference kept
    // from before the load must not be used afterwards.
    MainMenuManager& menu() { return *engine::FindObjectOfType<MainMenuManager>(); }
};

}  // namespace

TEST(MenuScenario, AWinPanelsBoxOpensAtTheMenusStartAndPaysWhatItShowsDoubled) {
    MenuGame game([] {
        // The result panel queues the box at its position in the table.
        BoxData::Instance()->AddRewardBox(BoxData::Instance()->FindByIndex(1)->Key);
        ADManager::Instance();
    });
    // No click comes before this: the menu's start opens the queued box by itself.
    ASSERT_TRUE(game.driver.StepUntil([] { return OpenBoxManager::isPlay(); }, 10));
    OpenBoxManager& reveal = *OpenBoxUI::Instance()->manager;
    EXPECT_EQ(reveal.key, "Box2");
    // The box leaves the reward list once its reveal begins, not when the reveal is closed.
    EXPECT_TRUE(game.boxes().RewardList().empty());

    // What the cards show is what was granted: compare with the state before the box.
    std::map<std::string, int> shown;
    // Amounts are added up by key, so two cards with the same key count together; cards without a
    // key are skipped.
    for (const auto& card : reveal.draw.cards)
        if (!card.key.empty()) shown[card.key] += card.amount;
    ASSERT_FALSE(shown.empty());
    // Indexing the map adds a zero entry when Gold is missing, so this check also fails for a box
    // that shows no gold.
    ASSERT_GT(shown["Gold"], 0);

    // Turns spent on a dialogue count as well, because `continue` still runs the increment. The
    // bound of 30 ends a reveal that never reaches its card list.
    for (int taps = 0; !Shown(reveal.rewardCardList); ++taps) {
        ASSERT_LT(taps, 30);
        // A spell the player gets for the first time is introduced over the reveal.
        if (TalkManager::isPlay()) {
            game.driver.StepFrames(2);
            game.Click("TalkCanvas/TalkManager/TalkUI/InfoPanel/OkButton");
            game.driver.StepFrames(2);
            continue;
        }
        // A tap is sent once the current card is on show, so that it moves on from that card
        // instead of landing between two.
        ASSERT_TRUE(game.driver.StepUntil([&] { return Shown(reveal.card->gameObject()); }, 200));
        game.Click("BoxRevealCanvas/BoxReveal");
    }
    ASSERT_TRUE(Shown(reveal.ADButton));
    // Read after the cards have been gone through, so the difference measured below is the ad
    // bonus alone. With 1,500 gold shown, the ad adds another 1,500 and the label reads x3,000.
    const int goldBefore = game.player().gold;
    game.Click("BoxRevealCanvas/BoxReveal/CardList/Panel/ADButton");
    ASSERT_TRUE(game.driver.StepUntil([&] { return reveal.isADBonus; }, 120));
    EXPECT_EQ(game.player().gold, goldBefore + shown["Gold"]);
    for (const auto& card : reveal.rewardCards)
        if (card->key == "Gold")
            EXPECT_EQ(card->levelText->text, "x" + engine::FormatNumber(2 * shown["Gold"], "#,##0"));
    // A lower bound, because the player may have held some of these items before the box. The
    // other keys are left out of this inventory check.
    for (const auto& [key, amount] : shown)
        if (IsHeroKey(key) || key == "Undo" || key == "Remove" || key == "Link" || key == "Clone")
            EXPECT_GE(InvenData::GetAmount(key), amount) << key;
    game.Click("BoxRevealCanvas/BoxReveal/CardList/Panel/CloseButton");
    EXPECT_FALSE(OpenBoxManager::isPlay());
}

TEST(MenuScenario, AHeroIsRankedUpFromTheHeroesPanel) {
    MenuGame game(MenuGame::PastTheFirstStage);
    // With 500 soul stones at the start and 300 left at the end, the step from rank 1 to rank 2
    // costs 200.
    game.player().SetSoulStone(500);
    // Cleared after the stones are set, so the single currency entry expected below can only be
    // the upgrade's.
    game.ClearLogs();
    game.Click("MainMenuCanvas/Menu/TabBar/OnHeros");
    game.driver.StepFrames(2);
    ASSERT_EQ(MainMenuManager::menuState(), MAINMENU::Heros);
    auto* list = engine::FindObjectOfType<HerosListManager>();
    ASSERT_NE(list, nullptr);
    auto* row = dynamic_cast<HerosCellView*>(list->scroller->GetActiveCell(0));
    ASSERT_NE(row, nullptr);
    CardControll* card = row->rowCards[0].get();
    ASSERT_EQ(card->key, "SheepFarmer");
    // The card is clicked through its object, since its place in the list depends on the sorting
    // and not on a fixed path.
    game.Click(card->gameObject());
    HeroInfoManager& detail = *HeroInfoUI::Instance()->manager;
    ASSERT_TRUE(Shown(HeroInfoUI::Instance()->popup));
    EXPECT_FALSE(Shown(detail.useButton));  // opened from the list: no squad to put it in
    // Upgrading takes two presses: the first one brings up the confirmation button, the second one
    // pays and raises the rank.
    game.Click("HeroInfoCanvas/HeroInfoPopup/Frame/SelectButtons/LevelUpButton");
    ASSERT_TRUE(Shown(detail.levelUpButtonOK));
    game.Click("HeroInfoCanvas/HeroInfoPopup/Frame/SelectButtons/LevelUpOK");
    EXPECT_EQ(InvenData::Find("SheepFarmer")->level, 2);
    EXPECT_EQ(game.player().soulStone, 300);
    ASSERT_EQ(game.currencyLogs().size(), 1u);
    EXPECT_EQ(game.currencyLogs()[0].label, "소환수 업그레이드");
    // The card that opened the detail was redrawn; the list, rebuilt on the rank change, shows it so.
    auto* redrawn = dynamic_cast<HerosCellView*>(list->scroller->GetActiveCell(0));
    EXPECT_EQ(redrawn->rowCards[0]->key, "SheepFarmer");
    EXPECT_EQ(redrawn->rowCards[0]->level, 2);
    EXPECT_EQ(redrawn->rowCards[0]->expText->text, "0/2");
    EXPECT_EQ(screenstest::TextOf(detail.levelText), "2");
    game.driver.StepSeconds(2.1);
    game.Click("HeroInfoCanvas/HeroInfoPopup/Frame/CloseButton");
    EXPECT_FALSE(Shown(HeroInfoUI::Instance()->popup));
    game.driver.StepFrames(1);
    // The row is looked up again after the frame, because a rebuilt list may show its cards in
    // another cell view.
    auto* again = dynamic_cast<HerosCellView*>(list->scroller->GetActiveCell(0));
    EXPECT_EQ(again->rowCards[0]->level, 2);  // the list rebuilt on the rank change
}

TEST(MenuScenario, TheBackKeyClosesTheTopmostWindowFirstAndOnlyThenOffersToQuit) {
    MenuGame game;
    // The overlay talks to no server: its requests are kept here.
    VexConnector* con = VexConnector::Instance();
    con->settings().rootDocument = "http://127.0.0.1:1/zembrix_api.json";
    con->doInit();
    std::vector<WWWHelper::Request> sent;
    con->Helper()->SetSender([&](const WWWHelper::Request& r) { sent.push_back(r); });

    // The settings window, a message in the inbox's window, the overlay with its ranking.
    SettingManager* settings = SettingManager::Instance();
    settings->Open();
    GiftData::Instance()->AddMessage("News", "The arena opens tomorrow.");
    auto* inbox = engine::FindObjectOfType<GiftManager>();
    // The message window opens without a click once the message has been added, so the test waits
    // for it before putting the overlay on top.
    ASSERT_TRUE(game.driver.StepUntil([&] { return Shown(inbox->messageUI); }, 90));
    GameManager::instance()->OpenHalvex();
    auto overlayOpen = [] {
        return engine::SceneManager::GetSceneByName(HalvexSDK::kOverlayScene).IsValid();
    };
    // The window object may not exist at all, before the overlay has loaded or after it has
    // closed; null therefore counts as not shown.
    auto ranking = [] {
        const auto* w = engine::FindObjectOfType<HalvexSDK::UIWindowRanking>();
        return w && w->isShown();
    };
    ASSERT_TRUE(game.driver.StepUntil([&] { return overlayOpen() && ranking(); }, 60));
    // Fetched once and read through activeSelf(), which tells the popup frame's own switch
    // whatever the state of its parents.
    engine::GameObject* quit = game.driver.Find("GameManager/QuitPopup/Frame");

    // A row holds the complete state after one press, so a press that closes two windows, or the
    // wrong one, fails in that row.
    struct Step {
        const char* closes;
        bool ranking, overlay, message, settings, quit;
    };
    // The settings window draws over the overlay and the inbox.
    const Step steps[] = {
        {"the settings window", true, true, true, false, false},
        {"the overlay's ranking window", false, true, true, false, false},
        {"the overlay", false, false, true, false, false},
        {"the message window", false, false, false, false, false},
        {"nothing left: the quit popup opens", false, false, false, false, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.closes);
        // One press per row, and the state carries over to the next one, so the order of the rows
        // is the closing order under test.
        game.driver.PressBack();
        game.driver.StepFrames(2);
        EXPECT_EQ(ranking(), s.ranking);
        EXPECT_EQ(overlayOpen(), s.overlay);
        EXPECT_EQ(Shown(inbox->messageUI), s.message);
        EXPECT_EQ(Shown(settings->canvas), s.settings);
        EXPECT_EQ(quit->activeSelf(), s.quit);
    }
}

TEST(MenuScenario, AGiftsEveryCurrencyShowsInItsRevealAndTheMenusGoldFollowsAtOnce) {
    MenuGame game;
    auto* idle = engine::FindObjectOfType<IdleModeManager>();
    ASSERT_NE(idle, nullptr);
    // Taken before the gift is added; the steps below expect this amount plus 1,500.
    const int gold = game.player().gold;
    EXPECT_EQ(idle->rewardText->text, engine::FormatNumber(gold, "#,##0"));
    GiftData::Instance()->AddGift("", "",
                                  std::vector<Item>{{"Gold", 1500}, {"Cristal", 40}, {"ShopBox4", 1}});
    auto* inbox = engine::FindObjectOfType<GiftManager>();
    // Called directly, so the test does not depend on the social tab's gift button, which has a
    // test of its own.
    inbox->OpenGift();
    OpenBoxManager& reveal = *OpenBoxUI::Instance()->manager;
    // Each step: the card shown, its amount, and the gold the menu shows under it.
    struct Step {
        const char* key;
        const char* label;
        int gold;
    };
    // Three gift items give four cards: the chest ShopBox4 has no card of its own but shows its
    // contents, one UnlimitTicket and five Ticket.
    const Step steps[] = {{"Gold", "x1,500", gold + 1500},
                          {"Cristal", "x40", gold + 1500},
                          {"UnlimitTicket", "x1", gold + 1500},
                          {"Ticket", "x5", gold + 1500}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        ASSERT_TRUE(game.driver.StepUntil([&] { return Shown(reveal.card->gameObject()); }, 200));
        // One more frame after the card appears, so that the idle menu can redraw its gold text
        // before it is compared.
        game.driver.StepFrames(1);
        EXPECT_EQ(reveal.card->key, s.key);
        EXPECT_FALSE(Shown(reveal.card->cardLock));
        EXPECT_EQ(screenstest::TextOf(reveal.card->levelText), s.label);
        // The 1,500 gold is already in the menu's figure at the first card and must not change
        // again with the cards that follow.
        EXPECT_EQ(idle->rewardText->text, engine::FormatNumber(s.gold, "#,##0"));
        game.Click("BoxRevealCanvas/BoxReveal");
    }
    // The chest's list, then the gift is done.
    ASSERT_TRUE(Shown(reveal.rewardCardList));
    game.Click("BoxRevealCanvas/BoxReveal/CardList/Panel/CloseButton");
    // Closing the card list lets the inbox finish; the gift must be gone from the list by then, or
    // it could be opened a second time.
    ASSERT_TRUE(game.driver.StepUntil([&] { return !inbox->isOpening(); }, 60));
    EXPECT_TRUE(GiftData::Instance()->gifts.empty());
}

namespace {

// True as long as the overlay's scene is loaded, whichever of its windows is on show.
bool OverlayOpen() {
    return engine::SceneManager::GetSceneByName(HalvexSDK::kOverlayScene).IsValid();
}
bool RankingShown() {
    const auto* w = engine::FindObjectOfType<HalvexSDK::UIWindowRanking>();
    return w && w->isShown();
}
bool HomeShown() {
    const auto* w = engine::FindObjectOfType<HalvexSDK::HVXSDKMain>();
    return w && w->isShown();
}

// The overlay talks to no server: its requests are kept in `sent`.
void QuietOverlay(std::vector<WWWHelper::Request>& sent) {
    VexConnector* con = VexConnector::Instance();
    con->settings().rootDocument = "http://127.0.0.1:1/zembrix_api.json";
    con->doInit();
    con->Helper()->SetSender([&sent](const WWWHelper::Request& r) { sent.push_back(r); });
}

// A banner counts as shown when the ad manager holds a banner view; a missing manager counts as no
// banner.
bool BannerShown() {
    const auto* ads = engine::FindObjectOfType<ADManager>();
    return ads && ads->bannerView;
}

}  // namespace

TEST(MainMenu, TheTabsAreLockedAndTheWelcomeTalkWaitsUntilTheIdleRunHasPassedItsFirstStage) {
    struct Case {
        int highStage;
        bool locked, talk;
    };
    // Stages 1 and 2 lie on either side of the threshold, and 7 shows that the tabs stay open
    // further on. A new game per case keeps one case's talk and saves out of the next.
    for (const Case c : {Case{1, true, false}, Case{2, false, true}, Case{7, false, true}}) {
        SCOPED_TRACE(c.highStage);
        MenuGame game([&] { PlayerData::SaveInt("PlayerHighStage", c.highStage); });
        MainMenuManager& menu = game.menu();
        ASSERT_EQ(menu.menuLocks.size(), 4u);  // every tab but the battle tab, which is open
        for (const auto& lock : menu.menuLocks)
            EXPECT_EQ(Shown(lock), c.locked);
        EXPECT_EQ(TalkManager::isPlay(), c.talk);
        // Compares two booleans, so it checks both that event 30 is current when a talk is due and
        // that it is not current otherwise.
        EXPECT_EQ(TalkManager::Instance()->talkKey == 30, c.talk);
        EXPECT_EQ(MainMenuManager::menuState(), MAINMENU::Battle);
        if (c.locked) {
            // The cover takes the tap.
            game.Click("MainMenuCanvas/Menu/TabBar/OnHeros");
            EXPECT_EQ(MainMenuManager::menuState(), MAINMENU::Battle);
        }
    }
}

TEST(MainMenu, TheTabLeftOpenIsOpenAgainWhenTheMenuComesBackFromABattle) {
    struct Case {
        const char* button;
        MAINMENU tab;
    };
    // Battle is missing from the cases because a menu starts on that tab, so the check would pass
    // even if the open tab were forgotten.
    for (const Case c : {Case{"OnShop", MAINMENU::Shop}, Case{"OnHeros", MAINMENU::Heros},
                         Case{"OnSocial", MAINMENU::Social}, Case{"OnResearch", MAINMENU::Research}}) {
        SCOPED_TRACE(c.button);
        MenuGame game(MenuGame::PastTheFirstStage);
        game.Click(std::string("MainMenuCanvas/Menu/TabBar/") + c.button);
        ASSERT_EQ(MainMenuManager::menuState(), c.tab);
        // Loading the battle discards the menu; the open tab survives because menuState() is
        // static and does not belong to the menu object.
        GameManager::LoadScene("BlockBattleScene");
        game.driver.StepFrames(10);
        GameManager::LoadScene("MainMenuScene");
        game.driver.StepFrames(2);
        MainMenuManager& menu = game.menu();
        EXPECT_EQ(MainMenuManager::menuState(), c.tab);
        // Pages and selection marks are indexed by the MAINMENU value, so both lists must keep the
        // order of that enum. Exactly one entry of each may be shown.
        for (size_t i = 0; i < menu.menuList.size(); ++i) {
            EXPECT_EQ(Shown(menu.menuList[i]), i == static_cast<size_t>(c.tab)) << i;
            EXPECT_EQ(Shown(menu.menuSelectRects[i]), i == static_cast<size_t>(c.tab)) << i;
        }
    }
}

TEST(MainMenu, TheStartCoversTheScreenOnlyWhileThePoolsAreLoadingAndShowsTheBannerAfter) {
    for (const bool loaded : {true, false}) {
        SCOPED_TRACE(loaded ? "pools loaded" : "pools loading");
        ScreensGame game;
        game.Start();
        ASSERT_NE(ObjectPooler::Instance(), nullptr);
        ASSERT_TRUE(ObjectPooler::Instance()->isLoadComplete);
        // The pools have finished loading by now, as asserted above; turning the flag back makes
        // the menu's start wait as it would on a slow load.
        ObjectPooler::Instance()->isLoadComplete = loaded;
        // The flag is raised by hand and serves as a trace of the start: it stays true while the
        // start is waiting and is false once the banner has been shown.
        ASSERT_TRUE(game.store().SetBool("IsMenuOpenAD", true));
        GameManager::LoadScene("MainMenuScene");
        game.driver.StepFrames(3);
        EXPECT_EQ(GameManager::instance()->IsFading(), !loaded);
        EXPECT_EQ(BannerShown(), loaded);
        EXPECT_EQ(game.store().GetBool("IsMenuOpenAD", true), !loaded);
        // The loaded case ends here. The other one now releases the pools and expects the cover to
        // lift and the banner to follow.
        if (loaded) continue;
        ObjectPooler::Instance()->isLoadComplete = true;
        ASSERT_TRUE(game.driver.StepUntil([] { return !GameManager::instance()->IsFading(); }, 200));
        EXPECT_TRUE(BannerShown());
        EXPECT_FALSE(game.store().GetBool("IsMenuOpenAD", true));
    }
}

TEST(MainMenu, AShopWindowShownDuringTheStartLeadsToTheShopTab) {
    for (const bool shopShown : {false, true}) {
        SCOPED_TRACE(shopShown ? "shop shown" : "shop hidden");
        ScreensGame game;
        game.Start();
        // The start is held at the pools, where the shop is shown (as a reward or a dialogue step may).
        ObjectPooler::Instance()->isLoadComplete = false;
        GameManager::LoadScene("MainMenuScene");
        game.driver.StepFrames(2);
        MainMenuManager& menu = *engine::FindObjectOfType<MainMenuManager>();
        ASSERT_EQ(MainMenuManager::menuState(), MAINMENU::Battle);
        ASSERT_FALSE(Shown(menu.shop));
        // Only the shop's object is switched on, which leaves the tab state alone; the move to the
        // shop tab must therefore come from the rest of the start.
        if (shopShown) menu.shop->gameObject()->SetActive(true);
        ObjectPooler::Instance()->isLoadComplete = true;
        // Leaves the released start enough frames to run to its end, which the hidden case needs
        // too: it has to prove that nothing changed.
        game.driver.StepFrames(10);
        EXPECT_EQ(MainMenuManager::menuState(), shopShown ? MAINMENU::Shop : MAINMENU::Battle);
        EXPECT_EQ(Shown(menu.menuList[static_cast<size_t>(MAINMENU::Battle)]), !shopShown);
    }
}

TEST(MainMenu, EachTabBadgeFollowsItsCounter) {
    // The order matters: a counter's position here is the position of its badge in `menuBadges`,
    // which the loop at the end relies on.
    const CHECKBADGE counters[] = {CHECKBADGE::homeBattleMenu, CHECKBADGE::homeBookMenu,
                                   CHECKBADGE::homeHeroMenu, CHECKBADGE::homeShopMenu};
    for (size_t lit = 0; lit < std::size(counters); ++lit) {
        SCOPED_TRACE(lit);
        MenuGame game([&] {
            PlayerData& player = *PlayerData::Instance();
            // The four counters are cleared first, so that whatever a new player starts with
            // cannot light a second badge.
            for (const CHECKBADGE counter : counters)
                player.CheckBadgeOK(counter);
            player.SetBadge(counters[lit]);
            player.SetBadge(CHECKBADGE::idleShopMenu);  // the idle menu's, not shown here
            player.SaveRes();
        });
        game.driver.StepFrames(5);  // the badges come last in the start
        MainMenuManager& menu = game.menu();
        ASSERT_EQ(menu.menuBadges.size(), 4u);
        for (size_t i = 0; i < menu.menuBadges.size(); ++i)
            EXPECT_EQ(Shown(menu.menuBadges[i]), i == lit) << i;
    }
}

TEST(MainMenu, TheBadgesOfTheHeroesAndTheShopClearAsTheirTabsOpen) {
    struct Case {
        const char* button;
        CHECKBADGE cleared, kept;
    };
    // The research and heroes tabs share the hero badge: opening either one clears it and leaves
    // the shop's alone.
    for (const Case c : {Case{"OnResearch", CHECKBADGE::homeHeroMenu, CHECKBADGE::homeShopMenu},
                         Case{"OnHeros", CHECKBADGE::homeHeroMenu, CHECKBADGE::homeShopMenu},
                         Case{"OnShop", CHECKBADGE::homeShopMenu, CHECKBADGE::homeHeroMenu}}) {
        SCOPED_TRACE(c.button);
        MenuGame game(MenuGame::PastTheFirstStage);
        // Both badges are set with the menu already open, so it is the tab click that clears one
        // of them and not the menu's start.
        game.player().SetBadge(CHECKBADGE::homeHeroMenu);
        game.player().SetBadge(CHECKBADGE::homeShopMenu);
        game.Click(std::string("MainMenuCanvas/Menu/TabBar/") + c.button);
        EXPECT_EQ(game.player().GetBadge(c.cleared), 0);
        EXPECT_EQ(game.player().GetBadge(c.kept), 1);
    }
}

TEST(MainMenu, TheShopTabOpensTheMenusOwnShopOnItsTitlePage) {
    MenuGame game(MenuGame::PastTheFirstStage);
    // Drops the events logged while the menu was starting, so the one event expected below belongs
    // to the tab click.
    game.ClearLogs();
    game.Click("MainMenuCanvas/Menu/TabBar/OnShop");
    EXPECT_EQ(MainMenuManager::menuState(), MAINMENU::Shop);
    EXPECT_TRUE(Shown(game.menu().shop));
    // One shop in total: the tab shows the page the menu already has and does not create another.
    EXPECT_EQ(engine::FindObjectsOfType<ShopManager>(true).size(), 1u);
    ASSERT_EQ(game.events().size(), 1u);
    EXPECT_EQ(game.events()[0], (kits::AnalyticsEvent{"MainMenu", {{"Shop", std::string("Title")}}}));
}

TEST(MainMenu, TheOverlayButtonOpensTheHomeWindowAfterTheRankingWasOpened) {
    MenuGame game(MenuGame::PastTheFirstStage);
    std::vector<WWWHelper::Request> sent;
    QuietOverlay(sent);
    SDKUserSObj* settings = GameManager::OverlaySettings(GameManager::instance());
    ASSERT_NE(settings, nullptr);

    GameManager::instance()->OpenHalvex();
    ASSERT_TRUE(game.driver.StepUntil([] { return OverlayOpen() && RankingShown(); }, 60));
    // Closes the ranking window and then the overlay, one press each. The assertion allows three
    // presses at most before giving up.
    for (int presses = 0; OverlayOpen(); ++presses) {
        ASSERT_LT(presses, 3);
        game.driver.PressBack();
        game.driver.StepFrames(2);
    }
    // The settings still say RANKING after the overlay has closed, so the button has to overwrite
    // that value, or the ranking would open again.
    ASSERT_EQ(settings->sdkState, GlobalDefine::SDKState::RANKING);

    // Set after the first overlay visit, so French in the settings can only have been written by
    // the second opening.
    Localization::Instance()->language = engine::SystemLanguage::French;
    game.Click("MainMenuCanvas/Menu/TabBar/OnSocial");
    ASSERT_EQ(MainMenuManager::menuState(), MAINMENU::Social);
    game.Click("MainMenuCanvas/Menu/Pages/SocialPage/OverlayButton");
    // Written before the overlay's scene loads (whose own language hook writes it again).
    EXPECT_EQ(settings->sdkState, GlobalDefine::SDKState::HOME);
    EXPECT_EQ(settings->uILanguage, GlobalDefine::UILanguage::French);
    ASSERT_TRUE(game.driver.StepUntil([] { return OverlayOpen() && HomeShown(); }, 60));
    EXPECT_FALSE(RankingShown());
}

TEST(MainMenu, TheSocialTabsGiftButtonShowsWhileAGiftWaitsAndOpensIt) {
    MenuGame game(MenuGame::PastTheFirstStage);
    game.Click("MainMenuCanvas/Menu/TabBar/OnSocial");
    EXPECT_EQ(engine::FindObjectsOfType<GiftManager>().size(), 1u);
    engine::GameObject* button = game.driver.Find("MainMenuCanvas/Menu/Pages/SocialPage/GiftButton");
    // The button follows the inbox with a delay, so a little over a second passes before its state
    // is read, here and after the gift is added.
    game.driver.StepSeconds(1.1);
    EXPECT_FALSE(Shown(button));
    GiftData::Instance()->AddGift("", "", "Gold", 300);
    game.driver.StepSeconds(1.1);
    ASSERT_TRUE(Shown(button));
    const int gold = game.player().gold;
    game.Click(button);
    ASSERT_TRUE(game.driver.StepUntil([] { return OpenBoxManager::isPlay(); }, 10));
    // The gold is paid as soon as the reveal is playing, before a card has been tapped.
    EXPECT_EQ(game.player().gold, gold + 300);
    // The gift leaves the list although nobody taps through the reveal.
    EXPECT_TRUE(game.driver.StepUntil([] { return GiftData::Instance()->gifts.empty(); }, 10));
}

// A new player's first menu; then the idle run past its first stage, a box won on the way, and the menu
// again: the welcome talk, the tabs open, the box revealed.
TEST(MenuScenario, ANewPlayersFirstMenuThenBackFromTheIdleRunPastItsFirstStage) {
    MenuGame game;
    MainMenuManager* menu = &game.menu();
    for (const auto& lock : menu->menuLocks)
        EXPECT_TRUE(Shown(lock));
    EXPECT_FALSE(TalkManager::isPlay());
    EXPECT_FALSE(OpenBoxManager::isPlay());
    const std::vector<std::string> played = game.TakePlayed();
    EXPECT_NE(std::find(played.begin(), played.end(), "bgm_menu"), played.end());
    EXPECT_NE(game.player().GetPlaySwitch(PLAYSWITCH::HomeMenu), 0);

    // The idle entry: a new player has no idle squad yet, so the run opens at once.
    game.Click("MainMenuCanvas/Menu/Pages/BattlePage/IdleMode/IdleStageButton");
    ASSERT_TRUE(game.driver.StepUntil(
        [] { return engine::SceneManager::GetActiveScene().name() == "IdleBattleScene"; }, 300));
    game.driver.StepSeconds(2);
    // What the run leaves: its highest stage and a box won on the way, both saved.
    game.player().highStage = 2;
    game.player().SaveRes();
    game.boxes().AddRewardBox("Box1");
    GameManager::LoadScene("MainMenuScene");
    game.driver.StepFrames(3);

    // The earlier pointer belongs to the menu of the first visit, which the idle battle scene
    // replaced.
    menu = &game.menu();
    EXPECT_EQ(MainMenuManager::menuState(), MAINMENU::Battle);
    for (const auto& lock : menu->menuLocks)
        EXPECT_FALSE(Shown(lock));
    ASSERT_TRUE(TalkManager::isPlay());
    EXPECT_EQ(TalkManager::Instance()->talkKey, 30);
    // The box opens while the talk is still running. The clicks that follow name the talk's own
    // canvas, so they go to the talk and not to the reveal.
    ASSERT_TRUE(game.driver.StepUntil([] { return OpenBoxManager::isPlay(); }, 10));
    EXPECT_EQ(OpenBoxUI::Instance()->manager->key, "Box1");
    EXPECT_TRUE(game.boxes().RewardList().empty());

    // Through the talk's two lines, then the pointer's steps into the hero detail and on to the attributes.
    for (int line = 0; line < 2; ++line) {
        game.Click("TalkCanvas/TalkManager/TalkUI/TalkPanel");
        game.driver.StepFrames(2);
    }
    TalkManager& talk = *TalkManager::Instance();
    const char* hand = "TalkCanvas/TalkManager/TalkUI/HandHolder/HandPoint";
    // Taken before the pointer steps, to measure the 250 stones the tutorial hands out.
    const int stones = game.player().SoulStone();
    game.Click(hand);  // the heroes tab
    game.driver.StepFrames(3);
    EXPECT_EQ(MainMenuManager::menuState(), MAINMENU::Heros);
    {  // the hand over the card its step opens, wherever the list shows it
        const engine::Rect h = engine::GetRectTransform(game.driver.Find(hand))->worldRect();
        const CardControll* card = nullptr;
        // More than one card may carry this key, so the card has to be active in the hierarchy,
        // which means on show.
        for (CardControll* c : engine::FindObjectsOfType<CardControll>())
            if (c->key == "SheepFarmer" && c->gameObject()->activeInHierarchy()) card = c;
        ASSERT_NE(card, nullptr);
        const engine::Rect r = engine::GetRectTransform(card->gameObject())->worldRect();
        // The centres are compared, since hand and card differ in size; a deviation of up to one
        // unit is accepted.
        EXPECT_NEAR(h.x + h.width / 2, r.x + r.width / 2, 1.0f);
        EXPECT_NEAR(h.y + h.height / 2, r.y + r.height / 2, 1.0f);
    }
    game.Click(hand);  // Sheep Farmer's card: the tutorial's soul stones, and the event marked for good
    game.driver.StepFrames(3);
    EXPECT_EQ(game.player().SoulStone(), stones + 250);
    // The event is already stored as seen here, in the middle of the guide, which is what keeps a
    // restart from paying the stones again.
    EXPECT_NE(game.store().GetString("TalkStats", "").find("30"), std::string::npos);
    const HeroInfoManager* detail = engine::FindObjectOfType<HeroInfoManager>();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->key, "SheepFarmer");
    const int rank = InvenData::Find("SheepFarmer")->level;
    // The state is asserted before each press, so a guide that ends too early fails here and not
    // at a click on a hand that is gone.
    for (int press = 0; press < 3; ++press) {  // the upgrade, its confirmation, the attribute mark
        ASSERT_TRUE(TalkManager::isPlay());
        ASSERT_EQ(talk.talkKey, 30);
        game.Click(hand);
        game.driver.StepFrames(3);
    }
    EXPECT_EQ(InvenData::Find("SheepFarmer")->level, rank + 1);  // paid for with the tutorial's stones
    // Kept for the last check: coming back to the menu must not change the stones again.
    const int afterUpgrade = game.player().SoulStone();
    // The rest of the guide is the attributes' own event.
    ASSERT_TRUE(TalkManager::isPlay());
    EXPECT_EQ(talk.talkKey, 21);
    game.Click("TalkCanvas/TalkManager/TalkUI/TalkPanel");
    game.driver.StepFrames(2);
    game.Click("TalkCanvas/TalkManager/TalkUI/InfoPanel/OkButton");
    EXPECT_TRUE(game.driver.StepUntil([] { return !TalkManager::isPlay(); }, 30));
    // Event 30 must still count as completed after event 21 has taken over the guide.
    EXPECT_TRUE(TalkManager::Instance()->IsCompleted(30));
    GameManager::LoadScene("MainMenuScene");
    game.driver.StepFrames(3);
    EXPECT_FALSE(TalkManager::isPlay());
    EXPECT_EQ(game.player().SoulStone(), afterUpgrade);
}

// The menu tutorial stopped right after its soul stones (the app closed): a restart neither plays it again
// nor pays again.
TEST(MenuScenario, TheMenuTutorialsStonesArePaidOnceWhenTheRunStopsBeforeItsEnd) {
    // Declared before both games, so the folder outlives them and the second one finds the stores
    // of the first.
    testsupport::TempDir folder;
    int paid = 0;
    {
        // Only the stage is saved here. PastTheFirstStage() would not do, as it marks event 30 as
        // seen and the tutorial would never start.
        MenuGame game(folder.path(), [] { PlayerData::SaveInt("PlayerHighStage", 2); });
        ASSERT_TRUE(TalkManager::isPlay());
        ASSERT_EQ(TalkManager::Instance()->talkKey, 30);
        for (int line = 0; line < 2; ++line) {
            game.Click("TalkCanvas/TalkManager/TalkUI/TalkPanel");
            game.driver.StepFrames(2);
        }
        const int stones = game.player().SoulStone();
        for (int press = 0; press < 2; ++press) {  // the heroes tab, then Sheep Farmer's card
            game.Click("TalkCanvas/TalkManager/TalkUI/HandHolder/HandPoint");
            game.driver.StepFrames(3);
        }
        // Kept outside the block because the restarted game is compared with it. The block's end
        // destroys the first game, which stands for closing the app.
        paid = game.player().SoulStone();
        ASSERT_EQ(paid, stones + 250);
        ASSERT_TRUE(TalkManager::isPlay());  // the app closes here, in the middle of the tutorial
    }
    // Nothing is prepared this time: what the second game knows about the stage, the talk and the
    // stones comes from the folder.
    MenuGame game(folder.path(), {});
    EXPECT_FALSE(TalkManager::isPlay());
    EXPECT_TRUE(TalkManager::Instance()->IsCompleted(30));
    EXPECT_EQ(game.player().SoulStone(), paid);
}
