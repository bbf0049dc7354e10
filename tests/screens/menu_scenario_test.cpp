#include <gtest/gtest.h>

#include <map>

#include "engine/codec/format.h"
#include "modes/idle_mode_manager.h"

#include "platform_services/overlay_scene.h"
#include "platform_services/ui_window_ranking.h"
#include "platform_services/vex_connector.h"
#include "screens/card_controll.h"
#include "screens/hero_info.h"
#include "screens/heros_list.h"
#include "screens/main_menu.h"
#include "screens/open_box.h"
#include "services/ad_manager.h"
#include "services/gift_data.h"
#include "services/gift_manager.h"
#include "services/services_panel.h"
#include "tests/screens/screens_fixture.h"

using screenstest::ScreensGame;
using screenstest::Shown;

namespace {

// The game at the main menu, its start sequence run.
class MenuGame : public ScreensGame {
  public:
    explicit MenuGame(const std::function<void()>& beforeMenu = {}) {
        Start();
        if (beforeMenu) beforeMenu();
        GameManager::LoadScene("MainMenuScene");
        driver.StepFrames(2);
        EXPECT_NE(engine::FindObjectOfType<MainMenuManager>(), nullptr);
    }
};

}  // namespace

TEST(MenuScenario, AWinPanelsBoxOpensAtTheMenusStartAndPaysWhatItShowsDoubled) {
    MenuGame game([] {
        // The result panel queues the box at its position in the table.
        BoxData::Instance()->AddRewardBox(BoxData::Instance()->FindByIndex(1)->Key);
        ADManager::Instance();
    });
    ASSERT_TRUE(game.driver.StepUntil([] { return OpenBoxManager::isPlay(); }, 10));
    OpenBoxManager& reveal = *OpenBoxUI::Instance()->manager;
    EXPECT_EQ(reveal.key, "Box2");
    EXPECT_TRUE(game.boxes().RewardList().empty());

    // What the cards show is what was granted: compare with the state before the box.
    std::map<std::string, int> shown;
    for (const auto& card : reveal.draw.cards)
        if (!card.key.empty()) shown[card.key] += card.amount;
    ASSERT_FALSE(shown.empty());
    ASSERT_GT(shown["Gold"], 0);

    for (int taps = 0; !Shown(reveal.rewardCardList); ++taps) {
        ASSERT_LT(taps, 30);
        // A spell the player gets for the first time is introduced over the reveal.
        if (TalkManager::isPlay()) {
            game.driver.StepFrames(2);
            game.Click("TalkCanvas/TalkManager/TalkUI/InfoPanel/OkButton");
            game.driver.StepFrames(2);
            continue;
        }
        ASSERT_TRUE(game.driver.StepUntil([&] { return Shown(reveal.card->gameObject()); }, 200));
        game.Click("BoxRevealCanvas/BoxReveal");
    }
    ASSERT_TRUE(Shown(reveal.ADButton));
    const int goldBefore = game.player().gold;
    game.Click("BoxRevealCanvas/BoxReveal/CardList/Panel/ADButton");
    ASSERT_TRUE(game.driver.StepUntil([&] { return reveal.isADBonus; }, 120));
    EXPECT_EQ(game.player().gold, goldBefore + shown["Gold"]);
    for (const auto& card : reveal.rewardCards)
        if (card->key == "Gold")
            EXPECT_EQ(card->levelText->text, "x" + engine::FormatNumber(2 * shown["Gold"], "#,##0"));
    for (const auto& [key, amount] : shown)
        if (IsHeroKey(key) || key == "Undo" || key == "Remove" || key == "Link" || key == "Clone")
            EXPECT_GE(InvenData::GetAmount(key), amount) << key;
    game.Click("BoxRevealCanvas/BoxReveal/CardList/Panel/CloseButton");
    EXPECT_FALSE(OpenBoxManager::isPlay());
}

