// The overlay's canvas and the game's glue: the start-up conversation in the order it is sent, on a first
// opening, a reopening and after a scene change; the entry buttons; the language and gift hooks; the ranking
// facade.
#include <gtest/gtest.h>

#include "foundation/player_data.h"
#include "platform_services/halvex_manager.h"
#include "platform_services/halvex_rank_manager.h"
#include "platform_services/hvx_setting.h"
#include "platform_services/overlay_grants.h"
#include "screens/open_box.h"
#include "screens/setting_manager.h"
#include "tests/platform_services/overlay_fixture.h"

using namespace HalvexSDK;
using Command = VexDefine::Command;
using S = GlobalDefine::SDKState;
using testoverlay::Overlay;

namespace {

int LookupFailures(const Overlay& o) {
    return static_cast<int>(
        std::count_if(o.game.errors.begin(), o.game.errors.end(),
                      [](const std::string& e) { return e.find("address lookup") != std::string::npos; }));
}

// The lookup the first canvas started has failed; the server is taken as found from here on.
void Found(Overlay& o) {
    ASSERT_TRUE(o.game.driver.StepUntil([&] { return LookupFailures(o) > 0; }, 600));
    o.con->isConnected = true;
}

const std::vector<int> kAfterLogin = {27, 48, 47, 51, 53, 41};

}  // namespace

TEST(OverlayCanvas, TheStartUpConversationInOrder) {
    Overlay o;
    o.game.driver.RegisterScene("Other", [](engine::Scene) {});
    o.Open();
    EXPECT_TRUE(o.TakeCommands().empty());  // nothing before the server is found
    Found(o);
    o.con->OnCheckServerConnection.Raise(true);
    EXPECT_EQ(o.LastBody(Command::GETUNIQID)["keyword"], "device-under-test");
    EXPECT_EQ(o.TakeCommands(), (std::vector<int>{8, 4, 1, 25, 24}));
    o.Feed(R"({"cmd":"8","result":0,"uniqid":"U1"})");
    EXPECT_EQ(GlobalSetting::UniqID(), "U1");
    EXPECT_EQ(o.settings->userUniqId, "U1");
    EXPECT_EQ(o.TakeCommands(), (std::vector<int>{9}));
    o.Feed(R"({"cmd":"9","result":0,"uniqid":"U1"})");
    EXPECT_EQ(o.TakeCommands(), kAfterLogin);
    EXPECT_EQ(o.main()->userId, "U1");
    o.Feed(R"({"cmd":"4","result":0})");
    EXPECT_EQ(o.TakeCommands(), (std::vector<int>{5}));  // the ping is reported back

    // Open again in the same scene, on the ranking: the login comes first, the ranking after it.
    o.Close();
    o.settings->sdkState = S::RANKING;
    o.settings->RankingKeyword = "Adventure";
    o.settings->RankingRangeUpper = 3;
    o.settings->RankingRangeCount = 15;
    o.Open();
    EXPECT_EQ(o.TakeCommands(), (std::vector<int>{9, 4, 1, 25, 24}));
    EXPECT_TRUE(o.ranking()->isShown());
    o.Feed(R"({"cmd":"9","result":0,"uniqid":"U1"})");
    std::vector<int> afterLogin = kAfterLogin;
    afterLogin.push_back(36);
    const auto aroundMe = o.LastBody(Command::GETRANKLIST_AROUNDME);
    EXPECT_EQ(o.TakeCommands(), afterLogin);
    EXPECT_EQ(aroundMe["local"], "0");
    EXPECT_EQ(aroundMe["period"], "20");
    EXPECT_EQ(aroundMe["keyword"], "Adventure");
    EXPECT_EQ(aroundMe["range_upper"], "3");
    EXPECT_EQ(aroundMe["row_count"], "15");

    // After a change of scene, the same.
    engine::SceneManager::LoadScene("Other");
    o.game.driver.StepFrames(2);
    EXPECT_FALSE(Overlay::Loaded());
    o.settings->sdkState = S::HOME;
    o.Open();
    EXPECT_EQ(o.TakeCommands(), (std::vector<int>{9, 4, 1, 25, 24}));
    EXPECT_TRUE(o.main()->isShown());
    EXPECT_EQ(HVXCanvas::HalvexCon(), o.con);
}

TEST(OverlayCanvas, AFailedLookupIsTriedAgainByTheNextOpening) {
    Overlay o;
    o.Open();
    ASSERT_TRUE(o.game.driver.StepUntil([&] { return LookupFailures(o) == 1; }, 600));
    o.game.driver.StepFrames(5);
    EXPECT_TRUE(o.TakeCommands().empty());
    o.Close();
    o.Open();
    ASSERT_TRUE(o.game.driver.StepUntil([&] { return LookupFailures(o) == 2; }, 600));
    EXPECT_TRUE(o.TakeCommands().empty());
}

TEST(OverlayCanvas, EntryButtonsOpenTheirWindowBeforeAndAfterTheLogin) {
    Overlay o;
    o.settings->sdkState = S::INFO;
    o.Open();
    HVXCanvas* canvas = o.canvas();
    HVXSDKMain* main = o.main();
    EXPECT_TRUE(main->isShown());  // a state without a screen: the main window as it was
    EXPECT_TRUE(main->_PanelHome->activeSelf());
    main->HideMe();
    o.game.driver.StepSeconds(0.7);
    o.ClickOn(canvas->_buttonHomePopupSDKHome->gameObject());
    EXPECT_TRUE(main->isShown());
    EXPECT_EQ(main->HomeState, S::HOME);
    for (S state : {S::TALK, S::QNA, S::COUPON, S::HOME}) {
        canvas->ShowSDKWindow(state);
        EXPECT_EQ(main->HomeState, state);
    }

    o.TakeCommands();
    canvas->ShowSDKWindow(S::RANKING);
    EXPECT_TRUE(o.ranking()->isShown());
    EXPECT_TRUE(o.TakeCommands().empty());  // not before the login
    o.SignIn();
    std::vector<int> expected = {9};
    expected.insert(expected.end(), kAfterLogin.begin(), kAfterLogin.end());
    expected.push_back(36);
    EXPECT_EQ(o.TakeCommands(), expected);
    canvas->ShowSDKWindow(S::RANKING);
    EXPECT_EQ(o.TakeCommands(), (std::vector<int>{36}));
}

TEST(OverlayGlue, LanguageAndGiftsOfTheOverlaysMainWindow) {
    Overlay o;
    SettingManager::curLanguage() = engine::SystemLanguage::French;
    o.Open();
    HVXSDKMain* main = o.main();
    EXPECT_EQ(o.settings->uILanguage, GlobalDefine::UILanguage::French);
    EXPECT_EQ(main->strCouponCheck, "Vérifier");
    // The canvas's own handler and the one gift hook. They hear of a reward once it was granted: a reward
    // is granted by OverlayGrants, when the server has its log.
    EXPECT_EQ(main->OnDownloadGiftItem.size(), 2u);
    // Item 1001 is the unique id of the box table's Box1, which holds crystals.
    const int crystals = PlayerData::Instance()->Cristal();
    GiftItemData gift;
    gift.gift_no = 4;
    gift.item_id = 1001;
    gift.item_count = 3;
    main->OnDownloadGiftItem.Raise(gift);
    EXPECT_EQ(PlayerData::Instance()->Cristal(), crystals);
    ASSERT_TRUE(OverlayGrants::Get().Take(OverlayGrants::Kind::Gift, 4, gift));
    o.Feed(R"({"cmd":"28","result":0,"gift_no":4})");
    EXPECT_GE(PlayerData::Instance()->Cristal(), crystals + 3);  // three boxes, at least one each
}

TEST(OverlayGlue, HalvexManagerOnePerSceneWithTheGamesLanguage) {
    for (auto [game, overlay] :
         {std::pair{engine::SystemLanguage::French, GlobalDefine::UILanguage::French},
          std::pair{engine::SystemLanguage::German, GlobalDefine::UILanguage::English},
          std::pair{engine::SystemLanguage::Italian, GlobalDefine::UILanguage::English}}) {
        Overlay o;
        SettingManager::curLanguage() = game;
        o.settings->uILanguage = GlobalDefine::UILanguage::Korean;
        auto* first = engine::GameObject::Create("Manager")->AddComponent<HalvexManager>();
        ASSERT_EQ(HalvexManager::Instance(), first);
        engine::Ref<engine::GameObject> copy(engine::GameObject::Create("Copy"));
        copy->AddComponent<HalvexManager>();
        o.game.driver.StepFrames(2);
        EXPECT_FALSE(copy);
        EXPECT_EQ(o.settings->uILanguage, overlay);
        EXPECT_EQ(HalvexManager::HalvexCon(), o.con);
        EXPECT_EQ(o.con->OnSendMailResult.size(), 1u);
    }
}

TEST(OverlayGlue, RankingFacadeShowsTheRankingOrOpensTheOverlay) {
    Overlay o;
    o.Open();
    auto* facade = engine::GameObject::Create("Ranks")->AddComponent<HalvexRankManager>();
    facade->keyword = "Arena";
    facade->upper = 2;
    facade->count = 9;
    facade->HVXSDKWindowRanking = o.ranking();
    o.game.driver.StepFrames(1);
    EXPECT_EQ(o.settings->RankingKeyword, "Arena");
    EXPECT_EQ(o.settings->RankingRangeCount, 9);
    o.TakeCommands();
    o.game.TakePlayed();
    facade->Show();
    const auto first = o.LastBody(Command::GETRANKLIST_AROUNDME);
    facade->ShowAroundMe();
    const auto second = o.LastBody(Command::GETRANKLIST_AROUNDME);
    EXPECT_EQ(o.TakeCommands(), (std::vector<int>{36, 36}));
    EXPECT_EQ(first, second);
    EXPECT_EQ(first["keyword"], "Arena");
    EXPECT_EQ(first["row_count"], "9");
    EXPECT_TRUE(o.ranking()->isShown());
    EXPECT_EQ(o.ranking()->RankingKeyword(), "Arena");
    EXPECT_EQ(o.game.TakePlayed().size(), 2u);  // the "open" sound, each time

    // A facade made by the accessor has no window: the overlay opens on the ranking instead, and its start
    // leaves the shared ranking settings alone.
    o.Close();
    engine::Engine::Get().Destroy(facade->gameObject());
    o.game.driver.StepFrames(1);
    HalvexRankManager* bare = HalvexRankManager::Instance();
    o.game.driver.StepFrames(1);
    EXPECT_EQ(o.settings->RankingRangeCount, 9);
    bare->Show("Adventure", 0, 15);
    EXPECT_EQ(o.settings->sdkState, S::RANKING);
    EXPECT_EQ(o.settings->RankingKeyword, "Adventure");
    ASSERT_TRUE(o.game.driver.StepUntil([] { return Overlay::Loaded(); }, 30));
    o.game.driver.StepFrames(2);
    EXPECT_TRUE(o.ranking()->isShown());
}