TEST(MenuScenario, AHeroIsRankedUpFromTheHeroesPanel) {
    MenuGame game;
    game.player().SetSoulStone(500);
    game.ClearLogs();
    game.Click("MainMenuCanvas/TabBar/OnHeros");
    game.driver.StepFrames(2);
    ASSERT_EQ(MainMenuManager::menuState(), MAINMENU::Heros);
    auto* list = engine::FindObjectOfType<HerosListManager>();
    ASSERT_NE(list, nullptr);
    auto* row = dynamic_cast<HerosCellView*>(list->scroller->GetActiveCell(0));
    ASSERT_NE(row, nullptr);
    CardControll* card = row->rowCards[0].get();
    ASSERT_EQ(card->key, "SheepFarmer");
    game.Click(card->gameObject());
    HeroInfoManager& detail = *HeroInfoUI::Instance()->manager;
    ASSERT_TRUE(Shown(HeroInfoUI::Instance()->popup));
    EXPECT_FALSE(Shown(detail.useButton));  // opened from the list: no squad to put it in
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

    // The services panel, a message in the inbox's window over it, the overlay over both with its ranking.
    game.Click("ServicesCanvas/ServicesButton");
    GiftData::Instance()->AddMessage("News", "The arena opens tomorrow.");
    auto* panel = engine::FindObjectOfType<ServicesPanel>();
    ASSERT_NE(panel, nullptr);
    auto* inbox = engine::FindObjectOfType<GiftManager>();
    ASSERT_TRUE(game.driver.StepUntil([&] { return Shown(inbox->messageUI); }, 90));
    for (const ServicesPanel::Operation& op : ServicesPanel::Operations())
        if (std::string_view(op.label) == "Platform services") op.run(*panel);
    auto overlayOpen = [] {
        return engine::SceneManager::GetSceneByName(HalvexSDK::kOverlayScene).IsValid();
    };
    auto ranking = [] {
        const auto* w = engine::FindObjectOfType<HalvexSDK::UIWindowRanking>();
        return w && w->isShown();
    };
    ASSERT_TRUE(game.driver.StepUntil([&] { return overlayOpen() && ranking(); }, 60));
    engine::GameObject* quit = game.driver.Find("GameManager/QuitPopup/Frame");

    struct Step {
        const char* closes;
        bool ranking, overlay, message, panel, quit;
    };
    const Step steps[] = {
        {"the overlay's ranking window", false, true, true, true, false},
        {"the overlay", false, false, true, true, false},
        {"the message window", false, false, false, true, false},
        {"the services panel", false, false, false, false, false},
        {"nothing left: the quit popup opens", false, false, false, false, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.closes);
        game.driver.PressBack();
        game.driver.StepFrames(2);
        EXPECT_EQ(ranking(), s.ranking);
        EXPECT_EQ(overlayOpen(), s.overlay);
        EXPECT_EQ(Shown(inbox->messageUI), s.message);
        EXPECT_EQ(panel->gameObject()->activeSelf(), s.panel);
        EXPECT_EQ(quit->activeSelf(), s.quit);
    }
}

TEST(MenuScenario, AGiftsEveryCurrencyShowsInItsRevealAndTheMenusGoldFollowsAtOnce) {
    MenuGame game;
    auto* idle = engine::FindObjectOfType<IdleModeManager>();
    ASSERT_NE(idle, nullptr);
    const int gold = game.player().gold;
    EXPECT_EQ(idle->rewardText->text, engine::FormatNumber(gold, "#,##0"));
    GiftData::Instance()->AddGift("", "",
                                  std::vector<Item>{{"Gold", 1500}, {"Cristal", 40}, {"ShopBox4", 1}});
    auto* inbox = engine::FindObjectOfType<GiftManager>();
    inbox->OpenGift();
    OpenBoxManager& reveal = *OpenBoxUI::Instance()->manager;
    // Each step: the card shown, its amount, and the gold the menu shows under it.
    struct Step {
        const char* key;
        const char* label;
        int gold;
    };
    const Step steps[] = {{"Gold", "x1,500", gold + 1500},
                          {"Cristal", "x40", gold + 1500},
                          {"UnlimitTicket", "x1", gold + 1500},
                          {"Ticket", "x5", gold + 1500}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        ASSERT_TRUE(game.driver.StepUntil([&] { return Shown(reveal.card->gameObject()); }, 200));
        game.driver.StepFrames(1);
        EXPECT_EQ(reveal.card->key, s.key);
        EXPECT_FALSE(Shown(reveal.card->cardLock));
        EXPECT_EQ(screenstest::TextOf(reveal.card->levelText), s.label);
        EXPECT_EQ(idle->rewardText->text, engine::FormatNumber(s.gold, "#,##0"));
        game.Click("BoxRevealCanvas/BoxReveal");
    }
    // The chest's list, then the gift is done.
    ASSERT_TRUE(Shown(reveal.rewardCardList));
    game.Click("BoxRevealCanvas/BoxReveal/CardList/Panel/CloseButton");
    ASSERT_TRUE(game.driver.StepUntil([&] { return !inbox->isOpening(); }, 60));
    EXPECT_TRUE(GiftData::Instance()->gifts.empty());
}
